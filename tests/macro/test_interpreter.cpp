/*
 * Runs macro text through MacroInterpreter on a FakeMacroHost and checks what it writes, shows,
 * asks and leaves in AppState. Each test sets the host's reader table, answer queue and hold
 * flags, calls run() or runFile(), then calls runFor() so simulated time passes, delayed replies
 * arrive and the interpreter's timer fires. run() already executes statements until the first
 * wait, so any setting that the first line depends on must be made before it. Variables and RESULT
 * outlive a run, so most tables build a fresh host for each case. Pending answers or completions
 * are kept by the host and released later by the test.
 */
#include "fakemacrohost.h"

#include "app/codepage.h"

#include <QDir>
#include <QFile>
#include <QRandomGenerator>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <sys/stat.h>

namespace {

// Joins the lines with CRLF and adds nothing after the last one, so Lines({"A", "B"}) is "A\r\nB".
// The UTF-8 decoding keeps non-ASCII literals intact.
QString Lines(std::initializer_list<const char*> lines)
{
    QStringList l;
    for (const char* s : lines)
        l << QString::fromUtf8(s);
    return l.join("\r\n");
}

// An empty reader means nothing answers the writes. Each pair is stored with a zero delay, so its
// reply arrives inside writeEchoed, before the next statement runs.
struct MacroCase {
    const char* name;
    QString macro;
    QStringList sent;                                     // SEND text, in order
    std::vector<std::pair<QString, QString>> reader = {}; // written → reply (at once)
};

} // namespace

// Small macros and exactly what each writes to the link.
TEST(MacroRun, WhatEachMacroSends)
{
    // The C++ escapes are decoded first. For example, the "escapes replaced twice" case hands the
    // interpreter four backslashes and an r, and expects one backslash and a carriage return. The
    // label cases show that names are compared by their first 15 characters. A GOTO whose name
    // does not match ends the run, as does a star target. A CASE match sets RESULT to 0 for the
    // first string and 1 for the second. A time-out sets it to 2, which GOTO takes as its second
    // label. The "list order" case checks only the writes.
    const MacroCase cases[] = {
        {"raw send needs its own line end", Lines({"SEND \"?ver\\r\""}), {"?ver\r"}},
        {"+CRLF", Lines({"SEND \"A\" +CRLF"}), {"A\r\n"}},
        {"escapes replaced twice", Lines({"SEND \"\\\\\\\\r\""}), {"\\\r"}},
        {"ESC and percent", Lines({"SEND \"\\1B[5\\%\""}), {"\x1b[5%"}},
        {"comments and blank lines", Lines({"; c", "' c", "REM c", "", "   ", "\tSEND \"x\""}), {"x"}},
        {"reserved words pass", Lines({"WHILE 1", "BREAK", "INPUT a", "WEND", "send \"y\""}), {"y"}},
        {"END stops", Lines({"SEND \"1\"", "END", "SEND \"2\""}), {"1"}},
        {"lower-case end", Lines({"SEND \"1\"", "end", "SEND \"2\""}), {"1"}},
        {"no END runs to the last line", Lines({"SEND \"1\"", "SEND \"2\""}), {"1", "2"}},
        {"GOTO a label", Lines({"SEND \"a\"", "GOTO SKIP", "SEND \"b\"", "SKIP:", "SEND \"c\""}), {"a", "c"}},
        {"label with the colon in front", Lines({"GOTO X", "SEND \"no\"", ":X", "SEND \"yes\""}), {"yes"}},
        {"undefined GOTO target ends", Lines({"SEND \"a\"", "GOTO NOWHERE", "SEND \"b\""}), {"a"}},
        {"a star target ends", Lines({"GOTO *X", "SEND \"b\"", "*X:"}), {}},
        {"a 20-character label is found by its first 15",
         Lines({"GOTO ABCDEFGHIJKLMNO", "SEND \"no\"", "ABCDEFGHIJKLMNOPQRST:", "SEND \"yes\""}),
         {"yes"}},
        {"and not by all 20",
         Lines({"GOTO ABCDEFGHIJKLMNOPQRST", "SEND \"a\"", "ABCDEFGHIJKLMNOPQRST:", "SEND \"b\""}),
         {}},
        {"CASE match branches",
         Lines({"TIMEOUT 1", "SEND \"?\\r\"", "CASE \"OK\" \"NG\"", "GOTO GOOD BAD", "GOOD:", "SEND \"good\"", "END",
                "BAD:", "SEND \"bad\""}),
         {"?\r", "good"},
         {{"?\r", "\rOK\r"}}},
        {"CASE second string goes to the first label as well",
         Lines({"TIMEOUT 1", "SEND \"?\\r\"", "CASE \"OK\" \"NG\"", "GOTO L1 L2 L3", "L1:", "SEND \"one\"", "END",
                "L2:", "SEND \"two\""}),
         {"?\r", "one"},
         {{"?\r", "NG\r"}}},
        {"CASE time-out goes to the second label",
         Lines({"SEND \"?\\r\"", "CASE \"OK\" \"NG\"", "GOTO L1 L2 L3", "L1:", "SEND \"one\"", "END",
                "L2:", "SEND \"two\""}),
         {"?\r", "two"}},
        {"list order wins over position",
         Lines({"TIMEOUT 1", "SEND \"q\"", "CASE \"OK\" \"NG\"", "MESSAGE RESULT", "SEND \"next\""}),
         {"q", "next"},
         {{"q", "xxNGyyOK"}}},
        {"SEND picks the string RESULT names, clamped to the last",
         Lines({"SEND \"q\"", "CASE \"A\" \"B\" \"C\" \"D\" \"E\"", "SEND \"x\" \"y\""}),
         {"q", "y"}},
        {"single-string SEND resets RESULT",
         Lines({"SEND \"q\"", "CASE \"A\" \"B\" \"C\"", "SEND \"one\"", "SEND \"x\" \"y\""}),
         {"q", "one", "x"}},
        {"IF numbers", Lines({"N = 5", "IF N == 5 then YES", "SEND \"no\"", "END", "YES:", "SEND \"yes\""}), {"yes"}},
        {"IF without then", Lines({"N = 5", "IF N == 5 YES", "SEND \"no\"", "END", "YES:", "SEND \"yes\""}), {"yes"}},
        {"IF texts", Lines({"S = \"abc\"", "IF S == \"abc\" then T", "SEND \"no\"", "T:", "SEND \"t\""}), {"t"}},
        {"IF unequal goes on",
         Lines({"N = 5", "IF N == 6 then YES", "SEND \"no\"", "END", "YES:", "SEND \"yes\""}),
         {"no"}},
        {"a number never equals a text",
         Lines({"N = 5", "IF N == \"5\" then YES", "SEND \"no\"", "END", "YES:", "SEND \"yes\""}),
         {"no"}},
        {"variable against variable",
         Lines({"A = 1.5", "B = 1.50", "IF A == B then YES", "SEND \"no\"", "END", "YES:", "SEND \"yes\""}),
         {"yes"}},
        {"tabs are spaces", Lines({"\tN\t=\t3", "IF\tN\t==\t3\tthen\tY", "END", "Y:", "SEND \"t\""}), {"t"}},
    };
    // A fresh host for each case keeps variables and RESULT from one case out of the next.
    for (const MacroCase& c : cases) {
        FakeMacroHost h;
        for (const auto& [w, r] : c.reader)
            h.replies[w] = {r, 0};
        // ASSERT stops the whole test at the first macro that run() refuses.
        ASSERT_TRUE(h.run(c.macro)) << c.name;
        h.runFor();
        EXPECT_FALSE(h.interp.running()) << c.name;
        EXPECT_EQ(h.written, c.sent) << c.name;
        // An empty answer queue means Yes, so an error question would let the run carry on
        // unnoticed. Checking that no question was asked catches this.
        EXPECT_TRUE(h.questions.isEmpty()) << c.name << ": " << h.questions.join("|").toStdString();
    }
}

