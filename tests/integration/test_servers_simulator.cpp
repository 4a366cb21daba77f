/*
 * Checks the main window's image and barcode servers, and its picture capture as a TCP client,
 * against simulated readers on loopback. ServerWindow sets server mode (link kind 5) with both
 * server ports at 0; make() builds the window, checks that it is listening and can point the image
 * folder at a temporary directory. NetReaders plays many readers at once, and run() pumps a local
 * event loop until they are all done. TcpClientCapture connects the window to one simulator and
 * records the outcome of each capture from the finished signal. The tests check saved file names
 * and contents by hash, rows per address, acknowledgements, the connection limit and how faults
 * end a capture.
 */
#include "children.h"

#include "app/appstate.h"
#include "app/eventpump.h"
#include "image/imagearea.h"
#include "image/imagebar.h"
#include "network/readerserver.h"
#include "image/serialcapture.h"
#include "image/tcpcapture.h"
#include "image/serverhandlers.h"
#include "link/linkcontrol.h"
#include "mainwindow/frmterm.h"
#include "mainwindow/imagefolderlabel.h"
#include "camera.h"
#include "netreaders.h"
#include "readersimulator.h"
#include "mainwindow/rxviews.h"

#include <QCryptographicHash>
#include <QDir>
#include <QEventLoop>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QProcess>
#include <QPushButton>
#include <QStatusBar>
#include <QTcpSocket>
#include <QTemporaryDir>
#include <QTimer>
#include <QTreeWidget>
#include <QtEndian>
#include <gtest/gtest.h>

#include <map>
#include <memory>
#include <set>

namespace {

// The real window in server mode (link kind 5) on free loopback ports, and networked readers.
struct ServerWindow : ::testing::Test {
    AppState state;
    QTemporaryDir ports;
    QTemporaryDir work;
    std::unique_ptr<frmTerm> w;

    void SetUp() override
    {
        ASSERT_TRUE(ports.isValid() && work.isValid());
        qputenv("VELTRIM_PORTS_DIR", ports.path().toUtf8());
        state.settings.JapaneseSystem = 0;
        state.settings.ModelFamily = 1;
        state.settings.InterfaceKind = 5;
        state.settings.BarcodeServerPort = 0;
        // Both servers bind port 0, and the tests read the bound ports back through imagePort()
        // and barcodePort().
        state.settings.ImageServerPort = 0;
    }
    void TearDown() override
    {
        w.reset();
        qunsetenv("VELTRIM_PORTS_DIR");
    }
    void make(bool folder = true)
    {
        w = std::make_unique<frmTerm>(state);
        // Server mode counts as linked, and the image server must already be listening.
        ASSERT_EQ(state.LinkState, "OK");
        ASSERT_TRUE(w->link().wsBMP0()->isListening());
        if (folder)
            Child<ImageFolderLabel>(*w, "lblDir")->setFolder(work.path());
        // No wrap at Max: every picture of a run keeps its own number.
        Child<QLineEdit>(*w, "txtImageMax")->setText(QString());
    }
    quint16 imagePort() { return w->link().wsBMP0()->serverPort(); }
    quint16 barcodePort() { return w->link().wsBAR0()->serverPort(); }

    // Runs the readers to their end with the window's own event loop.
    bool run(NetReaders& readers, int ms = 60000)
    {
        QString error;
        if (!readers.start(&error)) {
            ADD_FAILURE() << error.toStdString();
            return false;
        }
        // A run that is already finished after start() skips the loop; otherwise the loop quits on
        // allDone or after ms, and the return value tells which.
        if (!readers.finished()) {
            QEventLoop loop;
            QTimer::singleShot(ms, &loop, &QEventLoop::quit);
            QObject::connect(&readers, &NetReaders::allDone, &loop, &QEventLoop::quit);
            loop.exec();
        }
        return readers.finished();
    }

