/*
 * Tests BaudScan, which walks a fixed list of serial frame settings. For each setting it opens the
 * port, writes a version query and waits for a reply for a time set by the baud rate. The static
 * rules (candidate order, waits, what counts as a reply or a line error) are checked directly.
 * ScanFixture runs scans against FramedReader, a test double that answers only at its own frame,
 * and records the probing, probed and finished signals. A last test uses a real pseudo-terminal to
 * show that a reply arriving late, while the port is closed, is not credited to the next
 * candidate.
 */
#include "framedreader.h"
#include "ptypair.h"

#include "app/eventpump.h"
#include "link/baudscan.h"
#include "link/qtserialport.h"

#include <QSignalSpy>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <numeric>

#include <fcntl.h>
#include <sys/ioctl.h>
#include <unistd.h>

namespace {

// The query goes out framed by CR on both sides, as the journal checks below show.
const QByteArray kQuery("\r?ver\r");
const QByteArray kVersion("ReaderSim SysVer 1.05.00\r"); // FramedReader's answer

// finished fills this in and sets done, which the waits below poll for.
struct Outcome {
    BaudScan::Outcome outcome{};
    QString settings;
    bool done = false;
};

struct ScanFixture : ::testing::Test {
    FramedReader port;
    // The scan is given port, which is declared before it, so port is already constructed when the
    // scan is.
    BaudScan scan{port, kQuery};
    QStringList probed;
    QList<bool> answers;
    Outcome result;

    void SetUp() override
    {
        // Probing fires before each probe, so this check requires the indexes to arrive as 0, 1,
        // 2… with none skipped.
        QObject::connect(&scan, &BaudScan::probing, [this](int index, const QString& settings) {
            EXPECT_EQ(index, probed.size());
            probed << settings;
        });
        QObject::connect(&scan, &BaudScan::probed, [this](int, const QString&, bool ok) { answers << ok; });
        QObject::connect(&scan, &BaudScan::finished, [this](BaudScan::Outcome o, const QString& s) {
            result = {o, s, true};
        });
    }

    // Short waits: the reply of the test double is there at once.
    bool runQuick(int com = 3)
    {
        // A zero reply wait for every speed turns a full 96-candidate scan into an event-loop run,
        // well inside 30 s.
        scan.setReplyWait([](qint32) { return 0; });
        scan.start(com);
        return EventPump::waitUntil([&] { return result.done; }, 30000);
    }
};

} // namespace

TEST(BaudScanRules, CandidatesInOrderWithTheirWaits)
{
    const QStringList c = BaudScan::Candidates();
    // 96 = 8 speeds × 12 frames (parity N/E/O × 7 or 8 data bits × 1 or 2 stop bits). 9600 is the
    // fifth speed, so it starts at 4*12 = 48, and 48+3 = 51 is E,8,1.
    ASSERT_EQ(c.size(), 96);
    const QStringList first = {"115200,N,7,1", "115200,N,8,1", "115200,E,7,1", "115200,E,8,1",
                               "115200,O,7,1", "115200,O,8,1", "115200,N,7,2"};
    EXPECT_EQ(c.mid(0, first.size()), first);
    EXPECT_EQ(c.at(48), "9600,N,7,1");
    EXPECT_EQ(c.at(51), "9600,E,8,1");
    EXPECT_EQ(c.last(), "1200,O,8,2");

    const int waits[][2] = {{115200, 100}, {57600, 100}, {38400, 100}, {19200, 130},
                            {9600, 130},   {4800, 150},  {2400, 250},  {1200, 550}};
    for (const auto& w : waits)
        EXPECT_EQ(BaudScan::ReplyWaitMs(w[0]), w[1]) << w[0];
    int total = 0;
    for (const QString& s : c)
        total += BaudScan::ReplyWaitMs(s.section(',', 0, 0).toInt());
    // Each speed has 12 candidates: 12*(3*100 + 2*130 + 150 + 250 + 550) = 12*1510 = 18120 ms.
    EXPECT_EQ(total, 18120);
}

TEST(BaudScanRules, WhatCountsAsAVersionReply)
{
    // These cases show a reply counts only if it is longer than 10 bytes and holds "Sys" in that
    // exact case.
    const struct {
        const char* reply;
        bool answered;
    } cases[] = {
        {"ReaderSim SysVer 1.05", true},
        {"SysVer 1.0", false}, // exactly 10 bytes
        {"SysVer 1.00", true}, // 11
        {"readersim sysver 1.05", false},
        {"READER SYSVER 1.05", false},
        {"", false},
    };
    for (const auto& c : cases)
        EXPECT_EQ(BaudScan::IsVersionReply(c.reply), c.answered) << c.reply;
    // Frame, overrun, receive-overflow and parity events count as line errors, while break, CTS
    // change and transmit-full do not.
    for (auto e :
         {SerialPort::Event::Frame, SerialPort::Event::Overrun, SerialPort::Event::RxOver, SerialPort::Event::RxParity})
        EXPECT_TRUE(BaudScan::IsLineError(e));
    for (auto e : {SerialPort::Event::Break, SerialPort::Event::CtsChanged, SerialPort::Event::TxFull})
        EXPECT_FALSE(BaudScan::IsLineError(e));
}

