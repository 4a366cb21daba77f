/*
 * Integration tests drive the main window's picture capture against a reader on a pseudo-terminal.
 * The reader is either ReaderSimulator or a socat pty pair whose far end the test plays, with
 * lrzsz sx sending the data phase. CaptureWindow points the port folder variable at a temporary
 * folder, links the device there as COM7 and builds frmTerm. It records each
 * SerialCapture::finished outcome and message. Tests start a capture with F9, the button, the
 * histogram window or a macro, and run the event loop until it finishes. They then check the
 * stored bytes, the saved files, the commands the reader heard, and that the port settings and
 * busy flags are back.
 */
#include "children.h"

#include "app/appstate.h"
#include "app/eventpump.h"
#include "image/frmhistgram.h"
#include "image/imagearea.h"
#include "image/imagebar.h"
#include "image/serialcapture.h"
#include "mainwindow/frmterm.h"
#include "mainwindow/imagecounter.h"
#include "mainwindow/imagefolderlabel.h"
#include "mainwindow/windowmacrohost.h"
#include "readersimulator.h"

#include <QCheckBox>
#include <QLabel>
#include <QStatusBar>
#include <QtEndian>
#include <QDir>
#include <QEventLoop>
#include <QTimer>
#include <QFile>
#include <QLineEdit>
#include <QProcess>
#include <QPushButton>
#include <QRadioButton>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>
#include <gtest/gtest.h>

#include <fcntl.h>
#include <termios.h>
#include <unistd.h>

#include <memory>

using capture::Outcome;

namespace {

// The real window capturing pictures from a reader on a pseudo-terminal: the simulator, or a
// socat pair whose far end plays the reader's commands and hands the data phase to lrzsz sx.
struct CaptureWindow : ::testing::Test {
    AppState state;
    QTemporaryDir ports;
    QTemporaryDir work;
    std::unique_ptr<frmTerm> w;
    // These lists are filled by the finished connection made in openWindow. waitEnded reads
    // outcomes to know a capture has ended.
    QList<Outcome> outcomes;
    QStringList messages;

    void SetUp() override
    {
        ASSERT_TRUE(ports.isValid() && work.isValid());
        // The variable is set in SetUp, before any window is built, so the COM7 link made later
        // lies in this folder.
        qputenv("VELTRIM_PORTS_DIR", ports.path().toUtf8());
        state.settings.JapaneseSystem = 0;
        state.settings.TcpRemoteAddress = "127.0.0.1";
        state.settings.UdpRemoteAddress = "127.0.0.1";
        state.settings.ModelFamily = 1;
    }
    void TearDown() override
    {
        // The window goes first, closing its port, before the variable it was built with is
        // removed.
        w.reset();
        qunsetenv("VELTRIM_PORTS_DIR");
    }

    void openWindow(const QString& device, int kind, const char* settings = "9600,N,8,1")
    {
        // ComPortNumber 7 below names this link to the pty.
        ASSERT_TRUE(QFile::link(device, ports.filePath(QStringLiteral("COM7"))));
        state.settings.InterfaceKind = kind;
        state.settings.ComPortNumber = 7;
        state.settings.SerialSettings = QString::fromLatin1(settings);
        w = std::make_unique<frmTerm>(state);
        ASSERT_EQ(state.LinkState, "OK");
        // The lambda captures this and has no context object. It stays safe only because TearDown
        // destroys the window before the fixture.
        QObject::connect(&w->capture(), &SerialCapture::finished, [this](Outcome o, const QString& m) {
            outcomes.append(o);
            messages.append(m);
        });
    }

    ImageBar* bar() { return Child<ImageBar>(*w, "picBitmap"); }
    ImageArea* area() { return Child<ImageArea>(*w, "picImage"); }

    void pressF9(Qt::KeyboardModifiers mods = Qt::NoModifier)
    {
        QTest::keyClick(Child<QLineEdit>(*w, "txtTxData"), Qt::Key_F9, mods);
    }

