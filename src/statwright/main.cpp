// Statwright status-dump-file [output-folder]
// Prints nothing; the command file and the exit code are the whole result. Only --help and
// --version, alone on the line, print something (and convert nothing).
#include "statwright.h"

#include <climits>
#include <cstdio>
#include <cstring>
#include <string>
#include <unistd.h>
#include <vector>

namespace {

// The path the converter was started under: its file name names the key lists
// and the output, so a converter started through another name (a link or a
// copy) works under that name. A bare name found on PATH says nothing about
// the folder; the kernel's record of the running file does.
std::string executablePath(const char* argv0)
{
    const std::string given = argv0 ? argv0 : "";
    if (given.find('/') != std::string::npos)
        return given;
    char buf[PATH_MAX + 1];
    const ssize_t n = readlink("/proc/self/exe", buf, PATH_MAX);
    if (n > 0)
        return std::string(buf, static_cast<std::size_t>(n));
    return given.empty() ? std::string("Statwright") : given;
}

const char* const kUsage = "Usage: %s STATUS-DUMP-FILE [OUTPUT-FOLDER]\n"
                           "       %s --help | --version\n"
                           "\n"
                           "Turns a reader's status listing into the command file that sets the reader up the\n"
                           "same way. The command file is <own name>.s in OUTPUT-FOLDER (default: the program's\n"
                           "folder); <own name>.ini and <own name>.tbl beside the program list extra keys.\n"
                           "Nothing is printed; the exit status tells how it went (0 converted).\n";

} // namespace

int main(int argc, char** argv)
{
    if (argc == 2 && std::strcmp(argv[1], "--help") == 0) {
        const char* name = std::strrchr(argv[0], '/') ? std::strrchr(argv[0], '/') + 1 : argv[0];
        std::printf(kUsage, name, name);
        return 0;
    }
    if (argc == 2 && std::strcmp(argv[1], "--version") == 0) {
        std::printf("Statwright %s\n", VELTRIM_VERSION);
        return 0;
    }
    std::vector<std::string> args;
    for (int i = 1; i < argc && i <= 2; ++i)
        args.emplace_back(argv[i]);
    return statwright::runProgram(args, executablePath(argc > 0 ? argv[0] : nullptr));
}
