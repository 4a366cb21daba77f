#include "app/filehelpers.h"

#include "app/eventpump.h"

#include <QFile>
#include <QFileInfo>
#include <QSaveFile>
#include <algorithm>
#include <cerrno>
#include <csignal>
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/types.h>
#include <unistd.h>
#include <vector>

bool WriteFileBytes(const QString& path, const QByteArray& bytes, QString* error)
{
    // Renaming over a device, pipe or socket would remove the node itself (for root even
    // /dev/null); only regular files are replaced.
    const QFileInfo target(path); // follows links
    if (target.exists() && !target.isFile()) {
        if (error)
            *error = target.isDir() ? QStringLiteral("Is a directory") : QStringLiteral("Not a regular file");
        return false;
    }
    // QSaveFile writes beside the link's target, not over the link itself.
    QSaveFile f(path);
    const bool ok = f.open(QIODevice::WriteOnly) && f.write(bytes) == bytes.size() && f.commit();
    if (!ok && error)
        *error = f.errorString();
    // On failure the temporary file is removed when `f` goes; the target is untouched.
    return ok;
}

bool ModeAllowsWriting(const QString& path)
{
    struct stat st {};
    if (::stat(QFile::encodeName(path).constData(), &st) != 0)
        return errno == ENOENT;
    if (st.st_uid == ::geteuid())
        return (st.st_mode & S_IWUSR) != 0;
    bool inGroup = st.st_gid == ::getegid();
    if (!inGroup) {
        std::vector<gid_t> groups(size_t(std::max(::getgroups(0, nullptr), 0)));
        const int n = groups.empty() ? 0 : ::getgroups(int(groups.size()), groups.data());
        for (int i = 0; i < n && !inGroup; ++i)
            inGroup = groups[size_t(i)] == st.st_gid;
    }
    return (st.st_mode & (inGroup ? S_IWGRP : S_IWOTH)) != 0;
}

std::optional<QByteArray> ReadRegularFile(const QString& path, qint64 maxBytes)
{
    // Without O_NONBLOCK, opening a pipe that has no writer would wait for one.
    const int fd = ::open(QFile::encodeName(path).constData(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0)
        return std::nullopt;
    std::optional<QByteArray> result;
    struct stat st {};
    if (::fstat(fd, &st) == 0 && S_ISREG(st.st_mode) && st.st_size <= maxBytes) {
        QByteArray bytes;
        char buf[16384];
        for (;;) {
            const ssize_t n = ::read(fd, buf, sizeof buf);
            if (n == 0) {
                result = std::move(bytes);
                break;
            }
            if (n < 0 && errno == EINTR)
                continue;
            // A file that grows past the limit while being read is refused like a large one.
            if (n < 0 || bytes.size() + n > maxBytes)
                break;
            bytes.append(buf, n);
        }
    }
    ::close(fd);
    return result;
}

namespace {

bool ProcessStillRunning(qint64 pid)
{
    if (pid <= 0 || ::kill(static_cast<pid_t>(pid), 0) != 0)
        return false;
    // An ended child stays a zombie until its parent reaps it; it has finished all the same.
    QFile stat(QStringLiteral("/proc/%1/stat").arg(pid));
    if (stat.open(QIODevice::ReadOnly)) {
        const QByteArray s = stat.readAll();
        const qsizetype paren = s.lastIndexOf(')');
        if (paren >= 0 && paren + 2 < s.size() && (s[paren + 2] == 'Z' || s[paren + 2] == 'X'))
            return false;
    }
    return true;
}

uint32_t HexField(const QString& line)
{
    bool ok = false;
    const uint32_t v = line.mid(30, 8).toUInt(&ok, 16);
    return ok ? v : 0;
}

} // namespace

void WaitForProcessExit(qint64 processId)
{
    while (ProcessStillRunning(processId)) {
        EventPump::pump();
        EventPump::sleepMs(100);
    }
}

void SortByHexField(QStringList& lines, int first, int last)
{
    if (first < 0 || last >= lines.size())
        return;
    // Hoare quicksort with the middle element as pivot; recursion on the smaller half keeps
    // the stack shallow on a sorted input.
    while (first < last) {
        const uint32_t pivot = HexField(lines[first + (last - first) / 2]);
        int i = first;
        int j = last;
        while (i <= j) {
            while (HexField(lines[i]) < pivot)
                ++i;
            while (HexField(lines[j]) > pivot)
                --j;
            if (i <= j) {
                lines.swapItemsAt(i, j);
                ++i;
                --j;
            }
        }
        if (j - first < last - i) {
            SortByHexField(lines, first, j);
            first = i;
        } else {
            SortByHexField(lines, i, last);
            last = j;
        }
    }
}
