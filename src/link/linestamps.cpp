/*
 * Puts a time stamp in front of each received line. A line start, a CR that may still be followed
 * by its LF, and a held-back start time are all carried from piece to piece.
 */
#include "link/linestamps.h"

QString LineStamper::StampText(const QTime& t) { return t.toString(QStringLiteral("HH:mm:ss.zzz ")); }

void LineStamper::reset()
{
    m_lineStart = true;
    m_afterCr = false;
    m_firstByte = QTime();
}

QString LineStamper::stamp(const QString& piece, const QTime& arrived, bool heldBack)
{
    QString out;
    out.reserve(piece.size() + 16);
    QTime lineTime = m_firstByte.isValid() ? m_firstByte : arrived;
    for (const QChar c : piece) {
        // An LF right after a CR, even at the start of the next piece, closes the same line and
        // gets no stamp of its own.
        const bool endsCrLf = m_afterCr && c == u'\n';
        m_afterCr = false;
        if (m_lineStart && !endsCrLf) {
            // Only the first stamp of a piece can use the held-back time; any later line in the
            // same piece gets this piece's arrival time.
            out += StampText(lineTime);
            lineTime = arrived;
            m_firstByte = QTime();
            m_lineStart = false;
        }
        out += c;
        if (c == u'\r') {
            m_lineStart = true;
            m_afterCr = true;
        } else if (c == u'\n') {
            m_lineStart = true;
        }
    }
    // The held-back time survives only when the piece ends at a line start with bytes held back;
    // an earlier held-back time is kept rather than replaced.
    if (!m_lineStart || !heldBack)
        m_firstByte = QTime();
    else if (!m_firstByte.isValid())
        m_firstByte = arrived;
    return out;
}
