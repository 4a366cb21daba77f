/*
 * Drives the multi-terminal window and the main terminal window against simulated readers on
 * loopback. The tests check that a UDP search or TCP probing fills the reader rows, that commands
 * and command files go to every row or only the selected one, that reconnect closes the rows and
 * reopens them after the delay, and that the range boxes clamp. Network plays readers on a subnet
 * of each test's own, BoxWatch closes and counts message boxes, and MultiTermFixture builds and
 * shows a fresh window for each test. WhenModal lets a test act inside a modal dialog's event
 * loop, so the WindowFixture tests can script dialogs that block the call that opened them.
 */
#include "children.h"

#include "app/appstate.h"
#include "app/eventpump.h"
#include "mainwindow/frmautoip.h"
#include "mainwindow/frmmultiterm.h"
#include "mainwindow/frmproperties.h"
#include "mainwindow/frmterm.h"
#include "mainwindow/ipaddressedit.h"
#include "mainwindow/readerrows.h"
#include "network/adapters.h"
#include "network/readerdiscovery.h"

#include <QApplication>
#include <QCheckBox>
#include <QElapsedTimer>
#include <QFile>
#include <QLineEdit>
#include <QMessageBox>
#include <QPointer>
#include <QPushButton>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <discovery.h>
#include <functional>
#include <gtest/gtest.h>
#include <readersimulator.h>

namespace {

// One time limit, in milliseconds, for every wait in this file, so a hang fails the test instead
// of blocking the run.
constexpr int kLimitMs = 20000;

QHostAddress At(const QString& address) { return QHostAddress(address); }

// Each test plays its readers on a subnet of its own (the tests run side by side), and every
// address a window is given is on loopback: nothing is ever sent anywhere else.
struct Network {
    DiscoveryNetwork net;

    bool start(const QString& subnet, const QList<QPair<int, quint16>>& readers, const QString& query = {})
    {
        for (const auto& r : readers)
            net.addReader({At(subnet + QString::number(r.first)), r.second, {}});
        QString error;
        const bool ok = net.start(At(query.isEmpty() ? subnet + "255" : query), DiscoveryNetwork::kQueryPort, &error);
        // A start failure is reported with its error text and the result is returned, so a
        // caller's ASSERT_TRUE can stop the test.
        EXPECT_TRUE(ok) << error.toStdString();
        return ok;
    }
    // Both helpers return strings so they compare directly with the text that ReaderRows holds.
    QString address(int i) const { return net.readerAddress(i).toString(); }
    QString port(int i) const { return QString::number(net.readerPort(i)); }
};

// Closes any message box that pops up, counting them, so a box can fail a test without
// blocking it.
struct BoxWatch {
    // Count of visible message boxes closed so far; tests expect 0 where no box should have
    // appeared.
    int boxes = 0;
    QTimer timer;
    BoxWatch()
    {
        // Every 20 ms each visible top-level QMessageBox is closed with result 0 and counted; a
        // box that opens and closes between two ticks is not counted.
        QObject::connect(&timer, &QTimer::timeout, [this] {
            for (QWidget* w : QApplication::topLevelWidgets()) {
                if (auto* box = qobject_cast<QMessageBox*>(w); box && box->isVisible()) {
                    ++boxes;
                    box->done(0);
                }
            }
        });
        timer.start(20);
    }
};

// Pumps events until the predicate holds or kLimitMs has passed; callers check the result with
// ASSERT or EXPECT.
bool WaitFor(const std::function<bool()>& done) { return EventPump::waitUntil(done, kLimitMs); }

// Members are destroyed in reverse order, so the box watcher stops first, then the window goes,
// then link.
struct MultiTermFixture : ::testing::Test {
    LinkFlags link;
    std::unique_ptr<frmMultiTerm> w;
    BoxWatch boxes;