// The delay is how many simulated milliseconds pass before the reader answers "q". With no TIMEOUT
// line, the 3 ms idle time-out set in the host's constructor applies. For example, a reply after
// 20 ms misses it and gives RESULT 2, and under TIMEOUT 1 a reply at 800 ms is found, while one at
// 1500 ms is not.
TEST(MacroRun, CaseResultsAndTheDefaultThreeMillisecondTimeOut)
{
    const struct {
        const char* name;
        QString reply;
        int delay;
        const char* timeout;
        int result;
    } cases[] = {
        {"prompt reply to the SEND is not lost", "OK", 0, nullptr, 0},
        {"no match within the time-out", "xxN", 0, "1", 2},
        {"second string", "..NG..", 0, nullptr, 1},
        {"default time-out is 3 ms", "OK", 20, nullptr, 2},
        {"within a 1 s idle time-out", "OK", 800, "1", 0},
        {"after a 1 s idle time-out", "OK", 1500, "1", 2},
    };
    for (const auto& c : cases) {
        FakeMacroHost h;
        h.replies["q"] = {c.reply, c.delay};
        // A TIMEOUT line is put in front only when the case names one.
        QString macro = c.timeout ? QString("TIMEOUT %1\r\n").arg(c.timeout) : QString();
        macro += Lines({"SEND \"q\"", "CASE \"OK\" \"NG\"", "MESSAGE RESULT"});
        h.run(macro);
        h.runFor();
        // A zero-delay reply arrives during the SEND, before the CASE starts, and must still count
        // as a match.
        EXPECT_EQ(h.shown, QStringList{QString::number(c.result)}) << c.name;
        // After the run ends, capture is off and nothing captured is left over for the next run.
        EXPECT_FALSE(h.state.MacroReplyCapture) << c.name;
        EXPECT_TRUE(h.state.MacroReplies.isEmpty()) << c.name;
    }
}

// The pieces arrive at 700, 1400, 2100, 2800 and 3500 ms, then "DO" at 3900 and "NE" at 4500. No
// gap reaches the one-second idle time-out, so the CASE is still waiting after 4.5 s. It finds
// "DONE" even though it came in two deliveries.
TEST(MacroRun, CaseWaitsWhileRepliesKeepComing)
{
    FakeMacroHost h;
    // Each piece arrives within the idle time-out of the last one, so the CASE keeps waiting.
    h.run(Lines({"TIMEOUT 1", "SEND \"q\"", "CASE \"DONE\"", "MESSAGE RESULT"}));
    for (int i = 1; i <= 5; ++i)
        h.pending.emplace(h.tick + i * 700, QString("part%1 ").arg(i));
    h.pending.emplace(h.tick + 3900, QString("DO"));
    h.pending.emplace(h.tick + 4500, QString("NE"));
    h.runFor();
    EXPECT_EQ(h.shown, QStringList{"0"});
}

// Thousands of 1000-character chunks arrive while the CASE waits under a 5 s idle time-out. Each
// round moves the tick by hand and then runFor moves it again, so time passes but never reaches
// the time-out. The capture must be trimmed as it goes, and the largest size seen must stay under
// 8 KiB.
TEST(MacroRun, StreamingReaderKeepsTheCaptureSmall)
{
    FakeMacroHost h;
    h.run(Lines({"TIMEOUT 5", "SEND \"q\"", "CASE \"NEVER\"", "MESSAGE RESULT"}));
    qsizetype largest = 0;
    const QString chunk(1000, QChar('x'));
    // The loop stops early if the run ends, so the running check after it shows the CASE never
    // gave up.
    for (int i = 0; i < 4000 && h.interp.running(); ++i) {
        h.receive(chunk);
        h.tick += 1;
        h.runFor(1);
        largest = std::max(largest, h.state.MacroReplies.size());
    }
    EXPECT_TRUE(h.interp.running());
    // The trimmed capture must still keep enough of its tail for a match that is split across two
    // deliveries.
    EXPECT_LT(largest, 8 * 1024);
    // A match that straddles two chunks is still found.
    h.receive("xxNEV");
    h.runFor(10);
    h.receive("ERxx");
    h.runFor();
    EXPECT_EQ(h.shown, QStringList{"0"});
}

// The reply text floods in while a WAIT is active, before any CASE reads it. Each round delivers
// 1000 characters and lets 100 ms pass.
TEST(MacroRun, CaptureStaysBoundedDuringALongWait)
{
    FakeMacroHost h;
    h.run(Lines({"SEND \"q\"", "WAIT 100", "CASE \"x\""}));
    for (int i = 0; i < 1000; ++i) {
        h.receive(QString(1000, QChar('y')));
        h.runFor(100);
    }
    // One 1000-character chunk of slack beyond kCaptureLimit is allowed here.
    EXPECT_LE(h.state.MacroReplies.size(), MacroInterpreter::kCaptureLimit + 1000);
    h.interp.stop();
}

