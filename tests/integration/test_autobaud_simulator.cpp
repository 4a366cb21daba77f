#include "children.h"

#include "app/appstate.h"
#include "app/eventpump.h"
#include "link/linkcontrol.h"
#include "mainwindow/frmproperties.h"
#include "mainwindow/frmterm.h"
#include "readersimulator.h"

#include <QComboBox>
#include <QFile>
#include <QLineEdit>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <QToolButton>
#include <gtest/gtest.h>
#include <memory>

// The properties dialog's auto scan in the real window, against the simulator on a pty that
// understands commands only at 9600 baud with one stop bit. The scan runs with the program's
// own reply waits: about six seconds to the reader's frame.
TEST(AutoScanAgainstSimulator, FindsTheReaderAndOkMakesItTheLink)
{
    ReaderSimulator sim;
    ASSERT_TRUE(sim.openPty());
    sim.setFixedFrame(std::make_unique<FixedFrame>(FixedFrame::Line{9600, 1}));
    QTemporaryDir ports;
    ASSERT_TRUE(ports.isValid());
    qputenv("VELTRIM_PORTS_DIR", ports.path().toUtf8());
    ASSERT_TRUE(QFile::link(sim.ptySlavePath(), ports.filePath("COM6")));

    AppState state;
    state.settings.JapaneseSystem = 0;
    state.settings.TcpRemoteAddress = "127.0.0.1";
    state.settings.UdpRemoteAddress = "127.0.0.1";
    state.settings.InterfaceKind = 0;
    state.settings.ComPortNumber = 6;
    state.settings.SerialSettings = "1200,O,8,2";
    frmTerm w(state);
    ASSERT_EQ(state.LinkState, "OK");

    struct Seen {
        bool dialog = false;
        QString tag;
        int picture = 0;
        QStringList lists;
    } seen;
    QTimer::singleShot(0, &w, [&] {
        frmProperties* d = nullptr;
        seen.dialog = EventPump::waitUntil(
            [&] {
                d = w.findChild<frmProperties*>();
                return d && d->isVisible();
            },
            10000);
        if (!seen.dialog)
            return;
        auto* icon = Child<QToolButton>(*d, "picComm");
        icon->click();
        EventPump::waitUntil([&] { return !icon->property("tag").toString().isEmpty(); }, 120000);
        seen.tag = icon->property("tag").toString();
        seen.picture = d->autoScanPicture();
        for (const char* name : {"cboSpeed", "cboParity", "cboDataBits", "cboStopBits"})
            seen.lists << Child<QComboBox>(*d, name)->currentText();
        Child<QPushButton>(*d, "cmdOK")->click();
    });
    w.fncShowProperties();

    ASSERT_TRUE(seen.dialog);
    EXPECT_EQ(seen.tag, "OK");
    EXPECT_EQ(seen.picture, 2);
    EXPECT_EQ(seen.lists, (QStringList{"9600", "None", "7", "1"}));

    // The reader heard the 48 candidates at 115200 to 19200, then 9600 with one stop bit.
    QList<FixedFrame::Line> lines;
    for (const FixedFrame::Heard& h : sim.fixedFrame()->heard()) {
        EXPECT_EQ(h.command, "?ver");
        lines << h.line;
    }
    ASSERT_EQ(lines.size(), 49);
    int i = 0;
    for (qint32 speed : {115200, 57600, 38400, 19200}) {
        for (int stop : {1, 2}) {
            for (int k = 0; k < 6; ++k, ++i)
                EXPECT_EQ(lines.at(i), (FixedFrame::Line{speed, stop})) << i;
        }
    }
    EXPECT_EQ(lines.at(48), (FixedFrame::Line{9600, 1}));

    // OK made it the link's settings, and the link is up with it.
    EXPECT_EQ(state.settings.SerialSettings, "9600,N,7,1");
    ASSERT_TRUE(EventPump::waitUntil([&] { return state.LinkState == "OK"; }, 5000));
    Child<QLineEdit>(w, "txtTxData")->setText("x");
    QTest::keyClick(Child<QLineEdit>(w, "txtTxData"), Qt::Key_Return);
    ASSERT_TRUE(EventPump::waitUntil([&] { return sim.fixedFrame()->heard().size() == 50; }, 5000));
    EXPECT_EQ(sim.fixedFrame()->heard().last().command, "x");
    EXPECT_EQ(sim.fixedFrame()->heard().last().line, (FixedFrame::Line{9600, 1}));
    qunsetenv("VELTRIM_PORTS_DIR");
}
