/*
 * Tests the file-send logic, free of any real link. LineReader splits command files into lines.
 * TextSendMachine and BinarySendMachine are stepped with next(linkUp) until they report Done, and
 * the test checks the write, pause and wait steps they ask for. SendCount throttles progress-bar
 * updates, and SendCaption shortens long paths for the title.
 */
#include "transfer/filesend.h"

#include <QBuffer>
#include <QTemporaryDir>
#include <QFile>
#include <gtest/gtest.h>

using namespace filesend;

namespace {

// Reads the content through LineReader from an in-memory buffer and collects every line until
// next() returns false.
std::vector<QByteArray> SplitLines(const QByteArray& content)
{
    QBuffer buffer;
    buffer.setData(content);
    buffer.open(QIODevice::ReadOnly);
    LineReader reader(buffer);
    std::vector<QByteArray> lines;
    QByteArray line;
    while (reader.next(line))
        lines.push_back(line);
    return lines;
}

// Runs a machine to its end with the link up (or down from step `downAt` on) and returns every
// step it asked for.
std::vector<Step> RunAll(SendMachine& m, int downAt = -1)
{
    std::vector<Step> steps;
    // The 100,000 cap keeps a machine that never reports Done from looping forever. The link is up
    // while i < downAt, so downAt 0 means the link is down from the first step.
    for (int i = 0; i < 100000; ++i) {
        steps.push_back(m.next(downAt < 0 || i < downAt));
        if (steps.back().kind == Step::Kind::Done)
            break;
    }
    return steps;
}

std::vector<QByteArray> Writes(const std::vector<Step>& steps)
{
    std::vector<QByteArray> out;
    for (const Step& s : steps)
        if (s.kind == Step::Kind::Write)
            out.push_back(s.bytes);
    return out;
}

// The buffer is declared first, so it is destroyed after the machine that reads from it. The
// machine gets the content size as the file length.
struct TextRun {
    QBuffer buffer;
    std::unique_ptr<TextSendMachine> machine;
    TextRun(const QByteArray& content, TextOptions o)
    {
        buffer.setData(content);
        buffer.open(QIODevice::ReadOnly);
        machine = std::make_unique<TextSendMachine>(buffer, content.size(), std::move(o));
    }
};

TextOptions Options(LinkKind kind, bool packed, QByteArray header = "\x02", QByteArray terminator = "\x03\r")
{
    TextOptions o;
    o.kind = kind;
    o.packed = packed;
    o.header = std::move(header);
    o.terminator = std::move(terminator);
    return o;
}

} // namespace

// Empty input has no lines, and a last line without an end still counts. CR or CRLF ends a line, a
// lone LF is kept as data, and NUL and high bytes pass unchanged.
TEST(CommandFileLines, SplitAtCrOrCrLfAndKeepLoneLf)
{
    const struct {
        QByteArray in;
        std::vector<QByteArray> lines;
    } cases[] = {
        {"", {}},
        {"a", {"a"}},
        {"a\r", {"a"}},
        {"a\r\n", {"a"}},
        {"\r\n", {""}},
        {"a\r\rb\r\n\r\nc", {"a", "", "b", "", "c"}},
        {"one\ntwo\r", {"one\ntwo"}},
        {"\n\r\n", {"\n"}},
        {QByteArray("\x00\xff\x82\xa0\r", 5), {QByteArray("\x00\xff\x82\xa0", 4)}},
    };
    for (const auto& c : cases)
        EXPECT_EQ(SplitLines(c.in), c.lines) << c.in.toHex().constData();
}

TEST(CommandFileLines, CrLfAcrossTheReadBufferStaysOneLineEnd)
{
    // The reader takes 64 KiB at a time: put the CR last in the first read.
    const QByteArray first(64 * 1024 - 1, 'x');
    const auto lines = SplitLines(first + "\r\nnext\r\n");
    ASSERT_EQ(lines.size(), 2u);
    EXPECT_EQ(lines[0], first);
    EXPECT_EQ(lines[1], "next");
}