TEST_F(ScanFixture, FindsTheReaderFrameAtThe52ndCandidate)
{
    // 9600,E,8,1 is candidate index 51, so it is the 52nd probe.
    port.frame = "9600,E,8,1";
    ASSERT_TRUE(runQuick(5));
    EXPECT_EQ(result.outcome, BaudScan::Outcome::Found);
    EXPECT_EQ(result.settings, "9600,E,8,1");
    EXPECT_EQ(probed, BaudScan::Candidates().mid(0, 52));
    EXPECT_EQ(answers.count(true), 1);
    // The first open uses the COM number passed to start.
    EXPECT_EQ(port.openAttempts().value(0), 5);
    // Each probe: its settings, a fresh open, then the query; the port is closed at the end.
    const QStringList j = port.journal();
    // The settings are applied before the open, and the query is written after it.
    const int at = int(j.indexOf("settings 9600,E,8,1"));
    ASSERT_GE(at, 0);
    EXPECT_EQ(j.mid(at, 3), (QStringList{"settings 9600,E,8,1", "open", "write \r?ver\r"}));
    EXPECT_EQ(j.last(), "close");
    EXPECT_FALSE(port.isOpen());
    // RTS is left low once the scan closes the port.
    EXPECT_FALSE(port.rts());
}

TEST_F(ScanFixture, ACandidateThatDoesNotOpenFailsAlone)
{
    port.frame = "9600,E,8,1";
    // Candidates 1 and 48 are refused. Both come before the found one at 51, so 52 probes still
    // run, but the two refused ones never write, leaving 50 queries.
    port.refusedSettings = {"115200,N,8,1", "9600,N,7,1"};
    ASSERT_TRUE(runQuick());
    EXPECT_EQ(result.outcome, BaudScan::Outcome::Found);
    EXPECT_EQ(result.settings, "9600,E,8,1");
    EXPECT_EQ(probed.size(), 52);
    EXPECT_FALSE(answers.at(1));
    // The candidate after a refused one opened and asked again.
    EXPECT_EQ(port.written().count(kQuery), 52 - 2);
}

TEST_F(ScanFixture, RepliesThatAreNotAVersionReport)
{
    const struct {
        const char* reply;
        bool found;
    } cases[] = {
        {"SysVer 1.0", false},            // 10 bytes with Sys
        {"readersim sysver 1.05", false}, // lower case only
        {"ReaderSim SysVer 1.05", true},
    };
    // Each case gets a fresh reader and scan, stopped from inside the probed handler so only
    // candidate 0 is judged.
    for (const auto& c : cases) {
        FramedReader reader;
        reader.frame = "115200,N,7,1";
        reader.reply = c.reply;
        BaudScan s(reader, kQuery);
        s.setReplyWait([](qint32) { return 0; });
        QList<bool> first;
        QObject::connect(&s, &BaudScan::probed, [&](int index, const QString&, bool ok) {
            if (index == 0)
                first << ok;
            s.stop();
        });
        s.start(1);
        ASSERT_TRUE(EventPump::waitUntil([&] { return !s.running(); }, 10000)) << c.reply;
        EXPECT_EQ(first, QList<bool>{c.found}) << c.reply;
    }
}

TEST_F(ScanFixture, ASilentReaderGetsEveryCandidateWithItsWait)
{
    // The clock is the test's: every reply wait is ended at once, but the waits asked for are
    // the real ones.
    QList<int> waits;
    // No setReplyWait here, so the real waits are asked for, and the loop ends each one by hand
    // with expireWait.
    scan.start(2);
    while (!result.done) {
        ASSERT_TRUE(EventPump::waitUntil([&] { return scan.waitingForReply() || result.done; }, 10000));
        if (result.done)
            break;
        waits << scan.pendingWaitMs();
        scan.expireWait();
    }
    EXPECT_EQ(result.outcome, BaudScan::Outcome::NotFound);
    EXPECT_TRUE(result.settings.isEmpty());
    EXPECT_EQ(probed, BaudScan::Candidates());
    // A silent reader costs every candidate's full wait, matching the 18120 ms of the static
    // table.
    ASSERT_EQ(waits.size(), 96);
    EXPECT_EQ(std::accumulate(waits.begin(), waits.end(), 0), 18120);
    EXPECT_EQ(waits.first(), 100);
    EXPECT_EQ(waits.last(), 550);
    EXPECT_FALSE(port.isOpen());
}

