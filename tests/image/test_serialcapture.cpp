/*
 * Drives SerialCapture, which takes a picture from a reader over the RS-232C or USB port, against
 * FakeSerialPort objects that record each write, drain, close, settings change and open in a
 * journal. The fixture ties AppState, TransferService, FakeHost and StreamClaims together as the
 * application would, and hands port bytes to the capture only while a port is claimed. Tests start
 * a capture, wait for its command sequence, inject the reader's marker, blocks or packets and
 * control bytes, then check the journal, the finished outcome, the stored picture and the busy
 * flags. A final test checks the static tables that build reader commands and file names.
 */
#include "image/serialcapture.h"

#include "app/appstate.h"
#include "capturebytes.h"
#include "fakeserialport.h"
#include "transfer/transferservice.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>
#include <gtest/gtest.h>

using capture::Outcome;
using CaptureBytes::Blocks;
using CaptureBytes::File;
using CaptureBytes::Packets;

namespace {

class FakeHost : public CaptureHost {
public:
    explicit FakeHost(AppState& s) : state(s) {}
    // Interface kind 0 is the RS-232C port and 1 the USB port; any other kind gets no port, which
    // RefusedWhenNothingCanCapture relies on.
    SerialPort* capturePort(int kind) override { return kind == 0 ? &rs : kind == 1 ? &usb : nullptr; }
    void clearViewer(int viewer) override { cleared.append(viewer); }
    void showCaptured(int viewer, int sizeOption) override
    {
        shown.append(viewer);
        shownSize = sizeOption;
    }
    void clearSizeLabel(int viewer) override { labelsCleared.append(viewer); }
    QString saveFolder() const override { return folder; }
    bool saveMultiPicture(const QString& file) override
    {
        // Writes the whole CaptureBuffer under the given name, so the saved file holds whatever
        // picture the capture left there; a file that cannot be opened reports failure.
        QFile f(file);
        if (!f.open(QIODevice::WriteOnly))
            return false;
        f.write(state.CaptureBuffer);
        saved.append(QFileInfo(file).fileName());
        return true;
    }
    void multiPictureCounted() override
    {
        // Min 1, Max 3, as the Count/Min/Max boxes would apply them.
        if (state.MultiCounter >= 3)
            state.MultiCounter = 0;
    }
    void showCaptureStatus(const QString& text) override { statuses.append(text); }

    AppState& state;
    FakeSerialPort rs;
    FakeSerialPort usb;
    QString folder;
    QList<int> cleared, shown, labelsCleared;
    int shownSize = -1;
    QStringList saved, statuses;
};

struct Fixture : ::testing::Test {
    AppState state;
    TransferService transfers{state};
    FakeHost host{state};
    // StreamClaims works on state.ImageTransferBusy, indexed by port kind, which the tests read
    // back as busy flags.
    StreamClaims claims{state.ImageTransferBusy};
    SerialCapture capture{state, transfers, host, claims};
    QList<Outcome> outcomes;

    void SetUp() override
    {
        state.LinkState = QStringLiteral("OK");
        SerialCapture::Timing t;
        // Every delay is cut to 1 so a full start-and-restore sequence finishes well inside the
        // waits below.
        t.afterStart = t.beforeCleanup = t.afterRestore = t.afterFrameSwitch = t.beforePortRestore = 1;
        t.usbBeforeCleanup = t.usbAfterMode = 1;
        capture.setTiming(t);
        QObject::connect(&capture, &SerialCapture::finished, [this](Outcome o, const QString&) { outcomes.append(o); });
        for (FakeSerialPort* p : {&host.rs, &host.usb}) {
            p->open();
            // Clearing the journal after open() keeps the fixture's own opening out of the
            // sequences compared later.
            p->clearJournal();
            // As the receive path does: a claimed port's bytes go to the capture, others are shown.
            QObject::connect(p, &SerialPort::received, [this, p] {
                // deliverReadable returns false when no capture holds that port; the bytes are
                // then read away so they do not pile up.
                if (!claims.deliverReadable(p == &host.usb ? 1 : 0))
                    p->readAll();
            });
        }
    }

