/*
 * Drives the setup test panel of the real terminal window against the simulated reader, which is
 * reached through a COM41 link placed in a temporary ports folder. The fixture builds the window
 * on the reader's pseudo-terminal. It runs macros from a file and triggers the result fetch
 * through the command dispatcher, then waits on the event pump until the macro or fetch ends. The
 * tests then check what the simulator received, what the panel's grids show, and that the terminal
 * link keeps working afterwards. Separate tests cover menu and button view switching, the second
 * result set, a reply that never ends, a TCP link where the fetch does nothing, and colour
 * sequence trimming.
 */
#include "children.h"

#include "app/appstate.h"
#include "app/eventpump.h"
#include "commands/dispatcher.h"
#include "mainwindow/frmterm.h"
#include "mainwindow/rxviews.h"
#include "mainwindow/setuptest.h"
#include "mainwindow/windowmacrohost.h"
#include "readersimulator.h"

#include <QAction>
#include <QComboBox>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QStatusBar>
#include <QTableWidget>
#include <QTemporaryDir>
#include <QTest>
#include <QTextEdit>
#include <algorithm>
#include <gtest/gtest.h>
#include <memory>

namespace {

// The setup test against the simulated reader on a pseudo-terminal (or loopback TCP), in the
// real window.
struct SetupTestWindow : ::testing::Test {
    ReaderSimulator sim;
    AppState state;
    QTemporaryDir ports;
    QTemporaryDir dir;
    std::unique_ptr<frmTerm> w;

    void SetUp() override
    {
        state.settings.JapaneseSystem = 0;
        state.settings.TcpRemoteAddress = "127.0.0.1";
        state.settings.UdpRemoteAddress = "127.0.0.1";
    }
    void TearDown() override
    {
        // Stops a macro left running by a failed test before the window that owns it is destroyed.
        if (w && state.MacroRunning)
            w->macro().StopMacro();
        w.reset();
        // Unset so the ports folder does not leak into later tests in the same process.
        qunsetenv("VELTRIM_PORTS_DIR");
    }

    // The reader's USB port, fixed as COM 41 through the ports folder.
    void openUsb()
    {
        ASSERT_TRUE(sim.openPty());
        qputenv("VELTRIM_PORTS_DIR", ports.path().toUtf8());
        // The window looks up COM41 in the folder named by the variable, so this link is what
        // sends it to the simulator's pty.
        ASSERT_TRUE(QFile::link(sim.ptySlavePath(), ports.filePath("COM41")));
        state.settings.InterfaceKind = 1;
        state.settings.ComPortNumber = 41;
        w = std::make_unique<frmTerm>(state);
        // The link must be up right after construction; a fatal failure here returns only from
        // this helper, which is why callers wrap it in ASSERT_NO_FATAL_FAILURE.
        ASSERT_EQ(state.LinkState, "OK");
    }

    void runMacro(const QByteArray& text)
    {
        const QString path = dir.filePath("setup.prm");
        QFile f(path);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(text);
        f.close();
        w->macro().RunDroppedMacro(path);
        // Waits up to 20000 ms for the dropped macro to finish; a timeout fails the calling test.
        ASSERT_TRUE(EventPump::waitUntil([&] { return !state.MacroRunning; }, 20000));
    }

    bool fetch()
    {
        w->dispatcher().ClickCommandMenu("Setup_GetRet");
        // Returns false if the fetch is still running after 20000 ms, so callers can assert on it.
        return EventPump::waitUntil([&] { return !w->setupTest().running(); }, 20000);
    }

    QTableWidget* grid(const char* name) { return Child<QTableWidget>(*w, name); }
    static QString cell(QTableWidget* g, int row, int col)
    {
        const QTableWidgetItem* item = g->item(row, col);
        // A cell with no item reads as an empty string, so untouched rows compare equal to blanks.
        return item ? item->text() : QString();
    }
    static QStringList rowCells(QTableWidget* g, int row)
    {
        QStringList cells;
        for (int c = 0; c < g->columnCount(); ++c)
            cells << cell(g, row, c);
        return cells;
    }

