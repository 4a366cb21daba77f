#pragma once

#include <QByteArray>
#include <QList>
#include <QString>

// A reader set to one line speed and stop bits, on a pseudo-terminal. It reads the line as the
// workbench last set it from its own side of the pty (tcgetattr on the master shows the
// slave's settings) and understands commands only on its own line; anything heard on another
// line is answered with garbage, as a wrong speed garbles both ways. Parity and data bits
// cannot be told: the pty driver keeps neither.
class FixedFrame {
public:
    struct Line {
        qint32 speed = 0;
        int stopBits = 1;
        bool operator==(const Line&) const = default;
    };
    struct Heard {
        QByteArray command;
        Line line;
    };

    FixedFrame() = default;
    explicit FixedFrame(Line own) : m_own(own) {}
    // "9600,1": speed and stop bits. False for anything else.
    static bool parse(const QString& text, Line& out);
    // The line of the pty whose master (or slave) is `fd`; speed 0 when it cannot be read.
    static Line lineOf(int fd);

    Line own() const { return m_own; }
    // Notes a command heard on `line`; true when the line is the reader's own.
    bool hear(const QByteArray& command, const Line& line);
    // What the reader's answer looks like on a wrong line: as long as the real one, but
    // none of its bytes survive.
    static QByteArray garbled(const QByteArray& reply);
    QList<Heard> heard() const { return m_heard; }

private:
    Line m_own;
    QList<Heard> m_heard;
};
