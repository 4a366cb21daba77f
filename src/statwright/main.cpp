// Statwright status-dump-file [output-folder]
// Prints nothing; the command file and the exit code are the whole result.
#include "statwright.h"

#include <climits>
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

} // namespace

int main(int argc, char** argv)
{
    std::vector<std::string> args;
    for (int i = 1; i < argc && i <= 2; ++i)
        args.emplace_back(argv[i]);
    return statwright::runProgram(args, executablePath(argc > 0 ? argv[0] : nullptr));
}