// Whatever the run waits for, text a reader streams meanwhile is held only up to the limit,
// and a CASE still finds what comes after a flood.
TEST(MacroRun, CaptureStaysBoundedWhileTheRunWaitsForAnything)
{
    // Each case leaves the run waiting in a different way. WAIT uses the timer, KEYWAIT waits for
    // input, UPLOAD waits on a held completion, and the undefined command BOGUS waits on a held
    // question. The CASE waits for a reply that never comes.
    struct Case {
        const char* name;
        QString macro;
        bool holdCompletions = false;
        bool holdAnswers = false;
    };
    const Case cases[] = {
        {"WAIT", Lines({"SEND \"q\"", "WAIT 1000", "CASE \"x\""})},
        {"KEYWAIT", Lines({"SEND \"q\"", "KEYWAIT K"})},
        {"file send", Lines({"SEND \"q\"", "UPLOAD \"x.s\""}), true},
        {"open question", Lines({"SEND \"q\"", "BOGUS"}), false, true},
        {"CASE", Lines({"SEND \"q\"", "TIMEOUT 1000", "CASE \"NEVER\""})},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        FakeMacroHost h;
        h.holdCompletions = c.holdCompletions;
        h.holdAnswers = c.holdAnswers;
        ASSERT_TRUE(h.run(c.macro));
        // One millisecond is enough to get each macro past its SEND and into its wait.
        h.runFor(1);
        qsizetype largest = 0;
        for (int i = 0; i < 2000; ++i) {
            h.receive(QString(10000, QChar('y')));
            largest = std::max(largest, h.state.MacroReplies.size());
        }
        h.receive(QString(200000, QChar('z')));
        largest = std::max(largest, h.state.MacroReplies.size());
        // Here there is no slack: the capture never exceeds the limit, even after one very large
        // delivery.
        EXPECT_LE(largest, MacroInterpreter::kCaptureLimit);
        EXPECT_TRUE(h.interp.running());
        h.interp.stop();
    }

    // A CASE must still find "FOUND" after a flood of filler, after the partial "FOU", and after
    // more filler. FOUND is the second string, so RESULT is 1.
    FakeMacroHost h;
    ASSERT_TRUE(h.run(Lines({"TIMEOUT 1000", "CASE \"NEVER\" \"FOUND\"", "MESSAGE RESULT"})));
    h.runFor(10);
    h.receive(QString(300000, QChar('y')));
    h.receive("FOU");
    h.runFor(10);
    for (int i = 0; i < 20; ++i)
        h.receive(QString(5000, QChar('w')));
    h.receive("FOUND");
    h.runFor();
    EXPECT_EQ(h.shown, QStringList{"1"});
}

// setResult before run() shows that RESULT carries into a run. GOTO takes label number RESULT
// counting from 1, and any value below 1 takes the first label. For example, 3 with "A B C" goes
// to C and sends "c". The value 4 is past the three labels, so it asks kLabelsShort, and the
// single No answer ends the run.
TEST(MacroRun, GotoUsesResult)
{
    const struct {
        int result;
        const char* labels;
        const char* sent;
        bool short_;
    } cases[] = {
        {0, "A B C", "a", false}, {1, "A B C", "a", false}, {-1, "A B C", "a", false},
        {2, "A B C", "b", false}, {3, "A B C", "c", false}, {4, "A B C", "", true},
    };
    for (const auto& c : cases) {
        FakeMacroHost h;
        h.interp.setResult(c.result);
        h.answers = {false};
        h.run(QString("GOTO %1\r\n").arg(c.labels) +
              Lines({"END", "A:", "SEND \"a\"", "END", "B:", "SEND \"b\"", "END", "C:", "SEND \"c\""}));
        h.runFor();
        EXPECT_EQ(h.written.join(""), QString(c.sent)) << c.result;
        EXPECT_EQ(h.questions, c.short_ ? QStringList{MacroInterpreter::kLabelsShort} : QStringList{}) << c.result;
        // After a GOTO that found its label, RESULT reads 0 again.
        if (!c.short_) {
            EXPECT_EQ(h.interp.result(), 0);
        }
    }
}

// An IF whose label is not defined goes back to the first line instead of ending the run. The
// macro therefore keeps sending "x" and never reaches "never" until stop().
TEST(MacroRun, IfWithAnUndefinedLabelRestartsFromTheFirstLine)
{
    FakeMacroHost h;
    h.run(Lines({"N = 1", "SEND \"x\"", "IF N == 1 then NOWHERE", "SEND \"never\""}));
    h.runFor(50);
    EXPECT_GE(h.written.size(), 3);
    EXPECT_FALSE(h.written.contains("never"));
    EXPECT_TRUE(h.interp.running());
    h.interp.stop();
    EXPECT_FALSE(h.state.MacroRunning);
}

// NSEND goes to dispatchQuietly with the quoted text, minus a trailing "\r". Empty or unquoted
// text reaches no host call among the filtered kinds. SPEED N dispatches the key "Nbps". PROTOCOL
// reads a parity letter, a data-bit count and a stop code: "81" gives 1 stop bit, "82" gives 1.5,
// and "73" gives 2. The letter's case is kept.
TEST(MacroRun, NsendSpeedAndProtocol)
{
    const struct {
        QString macro;
        QStringList calls;
        QString settings;
    } cases[] = {
        {"NSEND \"?ver\"", {"quiet:?ver"}, "9600,N,8,1"},
        {"NSEND \"LON\\r\"", {"quiet:LON"}, "9600,N,8,1"},
        {"NSEND \"\"", {}, "9600,N,8,1"},
        {"NSEND ?ver", {}, "9600,N,8,1"},
        {"SPEED 9600", {"key:9600bps"}, "9600,N,8,1"},
        {"SPEED 300", {"key:300bps"}, "9600,N,8,1"},
        {"PROTOCOL \"O82\"", {"frame:9600,O,8,1.5"}, "9600,O,8,1.5"},
        {"PROTOCOL \"E73\"", {"frame:9600,E,7,2"}, "9600,E,7,2"},
        {"PROTOCOL \"e71\"", {"frame:9600,e,7,1"}, "9600,e,7,1"},
        // A code the port cannot take leaves the link alone.
        {"PROTOCOL \"X99\"", {"ask:" + MacroInterpreter::kProtocolInvalid}, "9600,N,8,1"},
        {"PROTOCOL \"N8\"", {"ask:" + MacroInterpreter::kProtocolInvalid}, "9600,N,8,1"},
        {"PROTOCOL \"N84\"", {"ask:" + MacroInterpreter::kProtocolInvalid}, "9600,N,8,1"},
        {"PROTOCOL N81", {"ask:" + MacroInterpreter::kProtocolInvalid}, "9600,N,8,1"},
    };
    for (const auto& c : cases) {
        FakeMacroHost h;
        h.run(c.macro);
        h.runFor();
        // Only these call kinds are compared, so "started:" and "ended:" do not matter to the
        // expectations.
        QStringList calls = h.calls.filter(QRegularExpression("^(quiet|key|frame|ask|send):"));
        EXPECT_EQ(calls, c.calls) << c.macro.toStdString();
        EXPECT_EQ(h.settings, c.settings) << c.macro.toStdString();
    }
    // PROTOCOL keeps the speed that is already set. So 38400 with "E71" becomes "38400,E,7,1".
    FakeMacroHost h;
    h.settings = "38400,N,8,1";
    h.run("PROTOCOL \"E71\"");
    h.runFor();
    EXPECT_EQ(h.settings, "38400,E,7,1");
}