    void startRs(const QString& settings, int size = 0)
    {
        state.settings.InterfaceKind = 0;
        state.settings.SerialSettings = settings;
        // The fake port starts at the user's settings, which the capture has to restore at the
        // end.
        host.rs.setSettings(settings);
        host.rs.clearJournal();
        SerialCapture::Request r;
        r.viewer = 1;
        r.sizeOption = size;
        // Viewer 1 on RS-232C, so results land in ImageBytes[1] and the busy flag is
        // ImageTransferBusy[0].
        ASSERT_TRUE(capture.startCapture(r));
    }

    bool waitDone(int ms = 3000)
    {
        return QTest::qWaitFor([this] { return !capture.running(); }, ms);
    }

    // Plays the reader's data phase: marker, blocks answered one at a time, EOT.
    void sendPicture(FakeSerialPort& port, const QByteArray& file)
    {
        // Drops whatever was written so far, so a test reads back only what the capture writes
        // during the data phase.
        port.takeWritten();
        port.injectReceived("IMG\r");
        for (const QByteArray& b : Blocks(file))
            port.injectReceived(b);
        port.injectReceived(QByteArray(1, capture::kEot));
    }
};

QStringList Expected(std::initializer_list<const char*> items)
{
    QStringList out;
    for (const char* i : items)
        out.append(QString::fromLatin1(i));
    return out;
}

} // namespace

TEST_F(Fixture, Rs232cSendsTheCommandSequenceAndSwitchesSpeedFor8N1)
{
    startRs(QStringLiteral("9600,N,8,1"));
    EXPECT_TRUE(state.ImageTransferBusy[0]);
    // o1 is the last command before the data phase, so waiting for it means the setup has
    // finished.
    ASSERT_TRUE(QTest::qWaitFor([this] { return host.rs.journal().contains(QStringLiteral("write \ro1\r")); }, 2000));
    // Speed goes to 115200 first and the port is reopened at that speed before FRAME=4 is sent; 4
    // is the reader's number for the N,8,1 frame, as SerialCaptureTables checks.
    EXPECT_EQ(host.rs.journal(),
              Expected({"write \rGOUTMODE=0\r\rMODE=1\r\rBAUD=115200\r", "drain", "close", "settings 115200,N,8,1",
                        "open", "write \rFRAME=4\r", "drain", "close", "settings 115200,N,8,1", "open", "write \ri\r",
                        "drain", "write \ro1\r", "drain"}));
    host.rs.clearJournal();
    const QByteArray file = File(1000);
    sendPicture(host.rs, file);
    ASSERT_TRUE(waitDone());
    QStringList j = host.rs.journal();
    // The data phase, then the way back: no FRAME for 8N1.
    const int firstCleanup = int(j.indexOf(QStringLiteral("write \rBAUD=9600\r")));
    ASSERT_GE(firstCleanup, 0);
    EXPECT_EQ(j.mid(firstCleanup), Expected({"write \rBAUD=9600\r", "drain", "close", "settings 9600,N,8,1", "open",
                                             "write \rMODE=0\r", "drain"}));
    EXPECT_FALSE(state.ImageTransferBusy[0]);
    EXPECT_EQ(outcomes, QList<Outcome>{Outcome::Complete});
    EXPECT_EQ(state.ImageBytes[1], file);
    EXPECT_EQ(host.shown, QList<int>{1});
    EXPECT_EQ(state.ImageInfo[1].width, 16);
    EXPECT_EQ(state.ImageInfo[1].height, 8);
    // The port ends at the user's 9600 settings again.
    EXPECT_EQ(host.rs.settings(), QStringLiteral("9600,N,8,1"));
    EXPECT_FALSE(transfers.running());
}

