/*
 * Checks received-line time stamps in the terminal window over a TCP link to the simulator. The
 * fixture connects and sends ?ver, then counts the replies shown. The first test toggles the menu
 * item with a log file open and expects stamps in both views and in the log. The second starts
 * with the setting already on.
 */
#include "children.h"

#include "app/appstate.h"
#include "app/eventpump.h"
#include "mainwindow/frmterm.h"
#include "mainwindow/logfile.h"
#include "mainwindow/rxviews.h"
#include "readersimulator.h"

#include <QAction>
#include <QFile>
#include <QPlainTextEdit>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTextEdit>
#include <gtest/gtest.h>
#include <memory>

namespace {

// Matches a reply line that starts, at text start or after a newline, with HH:MM:SS.mmm and a
// space, then reaches Sys on that line, e.g. "12:34:56.789 ReaderSim SysVer".
const QRegularExpression kStampedReply(QStringLiteral("(^|\\n)\\d\\d:\\d\\d:\\d\\d\\.\\d\\d\\d [^\\r\\n]*Sys"));

struct TimeStampsInWindow : ::testing::Test {
    ReaderSimulator sim;
    AppState state;
    QTemporaryDir dir;
    std::unique_ptr<frmTerm> w;

    void open()
    {
        ASSERT_TRUE(sim.listenTcp(0));
        state.settings.JapaneseSystem = 0;
        state.settings.InterfaceKind = 3;
        state.settings.TcpRemoteAddress = "127.0.0.1";
        state.settings.UdpRemoteAddress = "127.0.0.1";
        state.settings.TcpRemotePort = sim.tcpPort();
        w = std::make_unique<frmTerm>(state);
        // Commands sent before the simulator has accepted the client could be lost, so this waits
        // for the connection.
        ASSERT_TRUE(EventPump::waitUntil([&] { return sim.tcpClientCount() == 1; }, 5000));
    }

    // Asks for the version and waits until the reply has been shown `times` times in all.
    bool askVersion(int times)
    {
        w->SendCommand(QStringLiteral("?ver"));
        // Counting occurrences lets a later call tell its own reply apart from ones already shown.
        return EventPump::waitUntil([&] { return w->views().txtRxData->toPlainText().count("Sys") >= times; }, 5000);
    }
};

} // namespace

TEST_F(TimeStampsInWindow, OffByDefaultThenEveryReceivedLineIsStampedInTheViewsAndTheLog)
{
    open();
    QAction* item = Child<QAction>(*w, "mnuTimeStamps");
    ASSERT_NE(item, nullptr);
    EXPECT_FALSE(item->isChecked());
    // With the setting off, the first reply is shown without a stamp.
    ASSERT_TRUE(askVersion(1));
    EXPECT_FALSE(kStampedReply.match(w->views().txtRxData->toPlainText()).hasMatch());

    const QString logPath = dir.filePath("stamps.log");
    // The log is opened before stamps are switched on so the stamped reply is written to it.
    ASSERT_TRUE(w->log().fncLogOpen(logPath));
    item->trigger();
    EXPECT_TRUE(state.settings.TimeStamps);
    ASSERT_TRUE(askVersion(2));
    EXPECT_TRUE(kStampedReply.match(w->views().txtRxData->toPlainText()).hasMatch())
        << w->views().txtRxData->toPlainText().toStdString();
    // The control-code view may lag the plain view, so it is polled rather than read at once.
    EXPECT_TRUE(
        EventPump::waitUntil([&] { return kStampedReply.match(w->views().rtfRxData->toPlainText()).hasMatch(); }, 5000))
        << w->views().rtfRxData->toPlainText().toStdString();
    // Closed before reading so the file holds everything written.
    w->log().close();
    QFile log(logPath);
    ASSERT_TRUE(log.open(QIODevice::ReadOnly));
    EXPECT_TRUE(kStampedReply.match(QString::fromLatin1(log.readAll())).hasMatch());
}

TEST_F(TimeStampsInWindow, TheSettingsFileCanTurnThemOnFromTheStart)
{
    state.settings.TimeStamps = true;
    open();
    EXPECT_TRUE(Child<QAction>(*w, "mnuTimeStamps")->isChecked());
    ASSERT_TRUE(askVersion(1));
    EXPECT_TRUE(kStampedReply.match(w->views().txtRxData->toPlainText()).hasMatch());
}