// The fake reader answers the quiet dispatch while ReplyCapture is set, and the following CASE
// still sees that text.
TEST(MacroRun, NsendRepliesAreCapturedForTheCase)
{
    FakeMacroHost h;
    h.replies["?ver"] = {"SysVer 1.0", 0};
    h.run(Lines({"NSEND \"?ver\"", "CASE \"SysVer\"", "MESSAGE RESULT"}));
    h.runFor();
    EXPECT_EQ(h.shown, QStringList{"0"});
}

// The host clock starts at 10:00:00 because now() is start plus the tick beyond 1000. The ten
// statements show seven texts, because TIME SET1, TIME SET2 and WAIT 10 show nothing. PAS1 after
// WAIT 10 gives "00:00:10". TIME after the wait gives the wall clock "10:00:10". PAS2 right after
// SET2 gives "00:00:00". SET1 gives a stamp whose time part is 10:00:00.
TEST(MacroRun, MessagesShowTextTimesAndResult)
{
    FakeMacroHost h;
    h.interp.setResult(7);
    h.run(Lines({"MESSAGE \"Hello\" +CRLF", "MESSAGE \"a\\tb\"", "MESSAGE RESULT+CRLF", "TIME SET1", "WAIT 10",
                 "MESSAGE PAS1+CRLF", "MESSAGE cr+lf + TIME", "TIME SET2", "MESSAGE PAS2", "MESSAGE SET1"}));
    h.runFor();
    ASSERT_EQ(h.shown.size(), 7);
    EXPECT_EQ(h.shown[0], "Hello\r\n");
    EXPECT_EQ(h.shown[1], "a\tb");
    EXPECT_EQ(h.shown[2], "7\r\n");
    EXPECT_EQ(h.shown[3], "00:00:10\r\n");
    EXPECT_EQ(h.shown[4], "\r\n10:00:10");
    EXPECT_EQ(h.shown[5], "00:00:00");
    EXPECT_TRUE(h.shown[6].endsWith(" 10:00:00")) << h.shown[6].toStdString();
}

// An unknown MESSAGE item asks kBadString. A Yes drops just that item, so "\r" and RESULT 0 give
// "\r0". A No ends the run before anything is shown or sent.
TEST(MacroRun, MessageWithAnUnknownItem)
{
    FakeMacroHost yes;
    yes.run("MESSAGE CR+BOGUS+RESULT");
    yes.runFor();
    EXPECT_EQ(yes.questions, QStringList{MacroInterpreter::kBadString});
    EXPECT_EQ(yes.shown, QStringList{"\r0"});

    FakeMacroHost no;
    no.answers = {false};
    no.run(Lines({"MESSAGE CR+BOGUS", "SEND \"after\""}));
    no.runFor();
    EXPECT_TRUE(no.shown.isEmpty());
    EXPECT_TRUE(no.written.isEmpty());
    EXPECT_FALSE(no.state.MacroRunning);
}

// A line of many unknown items, each question answered before the host call returns, runs in
// one go without going deeper for every item; answered later it goes on the same way.
TEST(MacroRun, AMessageOfManyUnknownItemsAnsweredAtOnceOrLater)
{
    // 50000 unknown items sit between CR and RESULT. Each question is answered Yes inside
    // askYesNo, before that call returns.
    QStringList items{"CR"};
    for (int i = 0; i < 50000; ++i)
        items << "BOGUS";
    items << "RESULT";
    const QString macro = Lines({"SEND \"before\""}) + "\r\nMESSAGE " + items.join('+') + "\r\nSEND \"after\"";

    FakeMacroHost now;
    ASSERT_TRUE(now.run(macro));
    now.runFor();
    // One question per unknown item, and the SEND lines on both sides still run.
    EXPECT_EQ(now.questions.size(), 50000);
    EXPECT_EQ(now.shown, QStringList{"\r0"});
    EXPECT_EQ(now.written, QStringList({"before", "after"}));

    // With answers held, each Yes is given from the test after the host call has returned. The
    // same line then resumes at its next item.
    FakeMacroHost later;
    later.holdAnswers = true;
    ASSERT_TRUE(later.run(Lines({"MESSAGE CR+BOGUS+LF+BOGUS+RESULT", "SEND \"after\""})));
    for (int i = 0; i < 2; ++i) {
        ASSERT_TRUE(later.heldAnswer) << i;
        std::exchange(later.heldAnswer, {})(true);
        later.runFor();
    }
    EXPECT_EQ(later.shown, QStringList{"\r\n0"});
    EXPECT_EQ(later.written, QStringList{"after"});

    // No to the third of many ends the run there.
    FakeMacroHost no;
    // The third No ends the run, so not even the part of the line already built is shown.
    no.answers = {true, true, false};
    ASSERT_TRUE(no.run(macro));
    no.runFor();
    EXPECT_EQ(no.questions.size(), 3);
    EXPECT_TRUE(no.shown.isEmpty());
    EXPECT_EQ(no.written, QStringList{"before"});
    EXPECT_FALSE(no.state.MacroRunning);
}

// WAIT counts in seconds, so WAIT 1.5 holds the run for 1500 ms and only "a" is out after 1499 ms.
// WAIT 0 lets "c" follow "b" within the same 10 ms.
TEST(MacroRun, WaitTakesItsTime)
{
    FakeMacroHost h;
    h.run(Lines({"SEND \"a\"", "WAIT 1.5", "SEND \"b\"", "WAIT 0", "SEND \"c\""}));
    const qint64 start = h.tick;
    h.runFor(1499);
    EXPECT_EQ(h.written, QStringList{"a"});
    h.runFor(10);
    EXPECT_EQ(h.written, QStringList({"a", "b", "c"}));
    EXPECT_GE(h.tick - start, 1500);
}

// KEYWAIT empties MacroKeys as it starts, so "old" never reaches K. The run waits until the test
// sets the keys and calls onInput. K then gets "y".
TEST(MacroRun, KeyWaitStoresTheKeys)
{
    FakeMacroHost h;
    h.state.MacroKeys = "old";
    h.run(Lines({"KEYWAIT K", "IF K == \"y\" then Y", "END", "Y:", "SEND \"yes\""}));
    h.runFor(500);
    EXPECT_TRUE(h.interp.running());
    EXPECT_TRUE(h.state.MacroKeys.isEmpty());
    h.state.MacroKeys = "y";
    h.interp.onInput();
    h.runFor();
    EXPECT_EQ(h.written, QStringList{"yes"});
}