// A line far longer than any command (a file without line ends) is never held whole: it goes
// out in 64 KiB pieces, framed once, so the link sees the bytes a single write would carry.
TEST(TextSend, AnOverlongLineGoesOutInPiecesFramedOnce)
{
    constexpr qsizetype piece = LineReader::kLinePiece;
    QByteArray pattern;
    for (int i = 0; i < 3 * piece + 100; ++i)
        pattern += char('a' + i % 26);
    const struct Case {
        const char* name;
        QByteArray content;
        std::vector<qsizetype> writes; // sizes of the line's data in each write
    } cases[] = {
        {"exactly one piece", pattern.left(piece) + "\r\nB", {piece, 1}},
        {"one byte more", pattern.left(piece + 1) + "\r\nB", {piece, 1, 1}},
        {"no line end at all", pattern, {piece, piece, piece, 100}},
        {"exactly two pieces", pattern.left(2 * piece) + "\r\nB", {piece, piece, 1}},
        {"CR just beyond a piece", pattern.left(piece + 1) + "\rB", {piece, 1, 1}},
    };
    for (const Case& c : cases) {
        for (bool packed : {false, true}) {
            SCOPED_TRACE(std::string(c.name) + (packed ? " packed" : ""));
            TextRun run(c.content, Options(LinkKind::TcpClient, packed));
            const auto writes = Writes(RunAll(*run.machine));
            QByteArray all;
            std::vector<qsizetype> sizes;
            for (const QByteArray& w : writes) {
                all += w;
                sizes.push_back(w.size());
                // A write holds at most one piece plus the header (1 byte) and the terminator (2
                // bytes).
                EXPECT_LE(w.size(), piece + 3);
            }
            QByteArray expected;
            // The expected bytes frame every line once, after reading CRLF as CR. "exactly one
            // piece" traces to a piece-long line and "B", each framed.
            for (const QByteArray& line : QByteArray(c.content).replace("\r\n", "\r").split('\r'))
                expected += "\x02" + line + "\x03\r";
            EXPECT_EQ(all, expected);
            // Only unpacked runs are held to the listed write count, since packing may join
            // writes.
            if (!packed) {
                EXPECT_EQ(sizes.size(), c.writes.size());
            }
        }
    }
}

TEST(TextSend, EveryLineFramedAndOneWriteEachUnpacked)
{
    for (LinkKind kind : {LinkKind::Udp, LinkKind::TcpClient, LinkKind::USB, LinkKind::RS232C}) {
        TextRun run("READ\r\n\r\nLAST", Options(kind, false));
        const auto steps = RunAll(*run.machine);
        // The empty line between two CRLFs still gets a frame of header and terminator only.
        // "LAST", with no line end, is framed too.
        EXPECT_EQ(Writes(steps), (std::vector<QByteArray>{"\x02READ\x03\r", "\x02\x03\r", "\x02LAST\x03\r"}));
        EXPECT_EQ(steps.back().outcome, Outcome::Sent);
    }
}

TEST(TextSend, UdpIgnoresPackingAndNetworkSendsPauseEvery4K)
{
    QByteArray file;
    for (int i = 0; i < 100; ++i)
        file += QByteArray(99, 'a' + i % 26) + "\r"; // 100 bytes a line, 99 counted
    for (auto [kind, packed, pause] :
         {std::tuple{LinkKind::Udp, true, 100}, std::tuple{LinkKind::TcpClient, false, 100}}) {
        TextRun run(file, Options(kind, packed, "", "\r"));
        const auto steps = RunAll(*run.machine);
        EXPECT_EQ(Writes(steps).size(), 100u);
        int pauses = 0;
        for (const Step& s : steps) {
            if (s.kind == Step::Kind::Pause) {
                EXPECT_EQ(s.ms, pause);
                ++pauses;
            }
        }
        // 9,900 counted bytes: a pause each time more than 4,096 accumulated.
        EXPECT_EQ(pauses, 2);
    }
}