    // Runs the event loop itself, as the program does: a pumping wait with sleeps between
    // steps would slow the block-by-block exchange down to its step time.
    bool waitEnded(int ms = 15000)
    {
        // If finished has already fired, no loop is run. Otherwise the loop quits on finished or
        // when the limit timer expires. The result is true only when an outcome is recorded and
        // the capture is no longer running.
        if (outcomes.isEmpty()) {
            QEventLoop loop;
            QTimer limit;
            limit.setSingleShot(true);
            QObject::connect(&limit, &QTimer::timeout, &loop, &QEventLoop::quit);
            QObject::connect(&w->capture(), &SerialCapture::finished, &loop, &QEventLoop::quit);
            limit.start(ms);
            loop.exec();
        }
        return !outcomes.isEmpty() && !w->capture().running();
    }

    // What "Save Image" (F11) writes for a viewer, read back.
    QByteArray savedFile(int viewer)
    {
        const QString path = work.filePath(QStringLiteral("saved%1.bmp").arg(viewer));
        // The file is written from the viewer's stored picture, so reading it back checks the save
        // byte for byte.
        EXPECT_TRUE(area()->store().fncSaveDIB(path, viewer));
        QFile f(path);
        EXPECT_TRUE(f.open(QIODevice::ReadOnly));
        return f.readAll();
    }
};

struct AgainstSimulator : CaptureWindow {
    ReaderSimulator sim;
    void open(int kind, const char* settings = "9600,N,8,1")
    {
        ASSERT_TRUE(sim.openPty());
        // Kind 1 is the USB link. Any other kind makes the simulator's camera use RS232C.
        sim.setCameraLink(kind == 1 ? ReaderSimulator::CameraLink::Usb : ReaderSimulator::CameraLink::Rs232c);
        openWindow(sim.ptySlavePath(), kind, settings);
    }
    QByteArrayList commands() { return sim.commandTexts(); }
};

} // namespace

TEST_F(AgainstSimulator, Rs232cSingleCaptureIntoTheChosenViewerAndSaveByteExact)
{
    ASSERT_NO_FATAL_FAILURE(open(0, "9600,E,8,1"));
    Child<ImageOptionGroup>(*bar(), "fraImageSize")->choose(1);
    // Shift with F9 captures into Image2, which is index 1 in ImageBytes and among the viewers.
    pressF9(Qt::ShiftModifier); // Image2
    ASSERT_TRUE(waitEnded());
    EXPECT_EQ(outcomes, QList<Outcome>{Outcome::Complete});
    const QByteArray expected = sim.lastPicture();
    // The expected size is a BMP with a 14-byte file header, a 40-byte info header, a 256-colour
    // palette of 1024 bytes and 320x240 one-byte pixels: 77878 bytes.
    ASSERT_EQ(expected.size(), 14 + 40 + 1024 + 320 * 240);
    EXPECT_EQ(state.ImageBytes[1], expected);
    EXPECT_EQ(savedFile(1), expected);
    EXPECT_EQ(Child<QLabel>(*w, "lblBitmap1")->text(), QStringLiteral("320 x 240"));
    EXPECT_EQ(area()->SelectedViewer(), 1);
    EXPECT_TRUE(area()->viewer(1)->hasPicture());
    EXPECT_EQ(sim.picturesDelivered(), 1);
    // The reader was asked up to 115200 and brought back to its own frame and speed.
    EXPECT_EQ(commands(), (QByteArrayList{"GOUTMODE=0", "MODE=1", "BAUD=115200", "FRAME=4", "i", "o2", "FRAME=8",
                                          "BAUD=9600", "MODE=0"}));
    // The camera ends at the speed and frame it had before the capture raised them.
    EXPECT_EQ(sim.cameraBaud(), 9600);
    EXPECT_EQ(sim.cameraFrame(), 8);
    EXPECT_FALSE(state.ImageTransferBusy[0]);
    // The window's port gets its own settings back, even parity included, and stays open.
    EXPECT_EQ(w->link().comRS232C()->settings(), QStringLiteral("9600,E,8,1"));
    EXPECT_TRUE(w->link().comRS232C()->isOpen());
    // The window is usable again: the capture button is back and a command goes through.
    EXPECT_FALSE(bar()->isHidden());
    EXPECT_FALSE(w->transfers().running());
}

