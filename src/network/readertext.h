#pragma once

#include <QString>

// The text a reader row shows and keeps: what a reader sends and the commands sent to it, made
// readable. A backspace takes back the character before it (at the very start of a piece, the
// last character already shown), NUL and LF are dropped, and CR becomes a line break.
struct ReaderTextPiece {
    int eraseBefore = 0; // characters to take off the end of what is already shown
    QString text;        // then append this
};

namespace ReaderText {

// A row log or view never holds more than this; it gives up whole blocks from its start.
constexpr int kLogLimit = 32767;
constexpr int kLogDropBlock = 4096;

ReaderTextPiece process(const QString& incoming);

// Drops blocks from the start until `log` is within the limit; returns how many characters went.
int trim(QString& log);

// process + apply to a plain string log, trimmed before and after.
void append(QString& log, const QString& incoming);

} // namespace ReaderText
