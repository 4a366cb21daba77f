#pragma once

#include <QByteArray>
#include <QString>
#include <QVector>

// Text transforms of the receive path, free of widgets.
namespace RxText {

constexpr int kViewLimit = 49151; // a view holding more than this is cut...
constexpr int kViewCut = 16383;   // ...by dropping this many leading characters

// The plain view shows no NUL and no bare LF; every CR becomes CR LF. This is also the text
// the log receives.
QString ForPlainView(QString text);

// What the plain view draws of its text: a text box shows control characters (other than
// tab and the line ends) and DEL as nothing, and only the control-code view tags them.
QString DrawnInPlainView(const QString& shown);

struct Run {
    QString text;
    bool control = false; // shown red, as "[XX]"
};
// The control-code view: LF dropped, CR followed by LF, other controls and DEL as red tags.
QVector<Run> ForControlView(QString text);
// Length of `text` in the control-code view's document: LF dropped, CR one line break, a
// tagged character four. The views cut by it, so it must agree with ForControlView.
qsizetype ControlViewLength(const QString& text);

// Number of ACK bytes owed for the terminators in `text` (each removal may expose another).
int CountTerminators(const QString& text, const QString& terminator);

// The same count over a stream that arrives in pieces: a terminator split between two pieces
// is counted once, when its last character arrives, whatever the split.
class TerminatorCounter {
public:
    int feed(const QString& text, const QString& terminator);
    void reset();

private:
    // What is left after the removals, cut to its last characters: a terminator can only
    // complete at the end.
    QString m_rest;
    QString m_terminator;
};

} // namespace RxText