TEST_F(Fixture, Rs232cWithEvenParityRestoresTheFrameBeforeTheSpeed)
{
    startRs(QStringLiteral("9600,E,8,1"), 2);
    // Size option 2 becomes the o3 command.
    ASSERT_TRUE(QTest::qWaitFor([this] { return host.rs.journal().contains(QStringLiteral("write \ro3\r")); }, 2000));
    EXPECT_EQ(host.rs.journal().mid(0, 6), Expected({"write \rGOUTMODE=0\r\rMODE=1\r\rBAUD=115200\r", "drain", "close",
                                                     "settings 115200,E,8,1", "open", "write \rFRAME=4\r"}));
    host.rs.clearJournal();
    sendPicture(host.rs, File(256));
    ASSERT_TRUE(waitDone());
    const QStringList j = host.rs.journal();
    // Restoring starts with FRAME=8, the number for E,8,1, sent while still at 115200, and only
    // then does the speed go back to 9600.
    const int from = int(j.indexOf(QStringLiteral("write \rFRAME=8\r")));
    ASSERT_GE(from, 0);
    EXPECT_EQ(j.mid(from),
              Expected({"write \rFRAME=8\r", "drain", "close", "settings 115200,E,8,1", "open", "write \rBAUD=9600\r",
                        "drain", "close", "settings 9600,E,8,1", "open", "write \rMODE=0\r", "drain"}));
    EXPECT_EQ(host.shownSize, 2);
}

TEST_F(Fixture, CancelMidTransferEndsCleanlyAndRestoresThePort)
{
    startRs(QStringLiteral("19200,N,8,1"));
    ASSERT_TRUE(QTest::qWaitFor([this] { return host.rs.journal().contains(QStringLiteral("write \ro1\r")); }, 2000));
    const auto blocks = Blocks(File(2000));
    host.rs.injectReceived("IMG\r");
    host.rs.injectReceived(blocks[0]);
    host.rs.injectReceived(blocks[1]);
    host.rs.takeWritten();
    // Cancel while blocks are still coming in: the capture first sends two CAN bytes, then runs
    // the same restore sequence.
    transfers.cancel();
    EXPECT_TRUE(host.rs.written().startsWith(QByteArray(2, capture::kCan)));
    ASSERT_TRUE(waitDone());
    EXPECT_TRUE(host.rs.written().contains("\rBAUD=19200\r"));
    EXPECT_TRUE(host.rs.written().endsWith("\rMODE=0\r"));
    EXPECT_EQ(host.rs.settings(), QStringLiteral("19200,N,8,1"));
    EXPECT_FALSE(state.ImageTransferBusy[0]);
    EXPECT_EQ(outcomes, QList<Outcome>{Outcome::Cancelled});
    // Only the viewer's size label is cleared, and no picture is stored for viewer 1.
    EXPECT_EQ(host.labelsCleared, QList<int>{1});
    EXPECT_TRUE(state.ImageBytes[1].isEmpty());
    EXPECT_FALSE(transfers.running());
}

TEST_F(Fixture, AFailedCaptureSaysWhyInTheStatusLine)
{
    startRs(QStringLiteral("9600,N,8,1"));
    ASSERT_TRUE(QTest::qWaitFor([this] { return host.rs.journal().contains(QStringLiteral("write \ro1\r")); }, 2000));
    QByteArray notBmp = File(300);
    // Changing the first byte breaks the BMP signature, so the first block already fails the
    // header check and the status line names BMP.
    notBmp[0] = 'P';
    host.rs.injectReceived("IMG\r");
    host.rs.injectReceived(Blocks(notBmp)[0]);
    ASSERT_TRUE(waitDone());
    EXPECT_EQ(outcomes, QList<Outcome>{Outcome::BadHeader});
    ASSERT_EQ(host.statuses.size(), 1);
    EXPECT_TRUE(host.statuses[0].contains(QStringLiteral("BMP")));
    EXPECT_TRUE(host.shown.isEmpty());
}