TEST(TextSend, PackedTcpWritesUntilSevenHundredBytesAndPauses94)
{
    QByteArray file;
    // 200 lines of 7 bytes make 1,400 bytes, hence two writes of 700.
    for (int i = 0; i < 200; ++i)
        file += "LINE" + QByteArray::number(i % 10) + "\r\n"; // framed: 7 bytes
    TextRun run(file, Options(LinkKind::TcpClient, true, "", "\r\n"));
    const auto steps = RunAll(*run.machine);
    const auto writes = Writes(steps);
    QByteArray joined;
    for (size_t i = 0; i < writes.size(); ++i) {
        joined += writes[i];
        if (i + 1 < writes.size()) {
            EXPECT_EQ(writes[i].size(), 700) << i; // 100 framed lines reach 700 exactly
        }
    }
    // With an empty header and a CRLF terminator, framing reproduces the file exactly.
    EXPECT_EQ(joined, file);
    EXPECT_EQ(writes.size(), 2u);
    for (const Step& s : steps) {
        if (s.kind == Step::Kind::Pause) {
            EXPECT_EQ(s.ms, 94);
        }
    }
}

TEST(TextSend, PackedUsbGoesLineByLineAfterEightyFivePercent)
{
    QByteArray file;
    for (int i = 0; i < 1000; ++i)
        file += "L" + QByteArray::number(i % 10) + "\r"; // 3 bytes a line
    TextRun run(file, Options(LinkKind::USB, true, "", "\r"));
    const auto writes = Writes(RunAll(*run.machine));
    qint64 sent = 0;
    bool past = false;
    for (const QByteArray& w : writes) {
        // sent*100/size is the integer percentage sent before this write. From 85 on, meaning
        // 2,550 of the 3,000 bytes, each write must be a single 3-byte line.
        if (sent * 100 / file.size() >= 85) {
            past = true;
            EXPECT_EQ(w.size(), 3);
        }
        sent += w.size();
    }
    EXPECT_TRUE(past);
    EXPECT_EQ(sent, file.size());
}

TEST(TextSend, SerialWaitsForCtsAndTheOutputLevelUnpackedOnly)
{
    TextOptions o = Options(LinkKind::RS232C, false);
    o.ctsWait = true;
    o.txDelay = true;
    TextRun run("A\rB\r", o);
    const auto steps = RunAll(*run.machine);
    std::vector<Step::Kind> kinds;
    for (const Step& s : steps)
        kinds.push_back(s.kind);
    using K = Step::Kind;
    // Each unpacked line is written, then a pause, then a wait for CTS and a wait for the output
    // level, before the next line.
    EXPECT_EQ(kinds, (std::vector<K>{K::Write, K::Pause, K::WaitCts, K::WaitOutput, K::Write, K::Pause, K::WaitCts,
                                     K::WaitOutput, K::Done}));
    // The output wait starts above three quarters of the serial buffer, lasts until it drains
    // below a quarter, and gives up after 5000 ms.
    EXPECT_EQ(steps[3].above, kSerialOutputBuffer * 3 / 4);
    EXPECT_EQ(steps[3].until, kSerialOutputBuffer / 4);
    EXPECT_EQ(steps[3].ms, 5000);

    // Packed serial sends never wait on the output level.
    TextRun packed("A\rB\r", Options(LinkKind::RS232C, true));
    for (const Step& s : RunAll(*packed.machine))
        EXPECT_NE(s.kind, K::WaitOutput);
}

TEST(TextSend, CancelAndLinkLossEndAtTheNextStep)
{
    TextRun cancelled("A\rB\rC\r", Options(LinkKind::Udp, false));
    EXPECT_EQ(cancelled.machine->next(true).kind, Step::Kind::Write);
    // Cancelling after the first write makes the very next step Done with Cancelled.
    cancelled.machine->cancel();
    const Step s = cancelled.machine->next(true);
    EXPECT_EQ(s.kind, Step::Kind::Done);
    EXPECT_EQ(s.outcome, Outcome::Cancelled);

    TextRun lost("A\rB\rC\r", Options(LinkKind::TcpClient, false));
    // Step 0 runs with the link up and writes. Step 1 finds it down and ends with LinkLost.
    const auto steps = RunAll(*lost.machine, 1);
    EXPECT_EQ(Writes(steps).size(), 1u);
    EXPECT_EQ(steps.back().outcome, Outcome::LinkLost);

    // An empty file sends nothing, even to a link that is down.
    TextRun empty("", Options(LinkKind::TcpClient, false));
    const auto none = RunAll(*empty.machine, 0);
    // Exactly one step: Done, reported as Sent.
    EXPECT_EQ(none.size(), 1u);
    EXPECT_EQ(none.back().outcome, Outcome::Sent);
}

