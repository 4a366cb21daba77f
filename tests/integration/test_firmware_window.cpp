/*
 * Runs the firmware frame inside the real terminal window against the reader simulator over
 * loopback TCP. Before each test, the fixture starts the simulator on a free port and builds the
 * window connected to it. It swaps the frame's file and warning prompts, and the macro's question
 * prompt, for lists the test fills and records. It then waits for the one client connection. Tests
 * choose files, press the convert buttons to build the update script, then press Command1 to run
 * it as a macro until MacroRunning clears. Results are checked against the simulator's flash
 * folder and the raw bytes it received.
 */
#include "children.h"

#include "app/appstate.h"
#include "app/eventpump.h"
#include "macro/macrointerpreter.h"
#include "mainwindow/firmwarehost.h"
#include "mainwindow/frmterm.h"
#include "mainwindow/macrobar.h"
#include "mainwindow/portinfopanel.h"
#include "mainwindow/windowmacrohost.h"
#include "readersimulator.h"
#include "transfer/filesending.h"
#include "transfer/firmwareframe.h"
#include "transfer/srecord.h"

#include <QApplication>
#include <QFile>
#include <QMouseEvent>
#include <QProgressBar>
#include <QPushButton>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTimer>
#include <gtest/gtest.h>
#include <deque>
#include <memory>

namespace {

// Fills the buffer so byte i is (i*13+seed) mod 256; seed 1 gives 1, 14, 27 and so on. Each file
// is reproducible, and different seeds keep files apart.
QByteArray Pattern(qsizetype n, int seed)
{
    QByteArray data(n, Qt::Uninitialized);
    for (qsizetype i = 0; i < n; ++i)
        data[i] = char((i * 13 + seed) & 0xFF);
    return data;
}

// The firmware frame in the real window, its script run against the simulator over loopback
// TCP.
struct FirmwareInWindow : ::testing::Test {
    ReaderSimulator sim;
    AppState state;
    QTemporaryDir dir;
    // Folder the simulator's update handler stores flashed files in, read back by the first test.
    QTemporaryDir flash;
    std::unique_ptr<frmTerm> w;
    // Each entry is one answer of the frame's file chooser, taken in order; once all are used the
    // chooser returns an empty list.
    QList<QStringList> chosen;
    QStringList warnings;
    QStringList questions;
    // Queued replies to macro questions; when empty, every question is answered No.
    std::deque<bool> answers;

    void SetUp() override
    {
        state.settings.JapaneseSystem = 0;
        state.settings.TcpRemoteAddress = "127.0.0.1";
        sim.update().setFolder(flash.path());
        ASSERT_TRUE(sim.listenTcp(0));
        state.settings.InterfaceKind = 3;
        state.settings.TcpRemotePort = sim.tcpPort();
        w = std::make_unique<frmTerm>(state);
        w->firmwareHost().setPrompts({[this] { return chosen.isEmpty() ? QStringList() : chosen.takeFirst(); },
                                      [this](const QString& t) { warnings << t; }});
        WindowMacroHost::Prompts p = WindowMacroHost::standardPrompts(w.get(), "t");
        p.warn = [this](const QString& t) { warnings << t; };
        p.askAt = nullptr; // the questions come to `ask` below, not to a real box
        p.ask = [this](const QString& q, std::function<void(bool)> answer) {
            questions << q;
            // Yes only when a reply is queued and it is true.
            const bool yes = !answers.empty() && answers.front();
            if (!answers.empty())
                answers.pop_front();
            // The answer is posted to the event loop instead of called here, so the interpreter
            // gets it later, as it would from a real box.
            QTimer::singleShot(0, [answer, yes] { answer(yes); });
        };
        w->macro().setPrompts(p);
        // SetUp finishes only once the window's TCP link has reached the simulator, so no test
        // sends before the client exists.
        ASSERT_TRUE(EventPump::waitUntil([&] { return sim.tcpClientCount() == 1; }, 3000));
    }
    void TearDown() override
    {
        // A macro still running at the end is stopped before the fixture's window is destroyed.
        if (w && state.MacroRunning)
            w->macro().StopMacro();
    }

    QString file(const QString& name, const QByteArray& data)
    {
        // A failed open is recorded as a test failure, but the path is still returned.
        const QString path = dir.filePath(name);
        QFile f(path);
        EXPECT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(data);
        return path;
    }
    FirmwareFrame* frame() { return Child<FirmwareFrame>(*w, "fraFILE"); }
    void ctrlClickPortPanel()
    {
        auto* panel = Child<PortInfoPanel>(*w, "picComInfo");
        // A left press with Ctrl held at (5,5) on the port panel toggles the frame, shown then
        // hidden by the first test.
        QMouseEvent press(QEvent::MouseButtonPress, QPointF(5, 5), panel->mapToGlobal(QPointF(5, 5)), Qt::LeftButton,
                          Qt::LeftButton, Qt::ControlModifier);
        QApplication::sendEvent(panel, &press);
    }
    void press(const char* button)
    {
        // The spy exists before the click, so a conversion that finishes during the click is
        // counted; otherwise it waits up to 20 s.
        QSignalSpy finished(frame(), &FirmwareFrame::conversionFinished);
        Child<QPushButton>(*frame(), button)->click();
        ASSERT_TRUE(finished.count() > 0 || finished.wait(20000));
    }
    bool transfer(int limitMs)
    {
        Child<QPushButton>(*frame(), "Command1")->click();
        // A click that started no macro returns false at once instead of waiting out the limit.
        if (!state.MacroRunning)
            return false;
        return EventPump::waitUntil([&] { return !state.MacroRunning; }, limitMs);
    }
};

} // namespace

