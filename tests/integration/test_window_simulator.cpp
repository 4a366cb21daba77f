#include "app/appstate.h"
#include "app/eventpump.h"
#include "link/receivepath.h"
#include "mainwindow/frmterm.h"
#include "mainwindow/rxviews.h"
#include "readersimulator.h"

#include <QCheckBox>
#include <QFile>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QTemporaryDir>
#include <QTest>
#include <QTextEdit>
#include <gtest/gtest.h>

namespace {

void Type(frmTerm& w, const QString& command)
{
    w.txtTxData->setText(command);
    QTest::keyClick(w.txtTxData, Qt::Key_Return);
}

bool WaitForText(frmTerm& w, const QString& needle)
{
    return EventPump::waitUntil([&] { return w.views().txtRxData->toPlainText().contains(needle); }, 3000);
}

} // namespace

TEST(WindowAgainstSimulator, TcpClientCommandAndReply)
{
    ReaderSimulator sim;
    ASSERT_TRUE(sim.listenTcp(0));
    AppState state;
    state.settings.InterfaceKind = 3;
    state.settings.TcpRemoteAddress = "127.0.0.1";
    state.settings.TcpRemotePort = sim.tcpPort();
    state.settings.JapaneseSystem = 0;
    frmTerm w(state);
    ASSERT_EQ(state.LinkState, "OK");
    Type(w, "?ver");
    ASSERT_TRUE(WaitForText(w, "Sys"));
    EXPECT_EQ(sim.commandTexts().value(0), QByteArray("?ver"));
    // Control characters appear as red tags in the other view.
    Type(w, "SIM:CTRL");
    ASSERT_TRUE(EventPump::waitUntil([&] { return w.views().rtfRxData->toPlainText().contains("[02]AB[03]"); }, 3000));

    // The reader going away shows the link down.
    sim.disconnectTcpClients();
    EXPECT_TRUE(EventPump::waitUntil([&] { return state.LinkState == "NG"; }, 3000));
}

TEST(WindowAgainstSimulator, SerialLinkOverAPseudoTerminal)
{
    QTemporaryDir ports;
    qputenv("VELTRIM_PORTS_DIR", ports.path().toUtf8());
    ReaderSimulator sim;
    ASSERT_TRUE(sim.openPty());
    ASSERT_TRUE(QFile::link(sim.ptySlavePath(), ports.filePath("COM7")));

    AppState state;
    state.settings.InterfaceKind = 0;
    state.settings.ComPortNumber = 7;
    state.settings.SerialSettings = "38400,E,7,1";
    state.settings.JapaneseSystem = 1;
    frmTerm w(state);
    ASSERT_EQ(state.LinkState, "OK");

    // A Shift-JIS text split inside a character still shows whole.
    Type(w, "SIM:SJIS");
    ASSERT_TRUE(WaitForText(w, QString::fromUtf8("日本語")));

    // ACK protocol: each terminator the reader sends is acknowledged.
    sim.setAckMode(true);
    w.chkACK->setChecked(true);
    const int before = sim.acksReceived();
    Type(w, "?ver");
    ASSERT_TRUE(WaitForText(w, "Sys"));
    EXPECT_TRUE(EventPump::waitUntil([&] { return sim.acksReceived() > before; }, 3000));
    EXPECT_EQ(sim.acksReceived() - before, sim.terminatorsSent() - before);

    // The pty's peer vanishing closes the link without hanging.
    sim.closePty();
    EXPECT_TRUE(EventPump::waitUntil([&] { return state.LinkState == "NG"; }, 3000));
    qunsetenv("VELTRIM_PORTS_DIR");
}

TEST(WindowAgainstSimulator, UdpQueryAndReply)
{
    ReaderSimulator sim;
    ASSERT_TRUE(sim.bindUdp(0));
    AppState state;
    state.settings.InterfaceKind = 4;
    state.settings.UdpRemoteAddress = "127.0.0.1";
    state.settings.JapaneseSystem = 0;
    frmTerm w(state);
    w.link().fncUDP_Close();
    w.link().udpRemotePort = sim.udpPort();
    w.link().fncUDP_Open();
    ASSERT_EQ(state.LinkState, "OK");
    Type(w, "?ver");
    EXPECT_TRUE(WaitForText(w, "Sys"));
}