// cmd.s is created empty only so that it exists. The temporary folder is passed to run() as the
// macro folder.
TEST(MacroRun, FilesPicturesAndConfiguration)
{
    QTemporaryDir dir;
    QFile(dir.filePath("cmd.s")).open(QIODevice::WriteOnly);
    const QString f = dir.path();
    // An UPLOAD of a quoted relative name is joined to the macro folder only when that file
    // exists. A missing name, like an absolute path, is passed as written. IMGSAVE and SAVE join a
    // relative name to the folder whether or not the file exists. An unquoted name either asks a
    // question or, for SAVE, is passed as written. A missing or unclosed name falls back to
    // MACRO.BMP or MACRO.S. FOPEN with no mode or an unknown mode opens a log, and BD makes no
    // host call at all.
    const struct {
        QString macro;
        QStringList calls;
    } cases[] = {
        {"UPLOAD \"cmd.s\"", {"text:" + f + "/cmd.s"}},
        {"UPLOAD \"missing.s\"", {"text:missing.s"}},
        {"UPLOAD \"/abs/x.s\"", {"text:/abs/x.s"}},
        {"UPLOAD cmd.s", {"ask:" + MacroInterpreter::kUploadFailed}},
        {"FOPEN \"cmd.s\" upload", {"text:" + f + "/cmd.s"}},
        {"FOPEN \"fw.bin\" BU", {"binary:fw.bin"}},
        {"FOPEN \"fw.bin\" BD", {}},
        {"FOPEN \"run.log\"", {"log:run.log"}},
        {"FOPEN \"run.log\" other", {"log:run.log"}},
        {"FOPEN run.log", {"ask:" + MacroInterpreter::kFopenFailed}},
        {"GETBMP", {"capture:"}},
        {"IMGSAVE \"pic.bmp\"", {"image:" + f + "/pic.bmp"}},
        {"IMGSAVE \"/tmp/abs.bmp\"", {"image:/tmp/abs.bmp"}},
        {"IMGSAVE", {"image:" + f + "/MACRO.BMP"}},
        {"SAVE \"conf.s\"", {"config:" + f + "/conf.s"}},
        {"SAVE \"/x/conf.s\"", {"config:/x/conf.s"}},
        {"SAVE \"conf.s", {"config:" + f + "/MACRO.S"}},
        {"SAVE plain.s", {"config:plain.s"}},
    };
    for (const auto& c : cases) {
        FakeMacroHost h;
        h.run(c.macro, f);
        h.runFor();
        EXPECT_EQ(h.calls.filter(QRegularExpression("^(text|binary|log|capture|image|config|ask):")), c.calls)
            << c.macro.toStdString();
    }
}

// A NoPicture result asks kNoPicture, and the No answer ends the run before "after" is sent.
TEST(MacroRun, ImgSaveWithoutAPictureIsRefused)
{
    FakeMacroHost h;
    h.imageResult = MacroHost::SaveImageResult::NoPicture;
    h.answers = {false};
    h.run(Lines({"IMGSAVE \"a.bmp\"", "SEND \"after\""}));
    h.runFor();
    EXPECT_EQ(h.questions, QStringList{MacroInterpreter::kNoPicture});
    EXPECT_TRUE(h.written.isEmpty());
}

// While the completion is held, the run waits through 10 s of simulated time. A notAvailable
// outcome still lets it go on to the next line.
TEST(MacroRun, LongHostOperationsSuspendTheRun)
{
    FakeMacroHost h;
    h.holdCompletions = true;
    h.run(Lines({"GETBMP", "SEND \"after\""}));
    h.runFor(10000);
    EXPECT_TRUE(h.interp.running());
    EXPECT_TRUE(h.written.isEmpty());
    h.heldCompletion(MacroOutcome::notAvailable("GETBMP"));
    h.runFor();
    EXPECT_EQ(h.written, QStringList{"after"});

    // Cancel of the operation ends the macro; a completion after Stop is ignored.
    FakeMacroHost c;
    c.holdCompletions = true;
    c.run(Lines({"UPLOAD \"x.s\"", "SEND \"after\""}));
    // Cancelled ends the whole macro, not just the UPLOAD.
    c.heldCompletion({MacroOutcome::Cancelled, {}});
    c.runFor();
    EXPECT_FALSE(c.state.MacroRunning);
    EXPECT_TRUE(c.written.isEmpty());

    FakeMacroHost s;
    s.holdCompletions = true;
    s.run(Lines({"SAVE \"x.s\"", "SEND \"after\""}));
    s.interp.stop();
    // A completion that arrives after stop() must not restart the old run.
    s.heldCompletion(MacroOutcome::done());
    s.runFor();
    EXPECT_TRUE(s.written.isEmpty());
}

// An UPLOAD that did not send the whole file asks before the lines after it run (in an update
// script they write the flash); No ends the run, Yes goes on. A whole file asks nothing, and
// the other file statements go on as before.
TEST(MacroRun, AnUploadCutShortAsksBeforeGoingOn)
{
    // Only a Failed plain UPLOAD asks kUploadFailed. A No then keeps the flash-write line from
    // being sent, and a Yes sends it. FOPEN with UPLOAD goes on without asking, even when it
    // fails.
    const struct {
        const char* statement;
        MacroOutcome::Kind outcome;
        std::vector<bool> answers;
        QStringList written;
        bool asked;
    } cases[] = {
        {"UPLOAD \"x.s\"", MacroOutcome::Failed, {false}, {}, true},
        {"UPLOAD \"x.s\"", MacroOutcome::Failed, {true}, {"FWRITE=decApp2\r"}, true},
        {"UPLOAD \"x.s\"", MacroOutcome::Done, {}, {"FWRITE=decApp2\r"}, false},
        {"FOPEN \"x.s\" UPLOAD", MacroOutcome::Failed, {}, {"FWRITE=decApp2\r"}, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.statement) + " " + std::to_string(int(c.outcome)));
        // Each case runs twice: once completed inside the host call, and once completed later from
        // the test. The behaviour must not depend on which.
        for (bool held : {false, true}) {
            FakeMacroHost h;
            h.outcome = {c.outcome, "cut"};
            h.holdCompletions = held;
            h.answers = {c.answers.begin(), c.answers.end()};
            ASSERT_TRUE(h.run(Lines({c.statement, "SEND \"FWRITE=decApp2\\r\""})));
            h.runFor(1000);
            if (held) {
                ASSERT_TRUE(h.heldCompletion);
                std::exchange(h.heldCompletion, {})(h.outcome);
                h.runFor();
            }
            EXPECT_EQ(h.questions.contains(MacroInterpreter::kUploadFailed), c.asked);
            EXPECT_EQ(h.written, c.written);
            EXPECT_FALSE(h.interp.running());
        }
    }
}

