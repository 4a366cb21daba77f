/*
 * Turns raw reader text into log text. Backspaces erase earlier characters, nulls and line feeds
 * are dropped, and carriage returns become CRLF. The log is kept near its limit by dropping blocks
 * from its front.
 */
#include "network/readertext.h"

namespace ReaderText {

ReaderTextPiece process(const QString& incoming)
{
    ReaderTextPiece piece;
    QString kept;
    kept.reserve(incoming.size());
    for (const QChar c : incoming) {
        if (c.unicode() == 0x08) {
            if (kept.isEmpty())
                ++piece.eraseBefore;
            else
                kept.chop(1);
        } else {
            kept.append(c);
        }
    }
    piece.text.reserve(kept.size() + kept.size() / 8);
    for (const QChar c : kept) {
        switch (c.unicode()) {
        case 0x00:
        case 0x0A: break;
        // A bare "\n" disappears and "\r" alone becomes a full line break.
        case 0x0D: piece.text.append(QStringLiteral("\r\n")); break;
        default: piece.text.append(c);
        }
    }
    return piece;
}

int trim(QString& log)
{
    // One block per append is not enough: a single large piece would let the log grow for ever.
    int dropped = 0;
    while (log.size() > kLogLimit) {
        log.remove(0, kLogDropBlock);
        dropped += kLogDropBlock;
    }
    return dropped;
}

void append(QString& log, const QString& incoming)
{
    // Trimming first means eraseBefore chops the log's real tail.
    trim(log);
    const ReaderTextPiece piece = process(incoming);
    log.chop(piece.eraseBefore);
    log += piece.text;
    trim(log);
}

} // namespace ReaderText
