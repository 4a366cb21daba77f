#include "statwright.h"

#include <cerrno>
#include <cstdio>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace statwright {

std::string baseName(const std::string& exePath)
{
    const std::size_t slash = exePath.rfind('/');
    std::string name = slash == std::string::npos ? exePath : exePath.substr(slash + 1);
    const std::size_t dot = name.rfind('.');
    if (dot != std::string::npos)
        name.erase(dot);
    return name;
}

std::string ownFolder(const std::string& exePath)
{
    const std::size_t slash = exePath.rfind('/');
    // Started by a bare name: the folder is the current one, not the root.
    return slash == std::string::npos ? std::string("./") : exePath.substr(0, slash + 1);
}

namespace {

std::string withSlash(std::string folder)
{
    if (folder.empty() || folder.back() != '/')
        folder.push_back('/');
    return folder;
}

// Reads the dump with CR LF turned into LF, as much as the buffer holds.
// Returns false when it cannot be opened or read.
bool readDump(const std::string& path, std::string& text)
{
    text.clear();
    // CR LF pairs at most halve the text, so twice the buffer always fills it.
    constexpr std::size_t kRawLimit = 2 * (kMaxDumpChars + 1);
    std::string raw;
    if (!readRegularFile(path, kRawLimit, raw))
        return false;
    text = dumpText(raw);
    return true;
}

bool writeFile(const std::string& path, const std::string& content)
{
    // Opened without blocking and kept only when it is a regular file: a pipe in the output's
    // place would otherwise hold the converter (and the window waiting for it) in open until
    // some reader came, and a device is no place for the result either.
    const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_NONBLOCK | O_CLOEXEC, 0666);
    if (fd < 0)
        return false;
    struct stat st {};
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode) || ::ftruncate(fd, 0) != 0 ||
        ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) & ~O_NONBLOCK) != 0) {
        ::close(fd);
        return false;
    }
    std::size_t done = 0;
    bool written = true;
    while (written && done < content.size()) {
        const ssize_t n = ::write(fd, content.data() + done, content.size() - done);
        if (n > 0)
            done += static_cast<std::size_t>(n);
        else if (n < 0 && errno == EINTR)
            continue;
        else
            written = false;
    }
    const bool closed = ::close(fd) == 0;
    return written && closed;
}

} // namespace

int runProgram(const std::vector<std::string>& args, const std::string& exePath)
{
    if (args.empty())
        return kExitNoDump;

    const std::string base = baseName(exePath);
    const std::string own = withSlash(ownFolder(exePath));
    KeyLists keys;
    keys.setting = readKeyList(own + base + ".ini", kMaxSettingKeys);
    keys.table = readKeyList(own + base + ".tbl", kMaxTableKeys);

    const std::string outFolder = args.size() >= 2 ? withSlash(args[1]) : own;

    int code = kExitOk;
    std::string dump;
    if (!readDump(args[0], dump)) {
        code = kExitDumpUnreadable;
        dump.clear();
    }

    const std::string commands = convertDump(dump, keys);
    if (!writeFile(outFolder + base + ".s", withCrLf(commands)))
        code = kExitOutputFailed;
    return code;
}

} // namespace statwright