// The program clears MacroRunning first (the Cancel of a transfer, a capture that gave up)
// and only then reports the operation's end; whatever that report says, the run ends there
// and the next macro can start.
TEST(MacroRun, AnOperationThatEndsAfterTheRunWasStoppedElsewhereEndsTheRun)
{
    // PROTOCOL is in the list because reopenWithSettings also ends through a completion. Six
    // statements times three outcomes give eighteen runs.
    const char* statements[] = {"UPLOAD \"x.s\"", "FOPEN \"x.bin\" BU", "FOPEN \"x.s\" UPLOAD",
                                "GETBMP",         "SAVE \"x.s\"",       "PROTOCOL \"E71\""};
    const MacroOutcome outcomes[] = {
        {MacroOutcome::Cancelled, {}}, MacroOutcome::failed("capture failed"), MacroOutcome::done()};
    for (const char* statement : statements) {
        for (const MacroOutcome& outcome : outcomes) {
            SCOPED_TRACE(std::string(statement) + " / " + std::to_string(int(outcome.kind)));
            FakeMacroHost h;
            h.holdCompletions = true;
            ASSERT_TRUE(h.run(Lines({statement, "SEND \"after\""})));
            h.runFor(1000);
            ASSERT_TRUE(h.heldCompletion);
            // Clearing MacroRunning before the completion arrives mirrors a Cancel elsewhere. Even
            // a Done outcome must then end the run instead of sending "after".
            h.state.MacroRunning = false;
            std::exchange(h.heldCompletion, {})(outcome);
            h.runFor();
            EXPECT_TRUE(h.written.isEmpty());
            EXPECT_EQ(h.calls.last(), "ended:");
            // A run that ended this way must not block the next one.
            EXPECT_TRUE(h.run("SEND \"next\""));
            h.runFor();
            EXPECT_EQ(h.written, QStringList{"next"});
        }
    }
}

// The same holds when the held callback is a question answered Yes after MacroRunning was cleared.
TEST(MacroRun, AQuestionAnsweredAfterTheRunWasStoppedElsewhereEndsTheRun)
{
    FakeMacroHost h;
    h.holdAnswers = true;
    ASSERT_TRUE(h.run(Lines({"BOGUS", "SEND \"after\""})));
    ASSERT_TRUE(h.heldAnswer);
    h.state.MacroRunning = false;
    std::exchange(h.heldAnswer, {})(true);
    h.runFor();
    EXPECT_TRUE(h.written.isEmpty());
    EXPECT_EQ(h.calls.last(), "ended:");
    h.holdAnswers = false;
    EXPECT_TRUE(h.run("SEND \"next\""));
}

// For each bad line, a Yes answer skips it and goes on to "z", and a No ends the run. An undefined
// command's question is the line itself followed by kUndefinedCommand, and "X=5" without spaces
// counts as one. A SEND with too many strings still sends its first string when the answer is Yes.
TEST(MacroRun, ErrorQuestionsAndTheirAnswers)
{
    const struct {
        QString macro;
        QString question;
        QStringList sentYes;
    } cases[] = {
        {"FOO", QString("FOO") + MacroInterpreter::kUndefinedCommand, {"z"}},
        {"X=5", QString("X=5") + MacroInterpreter::kUndefinedCommand, {"z"}},
        {"X = \"open", MacroInterpreter::kAssignmentString, {"z"}},
        {"SEND x", MacroInterpreter::kBadString, {"z"}},
        {"CASE x", MacroInterpreter::kBadString, {"z"}},
        {"SEND \"1\" \"2\" \"3\" \"4\" \"5\" \"6\" \"7\" \"8\" \"9\" \"10\" \"11\" \"12\"",
         MacroInterpreter::kSendTooMany,
         {"1", "z"}},
        {"CASE \"1\" \"2\" \"3\" \"4\" \"5\" \"6\" \"7\" \"8\" \"9\" \"10\" \"11\"",
         MacroInterpreter::kCaseTooMany,
         {"z"}},
        {"GOTO", MacroInterpreter::kLabelsShort, {"z"}},
        {"IF a b c", MacroInterpreter::kIfInvalid, {"z"}},
        {"IF 1 == 1 then X", MacroInterpreter::kIfInvalid, {"z"}},
        {"IF a == b c d e f g h i j k", MacroInterpreter::kIfInvalid, {"z"}},
        {"TIMEOUT NOPE", MacroInterpreter::kVariableNotFound, {"z"}},
        {"TIMEOUT \"1", MacroInterpreter::kVariableInvalid, {"z"}},
        {"TIMEOUT", MacroInterpreter::kVariableName, {"z"}},
    };
    for (const auto& c : cases) {
        FakeMacroHost yes;
        yes.run(c.macro + "\r\nSEND \"z\"");
        yes.runFor();
        EXPECT_EQ(yes.questions.value(0), c.question) << c.macro.toStdString();
        EXPECT_EQ(yes.written, c.sentYes) << c.macro.toStdString();

        FakeMacroHost no;
        no.answers = {false};
        no.run(c.macro + "\r\nSEND \"z\"");
        no.runFor();
        EXPECT_TRUE(no.written.isEmpty()) << c.macro.toStdString();
        EXPECT_FALSE(no.state.MacroRunning) << c.macro.toStdString();
    }
}

// An IF with nothing after "then" asks kLabelName, and the No ends the run.
TEST(MacroRun, IfWithAnEmptyTargetAsksForTheLabelName)
{
    FakeMacroHost h;
    h.answers = {false};
    h.run(Lines({"N = 1", "IF N == 1 then", "SEND \"z\""}));
    h.runFor();
    EXPECT_EQ(h.questions, QStringList{MacroInterpreter::kLabelName});
    EXPECT_FALSE(h.state.MacroRunning);
}

// The table holds 40 variables. The second run on the same host finds all 40 still there. It can
// update V3, but creating V40 asks kTooManyVariables, and the Yes lets the run go on without it.
TEST(MacroRun, VariablesPersistAndAFullTableStillUpdates)
{
    FakeMacroHost h;
    QString macro;
    for (int i = 0; i < 40; ++i)
        macro += QString("V%1 = %1\r\n").arg(i);
    h.run(macro);
    h.runFor();
    EXPECT_EQ(h.interp.variableCount(), 40);
    // Variables outlive the run; an existing name is updated even with the table full.
    h.run(Lines({"V3 = 99", "V40 = 1", "IF V3 == 99 then Y", "END", "Y:", "SEND \"updated\""}));
    h.runFor();
    EXPECT_EQ(h.questions, QStringList{MacroInterpreter::kTooManyVariables});
    EXPECT_EQ(h.written, QStringList{"updated"});
    EXPECT_FALSE(h.interp.hasVariable("V40"));
    EXPECT_EQ(h.interp.variableCount(), 40);
}