    void type(const QString& command)
    {
        Child<QLineEdit>(*w, "txtTxData")->setText(command);
        // Return in the transmit box sends the typed command.
        QTest::keyClick(Child<QLineEdit>(*w, "txtTxData"), Qt::Key_Return);
    }
    bool waitForText(const QString& needle)
    {
        return EventPump::waitUntil([&] { return w->views().txtRxData->toPlainText().contains(needle); }, 5000);
    }
};

// Scores of the simulator's report lines that read the code, ascending, as the grid shows them.
QStringList SimulatorScores()
{
    // For i in 0..29, picking i%5 equal to 0 or 3 keeps 2 of every 5, which gives 12 lines,
    // matching the grid's 12 filled rows.
    QList<quint32> scores;
    for (int i = 0; i < 30; ++i)
        if (i % 5 == 0 || i % 5 == 3)
            scores << quint32(i + 1) * 2654435761u;
    // The products wrap modulo 2^32 in quint32, so they are sorted as numbers before being turned
    // into text.
    std::sort(scores.begin(), scores.end());
    QStringList texts;
    for (quint32 s : scores)
        texts << QString::number(s, 16).toUpper().rightJustified(8, u'0');
    return texts;
}

} // namespace

TEST_F(SetupTestWindow, MacroStartsStopsAndFetchesTheResultIntoThePanel)
{
    ASSERT_NO_FATAL_FAILURE(openUsb());
    // Clears earlier traffic so the raw log holds only the three commands sent by the macro.
    sim.clearLog();
    ASSERT_NO_FATAL_FAILURE(runMacro("NSEND \"SetupMode\"\r\n"
                                     "NSEND \"SetupCancel\"\r\n"
                                     "NSEND \"Setup_GetRet\"\r\n"));
    // The reader answers ?TESTIP last, so the log is complete once the panel is filled.
    EXPECT_EQ(sim.rawReceived(ReaderSimulator::Link::Pty), QByteArray("\rTEST=SETUP\r\rTEST=STOP\r\r?TESTIP\r"));
    // Capture of replies is switched off again once the fetch completes.
    EXPECT_EQ(state.ReplyCapture, 0);
    const QString shown = w->views().txtRxData->toPlainText();
    // Reply lines consumed by the panel must not also appear in the terminal view.
    EXPECT_FALSE(shown.contains("TEST=")) << shown.toStdString();
    EXPECT_FALSE(shown.contains("SHUTT=")) << shown.toStdString();

    EXPECT_EQ(Child<QComboBox>(*w, "cmbShutt")->currentText(), "1/500");
    EXPECT_EQ(Child<QLineEdit>(*w, "txtGain")->text(), "180");
    EXPECT_EQ(Child<QLineEdit>(*w, "txtMaxTest")->text(), "48");
    // Filter settings row 05 is grid row 6.
    EXPECT_EQ(rowCells(grid("fgrSettings0"), 5), QStringList({"10", "", "12", "13", ""}));

    QTableWidget* result = grid("fgrResult0");
    const QStringList scores = SimulatorScores();
    ASSERT_EQ(scores.size(), 12);
    for (int r = 0; r < 12; ++r) {
        EXPECT_EQ(cell(result, r, 3), scores[r]) << r;
        // Every filled row carries a nonzero number in the first column, right aligned.
        EXPECT_NE(cell(result, r, 0).toInt(), 0) << r;
        EXPECT_EQ(result->item(r, 0)->textAlignment() & Qt::AlignHorizontal_Mask, Qt::AlignRight);
    }
    // Rows 12 to 24 stay entirely blank because the simulator reports only 12 scores.
    for (int r = 12; r < 25; ++r)
        EXPECT_EQ(rowCells(result, r).join(QString()), QString()) << r;
    // Column 3 holds the score yet is hidden together with columns 4 and 5.
    for (int c : {3, 4, 5})
        EXPECT_TRUE(result->isColumnHidden(c));

    // The docs' picture of the panel, when asked for (VELTRIM_DOC_PICTURES=folder).
    if (const QString folder = qEnvironmentVariable("VELTRIM_DOC_PICTURES"); !folder.isEmpty()) {
        w->resize(1100, 700);
        w->show();
        w->dispatcher().ClickCommandMenu("View Select");
        QWidget* setup = Child<QWidget>(*w, "picSetup");
        // The result is ignored; the grab goes ahead even if the panel never reaches that width.
        EventPump::waitUntil([&] { return setup->isVisible() && setup->width() > 600; }, 3000);
        EXPECT_TRUE(setup->grab().save(folder + "/setup-panel.png"));
    }
}