TEST(BinarySend, ChunksOf2048AndTheOutputWaitsPerKind)
{
    const struct {
        qint64 size;
        std::vector<qint64> chunks;
    } cases[] = {
        {0, {}}, {1, {1}}, {2048, {2048}}, {2049, {2048, 1}}, {10000, {2048, 2048, 2048, 2048, 1808}},
    };
    QByteArray all(256, Qt::Uninitialized);
    // The file repeats bytes 0 to 255, so every byte value must pass through unchanged.
    for (int i = 0; i < 256; ++i)
        all[i] = char(i);
    for (const auto& c : cases) {
        QByteArray file;
        while (file.size() < c.size)
            file += all;
        file.truncate(c.size);
        for (LinkKind kind : {LinkKind::Udp, LinkKind::TcpClient, LinkKind::RS232C}) {
            QBuffer buffer;
            buffer.setData(file);
            buffer.open(QIODevice::ReadOnly);
            BinarySendMachine m(buffer, file.size(), {kind, false});
            const auto steps = RunAll(m);
            std::vector<qint64> sizes;
            QByteArray joined;
            std::vector<qint64> levels;
            for (const Step& s : steps) {
                if (s.kind == Step::Kind::Write) {
                    sizes.push_back(s.bytes.size());
                    joined += s.bytes;
                } else if (s.kind == Step::Kind::WaitOutput) {
                    levels.push_back(s.above);
                }
            }
            EXPECT_EQ(sizes, c.chunks) << c.size;
            EXPECT_EQ(joined, file);
            EXPECT_EQ(steps.back().outcome, Outcome::Sent);
            // On RS-232C every output wait but the last uses level 4096, and the last uses 2048.
            if (kind == LinkKind::RS232C && !levels.empty()) {
                EXPECT_EQ(levels.back(), 2048);
                for (size_t i = 0; i + 1 < levels.size(); ++i)
                    EXPECT_EQ(levels[i], 4096);
            }
            // UDP never waits on the output level.
            if (kind == LinkKind::Udp) {
                EXPECT_TRUE(levels.empty());
            }
        }
    }
}

TEST(SendCountTest, BarMovesPast1In500AndBigFilesDoNotOverflow)
{
    SendCount small(1000);
    EXPECT_FALSE(small.add(3)); // 3 × 500 / 1000 = 1: not yet
    EXPECT_TRUE(small.add(1));  // 4 × 500 / 1000 = 2
    // shown() is the total added so far, 4, even though the bar moved only once.
    EXPECT_EQ(small.shown(), 4);

    // 5 GB: pending × 500 passes 2^32 long before the bar should move.
    SendCount big(5'000'000'000LL);
    EXPECT_FALSE(big.add(9'000'000));
    // 18 MB gives 1.8 units, which still does not move the bar, like the 1 above.
    EXPECT_FALSE(big.add(9'000'000));
    EXPECT_TRUE(big.add(9'000'000)); // 27 MB × 500 / 5 GB = 2.7
    EXPECT_EQ(big.shown(), 27'000'000);
}

TEST(SendCaptionTest, LongNamesShowTheFirstFolderAndTheFileName)
{
    QTemporaryDir dir;
    const QString existing = dir.filePath(QStringLiteral("a-rather-long-folder-name/config.s"));
    QDir().mkpath(QFileInfo(existing).path());
    QFile f(existing);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.close();
    // The path up to the first slash after offset 3, which is the leading folder.
    const QString firstFolder = existing.left(existing.indexOf('/', 3) + 1);
    EXPECT_EQ(SendCaption(existing, "/opt/veltrim"), " Send File - " + firstFolder + ".../config.s");
    // A short path is shown whole.
    EXPECT_EQ(SendCaption("/tmp/short.s", "/opt/veltrim"), " Send File - /tmp/short.s");
    // A missing file is shown under the program folder.
    EXPECT_EQ(SendCaption("/nowhere/at/all/missing-file.s", "/opt/veltrim"),
              " Send File - /opt/veltrim/.../missing-file.s");
}