// An assigned value that starts with a digit becomes a number even when quoted, as B shows. This
// differs from IF, where a quoted literal stays text. Surrounding spaces are trimmed, and empty
// quotes give an empty text.
TEST(MacroRun, StoredValuesAreNumbersOrTexts)
{
    FakeMacroHost h;
    h.run(Lines({"A = 12", "B = \"12\"", "C = x12", "D =   7.5  ", "E = \"\""}));
    h.runFor();
    EXPECT_TRUE(MacroLanguage::SameValue(h.interp.variable("A"), MacroLanguage::Value(12.0)));
    // A stored value that begins with a digit is a number, quoted or not.
    EXPECT_TRUE(MacroLanguage::SameValue(h.interp.variable("B"), MacroLanguage::Value(12.0)));
    EXPECT_TRUE(MacroLanguage::SameValue(h.interp.variable("C"), MacroLanguage::Value(QString("x12"))));
    EXPECT_TRUE(MacroLanguage::SameValue(h.interp.variable("D"), MacroLanguage::Value(7.5)));
    EXPECT_TRUE(MacroLanguage::SameValue(h.interp.variable("E"), MacroLanguage::Value(QString())));
}

// TIMEOUT takes seconds and stores milliseconds, so T = 2 gives 2000. WAIT 1 keeps the run alive
// long enough to see that capture is on.
TEST(MacroRun, TimeoutSetsTheIdleTimeAndStartsTheCapture)
{
    FakeMacroHost h;
    h.run(Lines({"T = 2", "TIMEOUT T", "WAIT 1"}));
    h.runFor(10);
    EXPECT_EQ(h.state.MacroTimeout, 2000);
    EXPECT_TRUE(h.state.MacroReplyCapture);
    h.runFor();
    // The end of a run stops the capture.
    EXPECT_FALSE(h.state.MacroReplyCapture);
    EXPECT_EQ(h.state.MacroTimeout, 2000);
}

// A wait on the timer, on a reply, on keys, on a tight loop and on a held completion. For each
// one, stop() must clear MacroRunning and disarm the timer. Later time must then send nothing.
TEST(MacroRun, StopEndsEveryKindOfWait)
{
    for (const char* macro : {"WAIT 100", "TIMEOUT 100\r\nCASE \"x\"", "KEYWAIT K", "L:\r\nGOTO L", "GETBMP"}) {
        FakeMacroHost h;
        h.holdCompletions = true;
        h.run(QString::fromLatin1(macro) + "\r\nSEND \"after\"");
        h.runFor(1000);
        ASSERT_TRUE(h.interp.running()) << macro;
        h.interp.stop();
        EXPECT_FALSE(h.state.MacroRunning) << macro;
        EXPECT_FALSE(h.timerDue.has_value()) << macro;
        h.runFor();
        EXPECT_TRUE(h.written.isEmpty()) << macro;
        EXPECT_EQ(h.calls.last(), "ended:") << macro;
    }
}

// MacroRunning cleared from outside during the WAIT is noticed when the run next resumes. The run
// ends with "ended:" and a new run is accepted.
TEST(MacroRun, MacroRunningClearedElsewhereEndsTheRun)
{
    FakeMacroHost h;
    h.run(Lines({"WAIT 5", "SEND \"after\""}));
    h.runFor(200);
    h.state.MacroRunning = false; // a Cancel, a capture that gave up
    h.runFor();
    EXPECT_TRUE(h.written.isEmpty());
    EXPECT_EQ(h.calls.last(), "ended:");
    EXPECT_TRUE(h.run("SEND \"again\""));
}

// While a run is active, both a second macro and empty text are refused, and the refused macro
// never writes anything.
TEST(MacroRun, OneRunAtATime)
{
    FakeMacroHost h;
    ASSERT_TRUE(h.run("WAIT 1"));
    EXPECT_FALSE(h.run("SEND \"nested\""));
    EXPECT_FALSE(h.interp.runText(QString(), "/", {}));
    h.runFor();
    EXPECT_TRUE(h.written.isEmpty());
}

// A question left open for a second of simulated time holds the run. The late Yes answer resumes
// it at the next line.
TEST(MacroRun, AnswersThatComeLater)
{
    FakeMacroHost h;
    h.holdAnswers = true;
    h.run(Lines({"BOGUS", "SEND \"after\""}));
    h.runFor(1000);
    EXPECT_TRUE(h.interp.running());
    EXPECT_TRUE(h.written.isEmpty());
    h.heldAnswer(true);
    h.runFor();
    EXPECT_EQ(h.written, QStringList{"after"});
}

// run() returns while the loop is still going, with the timer armed for the next slice. The window
// thus gets control back between slices.
TEST(MacroRun, TightLoopsYieldToTheWindow)
{
    FakeMacroHost h;
    h.run(Lines({"L:", "N = 1", "GOTO L"}));
    // The first slice returns to the caller instead of spinning forever.
    EXPECT_TRUE(h.interp.running());
    EXPECT_TRUE(h.timerDue.has_value());
    h.runFor(2000);
    EXPECT_TRUE(h.interp.running());
    h.interp.stop();
    EXPECT_FALSE(h.state.MacroRunning);
}

// A file with LF line ends runs like CRLF text. The macro folder becomes the file's own directory,
// not the "/program" argument. runStarted reports the full path.
TEST(MacroFile, ReadsLfOnlyFilesAndReportsUnreadableOnes)
{
    QTemporaryDir dir;
    const QString path = dir.filePath("unix.prm");
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write("SEND \"a\"\nGOTO B\nSEND \"no\"\nB:\nSEND \"b\"\n");
    f.close();
    FakeMacroHost h;
    ASSERT_TRUE(h.interp.runFile(path, CodePage::forSystem(0), "/program"));
    h.runFor();
    EXPECT_EQ(h.written, QStringList({"a", "b"}));
    EXPECT_EQ(h.interp.macroFolder(), dir.path());
    EXPECT_EQ(h.only("started"), QStringList{path});

    // A missing file gives one notice naming it, runFile returns false, and no run starts.
    FakeMacroHost missing;
    EXPECT_FALSE(missing.interp.runFile(dir.filePath("none.prm"), CodePage::forSystem(0), "/program"));
    ASSERT_EQ(missing.notices.size(), 1);
    EXPECT_TRUE(missing.notices[0].contains("none.prm"));
    EXPECT_FALSE(missing.state.MacroRunning);

    // A folder cannot be read as a file either.
    FakeMacroHost folder;
    EXPECT_FALSE(folder.interp.runFile(dir.path(), CodePage::forSystem(0), "/program"));
    EXPECT_EQ(folder.notices.size(), 1);
}