    QTreeWidget* list() { return Child<QTreeWidget>(*w, "lvwRxData"); }
    // Returns the server-list row whose first column is the given address, or null if there is
    // none.
    QTreeWidgetItem* row(const QString& ip)
    {
        for (int i = 0; i < list()->topLevelItemCount(); ++i)
            if (list()->topLevelItem(i)->text(0) == ip)
                return list()->topLevelItem(i);
        return nullptr;
    }
};

// SHA-256 keys let a saved file be matched to the picture that was sent without storing the
// pictures.
QByteArray Hash(const QByteArray& b) { return QCryptographicHash::hash(b, QCryptographicHash::Sha256); }

QByteArray ReadFile(const QString& path)
{
    QFile f(path);
    // A missing or unreadable file gives an empty array, which the tests treat as absent.
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

} // namespace

TEST_F(ServerWindow, SixtyFourReadersPicturesAreSavedNumberedByteExactWithTheirText)
{
    ASSERT_NO_FATAL_FAILURE(make());
    NetReaders::Config c;
    c.port = imagePort();
    c.readers = 64;
    c.items = 3;
    c.sizeOption = 3;
    // Copy of the viewer stores before the run, so the test can show that server pictures never
    // enter them.
    const auto viewerStores = state.ImageBytes;
    NetReaders readers(c);
    ASSERT_TRUE(run(readers));
    EXPECT_EQ(readers.readersRefused(), 0);
    EXPECT_EQ(readers.finsReceived(), 64 * 3); // every picture answered FIN

    // The set of files is the set sent: no picture lost, doubled or mixed, numbers without gap.
    std::map<QByteArray, QByteArray> expected; // picture hash -> its result text
    // Reader r sends pictures n = 1 to 3, and mapping each picture's hash to its result text lets
    // a saved file be matched whatever order the pictures arrived in.
    for (int r = 0; r < 64; ++r)
        for (int n = 1; n <= 3; ++n)
            expected[Hash(NetReaders::Picture(r, n, 3))] = NetReaders::ResultText(r, n);
    std::set<QByteArray> seen;
    // The files are 000001.BMP to 000192.BMP with six zero-padded digits; each must exist, match a
    // sent picture not matched before, and have that picture's result in a TXT file beside it.
    for (int k = 1; k <= 64 * 3; ++k) {
        const QString name = QStringLiteral("%1.BMP").arg(k, 6, 10, QLatin1Char('0'));
        const QByteArray file = ReadFile(QDir(work.path()).filePath(name));
        ASSERT_FALSE(file.isEmpty()) << name.toStdString();
        const auto it = expected.find(Hash(file));
        ASSERT_NE(it, expected.end()) << name.toStdString();
        EXPECT_TRUE(seen.insert(it->first).second) << name.toStdString();
        // name.left(7) keeps "000001." so the text file is 000001.TXT.
        EXPECT_EQ(ReadFile(QDir(work.path()).filePath(name.left(7) + "TXT")), it->second) << name.toStdString();
    }
    // One BMP and one TXT per picture and nothing else: 2 × 64 × 3 = 384 files.
    EXPECT_EQ(QDir(work.path()).entryList(QDir::Files).size(), 2 * 64 * 3);
    EXPECT_EQ(state.MultiCounter, 64 * 3);
    // One server-list row per reader address, holding the reader's results.
    EXPECT_EQ(list()->topLevelItemCount(), 64);
    // Column 2 holds each reader's result for its third and last picture.
    for (int r = 0; r < 64; ++r) {
        QTreeWidgetItem* item = row(NetReaders::SourceAddress(r).toString());
        ASSERT_NE(item, nullptr) << r;
        EXPECT_EQ(item->text(2), QString::fromLatin1(NetReaders::ResultText(r, 3)));
    }
    // Server pictures stay out of the viewers' own stores: Save Image never takes one.
    EXPECT_EQ(state.ImageBytes, viewerStores);
    // The Multi viewer shows the latest.
    EXPECT_TRUE(EventPump::waitUntil([&] { return Child<ImageArea>(*w, "picImage")->viewer(3)->hasPicture(); }, 2000));
}

TEST_F(ServerWindow, BothBlockSizesAtOnceAndNoFolderLeavesNoFile)
{
    // With no folder set, pictures are still taken but no file is written and MultiCounter stays
    // at 0.
    ASSERT_NO_FATAL_FAILURE(make(false));
    NetReaders::Config big;
    big.port = imagePort();
    big.readers = 4;
    big.items = 2;
    NetReaders::Config small = big;
    small.compat = true;
    // The second group uses the compat block size and starts its sources at 20, apart from the
    // first group's.
    small.firstSource = 20;
    NetReaders a(big), b(small);
    // The end of any other transfer (a file send sets the abort flag) is no business of the servers.
    state.TransferAbort = true;
    QString error;
    // b is started here and runs while run(a) pumps events, so both groups transfer at once; b is
    // then waited for on its own.
    ASSERT_TRUE(b.start(&error));
    ASSERT_TRUE(run(a));
    ASSERT_TRUE(EventPump::waitUntil([&] { return b.finished(); }, 20000));
    // 4 readers × 2 pictures × 2 groups = 16.
    EXPECT_EQ(a.finsReceived() + b.finsReceived(), 16);
    EXPECT_EQ(Child<ImageServerHandler>(*w, "imageServerHandler")->picturesTaken(), 16);
    EXPECT_TRUE(QDir(work.path()).entryList(QDir::Files).isEmpty());
    EXPECT_EQ(state.MultiCounter, 0);
    EXPECT_TRUE(EventPump::waitUntil([&] { return Child<ImageArea>(*w, "picImage")->viewer(3)->hasPicture(); }, 2000));
}

TEST_F(ServerWindow, SixtyFifthConnectionIsRefusedAndASlotFreesOnClose)
{
    ASSERT_NO_FATAL_FAILURE(make());
    ReaderServer* bar = w->link().wsBAR0();
    std::vector<std::unique_ptr<QTcpSocket>> readers;
    auto connectFrom = [&](int k) {
        auto s = std::make_unique<QTcpSocket>();
        // Each socket binds a source address of its own first, so the server sees distinct
        // readers.
        EXPECT_TRUE(s->bind(NetReaders::SourceAddress(k), 0));
        s->connectToHost(QHostAddress::LocalHost, barcodePort());
        readers.push_back(std::move(s));
        return readers.back().get();
    };
    for (int k = 0; k < 64; ++k)
        connectFrom(k);
    ASSERT_TRUE(EventPump::waitUntil([&] { return bar->connections().size() == 64; }, 10000));
    // The label shows connections over the limit.
    EXPECT_EQ(Child<QLabel>(*w, "lblRxBar")->text(), QStringLiteral("64/64"));

    // The server closes the 65th connection and the count stays at 64.
    QTcpSocket* extra = connectFrom(64);
    EXPECT_TRUE(EventPump::waitUntil([&] { return extra->state() == QAbstractSocket::UnconnectedState; }, 5000));
    EXPECT_EQ(bar->connections().size(), 64);

    // Closing one frees a slot; a new reader then keeps its connection, checked 100 ms after the
    // count is back at 64 so that a late close would show.
    readers.front()->disconnectFromHost();
    ASSERT_TRUE(EventPump::waitUntil([&] { return bar->connections().size() == 63; }, 5000));
    EXPECT_EQ(Child<QLabel>(*w, "lblRxBar")->text(), QStringLiteral("63/64"));
    QTcpSocket* again = connectFrom(65);
    ASSERT_TRUE(EventPump::waitUntil([&] { return bar->connections().size() == 64; }, 5000));
    EventPump::sleepMs(100);
    EXPECT_EQ(again->state(), QAbstractSocket::ConnectedState);
}

TEST_F(ServerWindow, SixtyFourBarcodeReadersGetOneAckPerLineAndTheirOwnRows)
{
    state.settings.AckEnabled = true;
    state.settings.ServerInfoFlags = 2;
    ASSERT_NO_FATAL_FAILURE(make());
    NetReaders::Config c;
    c.mode = NetReaders::Mode::Barcode;
    c.port = barcodePort();
    c.readers = 64;
    c.items = 20;
    NetReaders readers(c);
    ASSERT_TRUE(run(readers));
    EXPECT_EQ(readers.readersRefused(), 0);
    // One ACK per line: 64 × 20 = 1280.
    EXPECT_EQ(readers.acksReceived(), 64 * 20);
    ASSERT_EQ(list()->topLevelItemCount(), 64);
    for (int r = 0; r < 64; ++r) {
        const QString ip = NetReaders::SourceAddress(r).toString();
        QTreeWidgetItem* item = row(ip);
        ASSERT_NE(item, nullptr) << r;
        // The row's full history is kept as user data in column 1.
        const QString history = item->data(1, Qt::UserRole).toString();
        // Address, TAB, text for every line, each exactly once.
        for (int n = 1; n <= 20; ++n)
            EXPECT_EQ(history.count(QString::fromLatin1(NetReaders::Line(r, n) + '\r')), 1) << r << " " << n;
        EXPECT_TRUE(history.startsWith(ip + u'\t')) << history.left(40).toStdString();
    }
}

TEST_F(ServerWindow, TerminatorsSplitOverReadsAreEachAcknowledgedOnce)
{
    state.settings.AckEnabled = true;
    ASSERT_NO_FATAL_FAILURE(make());
    // Set after the window is built; the server uses it for the lines that follow.
    state.TerminatorText = "\r\n";
    QTcpSocket reader;
    reader.connectToHost(QHostAddress::LocalHost, barcodePort());
    ASSERT_TRUE(reader.waitForConnected(3000));
    QByteArray answers;
    // The CRLF terminators are split across writes, with CR ending one write and LF starting the
    // next, and a line is split in the middle of its text; the four terminators, the last one
    // ending an empty line, must each bring one ACK.
    for (const char* part : {"CODE1\r", "\nCODE2\r\nCO", "DE3\r\n\r\n"}) {
        reader.write(part);
        reader.flush();
        // A predicate that never holds turns waitUntil into an 80 ms pause that pumps events, so
        // each part arrives as a read of its own.
        EventPump::waitUntil([&] { return false; }, 80);
        answers += reader.readAll();
    }
    EventPump::waitUntil(
        [&] {
            answers += reader.readAll();
            return answers.size() >= 4;
        },
        2000);
    // Exactly four ACK bytes: none missed and no split terminator counted twice.
    EXPECT_EQ(answers, QByteArray(4, '\x06'));
}

TEST_F(ServerWindow, StalledAndLyingReadersDoNotDisturbTheOthers)
{
    ASSERT_NO_FATAL_FAILURE(make());
    // One reader stops in the middle of its marker, one in the middle of a picture.
    QTcpSocket stalled, halfway, liar;
    stalled.connectToHost(QHostAddress::LocalHost, imagePort());
    halfway.connectToHost(QHostAddress::LocalHost, imagePort());
    liar.connectToHost(QHostAddress::LocalHost, imagePort());
    ASSERT_TRUE(stalled.waitForConnected(3000) && halfway.waitForConnected(3000) && liar.waitForConnected(3000));
    stalled.write("IMG\r\xaa");
    // The first 5000 bytes of a whole stream for a picture with the text HALF.
    halfway.write(simcamera::NetStream(simcamera::TestPicture(1), "HALF").left(5000));
    // A header declaring a 2 GiB picture.
    QByteArray huge = simcamera::TestPicture(3);
    // The picture header's declared size, at offset 2, is overwritten.
    qToLittleEndian<quint32>(0x80000000u, huge.data() + 2);
    liar.write(simcamera::NetStream(huge, {}));

    NetReaders::Config c;
    c.port = imagePort();
    c.readers = 8;
    c.items = 4;
    NetReaders readers(c);
    ASSERT_TRUE(run(readers));
    // 8 readers × 4 pictures = 32, all answered despite the three bad connections.
    EXPECT_EQ(readers.finsReceived(), 32);
    EXPECT_EQ(readers.readersRefused(), 0);
    // The liar was closed, the quiet ones keep their connections (the idle time-out is off).
    EXPECT_TRUE(EventPump::waitUntil([&] { return liar.state() == QAbstractSocket::UnconnectedState; }, 3000));
    EXPECT_EQ(stalled.state(), QAbstractSocket::ConnectedState);
    EXPECT_EQ(halfway.state(), QAbstractSocket::ConnectedState);
    // Only the liar counts as refused.
    EXPECT_EQ(Child<ImageServerHandler>(*w, "imageServerHandler")->connectionsRefused(), 1);
    EXPECT_EQ(QDir(work.path()).entryList({"*.BMP"}, QDir::Files).size(), 32);

    // The halfway reader finishes its picture later and it is saved whole.
    halfway.write(simcamera::NetStream(simcamera::TestPicture(1), "HALF").mid(5000));
    // Data coming back on the halfway socket is taken as the server having answered its finished
    // picture.
    ASSERT_TRUE(EventPump::waitUntil([&] { return halfway.bytesAvailable() > 0; }, 5000));
    // It is saved as number 33, after the 32 from the run.
    EXPECT_EQ(ReadFile(QDir(work.path()).filePath("000033.BMP")), simcamera::TestPicture(1));
    EXPECT_EQ(ReadFile(QDir(work.path()).filePath("000033.TXT")), QByteArray("HALF"));
}

namespace {

// The window as TCP client (link kind 3) of the simulator, capturing pictures over the link.
struct TcpClientCapture : ::testing::Test {
    ReaderSimulator sim;
    AppState state;
    QTemporaryDir work;
    std::unique_ptr<frmTerm> w;
    // Outcome of each finished capture, in order; waitEnded needs at least one and the capture to
    // have stopped.
    QList<capture::Outcome> outcomes;