    void SetUp() override
    {
        w = std::make_unique<frmMultiTerm>(link, CodePage(CodePage::Kind::Western));
        w->show();
    }
    ReaderRows& rows() { return w->rows(); }
    // Fills the window's network and mask boxes; the mask defaults to a /24.
    void setNetwork(const QString& network, const QString& mask = "255.255.255.0")
    {
        Child<IpAddressEdit>(*w, "picRemoteIP0")->setText(network);
        Child<IpAddressEdit>(*w, "picSubnetMask")->setText(mask);
    }
    void search()
    {
        // The spy is made before the click and its size is checked before waiting, so a search
        // that finishes inside the click itself still counts.
        QSignalSpy done(w.get(), &frmMultiTerm::searchFinished);
        Child<QPushButton>(*w, "cmdPing")->click();
        // A fatal failure here only returns from search(), so callers wrap the call in
        // ASSERT_NO_FATAL_FAILURE to stop the test as well.
        ASSERT_TRUE(done.size() == 1 || done.wait(kLimitMs));
    }
    void type(const QString& command)
    {
        auto* box = Child<QLineEdit>(*w, "txtTxData");
        box->setText(command);
        // Return in the transmit box is what sends the text.
        QTest::keyClick(box, Qt::Key_Return);
    }
    static bool Got(ReaderSimulator& reader, const QByteArray& bytes)
    {
        // Matches anywhere in all the TCP bytes the reader has received, so the checks do not
        // depend on order and find framed lines inside longer streams.
        return reader.rawReceived(ReaderSimulator::Link::Tcp).contains(bytes);
    }
};

} // namespace

TEST_F(MultiTermFixture, UdpSearchFillsTheRowsConnectsAndSendsToAllOrOne)
{
    Network n;
    ASSERT_TRUE(n.start("127.0.0.", {{11, 27110}, {12, 27111}}));
    setNetwork("127.0.0.0");
    ASSERT_NO_FATAL_FAILURE(search());

    // The search sends exactly these two queries, in this order.
    EXPECT_EQ(n.net.queries(), (QList<QByteArray>{"\r?netstat\r", "\r?who\r"}));
    // Rows are numbered from 1: the found readers fill rows 1 and 2 in order, each row connected
    // with exactly one client and tagged OK.
    for (int i = 0; i < 2; ++i) {
        EXPECT_EQ(rows().address(i + 1), n.address(i));
        EXPECT_EQ(rows().port(i + 1), n.port(i));
        EXPECT_TRUE(rows().connection(i + 1).isUp());
        EXPECT_EQ(rows().tag(i + 1), "OK");
        EXPECT_EQ(n.net.reader(i).tcpClientCount(), 1);
    }
    // Row 3 has no reader and shows 0.0.0.0.
    EXPECT_EQ(rows().address(3), "0.0.0.0");
    EXPECT_EQ(rows().colour(1), ReaderRows::kLightCyan);
    EXPECT_EQ(rows().colour(2), ReaderRows::kYellow);
    EXPECT_EQ(rows().colour(3), ReaderRows::kPink);

    type("?ver");
    // In all-send mode the command reaches both readers with a CR on each side.
    ASSERT_TRUE(WaitFor([&] { return Got(n.net.reader(0), "\r?ver\r") && Got(n.net.reader(1), "\r?ver\r"); }));
    // Every row logs the command; the selected row's replies reach the view.
    EXPECT_TRUE(rows().connection(3).log().startsWith("?ver\r\n"));
    // Row 2's log grows beyond the logged command, so text from its reader was logged as well.
    ASSERT_TRUE(WaitFor([&] { return rows().connection(2).log().size() > QString("?ver\r\n").size(); }));

    // A command file reaches both as its framed lines.
    QTemporaryDir dir;
    QFile file(dir.filePath("two.s"));
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    // The lines end in CRLF and then CR, and each one reaches the readers framed as "\r…\r", so
    // the file's own line ends are not passed through.
    file.write("LINE1\r\nLINE2\r");
    file.close();
    QSignalSpy sent(w.get(), &frmMultiTerm::fileSendFinished);
    w->fncSendTextFile(file.fileName());
    ASSERT_TRUE(sent.size() == 1 || sent.wait(kLimitMs));
    // The signal's first argument is the success flag.
    EXPECT_TRUE(sent.at(0).at(0).toBool());
    ASSERT_TRUE(WaitFor(
        [&] { return Got(n.net.reader(0), "\rLINE1\r\rLINE2\r") && Got(n.net.reader(1), "\rLINE1\r\rLINE2\r"); }));

    // Single mode: only the selected row.
    Child<QPushButton>(*w, "cmdALLSend")->click();
    // With single mode switched on by the click above, optWS2 makes row 2 the only target.
    Child<QPushButton>(*w, "optWS2")->click();
    // Light cyan follows the selected row: it moves from row 1 to row 2.
    EXPECT_EQ(rows().colour(1), ReaderRows::kPink);
    EXPECT_EQ(rows().colour(2), ReaderRows::kLightCyan);
    type("SINGLE");
    ASSERT_TRUE(WaitFor([&] { return Got(n.net.reader(1), "\rSINGLE\r"); }));
    // A second command checks that single mode holds across sends.
    type("MARK");
    ASSERT_TRUE(WaitFor([&] { return Got(n.net.reader(1), "\rMARK\r"); }));
    // Reader 0 never received the single-mode command.
    EXPECT_FALSE(Got(n.net.reader(0), "SINGLE"));
    EXPECT_EQ(boxes.boxes, 0);
}