TEST_F(Fixture, AnOverrunDuringTheTransferAsksForTheBlockAgain)
{
    startRs(QStringLiteral("9600,N,8,1"));
    ASSERT_TRUE(QTest::qWaitFor([this] { return host.rs.journal().contains(QStringLiteral("write \ro1\r")); }, 2000));
    const QByteArray file = File(400);
    const auto blocks = Blocks(file);
    host.rs.injectReceived("IMG\r");
    host.rs.injectReceived(blocks[0]);
    // 70 bytes of the second block and then an overrun: the capture answers with one NAK.
    host.rs.injectReceived(blocks[1].left(70));
    host.rs.takeWritten();
    EXPECT_TRUE(claims.deliverOverrun(0));
    EXPECT_EQ(host.rs.takeWritten(), QByteArray(1, capture::kNak));
    // Sending from index 1 repeats the block the overrun spoiled; the stored picture must still
    // equal the file, so the 70 partial bytes were dropped.
    for (int i = 1; i < blocks.size(); ++i)
        host.rs.injectReceived(blocks[i]);
    host.rs.injectReceived(QByteArray(1, capture::kEot));
    ASSERT_TRUE(waitDone());
    EXPECT_EQ(state.ImageBytes[1], file);
}

TEST_F(Fixture, AFailedMacroCaptureLeavesTheViewersAndTheRunToItsCompletion)
{
    state.MacroRunning = true;
    startRs(QStringLiteral("9600,N,8,1"));
    host.rs.injectReceived("IMG\r");
    // Two CAN bytes from the reader end the capture as ReaderCancelled.
    host.rs.injectReceived(QByteArray(2, capture::kCan));
    ASSERT_TRUE(waitDone());
    EXPECT_EQ(outcomes, QList<Outcome>{Outcome::ReaderCancelled});
    // The macro is ended by whoever waits on the outcome, not behind its back.
    EXPECT_TRUE(state.MacroRunning);
    // A macro capture leaves the viewers as they were until the picture is in.
    EXPECT_TRUE(host.cleared.isEmpty());
}

TEST_F(Fixture, RefusedWhenNothingCanCapture)
{
    SerialCapture::Request r;
    // Kind 4 has no capture port in FakeHost.
    state.settings.InterfaceKind = 4;
    EXPECT_FALSE(capture.startCapture(r));
    state.settings.InterfaceKind = 0;
    r.multi = true; // RS-232C has no Multi mode
    EXPECT_FALSE(capture.startCapture(r));
    r.multi = false;
    // Viewer 3 is refused, while viewers 0 and 1 are used in the other tests.
    r.viewer = 3;
    EXPECT_FALSE(capture.startCapture(r));
    r.viewer = 0;
    // With the port closed the request is refused as well.
    host.rs.close();
    EXPECT_FALSE(capture.startCapture(r));
    // None of the refusals starts a transfer or emits finished.
    EXPECT_FALSE(transfers.running());
    EXPECT_TRUE(outcomes.isEmpty());
}

TEST_F(Fixture, UsbSingleCapture)
{
    state.settings.InterfaceKind = 1;
    SerialCapture::Request r;
    r.viewer = 0;
    r.sizeOption = 7; // outside 1/1..1/8: treated as 1/1
    ASSERT_TRUE(capture.startCapture(r));
    // USB writes its commands at once, with no speed or frame switching as on RS-232C.
    EXPECT_EQ(host.usb.takeWritten(), QByteArray("\rMODE=1\r\ri\r\ro1\r"));
    const QByteArray file = File(5000);
    // The USB marker ends in a zero byte instead of a carriage return, and the picture comes as
    // Packets rather than Blocks.
    host.usb.injectReceived(QByteArray("IMG\x00", 4));
    for (const QByteArray& p : Packets(file))
        host.usb.injectReceived(p);
    ASSERT_TRUE(waitDone());
    EXPECT_EQ(host.usb.takeWritten(), QByteArray("\rMODE=0\r"));
    EXPECT_EQ(state.ImageBytes[0], file);
    EXPECT_EQ(outcomes, QList<Outcome>{Outcome::Complete});
    EXPECT_EQ(host.shownSize, 0);
    EXPECT_FALSE(state.ImageTransferBusy[1]);
}