    void SetUp() override
    {
        state.settings.JapaneseSystem = 0;
        state.settings.ModelFamily = 1;
        state.settings.TcpRemoteAddress = "127.0.0.1";
        state.settings.UdpRemoteAddress = "127.0.0.1";
        ASSERT_TRUE(sim.listenTcp(0));
        state.settings.InterfaceKind = 3;
        state.settings.TcpRemotePort = sim.tcpPort();
        w = std::make_unique<frmTerm>(state);
        ASSERT_TRUE(EventPump::waitUntil([&] { return sim.tcpClientCount() == 1; }, 2000));
        QObject::connect(&w->capture(), &SerialCapture::finished,
                         [this](capture::Outcome o, const QString&) { outcomes.append(o); });
    }
    ImageBar* bar() { return Child<ImageBar>(*w, "picBitmap"); }
    bool waitEnded(int ms = 10000)
    {
        return EventPump::waitUntil([&] { return !outcomes.isEmpty() && !w->capture().running(); }, ms);
    }
};

} // namespace

TEST_F(TcpClientCapture, SingleTakesThePictureIntoTheChosenViewer)
{
    struct Case {
        const char* name;
        QByteArray result;
        bool resultLast;
    };
    // The result text placed three ways: absent, sent before the picture, and sent as the end of
    // the stream.
    const Case cases[] = {
        {"picture alone", {}, false},
        {"result before the picture", "4912345678904", false},
        {"result ending the stream", "4912345678904", true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        outcomes.clear();
        sim.clearLog();
        sim.setNetResult(c.result, c.resultLast);
        // Size option 2, which the label check below shows as 160 x 120.
        Child<ImageOptionGroup>(*bar(), "fraImageSize")->choose(2);
        // The last capture's MODE=0 answer must have settled: the button waits for a quiet line.
        EventPump::sleepMs(400);
        Child<QPushButton>(*w, "cmdBitmapReceive")->click();
        // The click starts the capture before it returns.
        ASSERT_TRUE(w->capture().running());
        ASSERT_TRUE(waitEnded());
        EXPECT_EQ(outcomes, QList<capture::Outcome>{capture::Outcome::Complete});
        EXPECT_EQ(state.ImageBytes[0], sim.lastPicture());
        EXPECT_EQ(state.ImageBytes[0].size(), simcamera::TestPicture(2).size());
        EXPECT_EQ(Child<QLabel>(*w, "lblBitmap0")->text(), QStringLiteral("160 x 120"));
        EXPECT_FALSE(state.ImageTransferBusy[2]);
        ASSERT_TRUE(EventPump::waitUntil([&] { return sim.commandTexts().contains("MODE=0"); }, 2000));
        // The whole command sequence of one single capture; MODE=0 is waited for above because it
        // may come after the outcome.
        EXPECT_EQ(sim.commandTexts(), (QByteArrayList{"MODE=1", "i", "o3", "MODE=0"}));
        EXPECT_FALSE(w->transfers().running());
    }
}

TEST_F(TcpClientCapture, MultiSavesNumberedPicturesAnsweringFinUntilCancel)
{
    Child<ImageFolderLabel>(*w, "lblDir")->setFolder(work.path());
    // Output mode 1 runs a multi capture that keeps taking pictures until it is cancelled.
    Child<ImageOptionGroup>(*bar(), "fraOutputMode")->choose(1);
    Child<ImageOptionGroup>(*bar(), "fraImageSize")->choose(3);
    sim.setNetResult("CODE-A");
    EventPump::sleepMs(150);
    Child<QPushButton>(*w, "cmdBitmapReceive")->click();
    ASSERT_TRUE(w->capture().running());
    // Cancels once three pictures have been saved.
    ASSERT_TRUE(EventPump::waitUntil([&] { return state.MultiCounter >= 3; }, 10000));
    w->transfers().cancel();
    ASSERT_TRUE(waitEnded());
    EXPECT_EQ(outcomes, QList<capture::Outcome>{capture::Outcome::Cancelled});
    // The status line no longer names a file that is not coming.
    EXPECT_EQ(w->statusBar()->currentMessage(), capture::OutcomeText(capture::Outcome::Cancelled));
    ASSERT_TRUE(EventPump::waitUntil([&] { return sim.commandTexts().contains("MODE=0"); }, 2000));
    const QByteArrayList commands = sim.commandTexts();
    ASSERT_GE(commands.size(), 4);
    // A multi capture starts with MODE=3 and the size, answers at least one FIN per saved picture,
    // and ends with MODE=0.
    EXPECT_EQ(commands.mid(0, 2), (QByteArrayList{"MODE=3", "GOUTSIZE=3"}));
    EXPECT_GE(commands.count("FIN"), 3);
    EXPECT_EQ(commands.last(), QByteArray("MODE=0"));
    // The simulator draws its n-th picture (from 0) with seed 7n.
    for (int k = 1; k <= 3; ++k)
        EXPECT_EQ(ReadFile(QDir(work.path()).filePath(QStringLiteral("%1.BMP").arg(k, 6, 10, QLatin1Char('0')))),
                  simcamera::TestPicture(3, (k - 1) * 7))
            << k;
    // Pending view text is flushed so that the result is in txtRxData now.
    w->views().flush();
    EXPECT_TRUE(w->views().txtRxData->toPlainText().contains(QStringLiteral("CODE-A")));
    EXPECT_FALSE(state.ImageTransferBusy[2]);
}

TEST_F(TcpClientCapture, APictureOfAbsurdSizeIsRefusedWithCan)
{
    QByteArray huge = simcamera::TestPicture(3);
    qToLittleEndian<quint32>(0x80000000u, huge.data() + 2); // 2 GiB declared
    // The simulator serves this picture, with its overwritten size, for the next capture.
    sim.setCameraPicture(huge);
    EventPump::sleepMs(400);
    Child<QPushButton>(*w, "cmdBitmapReceive")->click();
    ASSERT_TRUE(waitEnded());
    EXPECT_EQ(outcomes, QList<capture::Outcome>{capture::Outcome::BadHeader});
    EXPECT_EQ(w->statusBar()->currentMessage(), capture::OutcomeText(capture::Outcome::BadHeader));
    // The window answers the bad header with a CAN byte on the link.
    EXPECT_TRUE(
        EventPump::waitUntil([&] { return sim.rawReceived(ReaderSimulator::Link::Tcp).contains('\x18'); }, 2000));
    EXPECT_TRUE(Child<QLabel>(*w, "lblBitmap0")->text().isEmpty());
    EXPECT_FALSE(state.ImageTransferBusy[2]);
    // The link stays usable: the next capture works.
    sim.setCameraPicture({});
    outcomes.clear();
    EventPump::sleepMs(400);
    Child<QPushButton>(*w, "cmdBitmapReceive")->click();
    ASSERT_TRUE(waitEnded());
    EXPECT_EQ(outcomes, QList<capture::Outcome>{capture::Outcome::Complete});
    EXPECT_EQ(state.ImageBytes[0], sim.lastPicture());
}

TEST_F(ServerWindow, ServerListButtonSwapsTheListAndTheTransmitBoxes)
{
    ASSERT_NO_FATAL_FAILURE(make());
    w->show();
    auto* button = Child<QPushButton>(*w, "cmdServer");
    auto* box = Child<QWidget>(*w, "txtTxData");
    ASSERT_TRUE(list()->isHidden());
    // Each click swaps which of the list and txtTxData is shown.
    button->click();
    EXPECT_FALSE(list()->isHidden());
    EXPECT_TRUE(box->isHidden());
    button->click();
    EXPECT_TRUE(list()->isHidden());
    EXPECT_FALSE(box->isHidden());
}

TEST_F(ServerWindow, ReadersimProgramPlaysNetworkedReaders)
{
    state.settings.AckEnabled = true;
    ASSERT_NO_FATAL_FAILURE(make());
    struct Case {
        const char* option;
        quint16 port;
        const char* summary;
    };
    const Case cases[] = {
        {"--image-server", imagePort(), "readers 3 refused 0"},
        {"--barcode-server", barcodePort(), "readers 3 refused 0"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.option);
        QProcess sim;
        // READERSIM_PATH names the reader simulator program; each run plays 3 readers with 2
        // pictures each against one server.
        sim.start(QStringLiteral(READERSIM_PATH),
                  {QString::fromLatin1(c.option), QStringLiteral("127.0.0.1:%1").arg(c.port), "--readers", "3",
                   "--pictures", "2", "--picture-size", "3"});
        ASSERT_TRUE(sim.waitForStarted(5000));
        // Waits by pumping events rather than blocking, so that the window keeps serving the
        // process.
        ASSERT_TRUE(EventPump::waitUntil([&] { return sim.state() == QProcess::NotRunning; }, 20000));
        EXPECT_EQ(sim.exitCode(), 0) << sim.readAllStandardError().toStdString();
        EXPECT_TRUE(sim.readAllStandardOutput().contains(c.summary));
    }
    // 3 readers × 2 pictures from the image run.
    EXPECT_EQ(QDir(work.path()).entryList({"*.BMP"}, QDir::Files).size(), 6);
    EXPECT_EQ(QDir(work.path()).entryList({"*.TXT"}, QDir::Files).size(), 6);
    // Three readers, three rows: their results and their lines share the row of their address.
    EXPECT_EQ(list()->topLevelItemCount(), 3);
    ASSERT_NE(row("127.0.0.4"), nullptr);
    EXPECT_TRUE(row("127.0.0.4")->data(1, Qt::UserRole).toString().contains("READER3-PICTURE2"));
    EXPECT_TRUE(row("127.0.0.4")->data(1, Qt::UserRole).toString().contains("R03-0002\r"));
}

TEST_F(TcpClientCapture, AReaderFallingSilentMidPictureEndsWithCanAndModeZero)
{
    sim.setCameraFault(simcamera::Fault::Silence); // half the stream, then nothing
    EventPump::sleepMs(400);
    Child<QPushButton>(*w, "cmdBitmapReceive")->click();
    // Some picture bytes arrive before the reader falls silent.
    ASSERT_TRUE(EventPump::waitUntil([&] { return state.ReceivedCount > 0; }, 3000));
    // Allows the gap time-out plus 3 s.
    ASSERT_TRUE(waitEnded(TcpCapture::kGapTimeoutMs + 3000));
    EXPECT_EQ(outcomes, QList<capture::Outcome>{capture::Outcome::TimedOut});
    EXPECT_EQ(w->statusBar()->currentMessage(), capture::OutcomeText(capture::Outcome::TimedOut));
    ASSERT_TRUE(EventPump::waitUntil([&] { return sim.commandTexts().contains("MODE=0"); }, 2000));
    // The time-out sends CAN and then MODE=0 back to back on the link.
    EXPECT_TRUE(sim.rawReceived(ReaderSimulator::Link::Tcp).contains("\x18\rMODE=0\r"));
    EXPECT_TRUE(Child<QLabel>(*w, "lblBitmap0")->text().isEmpty());
    EXPECT_FALSE(state.ImageTransferBusy[2]);
}

TEST_F(ServerWindow, BarcodeTextGoesToCapturedRepliesWhileTheyAreCollected)
{
    state.settings.AckEnabled = true;
    ASSERT_NO_FATAL_FAILURE(make());
    // While ReplyCapture is 1, barcode text goes only to CapturedReplies: no row is added and no
    // ACK is sent, even with AckEnabled.
    state.ReplyCapture = 1;
    QTcpSocket reader;
    reader.connectToHost(QHostAddress::LocalHost, barcodePort());
    ASSERT_TRUE(reader.waitForConnected(3000));
    reader.write("REPLY\r");
    ASSERT_TRUE(EventPump::waitUntil([&] { return state.CapturedReplies == "REPLY\r"; }, 3000));
    EventPump::sleepMs(100);
    EXPECT_EQ(list()->topLevelItemCount(), 0);
    EXPECT_EQ(reader.bytesAvailable(), 0);
    state.ReplyCapture = 0;
}

TEST_F(ServerWindow, BarcodeTextIsReadInTheSystemCodePageAcrossReads)
{
    state.settings.JapaneseSystem = 1;
    state.settings.ServerInfoFlags = 0; // the text alone, so the two reads join up
    ASSERT_NO_FATAL_FAILURE(make());
    QTcpSocket reader;
    reader.connectToHost(QHostAddress::LocalHost, barcodePort());
    ASSERT_TRUE(reader.waitForConnected(3000));
    // "日本" in CP932, its second character split over two reads.
    reader.write("\x93\xfa\x96");
    reader.flush();
    // The pause keeps the split as two separate reads.
    EventPump::sleepMs(100);
    reader.write("\x7b\r");
    ASSERT_TRUE(EventPump::waitUntil([&] { return list()->topLevelItemCount() == 1; }, 3000));
    ASSERT_TRUE(EventPump::waitUntil(
        [&] { return list()->topLevelItem(0)->data(1, Qt::UserRole).toString().endsWith(QString::fromUtf8("日本\r")); },
        3000));
    // No replacement character, so the split byte was held for the next read instead of being
    // decoded alone.
    EXPECT_FALSE(list()->topLevelItem(0)->data(1, Qt::UserRole).toString().contains(QChar(0xFFFD)));
}

TEST_F(TcpClientCapture, AReaderClosingMidPictureIsReportedAsSuch)
{
    sim.setCameraFault(simcamera::Fault::Silence); // half the stream, then nothing
    EventPump::sleepMs(400);
    Child<QPushButton>(*w, "cmdBitmapReceive")->click();
    ASSERT_TRUE(EventPump::waitUntil([&] { return state.ReceivedCount > 0; }, 3000));
    QStringList ends;
    // Connected after the capture has started, so it records only the text that ends it.
    QObject::connect(&w->capture(), &SerialCapture::finished,
                     [&](capture::Outcome, const QString& text) { ends << text; });
    sim.disconnectTcpClients();
    ASSERT_TRUE(waitEnded(3000)) << "ended by the close, not by the gap time";
    const QString closed = QStringLiteral("Capture failed: the reader closed the connection");
    EXPECT_EQ(ends, QStringList{closed}) << "not taken for the user's Cancel";
    EXPECT_EQ(w->statusBar()->currentMessage(), closed);
    EXPECT_TRUE(Child<QLabel>(*w, "lblBitmap0")->text().isEmpty());
    EXPECT_FALSE(state.ImageTransferBusy[2]);
}