TEST_F(MultiTermFixture, ReconnectClosesEveryRowAndOpensItAfterTheDelay)
{
    Network n;
    ASSERT_TRUE(n.start("127.0.14.", {{11, 0}, {12, 0}}));
    for (int i = 0; i < 2; ++i) {
        // The rows are filled by hand instead of by a search, so cmdALLOpen is what connects them.
        rows().setAddress(i + 1, n.address(i));
        rows().setPort(i + 1, n.port(i));
    }
    QSignalSpy opened(w.get(), &frmMultiTerm::allOpened);
    Child<QPushButton>(*w, "cmdALLOpen")->click();
    ASSERT_TRUE(opened.size() == 1 || opened.wait(kLimitMs));
    ASSERT_TRUE(rows().connection(1).isUp() && rows().connection(2).isUp());
    ASSERT_TRUE(
        WaitFor([&] { return n.net.reader(0).tcpClientCount() == 1 && n.net.reader(1).tcpClientCount() == 1; }));

    // Delay of 2000 ms between closing the rows and reopening them.
    Child<QLineEdit>(*w, "txtDelayTime")->setText("2000");
    QSignalSpy down1(&rows().connection(1), &ReaderConnection::closed);
    QSignalSpy down2(&rows().connection(2), &ReaderConnection::closed);
    QSignalSpy done(w.get(), &frmMultiTerm::reconnectFinished);
    QElapsedTimer clock;
    clock.start();
    Child<QPushButton>(*w, "cmdTimer")->click();
    // The click closes both rows before it returns, so each spy already holds one close, and the
    // window stays busy until the delayed reopen.
    EXPECT_EQ(down1.size(), 1);
    EXPECT_EQ(down2.size(), 1);
    EXPECT_TRUE(w->busy());
    ASSERT_TRUE(done.wait(kLimitMs));
    // The reopen comes no sooner than the delay.
    EXPECT_GE(clock.elapsed(), 2000);
    EXPECT_TRUE(rows().connection(1).isUp());
    EXPECT_TRUE(rows().connection(2).isUp());
    EXPECT_TRUE(
        WaitFor([&] { return n.net.reader(0).tcpClientCount() == 1 && n.net.reader(1).tcpClientCount() == 1; }));
    EXPECT_FALSE(w->busy());
}

// With chkSearch unchecked, the search probes every address in the range 10 to 12 over TCP on the
// given port instead of sending UDP queries.
TEST_F(MultiTermFixture, TcpProbingFillsUpRowsWithoutABoxPerRefusal)
{
    Network n;
    ASSERT_TRUE(n.start("127.0.10.", {{11, 0}}));
    setNetwork("127.0.10.0");
    Child<QLineEdit>(*w, "txtRemotePort0")->setText(n.port(0));
    Child<QLineEdit>(*w, "txtRemoteAdr0")->setText("10");
    Child<QLineEdit>(*w, "txtRemoteAdr1")->setText("12");
    Child<QCheckBox>(*w, "chkSearch")->setChecked(false);
    ASSERT_NO_FATAL_FAILURE(search());

    // Only .11 has a reader, so it fills row 1 and row 2 stays empty.
    EXPECT_EQ(rows().address(1), n.address(0));
    EXPECT_TRUE(rows().connection(1).isUp());
    EXPECT_EQ(rows().address(2), "0.0.0.0");
    EXPECT_FALSE(rows().connection(2).isUp());
    EXPECT_EQ(n.net.reader(0).tcpClientCount(), 1);
    // .10 and .12 refused at once: no box for either.
    EXPECT_EQ(boxes.boxes, 0);
    // TCP probing sends no UDP query.
    EXPECT_TRUE(n.net.queries().isEmpty());
}

