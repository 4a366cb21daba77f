/*
 * Tests ReaderText, which turns raw reader output into log text. CR becomes CR LF, and lone LF and
 * NUL are dropped. A backspace erases the character before it, even one already in the log. The
 * log is trimmed from its start in whole 4096-character blocks to stay within kLogLimit. process
 * handles one chunk by itself and reports how much to erase from the text before it.
 */
#include "network/readertext.h"

#include <gtest/gtest.h>

namespace {

struct TextCase {
    const char* name;
    QString before;
    QString incoming;
    QString after;
};

} // namespace

TEST(ReaderText, ProcessesBackspacesControlsAndLineEnds)
{
    const TextCase cases[] = {
        {"plain", "", "OK", "OK"},
        {"CR becomes CR LF", "", "OK\rNG\r", "OK\r\nNG\r\n"},
        {"lone LF dropped", "a", "b\nc", "abc"},
        {"CR LF from the reader stays one line break", "", "x\r\n", "x\r\n"},
        {"NUL dropped", "", QString::fromLatin1("A\0B", 3), "AB"},
        {"BS takes the character before it", "", "ABC\bD", "ABD"},
        {"BS at the start takes the log's last character", "HELLO", "\bP", "HELLP"},
        {"two BS at the start take two", "HELLO", "\b\bP", "HELP"},
        {"BS after a CR takes the CR, not a line break", "", "A\r\bB", "AB"},
        {"BS on an empty log takes nothing", "", "\bX", "X"},
    };
    for (const TextCase& c : cases) {
        QString log = c.before;
        ReaderText::append(log, c.incoming);
        EXPECT_EQ(log, c.after) << c.name;
    }
}

TEST(ReaderText, PieceReportsWhatToEraseFromTheTarget)
{
    // The two leading backspaces reach past the chunk, so they are reported as eraseBefore rather
    // than applied. The inner backspace removes the B.
    const ReaderTextPiece p = ReaderText::process("\b\bAB\bC\r");
    EXPECT_EQ(p.eraseBefore, 2);
    EXPECT_EQ(p.text, "AC\r\n");
}

TEST(ReaderText, LogStaysWithinTheLimitWhateverTheChunk)
{
    struct TrimCase {
        int before;
        int incoming;
        int after;
    };
    // Here a log of 32767 characters is kept and one more causes trimming. For example, 230000
    // characters are 197233 over the limit, which rounds up to 49 blocks, or 200704 characters,
    // leaving 29296.
    const TrimCase cases[] = {
        {32767, 0, 32767},                // at the limit: nothing dropped
        {32768, 1, 32768 - 4096 + 1},     // one over: one block goes
        {100, 32667, 32767},              // fills up to the limit exactly
        {100, 32768, 100 + 32768 - 4096}, // one over after the append
        {30000, 200000, (30000 + 200000) - 4096 * ((30000 + 200000 - 32767 + 4095) / 4096)},
    };
    for (const TrimCase& c : cases) {
        QString log(c.before, QLatin1Char('a'));
        ReaderText::append(log, QString(c.incoming, QLatin1Char('b')));
        EXPECT_EQ(log.size(), c.after) << c.before << " + " << c.incoming;
        EXPECT_LE(log.size(), ReaderText::kLogLimit);
    }
}

TEST(ReaderText, TrimDropsWholeBlocksFromTheStart)
{
    QString log = QString(4096, QLatin1Char('x')) + QString(32767, QLatin1Char('y'));
    // trim returns how many characters it removed. 36863 characters are 4096 over, exactly one
    // block.
    EXPECT_EQ(ReaderText::trim(log), 4096);
    EXPECT_EQ(log, QString(32767, QLatin1Char('y')));
}