TEST_F(SetupTestWindow, TheSecondSetKeepsTheFirst)
{
    ASSERT_NO_FATAL_FAILURE(openUsb());
    ASSERT_TRUE(fetch());
    QTableWidget* first = grid("fgrResult0");
    QTableWidget* second = grid("fgrResult1");
    const QStringList firstRow = rowCells(first, 0);
    ASSERT_FALSE(firstRow.first().isEmpty());
    // Marks the first set so the second fetch can be shown not to overwrite it.
    first->item(1, 0)->setText("mine");
    EXPECT_TRUE(rowCells(second, 0).join(QString()).isEmpty());

    w->dispatcher().ClickCommandMenu("View Select");
    // Selecting the second result set sends the next fetch into fgrResult1 and fgrSettings1.
    Child<QRadioButton>(*w, "optResult1")->click();
    ASSERT_TRUE(fetch());
    // The simulator answers the same way each time, so the second set copies the first row
    // exactly.
    EXPECT_EQ(rowCells(second, 0), firstRow);
    EXPECT_EQ(rowCells(first, 0), firstRow);
    EXPECT_EQ(cell(first, 1, 0), "mine");
    EXPECT_TRUE(first->isHidden());
    EXPECT_FALSE(second->isHidden());
    EXPECT_TRUE(grid("fgrSettings0")->isHidden());
    EXPECT_EQ(rowCells(grid("fgrSettings1"), 5), QStringList({"10", "", "12", "13", ""}));
}

TEST_F(SetupTestWindow, AReplyThatNeverEndsGivesTheLinkBack)
{
    ASSERT_NO_FATAL_FAILURE(openUsb());
    // The simulator's reply is never terminated, so only the silence limit can end the fetch.
    sim.setupTest().setEnding(SetupTestSim::Ending::Never);
    // After 1000 ms with no new data the fetch gives up, which keeps the test well under the 20000
    // ms wait.
    w->setupTest().fetch().setSilenceMs(1000);
    ASSERT_TRUE(fetch());
    EXPECT_EQ(state.ReplyCapture, 0);
    // The abandoned fetch reports itself in the status bar.
    EXPECT_FALSE(w->statusBar()->currentMessage().isEmpty());
    EXPECT_TRUE(waitForText("SHUTT=3")); // what came is shown
    // The link works as before: a typed command is echoed and answered.
    type("?ver");
    EXPECT_TRUE(waitForText("?ver\nReaderSim SysVer"));
}

TEST_F(SetupTestWindow, OverTcpTheFetchDoesNothing)
{
    // Port 0 lets the system choose a free port, read back through tcpPort().
    ASSERT_TRUE(sim.listenTcp(0));
    state.settings.InterfaceKind = 3;
    state.settings.TcpRemotePort = sim.tcpPort();
    w = std::make_unique<frmTerm>(state);
    ASSERT_TRUE(EventPump::waitUntil([&] { return sim.tcpClientCount() == 1; }, 5000));
    w->dispatcher().ClickCommandMenu("Setup_GetRet");
    // Over TCP the fetch does not start at all, so it is not running even before any events are
    // pumped.
    EXPECT_FALSE(w->setupTest().running());
    EXPECT_EQ(state.ReplyCapture, 0);
    type("?ver");
    ASSERT_TRUE(waitForText("Sys"));
    // The question ?TESTIP never reaches the reader over this link.
    EXPECT_FALSE(sim.commandTexts().contains("?TESTIP"));
}

TEST_F(SetupTestWindow, ViewSelectFromTheMenuAndTheButton)
{
    ASSERT_NO_FATAL_FAILURE(openUsb());
    QWidget* term = Child<QWidget>(*w, "picTerm");
    QWidget* setup = Child<QWidget>(*w, "picSetup");
    EXPECT_TRUE(setup->isHidden());
    Child<QAction>(*w, "mnuViewSelect")->trigger();
    EXPECT_FALSE(setup->isHidden());
    EXPECT_TRUE(term->isHidden());
    Child<QPushButton>(*w, "cmdViewSelect")->click();
    EXPECT_TRUE(setup->isHidden());
    EXPECT_FALSE(term->isHidden());
    // The panel's start keys stamp the start time there too.
    Child<QPushButton>(*w, "cmdSetupTest")->click();
    // The panel button writes the start-time prefix into the setup label, as the start keys
    // elsewhere do.
    EXPECT_TRUE(Child<QLabel>(*w, "lblSetupStart")->text().startsWith(QString::fromUtf8("計測開始時間")));
    EXPECT_TRUE(EventPump::waitUntil([&] { return sim.commandTexts().contains("TEST=SETUP2"); }, 5000));
}

TEST_F(SetupTestWindow, TrimTakesColourSequencesOutOfBothViews)
{
    ASSERT_NO_FATAL_FAILURE(openUsb());
    // The text goes into both receive views at once, carrying colour escape sequences and a
    // carriage return.
    w->views().showBoth(QString::fromLatin1("\x1b[32mOK\x1b[0m\r"));
    Child<QPushButton>(*w, "cmdTrim")->click();
    // The control-code view shows ESC as its tag; the plain view never draws it.
    EXPECT_EQ(w->views().rtfRxData->toPlainText(), "OK\n");
    EXPECT_FALSE(w->views().txtRxData->toPlainText().contains(QChar(0x1b)));
}