TEST_F(Fixture, UsbGapEndsWithCanAndMode0)
{
    state.settings.InterfaceKind = 1;
    ASSERT_TRUE(capture.startCapture({}));
    host.usb.takeWritten();
    host.usb.injectReceived(QByteArray("IMG\x00", 4));
    host.usb.injectReceived(Packets(File(5000))[0]);
    // Waits for the gap timeout plus a margin, since only that timer ends a capture whose packets
    // stop.
    ASSERT_TRUE(waitDone(capture::PacketReceiver::kGapTimeoutMs + 2000));
    // One CAN precedes MODE=0 because a picture was under way when the gap ended it.
    EXPECT_EQ(host.usb.takeWritten(), QByteArray("\x18\rMODE=0\r"));
    EXPECT_EQ(outcomes, QList<Outcome>{Outcome::TimedOut});
    EXPECT_TRUE(state.ImageBytes[0].isEmpty());
}

TEST_F(Fixture, UsbMultiNumbersFilesAndWrapsAtMax)
{
    QTemporaryDir dir;
    host.folder = dir.path();
    state.settings.InterfaceKind = 1;
    state.MultiCounter = 0;
    SerialCapture::Request r;
    r.multi = true;
    // Condition 2 becomes MODE=5, as ConditionCommand(3) gives MODE=6 in the table test.
    r.condition = 2;
    r.sizeOption = 1;
    ASSERT_TRUE(capture.startCapture(r));
    EXPECT_EQ(host.usb.takeWritten(), QByteArray("\rMODE=5\r\rGOUTSIZE=1\r"));
    QList<QByteArray> files;
    for (int i = 0; i < 4; ++i) {
        files.append(File(400 + i * 50, i));
        host.usb.injectReceived(QByteArray("IMG\x00", 4));
        for (const QByteArray& p : Packets(files.last()))
            host.usb.injectReceived(p);
        // With finTx left on, each complete picture is answered with FIN.
        EXPECT_EQ(host.usb.takeWritten(), QByteArray("\rFIN\r")) << i;
    }
    transfers.cancel();
    ASSERT_TRUE(waitDone());
    EXPECT_EQ(host.usb.takeWritten(), QByteArray("\rMODE=0\r")); // no CAN: no picture was under way
    // The counter wraps after 000003.BMP, so the fourth picture overwrites 000001.BMP; that is why
    // the file read below holds files[3] while 000003.BMP still holds files[2].
    EXPECT_EQ(host.saved, QStringList({"000001.BMP", "000002.BMP", "000003.BMP", "000001.BMP"}));
    QFile last(QDir(dir.path()).filePath(QStringLiteral("000001.BMP")));
    ASSERT_TRUE(last.open(QIODevice::ReadOnly));
    EXPECT_EQ(last.readAll(), files[3]);
    QFile third(QDir(dir.path()).filePath(QStringLiteral("000003.BMP")));
    ASSERT_TRUE(third.open(QIODevice::ReadOnly));
    EXPECT_EQ(third.readAll(), files[2]);
    EXPECT_EQ(outcomes, QList<Outcome>{Outcome::Cancelled});
}

TEST_F(Fixture, UsbMultiWithoutFinTx)
{
    QTemporaryDir dir;
    host.folder = dir.path();
    state.settings.InterfaceKind = 1;
    SerialCapture::Request r;
    r.multi = true;
    r.finTx = false;
    ASSERT_TRUE(capture.startCapture(r));
    // The request's defaults give MODE=3 and GOUTSIZE=0.
    EXPECT_EQ(host.usb.takeWritten(), QByteArray("\rMODE=3\r\rGOUTSIZE=0\r"));
    host.usb.injectReceived(QByteArray("IMG\x00", 4));
    for (const QByteArray& p : Packets(File(300)))
        host.usb.injectReceived(p);
    // With finTx off, nothing is written after the picture.
    EXPECT_TRUE(host.usb.takeWritten().isEmpty());
    transfers.cancel();
    ASSERT_TRUE(waitDone());
}