TEST_F(AgainstSimulator, Rs232cFaultsOfTheReader)
{
    struct Case {
        const char* name;
        simcamera::Fault fault;
        Outcome outcome;
    };
    // A bad checksum or a repeated block is recovered within the exchange and still completes. A
    // reader cancel and silence end without a picture.
    const Case cases[] = {
        {"bad checksum", simcamera::Fault::BadChecksum, Outcome::Complete},
        {"repeated block", simcamera::Fault::RepeatBlock, Outcome::Complete},
        {"cancel", simcamera::Fault::Cancel, Outcome::ReaderCancelled},
        {"silence", simcamera::Fault::Silence, Outcome::TimedOut},
    };
    ASSERT_NO_FATAL_FAILURE(open(0));
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        outcomes.clear();
        sim.clearLog();
        sim.setCameraFault(c.fault);
        // ImageBytes is cleared before each run, so an empty buffer after a failure shows nothing
        // partial was kept.
        state.ImageBytes[0].clear();
        // The reader's last replies must have settled: the button waits for a quiet line.
        EventPump::sleepMs(300);
        Child<QPushButton>(*w, "cmdBitmapReceive")->click();
        // The click starts the capture at once, before any event is pumped.
        ASSERT_TRUE(w->capture().running());
        ASSERT_TRUE(waitEnded());
        EXPECT_EQ(outcomes, QList<Outcome>{c.outcome})
            << sim.rawReceived(ReaderSimulator::Link::Pty).toHex().right(200).toStdString();
        if (c.outcome == Outcome::Complete) {
            EXPECT_EQ(state.ImageBytes[0], sim.lastPicture());
        } else {
            EXPECT_TRUE(state.ImageBytes[0].isEmpty());
            // At most two bytes may remain in CaptureBuffer after a failed transfer.
            EXPECT_LE(state.CaptureBuffer.size(), 2);
            EXPECT_TRUE(Child<QLabel>(*w, "lblBitmap0")->text().isEmpty());
            EXPECT_FALSE(w->statusBar()->currentMessage().isEmpty());
        }
        // MODE=0 is the last command whatever the outcome, so the reader is put back in every
        // case.
        EXPECT_EQ(commands().value(commands().size() - 1), QByteArray("MODE=0"));
        EXPECT_FALSE(state.ImageTransferBusy[0]);
    }
}

TEST_F(AgainstSimulator, CancelMidTransferRestoresThePortAndTheReader)
{
    ASSERT_NO_FATAL_FAILURE(open(0, "38400,N,8,1"));
    // With Silence the transfer stalls. Waiting for 256 received bytes puts the cancel after data
    // has started flowing.
    sim.setCameraFault(simcamera::Fault::Silence);
    pressF9();
    ASSERT_TRUE(EventPump::waitUntil([&] { return state.ReceivedCount >= 256; }, 5000));
    pressF9(); // the Cancel button while it shows
    ASSERT_TRUE(waitEnded());
    EXPECT_EQ(outcomes, QList<Outcome>{Outcome::Cancelled});
    // Two CAN bytes (0x18), the XMODEM cancel, reached the reader.
    EXPECT_TRUE(sim.rawReceived(ReaderSimulator::Link::Pty).contains(QByteArray(2, '\x18')));
    // The port's 38400 is set back on the reader just before MODE=0.
    EXPECT_EQ(commands().mid(commands().size() - 2), (QByteArrayList{"BAUD=38400", "MODE=0"}));
    EXPECT_EQ(w->link().comRS232C()->settings(), QStringLiteral("38400,N,8,1"));
    EXPECT_FALSE(state.ImageTransferBusy[0]);
    EXPECT_FALSE(w->transfers().running());
}

