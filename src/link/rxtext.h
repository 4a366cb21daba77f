#pragma once

#include <QByteArray>
#include <QString>
#include <QVector>

// Text transforms of the receive path, free of widgets.
namespace RxText {

constexpr int kViewLimit = 49151;   // a view holding more than this is cut...
constexpr int kViewCut = 16383;     // ...by dropping this many leading characters

// True when the chunk ends inside a double-byte character (only the last four bytes are
// looked at, as the reader's chunks are never split further back).
bool EndsWithLeadByte(const QByteArray& chunk);

// The plain view shows no NUL and no bare LF; every CR becomes CR LF.
QString ForPlainView(QString text);

struct Run {
    QString text;
    bool control = false;   // shown red, as "[XX]"
};
// The control-code view: LF dropped, CR followed by LF, other controls and DEL as red tags.
QVector<Run> ForControlView(QString text);

// Number of ACK bytes owed for the terminators in `text` (each removal may expose another).
int CountTerminators(QString text, const QString& terminator);

} // namespace RxText