TEST_F(FirmwareInWindow, CtrlClickShowsTheFrameAndTheScriptLoadsEachFileIntoTheReader)
{
    ASSERT_TRUE(frame()->isHidden());
    ctrlClickPortPanel();
    EXPECT_FALSE(frame()->isHidden());

    const QByteArray app = Pattern(100, 1), logo = Pattern(3000, 2), rcs = Pattern(29, 3);
    const QString appPath = file("decApp", app);
    chosen << QStringList{appPath} << QStringList{file("logo.BMP", logo), file("rcS", rcs)};
    ASSERT_NO_FATAL_FAILURE(press("cmdConvert0"));
    ASSERT_NO_FATAL_FAILURE(press("cmdConvert1"));
    EXPECT_EQ(frame()->script().count("\r\n"), 9 + 15 + 9);

    auto* bar = Child<MacroBar>(*w, "picTool1");
    // Highest value the macro progress bar reached during the run, checked above 20 afterwards.
    int barMax = 0;
    QObject::connect(Child<QProgressBar>(*w, "prgMacro"), &QProgressBar::valueChanged,
                     [&](int v) { barMax = std::max(barMax, v); });
    Child<QPushButton>(*frame(), "Command1")->click();
    ASSERT_TRUE(state.MacroRunning);
    EXPECT_FALSE(bar->isHidden());
    EXPECT_FALSE(Child<QPushButton>(*frame(), "Command1")->isEnabled());
    ASSERT_TRUE(EventPump::waitUntil([&] { return !state.MacroRunning; }, 60000));
    EXPECT_TRUE(Child<QPushButton>(*frame(), "Command1")->isEnabled());
    // The last EXIT was written as the run ended; let it arrive.
    EXPECT_TRUE(EventPump::waitUntil(
        [&] { return sim.rawReceived(ReaderSimulator::Link::Tcp).endsWith("FWRITE=/etc/init.d/rcS\rEXIT\r"); }, 5000));
    EXPECT_GT(barMax, 20);
    EXPECT_TRUE(questions.isEmpty()) << questions.join('|').toStdString();
    EXPECT_TRUE(warnings.isEmpty()) << warnings.join('|').toStdString();

    // Each file stored byte for byte under its flash name.
    const QHash<QString, QByteArray> written = sim.update().written();
    // Files are stored under their flash names, not their source names: decApp becomes decApp2 and
    // logo.BMP becomes sample.bmp.
    EXPECT_EQ(written.value("decApp2"), app);
    EXPECT_EQ(written.value("sample.bmp"), logo);
    EXPECT_EQ(written.value("/etc/init.d/rcS"), rcs);
    QFile stored(flash.filePath("decApp2"));
    ASSERT_TRUE(stored.open(QIODevice::ReadOnly));
    EXPECT_EQ(stored.readAll(), app);

    // What went over the link for the first file: the update commands and every record as a
    // command-file line (framed as the window frames them: all boxes empty, so line + CR).
    QByteArray expected = "UPDATE\r" + srecord::Convert(app, "decApp").replace("\r\n", "\r");
    expected += "SUMCHK=FF,FF,FF,FF\rFWRITE=decApp2\rEXIT\r";
    const QByteArray raw = sim.rawReceived(ReaderSimulator::Link::Tcp);
    // On failure, prints the first 2000 received bytes with each CR shown as <CR>.
    EXPECT_TRUE(raw.contains(expected)) << QByteArray(raw).replace('\r', "<CR>").left(2000).constData();
    EXPECT_TRUE(raw.contains("BMP=sample.bmp\r"));

    ctrlClickPortPanel();
    EXPECT_TRUE(frame()->isHidden());
}

// The reader drops the link in the middle of an upload: the script asks before it goes on to
// write the flash, and No ends it there.
TEST_F(FirmwareInWindow, AnUploadCutShortAsksBeforeTheFlashWrite)
{
    // 300000 bytes make the upload many records long, so the link drops well before it ends.
    chosen << QStringList{file("decApp", Pattern(300000, 4))};
    ASSERT_NO_FATAL_FAILURE(press("cmdConvert0"));
    bool dropped = false;
    QObject::connect(&sim, &ReaderSimulator::commandReceived, [&](ReaderSimulator::Link, const QByteArray& c) {
        // The `dropped` flag limits the cut to the first S3 record. The disconnect is deferred to
        // the event loop, so it does not happen inside the simulator's own signal.
        if (!dropped && c.startsWith("S3")) {
            dropped = true;
            QTimer::singleShot(0, &sim, [this] { sim.disconnectTcpClients(); });
        }
    });
    std::vector<int> outcomes;
    QObject::connect(&w->fileSending(), &FileSending::sendFinished,
                     [&](filesend::Outcome o) { outcomes.push_back(int(o)); });
    // No to the upload-failed question ends the script before any FWRITE goes out, so nothing is
    // written to flash.
    answers = {false};
    ASSERT_TRUE(transfer(30000));
    EXPECT_EQ(outcomes, std::vector<int>{int(filesend::Outcome::LinkLost)});
    EXPECT_TRUE(dropped);
    EXPECT_EQ(questions, QStringList{MacroInterpreter::kUploadFailed});
    EXPECT_FALSE(sim.rawReceived(ReaderSimulator::Link::Tcp).contains("FWRITE"));
    EXPECT_TRUE(sim.update().written().isEmpty());
    EXPECT_TRUE(Child<QPushButton>(*frame(), "Command1")->isEnabled());
}
