#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>

// Writes all bytes into `path`, creating it if needed but not truncating it (callers delete an
// existing file first). A file that cannot be opened is silently left alone.
void WriteFileBytes(const QString& path, const QByteArray& bytes);

// Waits, pumping events every 100 ms, until the process `processId` has ended.
void WaitForProcessExit(qint64 processId);

// Sorts lines[first..last] ascending by the 8 hexadecimal digits at columns 31–38 (1-based).
void SortByHexField(QStringList& lines, int first, int last);
