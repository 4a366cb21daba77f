#pragma once

#include <QString>
#include <QTime>

// Time stamps on received lines: the text of the link's stream, piece by piece as it arrives,
// comes out with "HH:MM:SS.mmm " in front of each line, the time being that of the piece
// that brought the line's first byte. It works on decoded text, so a character split between
// two pieces has already been joined by the decoder; a CR LF split between pieces stays one
// line end. CR, LF and CR LF each end a line.
class LineStamper {
public:
    // `piece` arrived at `arrived`. `heldBack`: the piece ended in bytes the decoder keeps for
    // the rest of their character (a Shift-JIS lead byte); when they begin a line, that line
    // gets this piece's time, not the time of the piece that completes the character.
    QString stamp(const QString& piece, const QTime& arrived, bool heldBack = false);
    // The stream starts afresh (the link was opened again): the next character begins a line.
    void reset();

    // "HH:MM:SS.mmm " as put in front of a line.
    static QString StampText(const QTime& t);

private:
    bool m_lineStart = true;
    bool m_afterCr = false; // the last character was a CR: an LF now still belongs to it
    QTime m_firstByte;      // when the held-back start of the next line arrived
};