TEST_F(AgainstSimulator, UsbSingleCapture)
{
    ASSERT_NO_FATAL_FAILURE(open(1));
    QTemporaryDir pictures;
    QFile given(pictures.filePath("given.bmp"));
    // The reader sends this file as given, so the saved file must match it exactly.
    const QByteArray file = simcamera::TestPicture(2, 40);
    ASSERT_TRUE(given.open(QIODevice::WriteOnly));
    given.write(file);
    given.close();
    sim.setCameraPicture(file);
    Child<ImageOptionGroup>(*bar(), "fraImageSize")->choose(3);
    pressF9();
    ASSERT_TRUE(waitEnded());
    EXPECT_EQ(outcomes, QList<Outcome>{Outcome::Complete});
    EXPECT_EQ(savedFile(0), file);
    // The USB path sends no BAUD or FRAME commands.
    EXPECT_EQ(commands(), (QByteArrayList{"MODE=1", "i", "o4", "MODE=0"}));
    EXPECT_FALSE(state.ImageTransferBusy[1]);
}

TEST_F(AgainstSimulator, F9InTheHistogramWindowMeasuresThePictureItCaptured)
{
    ASSERT_NO_FATAL_FAILURE(open(1));
    Child<ImageOptionGroup>(*bar(), "fraImageSize")->choose(3);
    auto* hist = w->findChild<frmHistgram*>(QStringLiteral("frmHistgram"));
    ASSERT_NE(hist, nullptr);
    w->ClickCommandMenu(QStringLiteral("$$Histgram$$"));
    ASSERT_TRUE(hist->isVisible());
    // The key captures into Image1 and measures what arrived, not what was there before.
    QTest::keyClick(hist, Qt::Key_F9);
    ASSERT_TRUE(waitEnded());
    ASSERT_EQ(outcomes, QList<Outcome>{Outcome::Complete});
    EXPECT_EQ(state.ImageBytes[0], sim.lastPicture());
    EXPECT_EQ(hist->viewerShown(), 0);
    EXPECT_EQ(hist->mode(), 2);
    // The histogram works on the bytes just captured, equal to the simulator's last picture.
    EXPECT_EQ(hist->workBytes(), sim.lastPicture());
    EXPECT_EQ(Child<QLabel>(*hist, "lbllInfoItem0")->text(), QStringLiteral("80"));
    EXPECT_EQ(Child<QLabel>(*hist, "lbllInfoItem1")->text(), QStringLiteral("60"));
    EXPECT_EQ(Child<QLabel>(*hist, "lbllInfoItem2")->text(), QStringLiteral("8"));
    const char* area[] = {"20", "15", "40", "30"};
    for (int i = 0; i < 4; ++i)
        EXPECT_EQ(Child<QLineEdit>(*hist, QStringLiteral("txtAreaItem%1").arg(i))->text(), QString::fromLatin1(area[i]))
            << i;
}

TEST_F(AgainstSimulator, UsbMultiSavesNumberedFilesWrappingAtMax)
{
    ASSERT_NO_FATAL_FAILURE(open(1));
    QTemporaryDir pictures;
    Child<ImageFolderLabel>(*w, "lblDir")->setFolder(pictures.path());
    // Min 1, Max 3, Count 1.
    Child<QLineEdit>(*w, "txtImageMax")->setText(QStringLiteral("3"));
    Child<ImageCounter>(*w, "picImageCount")->leaveMax();
    Child<ImageOptionGroup>(*bar(), "fraOutputMode")->option(1)->click();
    Child<ImageOptionGroup>(*bar(), "fraCondition")->choose(1);
    ASSERT_TRUE(Child<QPushButton>(*bar(), "cmdBitmapReceive")->isEnabled());
    pressF9();
    // Five pictures saved (each acknowledged with FIN), then Cancel before the sixth comes.
    ASSERT_TRUE(EventPump::waitUntil([&] { return commands().count("FIN") >= 5; }, 15000));
    pressF9();
    ASSERT_TRUE(waitEnded());
    QStringList files = QDir(pictures.path()).entryList(QDir::Files, QDir::Name);
    EXPECT_EQ(files, QStringList({"000001.BMP", "000002.BMP", "000003.BMP"}));
    QFile second(QDir(pictures.path()).filePath("000002.BMP"));
    ASSERT_TRUE(second.open(QIODevice::ReadOnly));
    // The fifth picture (seed 4 × 7) went to 000002.BMP after the wrap.
    EXPECT_EQ(second.readAll(), simcamera::TestPicture(0, 4 * 7));
    const QByteArrayList c = commands();
    ASSERT_GE(c.size(), 3);
    EXPECT_EQ(c.mid(0, 2), (QByteArrayList{"MODE=4", "GOUTSIZE=0"}));
    EXPECT_EQ(c.count("FIN"), 5);
    EXPECT_EQ(c.last(), QByteArray("MODE=0"));
    // After 1, 2, 3, 1 and 2 the next number to use is 3.
    EXPECT_EQ(Child<QLineEdit>(*w, "txtImageCount")->text(), QStringLiteral("3"));
}