// A reader sending without waiting for FIN may put the next picture, or part of it, into the
// read that ends the previous one; every picture still arrives, whatever the read boundaries.
TEST_F(Fixture, UsbMultiKeepsAPictureThatArrivesInTheSameReadAsTheLastOne)
{
    QList<QByteArray> files;
    QByteArray stream;
    for (int i = 0; i < 3; ++i) {
        files.append(File(300 + i * 40, i));
        stream += QByteArray("IMG\x00", 4) + CaptureBytes::Joined(Packets(files.last()));
    }
    // The whole stream at once, then 1000, 333 and 128 bytes per read, so the marker, the packets
    // and the next picture's start share reads in different ways.
    for (int chunk : {int(stream.size()), 1000, 333, 128}) {
        SCOPED_TRACE(chunk);
        QTemporaryDir dir;
        host.folder = dir.path();
        host.saved.clear();
        state.settings.InterfaceKind = 1;
        // Each round resets the folder, the saved names and the counter, so the same three names
        // are expected again.
        state.MultiCounter = 0;
        SerialCapture::Request r;
        r.multi = true;
        r.finTx = false;
        ASSERT_TRUE(capture.startCapture(r));
        for (int at = 0; at < stream.size(); at += chunk)
            host.usb.injectReceived(stream.mid(at, chunk));
        EXPECT_EQ(host.saved, QStringList({"000001.BMP", "000002.BMP", "000003.BMP"}));
        for (int i = 0; i < int(host.saved.size()) && i < 3; ++i) {
            QFile f(QDir(dir.path()).filePath(host.saved[i]));
            ASSERT_TRUE(f.open(QIODevice::ReadOnly));
            EXPECT_EQ(f.readAll(), files[i]) << i;
        }
        // Cancel ends this round's capture before the next startCapture.
        transfers.cancel();
        ASSERT_TRUE(waitDone());
    }
}

TEST(SerialCaptureTables, SizeConditionFrameAndNames)
{
    // Option 0 gives o1 and 3 gives o4; 9 is out of range and falls back to o1.
    EXPECT_EQ(SerialCapture::SizeCommand(0), QStringLiteral("o1"));
    EXPECT_EQ(SerialCapture::SizeCommand(3), QStringLiteral("o4"));
    EXPECT_EQ(SerialCapture::SizeCommand(9), QStringLiteral("o1"));
    EXPECT_EQ(SerialCapture::MultiSizeCommand(2), QStringLiteral("GOUTSIZE=2"));
    EXPECT_EQ(SerialCapture::ConditionCommand(3), QStringLiteral("MODE=6"));
    EXPECT_EQ(SerialCapture::RefreshInterval(0, false), 12);
    EXPECT_EQ(SerialCapture::RefreshInterval(3, true), 1);
    struct F {
        const char* settings;
        const char* frame;
        const char* speed;
        int number;
    };
    // Frame and speed are split from the settings text as written, lower case kept; N,8,1 is 4,
    // E,8,1 is 8, O,7,2 is 1, n,8,2 is 5, and a 1.5 stop bit has no number, giving -1.
    for (const F& f : {F{"9600,N,8,1", "N,8,1", "9600", 4}, F{"9600,E,8,1", "E,8,1", "9600", 8},
                       F{"115200,O,7,2", "O,7,2", "115200", 1}, F{"4800,n,8,2", "n,8,2", "4800", 5},
                       F{"9600,N,8,1.5", "N,8,1.5", "9600", -1}}) {
        EXPECT_EQ(SerialCapture::FramePart(QString::fromLatin1(f.settings)), QString::fromLatin1(f.frame));
        EXPECT_EQ(SerialCapture::SpeedPart(QString::fromLatin1(f.settings)), QString::fromLatin1(f.speed));
        EXPECT_EQ(SerialCapture::ReaderFrameNumber(QString::fromLatin1(f.frame)), f.number) << f.settings;
    }
    // Numbers are zero-padded to six digits with a .BMP suffix.
    EXPECT_EQ(SerialCapture::MultiFileName(1), QStringLiteral("000001.BMP"));
    EXPECT_EQ(SerialCapture::MultiFileName(999999), QStringLiteral("999999.BMP"));
}
