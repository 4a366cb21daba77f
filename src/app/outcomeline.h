#pragma once

#include <QString>

// The one line the status bar keeps after an action has ended, so a panel vanishing is not
// the only sign: "Saved reader1.S", "Sent cmds.txt, 28 bytes", "Macro test.prm ended".
namespace OutcomeLine {

// "28 bytes", "1,234,567 bytes", "1 byte".
QString bytes(qint64 count);
QString saved(const QString& path);
QString sent(const QString& path, qint64 count);
// A send that did not finish: "Sending cmds.txt cancelled after 10 of 28 bytes".
QString sendStopped(const QString& path, const QString& why, qint64 done, qint64 total);
// "Macro test.prm ended" or "... stopped".
QString macroEnded(const QString& name, bool stopped);
// "Captured Image1, 308,278 bytes" (a failed capture has its own message).
QString captured(const QString& viewer, qint64 count);

} // namespace OutcomeLine