TEST_F(MultiTermFixture, UdpSearchBroadcastsUnderTheMaskAndKeepsToTheRange)
{
    // 127.0.12.0/23: the broadcast is 127.0.13.255, not the prefix + "255".
    Network n;
    // Readers at .11 and .200, with the query listener on the /23 broadcast address.
    ASSERT_TRUE(n.start("127.0.12.", {{11, 0}, {200, 0}}, "127.0.13.255"));
    setNetwork("127.0.12.0", "255.255.254.0");
    Child<QLineEdit>(*w, "txtRemoteAdr0")->setText("1");
    // The range 1 to 100 limits which of the answering readers may take a row.
    Child<QLineEdit>(*w, "txtRemoteAdr1")->setText("100");
    ASSERT_NO_FATAL_FAILURE(search());
    // Both readers are found, but only the one inside the range gets a row and a connection.
    ASSERT_EQ(w->foundReaders().size(), 2);
    EXPECT_EQ(rows().address(1), n.address(0));
    EXPECT_EQ(rows().port(1), n.port(0));
    EXPECT_TRUE(rows().connection(1).isUp());
    // .200 answered but lies outside 1-100.
    EXPECT_EQ(rows().address(2), "0.0.0.0");
    EXPECT_EQ(n.net.reader(1).tcpClientCount(), 0);
}

TEST_F(MultiTermFixture, RangeBoxesAreClampedAndOrdered)
{
    auto* from = Child<QLineEdit>(*w, "txtRemoteAdr0");
    auto* to = Child<QLineEdit>(*w, "txtRemoteAdr1");
    struct Case {
        const char* from;
        const char* to;
        const char* fromAfter;
        const char* toAfter;
    };
    // Traced: 300 with 254 ends as 254 and 255; 200 with 100 is swapped into 100 and 200; 0 is
    // raised to 1.
    const Case cases[] = {{"300", "254", "254", "255"}, {"200", "100", "100", "200"}, {"0", "5", "1", "5"}};
    for (const Case& c : cases) {
        from->setText(c.from);
        to->setText(c.to);
        // editingFinished is emitted directly, as leaving the box would do, to run the clamping.
        emit from->editingFinished();
        EXPECT_EQ(from->text(), c.fromAfter);
        EXPECT_EQ(to->text(), c.toAfter);
    }
}

namespace {

// Runs `then` on the first modal window of type T, from inside whatever event loop is running;
// with `readyButton`, once that button of it is enabled.
template <class T>
void WhenModal(const std::function<void(T&)>& then, const char* readyButton = nullptr)
{
    // A parentless timer that deletes itself after it acts; if no matching modal window ever
    // appears it keeps polling every 10 ms.
    auto* poll = new QTimer;
    QObject::connect(poll, &QTimer::timeout, [poll, then, readyButton] {
        // The active modal widget is polled because the dialog's exec() blocks its caller, and
        // this timer fires inside that dialog's loop.
        auto* w = qobject_cast<T*>(QApplication::activeModalWidget());
        if (w && readyButton) {
            // The template keyword is needed because w's type depends on T.
            auto* b = w->template findChild<QPushButton*>(QString::fromLatin1(readyButton));
            if (!b || !b->isEnabled())
                return;
        }
        if (w) {
            // The timer is stopped before then() runs, because then() may open further modals and
            // pump events, which would fire this timer again.
            poll->stop();
            poll->deleteLater();
            then(*w);
        }
    });
    poll->start(10);
}

// Main terminal window in TCP mode (InterfaceKind 3) against one simulator; SetUp returns once the
// window's link has connected.
struct WindowFixture : ::testing::Test {
    ReaderSimulator mainReader;
    AppState state;
    std::unique_ptr<frmTerm> w;

    void SetUp() override
    {
        state.settings.JapaneseSystem = 0;
        state.settings.TcpRemoteAddress = "127.0.0.1";
        state.settings.UdpRemoteAddress = "127.0.0.1";
        // The simulator listens on port 0 and the window is given whatever tcpPort() reports.
        ASSERT_TRUE(mainReader.listenTcp(0));
        state.settings.InterfaceKind = 3;
        state.settings.TcpRemotePort = mainReader.tcpPort();
        w = std::make_unique<frmTerm>(state);
        ASSERT_TRUE(EventPump::waitUntil([&] { return mainReader.tcpClientCount() == 1; }, kLimitMs));
    }
};

} // namespace

