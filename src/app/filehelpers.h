#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>
#include <optional>

// Makes `bytes` the whole content of `path`. They go to a temporary file beside it that is
// renamed over the target only once complete, so the name never holds a mix of old and new
// bytes and an old file survives a failed write. A symbolic link keeps being a link; its
// target gets the new content. A name that exists but is no regular file (a folder, a
// device, a pipe) is left alone and counts as a failure. Returns false with the reason in
// `error` when the file could not be written; reporting it is up to the caller.
bool WriteFileBytes(const QString& path, const QByteArray& bytes, QString* error = nullptr);

// Whether the permission bits of `path` (links followed) let this process's user write it, as
// they would any user: the superuser's power to write anything is not counted, so running as
// root does not turn a file its owner made read-only into one the program replaces. True for
// a name that does not exist yet.
bool ModeAllowsWriting(const QString& path);

// The whole content of `path` if it is a regular file (or a link to one) of at most
// `maxBytes`; nothing for anything else. Devices, pipes and sockets are never read, so a
// path such as /dev/zero or a pipe without a writer cannot stall the caller.
std::optional<QByteArray> ReadRegularFile(const QString& path, qint64 maxBytes);

// Waits, pumping events every 100 ms, until the process `processId` has ended.
void WaitForProcessExit(qint64 processId);

// Sorts lines[first..last] ascending by the 8 hexadecimal digits at columns 31–38 (1-based).
void SortByHexField(QStringList& lines, int first, int last);