TEST_F(ScanFixture, APortThatDoesNotOpenEndsAtOnce)
{
    port.setOpenFails(true);
    scan.start(9);
    // A port that cannot open ends the scan inside start itself, with no event pumping, and
    // nothing is probed or written.
    EXPECT_TRUE(result.done);
    EXPECT_EQ(result.outcome, BaudScan::Outcome::PortUnavailable);
    EXPECT_TRUE(probed.isEmpty());
    EXPECT_TRUE(port.written().isEmpty());
}

TEST_F(ScanFixture, StopDuringTheScanEndsBeforeTheNextProbe)
{
    scan.start(1);
    // Candidates 0–3 are all 115200 candidates with a 100 ms wait, and the scan is stopped while
    // the fourth waits.
    ASSERT_TRUE(EventPump::waitUntil([&] { return probed.size() == 4 && scan.waitingForReply(); }, 10000));
    scan.stop();
    // The Stopped outcome is reported inside stop.
    EXPECT_TRUE(result.done);
    EXPECT_EQ(result.outcome, BaudScan::Outcome::Stopped);
    EXPECT_FALSE(port.isOpen());
    EXPECT_FALSE(port.rts());
    // 150 ms is longer than the 100 ms wait, so a leftover timer would have started a fifth probe
    // by now.
    EventPump::sleepMs(150);
    EXPECT_EQ(probed.size(), 4);
    EXPECT_EQ(port.written().count(kQuery), 4);
    // A stop with nothing running does nothing.
    result.done = false;
    scan.stop();
    EXPECT_FALSE(result.done);
}

namespace {

// The real port, with a moment just before each open where the test can act.
class WatchedPort : public QtSerialPort {
public:
    std::function<void(int opens)> beforeOpen;
    bool open(QString* error = nullptr) override
    {
        // The hook receives the 1-based count of opens before the real open runs.
        if (beforeOpen)
            beforeOpen(++m_opens);
        return QtSerialPort::open(error);
    }

private:
    int m_opens = 0;
};

} // namespace

TEST(BaudScanPty, ALateReplyIsNotCreditedToTheNextCandidate)
{
    // The device keeps the line open on its side, as the simulator and a USB bridge do, so
    // what arrives while our port is closed stays queued for the next open.
    PtyPair pty;
    ASSERT_TRUE(pty.valid());
    // Holding the slave open keeps data written to the master queued across the scan's closes and
    // reopens.
    const int held = ::open(QFile::encodeName(pty.slavePath()).constData(), O_RDWR | O_NOCTTY);
    ASSERT_GE(held, 0);
    QTemporaryDir ports;
    // A COM4 link in the ports folder maps the scan's COM number to the pty slave.
    qputenv("VELTRIM_PORTS_DIR", ports.path().toUtf8());
    QFile::link(pty.slavePath(), ports.filePath("COM4"));

    WatchedPort port;
    bool queued = false;
    port.beforeOpen = [&](int opens) {
        // Opens: the check of the port, candidate 0, candidate 1. The reader's answer to the
        // first query comes late, while the port is closed for the second.
        if (opens != 3)
            return;
        // The reply goes in just before candidate 1 opens. FIONREAD on the held descriptor
        // confirms all of it is waiting before the open goes ahead.
        pty.writeMaster(kVersion);
        queued = EventPump::waitUntil(
            [&] {
                int n = 0;
                return ::ioctl(held, FIONREAD, &n) == 0 && n >= kVersion.size();
            },
            5000);
    };
    BaudScan scan(port, kQuery);
    // A 20 ms wait per candidate ends candidate 0's wait before its reply is written.
    scan.setReplyWait([](qint32) { return 20; });
    QList<bool> answers;
    QObject::connect(&scan, &BaudScan::probed, [&](int index, const QString&, bool ok) {
        answers << ok;
        if (index == 1)
            scan.stop();
    });
    scan.start(4);
    EXPECT_TRUE(EventPump::waitUntil([&] { return !scan.running(); }, 10000));
    EXPECT_TRUE(queued);
    // Candidate 0 timed out, and candidate 1 finds the queued reply but must not count it.
    EXPECT_EQ(answers, (QList<bool>{false, false}));
    EXPECT_FALSE(port.isOpen());
    ::close(held);
    qunsetenv("VELTRIM_PORTS_DIR");
}