TEST_F(WindowFixture, MultiTermButtonClosesTheMainLinkAndClosingReopensIt)
{
    bool seen = false;
    int kindInside = -1;
    QString linkInside;
    int clientsInside = -1;
    // Inside the multi-term dialog the main link is down: InterfaceKind reads 2, LinkState reads
    // NG and the simulator loses its client; closing the dialog lets the click return.
    WhenModal<frmMultiTerm>([&](frmMultiTerm& multi) {
        seen = true;
        kindInside = state.settings.InterfaceKind;
        linkInside = state.LinkState;
        EventPump::waitUntil([&] { return mainReader.tcpClientCount() == 0; }, kLimitMs);
        clientsInside = mainReader.tcpClientCount();
        multi.close();
    });
    // The click only returns when the modal dialog closes, so the checks below see both the state
    // inside the dialog and the state after it.
    Child<QPushButton>(*w, "cmdMultiTerm")->click();
    EXPECT_TRUE(seen);
    EXPECT_EQ(kindInside, 2);
    EXPECT_EQ(linkInside, "NG");
    EXPECT_EQ(clientsInside, 0);
    // Afterwards InterfaceKind is back at 3 and the link reconnects.
    EXPECT_EQ(state.settings.InterfaceKind, 3);
    EXPECT_TRUE(EventPump::waitUntil([&] { return mainReader.tcpClientCount() == 1; }, kLimitMs));
    EXPECT_EQ(state.LinkState, "OK");
}

TEST_F(WindowFixture, PropertiesSearchFindsTheReadersAndOkConnectsToTheFirst)
{
    Network n;
    ASSERT_TRUE(n.start("127.0.20.", {{11, 27110}, {12, 27111}}));
    // The adapter list is overridden to one loopback adapter on the readers' /24 so that the
    // search covers their subnet; the variable is unset once the dialog returns.
    qputenv(Adapters::kOverrideVariable, "127.0.20.1/255.255.255.0");
    QString dialogAddress, dialogPort;
    int selected = 0;
    bool searched = false;
    // Nested modals: properties opens the search dialog, whose cmdClose closes it, and a new
    // WhenModal then catches properties again once its cmdOK is enabled.
    WhenModal<frmProperties>([&](frmProperties& dlg) {
        WhenModal<frmAutoIP>([&](frmAutoIP& search) {
            QSignalSpy done(&search, &frmAutoIP::searchFinished);
            searched = done.wait(kLimitMs);
            selected = search.rows().selected();
            EXPECT_TRUE(search.rows().connection(1).isUp());
            EXPECT_TRUE(search.rows().connection(2).isUp());
            QPushButton* ok = search.findChild<QPushButton*>("cmdClose");
            if (ok)
                ok->click();
            WhenModal<frmProperties>(
                [&](frmProperties& again) {
                    dialogAddress = again.remoteIp(0)->text();
                    dialogPort = again.remotePort(0);
                    if (auto* b = again.findChild<QPushButton*>("cmdOK"))
                        b->click();
                },
                "cmdOK");
        });
        if (auto* b = dlg.findChild<QPushButton*>("cmdSearch"))
            b->click();
    });
    w->fncShowProperties();
    qunsetenv(Adapters::kOverrideVariable);
    EXPECT_TRUE(searched);
    // The search selects row 1, and that reader's address and port reach the properties dialog.
    EXPECT_EQ(selected, 1);
    EXPECT_EQ(dialogAddress, n.address(0));
    EXPECT_EQ(dialogPort, n.port(0));
    EXPECT_EQ(n.net.queries(), (QList<QByteArray>{"\r?netstat\r", "\r?who\r"}));
    // The main link now goes to that reader.
    EXPECT_EQ(state.settings.TcpRemoteAddress, n.address(0));
    EXPECT_TRUE(EventPump::waitUntil([&] { return n.net.reader(0).tcpClientCount() == 1 && state.LinkState == "OK"; },
                                     kLimitMs));
}