// ---------------------------------------------------------------- lrzsz sx

namespace {

// socat joins two ptys. The window opens A, and the test plays the reader on B through fdB and sx.
struct AgainstSx : CaptureWindow {
    QProcess socat;
    QString a, b;
    int holdA = -1; // keeps the pair alive while the window closes and reopens its end
    int fdB = -1;

    void SetUp() override
    {
        CaptureWindow::SetUp();
        // GTEST_SKIP inside SetUp skips the test body when either tool is absent.
        if (QStandardPaths::findExecutable("sx").isEmpty() || QStandardPaths::findExecutable("socat").isEmpty())
            GTEST_SKIP() << "sx (lrzsz) or socat missing: run scripts/setup";
        a = work.filePath("A");
        b = work.filePath("B");
        // raw and echo=0 pass bytes through unchanged, which binary XMODEM data needs.
        socat.start("socat", {"pty,raw,echo=0,link=" + a, "pty,raw,echo=0,link=" + b});
        ASSERT_TRUE(EventPump::waitUntil([&] { return QFile::exists(a) && QFile::exists(b); }, 5000));
        // O_NOCTTY keeps the pty from becoming the test's controlling terminal. O_NONBLOCK lets
        // readUntil drain B without blocking.
        holdA = ::open(a.toLocal8Bit().constData(), O_RDWR | O_NOCTTY | O_NONBLOCK);
        fdB = ::open(b.toLocal8Bit().constData(), O_RDWR | O_NOCTTY | O_NONBLOCK);
        ASSERT_GE(holdA, 0);
        ASSERT_GE(fdB, 0);
    }
    void TearDown() override
    {
        CaptureWindow::TearDown();
        if (holdA >= 0)
            ::close(holdA);
        if (fdB >= 0)
            ::close(fdB);
        socat.terminate();
        socat.waitForFinished(3000);
    }

    // Reads the reader's end until `needle` has come (pumping events meanwhile).
    QByteArray readUntil(const QByteArray& needle, int ms = 5000)
    {
        QByteArray got;
        EventPump::waitUntil(
            [&] {
                char buf[512];
                ssize_t n;
                // Each poll reads until no bytes are waiting (read returns 0 or -1), then checks
                // for the needle.
                while ((n = ::read(fdB, buf, sizeof buf)) > 0)
                    got.append(buf, int(n));
                return got.contains(needle);
            },
            ms, 1);
        return got;
    }