// A pipe chosen as the macro file would hold the window in its open, a device would be read
// for ever: both are reported, and nothing runs.
TEST(MacroFile, PipesAndDevicesAreReportedNotRead)
{
    // mkfifo makes a named pipe in the temporary folder. It and /dev/zero must each be refused
    // with one notice that names the path.
    QTemporaryDir dir;
    const QString pipe = dir.filePath("pipe.prm");
    ASSERT_EQ(mkfifo(QFile::encodeName(pipe).constData(), 0600), 0);
    for (const QString& path : {pipe, QStringLiteral("/dev/zero")}) {
        FakeMacroHost h;
        EXPECT_FALSE(h.interp.runFile(path, CodePage::forSystem(0), "/program")) << path.toStdString();
        ASSERT_EQ(h.notices.size(), 1) << path.toStdString();
        EXPECT_TRUE(h.notices[0].contains(path));
        EXPECT_FALSE(h.state.MacroRunning);
    }
}

// The file is written with the same code page that runFile is given to read it. The text shown
// must come back unchanged.
TEST(MacroFile, AnsiTextOfAJapaneseSystem)
{
    QTemporaryDir dir;
    const QString path = dir.filePath("jp.prm");
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(CodePage::forSystem(1).toBytes(QString::fromUtf8("MESSAGE \"読取り\"\r\n")));
    f.close();
    FakeMacroHost h;
    ASSERT_TRUE(h.interp.runFile(path, CodePage::forSystem(1), "/program"));
    h.runFor();
    EXPECT_EQ(h.shown, QStringList{QString::fromUtf8("読取り")});
}

TEST(MacroRobustness, RandomAndMalformedLinesNeverHangOrCrash)
{
    const QStringList pieces = {"SEND",   "CASE",   "GOTO",    "IF",   "==",   "then",   "\"",       "\"x\"",
                                "+CRLF",  ":",      "L1:",     ":L2",  "WAIT", "0.001",  "TIMEOUT",  "MESSAGE",
                                "+",      "RESULT", "PAS1",    "=",    "V",    "NSEND",  "PROTOCOL", "\"N81\"",
                                "UPLOAD", "FOPEN",  "IMGSAVE", "SAVE", "TIME", "SET2",   "KEYWAIT",  "\\",
                                "\\r",    "*",      "L1",      "L2",   "END",  "GETBMP", "SPEED",    "1",
                                "-1",     "REM",    ";",       "\t"};
    // A fixed seed makes every round the same on each test run.
    QRandomGenerator rng(20261213);
    for (int round = 0; round < 200; ++round) {
        QString text;
        const int lines = 1 + rng.bounded(30);
        for (int l = 0; l < lines; ++l) {
            const int words = rng.bounded(7);
            QStringList w;
            for (int i = 0; i < words; ++i)
                w << pieces[rng.bounded(pieces.size())];
            // One line in three joins its pieces with no spaces, and one in five ends with a bare
            // LF.
            text += w.join(rng.bounded(3) == 0 ? "" : " ") + (rng.bounded(5) == 0 ? "\n" : "\r\n");
        }
        // Random raw characters too.
        for (int i = 0; i < 20; ++i)
            text += QChar(ushort(rng.bounded(1, 0x3100)));
        FakeMacroHost h;
        h.state.MacroKeys = "k";
        // An empty answer queue means every question gets a Yes, so error lines keep the run going
        // instead of ending it early.
        h.answers = {};
        h.run(text);
        h.runFor(5000);
        h.interp.stop();
        EXPECT_FALSE(h.state.MacroRunning);
        // Random assignments must never push the variable count past kVariableSlots.
        EXPECT_LE(h.interp.variableCount(), MacroInterpreter::kVariableSlots);
    }
}

// There are 5000 labels and 64 slots. The other 4936 label lines stay in the script and each asks
// a question, well under the 10000 Yes answers queued. The 100000 REM lines must still let the
// final SEND run.
TEST(MacroRobustness, HugeTextAndThousandsOfLabels)
{
    QString text;
    for (int i = 0; i < 5000; ++i)
        text += QString("LABEL%1:\r\n").arg(i);
    for (int i = 0; i < 100000; ++i)
        text += "REM filler\r\n";
    text += "SEND \"end\"";
    FakeMacroHost h;
    h.answers = std::deque<bool>(10000, true);
    h.run(text);
    h.runFor();
    EXPECT_FALSE(h.interp.running());
    // Only 64 label slots: the other label lines stay in the script and are asked about.
    EXPECT_EQ(h.questions.size(), 5000 - 64);
    EXPECT_EQ(h.written, QStringList{"end"});
}

TEST(MacroRobustness, ALongLoopKeepsItsStateFlat)
{
    FakeMacroHost h;
    // Every "?\r" is answered "OK\r" after 2 ms, so each pass of the loop takes at least 2 ms of
    // the 200 s.
    h.replies["?\r"] = {"OK\r", 2};
    h.run(Lines({"TIMEOUT 1", "LOOP:", "SEND \"?\\r\"", "CASE \"OK\" \"NG\"", "N = RESULT", "T = \"text\"",
                 "GOTO LOOP OTHER", "OTHER:", "END"}));
    h.runFor(200000);
    ASSERT_TRUE(h.interp.running());
    const qsizetype sends = h.written.size();
    // Repeating the same statements must not grow the variables, the labels or the capture. The
    // captured replies stay under 16 characters, so each CASE leaves little behind.
    EXPECT_GT(sends, 10000);
    EXPECT_EQ(h.interp.variableCount(), 2);
    EXPECT_EQ(h.interp.labels().size(), 2u);
    EXPECT_LT(h.state.MacroReplies.size(), 16);
    h.interp.stop();
}

TEST(MacroRun, StopAndANewRunWhileAWriteLetsEventsRun)
{
    FakeMacroHost h;
    // duringWrite is cleared by std::exchange before it is called, so it fires only during the
    // write of "a1". It stops that run and starts a new one from inside the write. "a2" must then
    // never be sent.
    h.duringWrite = [&](const QString&) {
        h.interp.stop();
        EXPECT_TRUE(h.run(Lines({"SEND \"b1\"", "SEND \"b2\""})));
    };
    h.run(Lines({"SEND \"a1\"", "SEND \"a2\""}));
    h.runFor();
    // The rest of the first run is gone; the second one runs whole, from its first line.
    EXPECT_EQ(h.written, QStringList({"a1", "b1", "b2"}));
    EXPECT_FALSE(h.interp.running());
}