    // One capture whose data phase is sx sending `file`.
    void captureWithSx(const QByteArray& file)
    {
        const QString path = work.filePath("picture.bmp");
        QFile f(path);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(file);
        f.close();
        outcomes.clear();
        EventPump::sleepMs(300);
        pressF9();
        ASSERT_TRUE(w->capture().running());
        const QByteArray setup = readUntil("\ro1\r");
        // The setup exchange must end with the i and o1 commands. Only then does the test answer
        // as the reader and start sx.
        ASSERT_TRUE(setup.endsWith("\ri\r\ro1\r")) << setup.toStdString();
        ASSERT_EQ(::write(fdB, "IMG\r", 4), 4);
        QProcess sx;
        // sx reads and writes the B end, so it talks XMODEM straight to the window's end A.
        sx.setStandardInputFile(b);
        sx.setStandardOutputFile(b);
        sx.start("sx", {"-q", path});
        ASSERT_TRUE(sx.waitForStarted());
        ASSERT_TRUE(EventPump::waitUntil([&] { return sx.state() == QProcess::NotRunning; }, 60000));
        EXPECT_EQ(sx.exitCode(), 0) << sx.readAllStandardError().toStdString();
        ASSERT_TRUE(waitEnded());
        const QByteArray tail = readUntil("\rMODE=0\r");
        // After the data phase the window sets 9600 back and ends with MODE=0.
        EXPECT_TRUE(tail.endsWith("\rBAUD=9600\r\rMODE=0\r")) << tail.toStdString();
    }
};

} // namespace

TEST_F(AgainstSx, ReceivesByteExactFromAStandardXmodemSender)
{
    ASSERT_NO_FATAL_FAILURE(openWindow(a, 0));
    // A whole number of blocks (ended by EOT alone) and ragged ends of 1 and 127 bytes.
    for (int size : {128 * 40, 128 * 40 + 1, 128 * 40 + 127, 54 + 1024 + 300}) {
        SCOPED_TRACE(size);
        QByteArray file(size, '\0');
        for (int i = 0; i < size; ++i)
            file[i] = char((i * 7 + size) & 0xFF);
        file[0] = 'B';
        file[1] = 'M';
        // As in a BMP header, BM is followed by the little-endian file size at offset 2. The
        // byte-exact checks expect the received file cut to that size rather than to whole blocks.
        qToLittleEndian<uint32_t>(uint32_t(size), file.data() + 2);
        ASSERT_NO_FATAL_FAILURE(captureWithSx(file));
        EXPECT_EQ(outcomes, QList<Outcome>{Outcome::Complete});
        EXPECT_EQ(state.ImageBytes[0], file);
        EXPECT_EQ(savedFile(0), file);
    }
}

TEST_F(AgainstSimulator, AMacroWhoseGetBmpFailsIsStoppedThere)
{
    ASSERT_NO_FATAL_FAILURE(open(0));
    sim.setCameraFault(simcamera::Fault::Cancel);
    auto* macro = w->findChild<WindowMacroHost*>();
    ASSERT_NE(macro, nullptr);
    // With the Cancel fault the GETBMP picture fails, so the SEND line after it must never reach
    // the reader.
    ASSERT_TRUE(macro->RunMacroText("GETBMP\r\nSEND \"after\\r\"\r\n"));
    ASSERT_TRUE(waitEnded());
    EXPECT_EQ(outcomes, QList<Outcome>{Outcome::ReaderCancelled});
    ASSERT_TRUE(EventPump::waitUntil([&] { return !state.MacroRunning; }, 5000));
    EXPECT_FALSE(commands().contains("after")) << "the run stopped at the failed picture";
}

TEST_F(AgainstSimulator, MacroGetBmpWaitsForThePictureThenSavesIt)
{
    ASSERT_NO_FATAL_FAILURE(open(0));
    auto* macro = w->findChild<WindowMacroHost*>();
    ASSERT_NE(macro, nullptr);
    const QString target = work.filePath("shot.bmp");
    // The macro saves with IMGSAVE only after GETBMP has finished, so the file must equal the
    // captured picture.
    ASSERT_TRUE(macro->RunMacroText("GETBMP\r\nIMGSAVE \"" + target + "\"\r\n"));
    ASSERT_TRUE(waitEnded());
    ASSERT_TRUE(EventPump::waitUntil([&] { return !state.MacroRunning; }, 5000));
    ASSERT_EQ(outcomes, QList<Outcome>{Outcome::Complete});
    QFile saved(target);
    ASSERT_TRUE(saved.open(QIODevice::ReadOnly));
    EXPECT_EQ(saved.readAll(), sim.lastPicture());
}
