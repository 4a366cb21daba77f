/*
 * Tests frmProperties, the link properties dialog, and the IpAddressEdit it uses. Each test opens
 * a dialog on FakeLink's state and link and changes controls by object name. After OK or Cancel it
 * checks the saved settings, the link's fields, LinkState and the main-window view. showWarning,
 * setMainAck, showIpSearch and setScanPorts are hooks the tests replace. Sent focus-out events
 * stand in for leaving a box, which is where the range checks run. ScanDialog drives the serial
 * auto scan over FramedReader ports.
 */
#include "children.h"
#include "fakelink.h"
#include "framedreader.h"

#include "app/eventpump.h"
#include "network/readerserver.h"
#include "mainwindow/frmproperties.h"
#include "mainwindow/ipaddressedit.h"

#include <QCheckBox>
#include <QComboBox>
#include <QFocusEvent>
#include <QGroupBox>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTabWidget>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTest>
#include <QToolButton>
#include <QToolTip>
#include <QUdpSocket>
#include <gtest/gtest.h>
#include <readersimulator.h>

namespace {

// Loopback only: the settings defaults name a reader subnet that tests must never reach.
struct PropertiesFixture : ::testing::Test, FakeLink {
    // Each open() replaces the dialog, destroying the previous one.
    std::unique_ptr<frmProperties> dlg;
    QStringList warnings;
    QList<bool> mainAck;

    void SetUp() override
    {
        // SetUp runs before any test calls open(), so the first link made sees these values.
        state.settings.TcpRemoteAddress = QStringLiteral("127.0.0.1");
        state.settings.UdpRemoteAddress = QStringLiteral("127.0.0.1");
        state.settings.TcpRemotePort = 1;
        state.settings.BarcodeServerPort = 0;
        state.settings.ImageServerPort = 0;
    }

    frmProperties& open()
    {
        // The link is reused across open() calls unless a test resets it.
        if (!link)
            makeLink();
        dlg = std::make_unique<frmProperties>(state, *link);
        // Warnings and main-window ACK changes are recorded instead of shown.
        dlg->showWarning = [this](const QString& t) { warnings << t; };
        dlg->setMainAck = [this](bool on) { mainAck << on; };
        return *dlg;
    }

    static void leave(QWidget* w)
    {
        // The reason matters: a focus-out with PopupFocusReason is not treated as leaving, as
        // AutoOnLeavingThePortListSwitchesToUsb shows.
        QFocusEvent out(QEvent::FocusOut, Qt::TabFocusReason);
        QCoreApplication::sendEvent(w, &out);
    }

    static void setBox(QLineEdit* box, const QString& text)
    {
        box->setText(text);
        leave(box);
    }
};

} // namespace

TEST_F(PropertiesFixture, OpeningShowsTheSettingsString)
{
    struct Case {
        const char* settings;
        const char* speed;
        const char* parity;
        const char* data;
        const char* stop;
    };
    const Case cases[] = {
        {"38400,O,7,2", "38400", "Odd", "7", "2"},
        {"115200,N,8,1.5", "115200", "None", "8", "2"},
        {"9600,e,8,1", "9600", "Even", "8", "1"},
        {"1200,n,7,1", "1200", "None", "7", "1"},
        {"57600,o,8,2", "57600", "Odd", "8", "2"},
        // An unknown parity letter or data-bit count leaves the list as it was.
        {"4800,M,5,1", "4800", "Even", "7", "1"},
        {"19200", "19200", "Even", "7", "1"},
    };
    for (const auto& c : cases) {
        state.settings.InterfaceKind = 0;
        state.settings.SerialSettings = QString::fromLatin1(c.settings);
        // Dropping the link makes open() build a fresh one for each settings string.
        link.reset();
        frmProperties& d = open();
        EXPECT_EQ(Child<QComboBox>(d, "cboSpeed")->currentText(), c.speed) << c.settings;
        EXPECT_EQ(Child<QComboBox>(d, "cboParity")->currentText(), c.parity) << c.settings;
        EXPECT_EQ(Child<QComboBox>(d, "cboDataBits")->currentText(), c.data) << c.settings;
        EXPECT_EQ(Child<QComboBox>(d, "cboStopBits")->currentText(), c.stop) << c.settings;
    }
}

TEST_F(PropertiesFixture, BuildsTheSettingsStringFromTheLists)
{
    frmProperties& d = open();
    struct Case {
        const char* speed;
        const char* parity;
        const char* data;
        const char* stop;
        const char* built;
    };
    const Case cases[] = {
        {"9600", "Even", "8", "1", "9600,E,8,1"},
        {" 115200 ", "None", "8", "2", "115200,N,8,2"},
        {"2400", "Odd", "7", "1", "2400,O,7,1"},
    };
    for (const auto& c : cases) {
        Child<QComboBox>(d, "cboSpeed")->setCurrentText(c.speed);
        Child<QComboBox>(d, "cboParity")->setCurrentText(c.parity);
        Child<QComboBox>(d, "cboDataBits")->setCurrentText(c.data);
        Child<QComboBox>(d, "cboStopBits")->setCurrentText(c.stop);
        // The speed text is trimmed and the parity reduced to its first letter.
        EXPECT_EQ(d.BuildSettings(), c.built);
    }
}

TEST_F(PropertiesFixture, ControlsCarryTheirNamesAndFixedTexts)
{
    frmProperties& d = open();
    for (const char* name :
         {"optPort0",       "optPort1",    "optPort3",    "cboPort",       "picComm",       "cboSpeed",
          "cboDataBits",    "cboParity",   "cboStopBits", "optFlow0",      "optFlow3",      "chkACK",
          "chkCmd",         "optSock0",    "optSock1",    "picRemoteIP0",  "picRemoteIP1",  "txtRemotePort0",
          "txtRemotePort1", "cmdSearch",   "chkLSize",    "txtLocalPort0", "txtLocalPort1", "txtLocalMax0",
          "txtLocalMax1",   "chkTimeout0", "chkTimeout1", "txtTimeout0",   "txtTimeout1",   "chServ0",
          "chServ1",        "cmdOK",       "cmdCancel"})
        EXPECT_NE(d.findChild<QWidget*>(QString::fromLatin1(name)), nullptr) << name;

    // 128 entries: AUTO followed by Com1 through Com127.
    EXPECT_EQ(Child<QComboBox>(d, "cboPort")->count(), 128);
    EXPECT_EQ(Child<QComboBox>(d, "cboPort")->itemText(0), "AUTO (USB only)");
    EXPECT_EQ(Child<QComboBox>(d, "cboPort")->itemText(1), "Com1");
    EXPECT_EQ(Child<QComboBox>(d, "cboPort")->itemText(127), "Com127");
    QStringList speeds;
    for (int i = 0; i < Child<QComboBox>(d, "cboSpeed")->count(); ++i)
        speeds << Child<QComboBox>(d, "cboSpeed")->itemText(i);
    EXPECT_EQ(speeds.join(u' '), "1200 2400 4800 9600 19200 38400 57600 115200");
    EXPECT_TRUE(Child<QComboBox>(d, "cboSpeed")->isEditable());
    QString typed = QStringLiteral("96a0");
    int pos = 0;
    // The editable speed box refuses letters.
    EXPECT_EQ(Child<QComboBox>(d, "cboSpeed")->validator()->validate(typed, pos), QValidator::Invalid);

    EXPECT_EQ(Child<QRadioButton>(d, "optFlow1")->text(), "Xon/Xoff");
    EXPECT_EQ(Child<QCheckBox>(d, "chkACK")->text(), "&A");
    EXPECT_EQ(Child<QCheckBox>(d, "chkACK")->toolTip(), "ACK Protocol");
    EXPECT_FALSE(Child<QCheckBox>(d, "chkCmd")->isEnabled());
    EXPECT_EQ(Child<QCheckBox>(d, "chkCmd")->toolTip(), "Save Command Files");
    EXPECT_EQ(Child<QToolButton>(d, "picComm")->toolTip(), "Auto Scan (Baud, Frame)");
    EXPECT_EQ(Child<QTabWidget>(d, "tabNet")->tabText(0), "Client(TCP/UDP)");
    EXPECT_EQ(Child<QTabWidget>(d, "tabNet")->tabText(1), "TCP Server");
    EXPECT_EQ(Child<QCheckBox>(d, "chServ0")->text(), "Date, Time");
    EXPECT_EQ(Child<QCheckBox>(d, "chServ1")->text(), "Remote IP");
    EXPECT_EQ(Child<QCheckBox>(d, "chkLSize")->text(), "USB compat.");
    // The block-size box starts hidden in this dialog.
    EXPECT_TRUE(Child<QCheckBox>(d, "chkLSize")->isHidden());

    // No close button on the title bar.
    EXPECT_TRUE(d.windowFlags() & Qt::CustomizeWindowHint);
    EXPECT_FALSE(d.windowFlags() & Qt::WindowCloseButtonHint);
}

TEST_F(PropertiesFixture, OpeningLoadsEndpointsAndSettings)
{
    state.settings.InterfaceKind = 0;
    state.settings.ComPortNumber = 20;
    state.settings.ServerInfoFlags = 2;
    state.settings.ImageBlockSize = 128;
    state.settings.SaveConfigOnConnect = 1;
    state.settings.AckEnabled = true;
    state.settings.FlowControl = 2;
    makeLink();
    // A host written with zero-padded octets.
    link->tcpRemoteHost = QStringLiteral("127.000.000.001");
    link->tcpRemotePort = 27110;
    link->udpRemotePort = 49460;
    link->barcodeMaxConnections = 10;
    link->imageTimeoutMs = 1234;
    link->imageTimeoutOn = true;
    frmProperties& d = open();
    EXPECT_EQ(Child<QComboBox>(d, "cboPort")->currentText(), "Com20");
    // Padded octets are shown without leading zeros.
    EXPECT_EQ(d.remoteIp(0)->text(), "127.0.0.1");
    EXPECT_EQ(d.remoteIp(1)->text(), "127.0.0.1");
    EXPECT_EQ(Child<QLineEdit>(d, "txtRemotePort0")->text(), "27110");
    EXPECT_EQ(Child<QLineEdit>(d, "txtRemotePort1")->text(), "49460");
    EXPECT_EQ(Child<QLineEdit>(d, "txtLocalMax0")->text(), "10");
    // The image maximum (64) and the barcode timeout (4000) are values this test does not set.
    EXPECT_EQ(Child<QLineEdit>(d, "txtLocalMax1")->text(), "64");
    EXPECT_EQ(Child<QLineEdit>(d, "txtTimeout0")->text(), "4000");
    EXPECT_EQ(Child<QLineEdit>(d, "txtTimeout1")->text(), "1234");
    EXPECT_FALSE(Child<QCheckBox>(d, "chkTimeout0")->isChecked());
    EXPECT_TRUE(Child<QCheckBox>(d, "chkTimeout1")->isChecked());
    // Block size 128 checks chkLSize; ServerInfoFlags 2 has only bit 1, so only chServ1 is
    // checked; SaveConfigOnConnect 1 checks chkCmd.
    EXPECT_TRUE(Child<QCheckBox>(d, "chkLSize")->isChecked());
    EXPECT_FALSE(Child<QCheckBox>(d, "chServ0")->isChecked());
    EXPECT_TRUE(Child<QCheckBox>(d, "chServ1")->isChecked());
    EXPECT_TRUE(Child<QCheckBox>(d, "chkCmd")->isChecked());
    EXPECT_TRUE(Child<QCheckBox>(d, "chkACK")->isChecked());
    EXPECT_TRUE(Child<QRadioButton>(d, "optFlow2")->isChecked());
    EXPECT_EQ(d.chosenFlow(), 2);
    // Picture 3 at opening; the scan tests expect 2 after a frame is found and 1 after none.
    EXPECT_EQ(d.autoScanPicture(), 3);
    // With the TCP socket chosen, the UDP address row is disabled.
    EXPECT_FALSE(Child<QWidget>(d, "picRemoteIP1")->isEnabled());

    // Port numbers beyond the list select its last entry.
    state.settings.ComPortNumber = 500;
    // A port number beyond the list selects Com127.
    EXPECT_EQ(Child<QComboBox>(open(), "cboPort")->currentText(), "Com127");
}

TEST_F(PropertiesFixture, KindSelectionCaptionAndPages)
{
    struct Case {
        int kind;
        const char* caption;
        bool lan;
        int tab;
        bool udp;
        bool ack;
        bool scanIcon;
    };
    // Kinds 0 and 7 show RS-232C, 1 shows USB, and 3, 4, 5 show the network tabs; 4 selects the
    // UDP socket, and 5 selects the server tab with ACK; only RS-232C shows the scan icon.
    const Case cases[] = {
        {0, "RS-232C Property", false, 0, false, false, true}, {1, "USB Property", false, 0, false, false, false},
        {3, "LAN Property", true, 0, false, false, false},     {4, "LAN Property", true, 0, true, false, false},
        {5, "LAN Property", true, 1, false, true, false},      {7, "RS-232C Property", false, 0, false, false, true},
    };
    for (const auto& c : cases) {
        state.settings.InterfaceKind = c.kind;
        state.settings.AckEnabled = c.ack;
        frmProperties& d = open();
        EXPECT_EQ(d.windowTitle(), c.caption) << c.kind;
        EXPECT_EQ(Child<QTabWidget>(d, "tabNet")->isHidden(), !c.lan) << c.kind;
        EXPECT_EQ(Child<QGroupBox>(d, "fraPort")->isHidden(), c.lan) << c.kind;
        EXPECT_EQ(Child<QGroupBox>(d, "fraFlow")->isHidden(), c.lan) << c.kind;
        EXPECT_EQ(Child<QToolButton>(d, "picComm")->isHidden(), !c.scanIcon) << c.kind;
        if (c.lan) {
            EXPECT_EQ(Child<QTabWidget>(d, "tabNet")->currentIndex(), c.tab) << c.kind;
            EXPECT_EQ(Child<QRadioButton>(d, "optSock1")->isChecked(), c.udp) << c.kind;
            EXPECT_EQ(Child<QPushButton>(d, "cmdSearch")->isEnabled(), !c.udp) << c.kind;
            EXPECT_EQ(Child<QWidget>(d, "picRemoteIP0")->isEnabled(), !c.udp) << c.kind;
            EXPECT_EQ(Child<QLineEdit>(d, "txtRemotePort1")->isEnabled(), c.udp) << c.kind;
        }
        EXPECT_EQ(Child<QTabWidget>(d, "tabNet")->toolTip(), c.tab == 1 ? "TCP Server" : "Client(TCP/UDP)") << c.kind;
    }
}

TEST_F(PropertiesFixture, KindButtonsFollowTheirRules)
{
    state.settings.InterfaceKind = 0;
    state.settings.ComPortNumber = 5;
    state.settings.SerialSettings = QStringLiteral("115200,N,8,1");
    frmProperties& d = open();
    ASSERT_EQ(Child<QComboBox>(d, "cboPort")->currentText(), "Com5");

    // USB from another kind: AUTO, frame and speed fixed, ACK off.
    Child<QCheckBox>(d, "chkACK")->setChecked(true);
    // Switching to USB selects AUTO, locks frame and speed, forces 9600 and clears ACK even though
    // it was just checked.
    Child<QRadioButton>(d, "optPort0")->click();
    EXPECT_EQ(d.windowTitle(), "USB Property");
    EXPECT_EQ(Child<QComboBox>(d, "cboPort")->currentIndex(), 0);
    EXPECT_FALSE(Child<QGroupBox>(d, "fraFrame")->isEnabled());
    EXPECT_FALSE(Child<QGroupBox>(d, "fraBaud")->isEnabled());
    EXPECT_TRUE(Child<QGroupBox>(d, "fraFlow")->isEnabled());
    EXPECT_EQ(Child<QComboBox>(d, "cboSpeed")->currentText(), "9600");
    EXPECT_FALSE(Child<QCheckBox>(d, "chkACK")->isChecked());
    EXPECT_TRUE(Child<QToolButton>(d, "picComm")->isHidden());

    // RS-232C from AUTO takes the configured port again.
    Child<QRadioButton>(d, "optPort1")->click();
    // Coming back from AUTO to RS-232C restores the configured Com5.
    EXPECT_EQ(Child<QComboBox>(d, "cboPort")->currentText(), "Com5");
    EXPECT_TRUE(Child<QGroupBox>(d, "fraFrame")->isEnabled());
    EXPECT_TRUE(Child<QGroupBox>(d, "fraBaud")->isEnabled());
    EXPECT_FALSE(Child<QToolButton>(d, "picComm")->isHidden());

    // LAN: tab 0 unless the server is the current kind; ACK only for the server tab.
    Child<QRadioButton>(d, "optPort3")->click();
    EXPECT_FALSE(Child<QTabWidget>(d, "tabNet")->isHidden());
    EXPECT_TRUE(Child<QGroupBox>(d, "fraPort")->isHidden() && Child<QGroupBox>(d, "fraBaud")->isHidden() &&
                Child<QGroupBox>(d, "fraFrame")->isHidden() && Child<QGroupBox>(d, "fraFlow")->isHidden());
    EXPECT_EQ(Child<QTabWidget>(d, "tabNet")->currentIndex(), 0);
    EXPECT_FALSE(Child<QCheckBox>(d, "chkACK")->isChecked());
    // ACK follows the tab: on for the server tab, off again for the client tab.
    Child<QTabWidget>(d, "tabNet")->setCurrentIndex(1);
    EXPECT_TRUE(Child<QCheckBox>(d, "chkACK")->isChecked());
    EXPECT_EQ(Child<QTabWidget>(d, "tabNet")->toolTip(), "TCP Server");
    Child<QTabWidget>(d, "tabNet")->setCurrentIndex(0);
    EXPECT_FALSE(Child<QCheckBox>(d, "chkACK")->isChecked());
    EXPECT_EQ(Child<QTabWidget>(d, "tabNet")->toolTip(), "Client(TCP/UDP)");

    // Socket buttons swap the enabled address rows.
    Child<QRadioButton>(d, "optSock1")->click();
    EXPECT_FALSE(Child<QWidget>(d, "picRemoteIP0")->isEnabled());
    EXPECT_FALSE(Child<QLineEdit>(d, "txtRemotePort0")->isEnabled());
    EXPECT_FALSE(Child<QPushButton>(d, "cmdSearch")->isEnabled());
    EXPECT_FALSE(Child<QCheckBox>(d, "chkLSize")->isEnabled());
    EXPECT_TRUE(Child<QWidget>(d, "picRemoteIP1")->isEnabled());
    EXPECT_TRUE(Child<QLineEdit>(d, "txtRemotePort1")->isEnabled());
    Child<QRadioButton>(d, "optSock0")->click();
    EXPECT_TRUE(Child<QWidget>(d, "picRemoteIP0")->isEnabled());
    EXPECT_TRUE(Child<QPushButton>(d, "cmdSearch")->isEnabled());
    EXPECT_FALSE(Child<QWidget>(d, "picRemoteIP1")->isEnabled());
}

TEST_F(PropertiesFixture, UsbKeepsItsFixedPortWhenUsbIsCurrent)
{
    state.settings.InterfaceKind = 1;
    state.settings.ComPortNumber = 7;
    frmProperties& d = open();
    EXPECT_EQ(Child<QComboBox>(d, "cboPort")->currentText(), "Com7");
    Child<QRadioButton>(d, "optPort1")->click();
    Child<QRadioButton>(d, "optPort0")->click();
    // With USB as the current kind, its fixed Com7 survives a trip through RS-232C and back.
    EXPECT_EQ(Child<QComboBox>(d, "cboPort")->currentText(), "Com7");
}

TEST_F(PropertiesFixture, RsFromAutoWithoutPortTakesCom1)
{
    state.settings.InterfaceKind = 1;
    state.settings.ComPortNumber = 0;
    frmProperties& d = open();
    EXPECT_EQ(Child<QComboBox>(d, "cboPort")->currentIndex(), 0);
    Child<QRadioButton>(d, "optPort1")->click();
    // No configured port (0) gives Com1 when leaving AUTO.
    EXPECT_EQ(Child<QComboBox>(d, "cboPort")->currentText(), "Com1");
}

TEST_F(PropertiesFixture, AutoOnLeavingThePortListSwitchesToUsb)
{
    state.settings.InterfaceKind = 0;
    state.settings.ComPortNumber = 3;
    frmProperties& d = open();
    Child<QComboBox>(d, "cboPort")->setCurrentIndex(0);
    // Opening the list's popup is no leaving.
    QFocusEvent popup(QEvent::FocusOut, Qt::PopupFocusReason);
    QCoreApplication::sendEvent(Child<QComboBox>(d, "cboPort"), &popup);
    EXPECT_TRUE(Child<QRadioButton>(d, "optPort1")->isChecked());
    // Really leaving the list with AUTO selected switches to USB.
    leave(Child<QComboBox>(d, "cboPort"));
    EXPECT_TRUE(Child<QRadioButton>(d, "optPort0")->isChecked());
    EXPECT_EQ(d.windowTitle(), "USB Property");

    // A numbered port stays RS-232C.
    state.settings.InterfaceKind = 0;
    frmProperties& e = open();
    // Index 4 is a numbered port, so RS-232C stays.
    Child<QComboBox>(e, "cboPort")->setCurrentIndex(4);
    leave(Child<QComboBox>(e, "cboPort"));
    EXPECT_TRUE(Child<QRadioButton>(e, "optPort1")->isChecked());
}

TEST_F(PropertiesFixture, FieldChecksOnLeaving)
{
    frmProperties& d = open();
    struct Case {
        QLineEdit* box;
        const char* typed;
        const char* shown;
    };
    // Ports clamp to 65535, even far past the 64-bit range; an empty remote port stays empty;
    // local ports read blank, non-digit or "000" input as 0; maximum connections clamp to 1..64,
    // empty giving 1.
    const Case cases[] = {
        {Child<QLineEdit>(d, "txtRemotePort0"), "70000", "65535"},
        {Child<QLineEdit>(d, "txtRemotePort1"), "65535", "65535"},
        {Child<QLineEdit>(d, "txtRemotePort0"), "99999999999999999999999", "65535"},
        {Child<QLineEdit>(d, "txtRemotePort0"), "", ""},
        {Child<QLineEdit>(d, "txtRemotePort0"), "80", "80"},
        {Child<QLineEdit>(d, "txtLocalPort0"), "70000", "65535"},
        {Child<QLineEdit>(d, "txtLocalPort1"), "0", "0"},
        {Child<QLineEdit>(d, "txtLocalPort1"), "000", "0"},
        {Child<QLineEdit>(d, "txtLocalPort1"), "", "0"},
        {Child<QLineEdit>(d, "txtLocalPort1"), "x1", "0"},
        {Child<QLineEdit>(d, "txtLocalPort0"), "27120", "27120"},
        {Child<QLineEdit>(d, "txtLocalMax0"), "0", "1"},
        {Child<QLineEdit>(d, "txtLocalMax1"), "99", "64"},
        {Child<QLineEdit>(d, "txtLocalMax1"), "", "1"},
        {Child<QLineEdit>(d, "txtLocalMax0"), "64", "64"},
        {Child<QLineEdit>(d, "txtLocalMax0"), "17", "17"},
    };
    for (const auto& c : cases) {
        setBox(c.box, QString::fromLatin1(c.typed));
        EXPECT_EQ(c.box->text(), c.shown) << c.box->objectName().toStdString() << " " << c.typed;
    }
    // The boxes take digits only.
    for (QLineEdit* box : {Child<QLineEdit>(d, "txtRemotePort0"), Child<QLineEdit>(d, "txtLocalPort0"),
                           Child<QLineEdit>(d, "txtLocalMax0"), Child<QLineEdit>(d, "txtTimeout0")}) {
        QString t = QStringLiteral("12a");
        int pos = 0;
        // Each number box has a validator that refuses letters.
        EXPECT_EQ(box->validator()->validate(t, pos), QValidator::Invalid);
    }
}

TEST_F(PropertiesFixture, Rs232OkAppliesEverythingAndOpens)
{
    state.settings.InterfaceKind = 1;
    state.settings.FlowControl = 0;
    frmProperties& d = open();
    // The dialog opened on USB, so RS-232C is chosen before the serial controls are edited.
    Child<QRadioButton>(d, "optPort1")->click();
    Child<QComboBox>(d, "cboPort")->setCurrentIndex(3);
    Child<QComboBox>(d, "cboSpeed")->setCurrentText(QStringLiteral("38400"));
    Child<QComboBox>(d, "cboParity")->setCurrentText(QStringLiteral("Odd"));
    Child<QComboBox>(d, "cboDataBits")->setCurrentText(QStringLiteral("7"));
    Child<QComboBox>(d, "cboStopBits")->setCurrentText(QStringLiteral("2"));
    Child<QRadioButton>(d, "optFlow3")->click();
    Child<QCheckBox>(d, "chkACK")->setChecked(true);
    QTest::mouseClick(Child<QPushButton>(d, "cmdOK"), Qt::LeftButton);

    EXPECT_EQ(d.result(), QDialog::Accepted);
    EXPECT_EQ(state.settings.InterfaceKind, 0);
    EXPECT_EQ(state.settings.ComPortNumber, 3);
    EXPECT_EQ(state.settings.SerialSettings, "38400,O,7,2");
    EXPECT_EQ(state.settings.FlowControl, 3);
    EXPECT_TRUE(state.settings.AckEnabled);
    // OK passes the ACK choice to the main window once.
    EXPECT_EQ(mainAck, QList<bool>{true});
    // Flow control 3 is applied to both the RS-232C and the USB port.
    EXPECT_EQ(rs->handshaking(), 3);
    EXPECT_EQ(usb->handshaking(), 3);
    // chkCmd was not checked, so SaveConfigOnConnect becomes 0.
    EXPECT_EQ(state.settings.SaveConfigOnConnect, 0);
    EXPECT_TRUE(rs->isOpen());
    EXPECT_EQ(rs->portNumber(), 3);
    EXPECT_EQ(rs->settings(), "38400,O,7,2");
    EXPECT_EQ(state.LinkState, "OK");
    EXPECT_EQ(view.checkedKind, 0);
    EXPECT_TRUE(warnings.isEmpty());
}

TEST_F(PropertiesFixture, UsbOkOpensFixedAndAutomaticPorts)
{
    state.settings.InterfaceKind = 1;
    state.settings.ComPortNumber = 6;
    frmProperties& d = open();
    Child<QPushButton>(d, "cmdOK")->click();
    EXPECT_EQ(state.settings.InterfaceKind, 1);
    EXPECT_EQ(state.settings.ComPortNumber, 6);
    EXPECT_TRUE(usb->isOpen());
    EXPECT_EQ(state.LinkState, "OK");
    // The view's tooltip names the fixed COM port.
    EXPECT_EQ(view.tooltip, "USB Connect COM6");
    EXPECT_FALSE(state.settings.AckEnabled);

    link->fncComm_Close();
    // The finder answers 9 for any start below 9 and 0 otherwise, so OK with AUTO connects COM9,
    // marks it (AUTO) and stores 9.
    link->setPortFinder([](int after, QString*) { return after < 9 ? 9 : 0; });
    frmProperties& e = open();
    Child<QComboBox>(e, "cboPort")->setCurrentIndex(0);
    Child<QPushButton>(e, "cmdOK")->click();
    EXPECT_EQ(view.tooltip, "USB Connect COM9 (AUTO)");
    EXPECT_EQ(state.settings.ComPortNumber, 9);
}

TEST_F(PropertiesFixture, TcpClientOkConnectsOnLoopback)
{
    QTcpServer reader;
    // Listening on port 0 lets the system choose a free port, read back through serverPort().
    ASSERT_TRUE(reader.listen(QHostAddress::LocalHost, 0));
    state.settings.InterfaceKind = 0;
    state.settings.ImageBlockSize = 1280;
    frmProperties& d = open();
    Child<QRadioButton>(d, "optPort3")->click();
    // A padded loopback address is normalised before it is stored.
    d.remoteIp(0)->setText(QStringLiteral("127.000.000.001"));
    setBox(Child<QLineEdit>(d, "txtRemotePort0"), QString::number(reader.serverPort()));
    Child<QCheckBox>(d, "chkLSize")->setChecked(true);
    Child<QCheckBox>(d, "chkCmd")->setChecked(true);
    Child<QCheckBox>(d, "chServ0")->setChecked(true);
    Child<QCheckBox>(d, "chServ1")->setChecked(false);
    Child<QPushButton>(d, "cmdOK")->click();

    EXPECT_EQ(state.settings.InterfaceKind, 3);
    // chkLSize on a TCP client stores block size 128 in place of 1280; chServ0 alone gives flags
    // 1.
    EXPECT_EQ(state.settings.ImageBlockSize, 128);
    EXPECT_EQ(state.settings.ServerInfoFlags, 1);
    EXPECT_EQ(state.settings.SaveConfigOnConnect, 1);
    EXPECT_EQ(link->tcpRemoteHost, "127.0.0.1");
    EXPECT_EQ(link->tcpRemotePort, reader.serverPort());
    EXPECT_EQ(state.settings.TcpRemoteAddress, "127.0.0.1");
    EXPECT_EQ(state.LinkState, "OK");
    EXPECT_EQ(link->wsTCP()->state(), QAbstractSocket::ConnectedState);
    EXPECT_EQ(view.checkedKind, 3);
    link->fncComm_Close();
}

TEST_F(PropertiesFixture, TcpClientOkReachesTheSimulatedReader)
{
    ReaderSimulator reader;
    ASSERT_TRUE(reader.listenTcp(0));
    state.settings.InterfaceKind = 1;
    frmProperties& d = open();
    Child<QRadioButton>(d, "optPort3")->click();
    d.remoteIp(0)->setText(QStringLiteral("127.0.0.1"));
    setBox(Child<QLineEdit>(d, "txtRemotePort0"), QString::number(reader.tcpPort()));
    Child<QPushButton>(d, "cmdOK")->click();
    EXPECT_EQ(state.settings.InterfaceKind, 3);
    EXPECT_EQ(state.LinkState, "OK");
    // Waits up to 5000 ms for the simulator to count the connection.
    EXPECT_TRUE(EventPump::waitUntil([&] { return reader.tcpClientCount() == 1; }, 5000));
    link->fncComm_Close();
}

TEST_F(PropertiesFixture, HostNamesSurviveAnUntouchedAddressEntry)
{
    state.settings.InterfaceKind = 5;
    makeLink();
    link->tcpRemoteHost = QStringLiteral("localhost");
    link->udpRemoteHost = QStringLiteral("localhost");
    frmProperties& d = open();
    // A host name cannot be shown in the octet entry, so it reads 0.0.0.0.
    EXPECT_EQ(d.remoteIp(0)->text(), "0.0.0.0");
    // The user types into the UDP entry only.
    Child<QRadioButton>(d, "optSock1")->click();
    // Only the UDP entry is typed into; the untouched TCP entry leaves the TCP host name as it
    // was.
    QTest::keyClicks(d.remoteIp(1)->octet(0), QStringLiteral("127"));
    d.remoteIp(1)->octet(3)->setText(QStringLiteral("1"));
    Child<QPushButton>(d, "cmdOK")->click();
    EXPECT_EQ(link->tcpRemoteHost, "localhost");
    EXPECT_EQ(link->udpRemoteHost, "127.0.0.1");
    link->fncComm_Close();
}

TEST_F(PropertiesFixture, UdpOkLeavesTheBlockSizeAlone)
{
    state.settings.InterfaceKind = 3;
    state.settings.ImageBlockSize = 1280;
    frmProperties& d = open();
    Child<QCheckBox>(d, "chkLSize")->setChecked(true);
    Child<QRadioButton>(d, "optSock1")->click();
    d.remoteIp(1)->setText(QStringLiteral("127.0.0.1"));
    // 70000 is clamped to 65535 on leaving the box.
    setBox(Child<QLineEdit>(d, "txtRemotePort1"), QStringLiteral("70000"));
    Child<QPushButton>(d, "cmdOK")->click();

    EXPECT_EQ(state.settings.InterfaceKind, 4);
    // For UDP the block size stays 1280 although chkLSize is checked.
    EXPECT_EQ(state.settings.ImageBlockSize, 1280);
    EXPECT_EQ(link->udpRemoteHost, "127.0.0.1");
    EXPECT_EQ(link->udpRemotePort, 65535);
    EXPECT_EQ(link->wsUDP()->state(), QAbstractSocket::BoundState);
    EXPECT_EQ(state.LinkState, "OK");
    EXPECT_EQ(view.title, "UDP [127.0.0.1:65535]");
    link->fncComm_Close();
}

TEST_F(PropertiesFixture, ServerOkAppliesPortsLimitsAndTimeOuts)
{
    state.settings.InterfaceKind = 5;
    state.settings.ImageBlockSize = 1280;
    frmProperties& d = open();
    ASSERT_EQ(Child<QTabWidget>(d, "tabNet")->currentIndex(), 1);
    Child<QCheckBox>(d, "chkLSize")->setChecked(true);
    setBox(Child<QLineEdit>(d, "txtLocalPort0"), QStringLiteral("0"));
    setBox(Child<QLineEdit>(d, "txtLocalPort1"), QStringLiteral("0"));
    // 99 clamps to the 64 maximum; the UDP-side maximum of 8 is kept.
    setBox(Child<QLineEdit>(d, "txtLocalMax0"), QStringLiteral("99"));
    setBox(Child<QLineEdit>(d, "txtLocalMax1"), QStringLiteral("8"));
    // Timeout boxes are set without leaving them, so their values reach OK unchanged.
    Child<QLineEdit>(d, "txtTimeout0")->setText(QStringLiteral("1500"));
    Child<QLineEdit>(d, "txtTimeout1")->setText(QStringLiteral("65535"));
    Child<QCheckBox>(d, "chkTimeout0")->setChecked(true);
    Child<QCheckBox>(d, "chkTimeout1")->setChecked(false);
    Child<QCheckBox>(d, "chServ0")->setChecked(false);
    Child<QCheckBox>(d, "chServ1")->setChecked(true);
    Child<QPushButton>(d, "cmdOK")->click();

    EXPECT_EQ(state.settings.InterfaceKind, 5);
    // The server kind also keeps block size 1280 despite chkLSize; chServ1 alone gives flags 2.
    EXPECT_EQ(state.settings.ImageBlockSize, 1280);
    EXPECT_EQ(state.settings.ServerInfoFlags, 2);
    EXPECT_EQ(link->barcodeMaxConnections, 64);
    EXPECT_EQ(link->imageMaxConnections, 8);
    EXPECT_EQ(link->barcodeTimeoutMs, 1500);
    EXPECT_EQ(link->imageTimeoutMs, 65535);
    EXPECT_TRUE(link->barcodeTimeoutOn);
    EXPECT_FALSE(link->imageTimeoutOn);
    EXPECT_EQ(state.LinkState, "OK");
    EXPECT_TRUE(link->wsBAR0()->isListening());
    link->fncComm_Close();
}

TEST_F(PropertiesFixture, ServerInfoFlagsTable)
{
    for (int flags = 0; flags < 4; ++flags) {
        state.settings.InterfaceKind = 5;
        state.settings.ServerInfoFlags = flags;
        frmProperties& d = open();
        EXPECT_EQ(Child<QCheckBox>(d, "chServ0")->isChecked(), (flags & 1) != 0);
        EXPECT_EQ(Child<QCheckBox>(d, "chServ1")->isChecked(), (flags & 2) != 0);
        // The -1 marker shows that OK writes the flags back from the two boxes: bit 0 from
        // chServ0, bit 1 from chServ1.
        state.settings.ServerInfoFlags = -1;
        Child<QPushButton>(d, "cmdOK")->click();
        EXPECT_EQ(state.settings.ServerInfoFlags, flags);
        link->fncComm_Close();
    }
}

TEST_F(PropertiesFixture, RefusedValueWarnsAndKeepsTheLinkClosed)
{
    QTcpServer reader;
    ASSERT_TRUE(reader.listen(QHostAddress::LocalHost, 0));
    state.settings.InterfaceKind = 3;
    state.settings.TcpRemotePort = reader.serverPort();
    frmProperties& d = open();
    // 70000 is typed without leaving, so only OK sees it and refuses it.
    Child<QLineEdit>(d, "txtTimeout0")->setText(QStringLiteral("70000"));
    Child<QPushButton>(d, "cmdOK")->click();
    EXPECT_EQ(warnings, QStringList{"Invalid property value"});
    EXPECT_EQ(state.LinkState, "NG");
    EXPECT_EQ(link->wsTCP()->state(), QAbstractSocket::UnconnectedState);
    // The refused timeout keeps its earlier 4000, and the link stays closed with LinkState "NG".
    EXPECT_EQ(link->barcodeTimeoutMs, 4000);
    // The other choices still took effect.
    EXPECT_EQ(state.settings.InterfaceKind, 3);
    EXPECT_EQ(d.result(), QDialog::Accepted);
}

TEST_F(PropertiesFixture, CancelAfterAWorkingTcpLinkLeavesItClosed)
{
    QTcpServer reader;
    ASSERT_TRUE(reader.listen(QHostAddress::LocalHost, 0));
    state.settings.InterfaceKind = 3;
    state.settings.TcpRemotePort = reader.serverPort();
    makeLink();
    link->fncComm_Open();
    ASSERT_EQ(state.LinkState, "OK");
    // What the main window does before showing the dialog.
    link->fncComm_Close();
    // -1 shows that Cancel puts the view's kind back to the current one.
    view.checkedKind = -1;

    frmProperties& d = open();
    // The RS-232C click is discarded by Cancel.
    Child<QRadioButton>(d, "optPort1")->click();
    Child<QPushButton>(d, "cmdCancel")->click();
    EXPECT_EQ(d.result(), QDialog::Rejected);
    EXPECT_EQ(state.settings.InterfaceKind, 3);
    EXPECT_EQ(state.LinkState, "NG");
    EXPECT_EQ(link->wsTCP()->state(), QAbstractSocket::UnconnectedState);
    EXPECT_EQ(view.checkedKind, 3);
    // Speed items stay disabled for a LAN kind.
    EXPECT_FALSE(view.speedEnabled);
}

TEST_F(PropertiesFixture, CancelOnRs232RestoresTheSpeedItems)
{
    state.settings.InterfaceKind = 0;
    state.settings.SerialSettings = QStringLiteral("115200,N,8,1");
    frmProperties& d = open();
    Child<QComboBox>(d, "cboSpeed")->setCurrentText(QStringLiteral("9600"));
    Child<QPushButton>(d, "cmdCancel")->click();
    EXPECT_EQ(view.checkedKind, 0);
    EXPECT_TRUE(view.speedEnabled);
    // Cancel restores the speed items from the saved string, not from the edited 9600.
    EXPECT_TRUE(view.check115k);
    EXPECT_FALSE(view.check9600);
    EXPECT_EQ(state.settings.SerialSettings, "115200,N,8,1");
    EXPECT_FALSE(rs->isOpen());
}

TEST_F(PropertiesFixture, EnterAndEscape)
{
    struct Case {
        int key;
        Qt::KeyboardModifiers mods;
        int result;
        bool closed;
    };
    // Return and keypad Enter accept, Escape rejects, and their Shift variants do nothing.
    const Case cases[] = {
        {Qt::Key_Return, Qt::NoModifier, QDialog::Accepted, true},
        {Qt::Key_Enter, Qt::KeypadModifier, QDialog::Accepted, true},
        {Qt::Key_Escape, Qt::NoModifier, QDialog::Rejected, true},
        {Qt::Key_Return, Qt::ShiftModifier, -1, false},
        {Qt::Key_Escape, Qt::ShiftModifier, -1, false},
    };
    for (const auto& c : cases) {
        state.settings.InterfaceKind = 0;
        frmProperties& d = open();
        // -1 marks a result that no key has set.
        d.setResult(-1);
        d.show();
        QTest::keyClick(&d, static_cast<Qt::Key>(c.key), c.mods);
        EXPECT_EQ(d.result(), c.result) << c.key;
        EXPECT_EQ(d.isVisible(), !c.closed) << c.key;
        if (c.closed)
            link->fncComm_Close();
    }
    // A window-manager close is refused.
    frmProperties& d = open();
    d.show();
    // A window-manager close is refused and the dialog stays visible.
    EXPECT_FALSE(d.close());
    EXPECT_TRUE(d.isVisible());
}

TEST_F(PropertiesFixture, EnterInANumberBoxMovesToOk)
{
    frmProperties& d = open();
    d.setResult(-1);
    // Before the dialog is shown, Return in a number box does not accept the dialog.
    QTest::keyClick(Child<QLineEdit>(d, "txtLocalMax0"), Qt::Key_Return);
    EXPECT_EQ(d.result(), -1); // not OK itself
    d.show();
    d.activateWindow();
    // Focus checks need an active window, which some platforms cannot give.
    if (!QTest::qWaitForWindowActive(&d))
        GTEST_SKIP() << "no active window on this platform";
    Child<QLineEdit>(d, "txtLocalMax0")->setFocus();
    Child<QLineEdit>(d, "txtLocalMax0")->setText(QStringLiteral("0"));
    QTest::keyClick(Child<QLineEdit>(d, "txtLocalMax0"), Qt::Key_Return);
    EXPECT_TRUE(Child<QPushButton>(d, "cmdOK")->hasFocus());
    // Moving focus to OK ran the box's leave check: 0 became 1.
    EXPECT_EQ(Child<QLineEdit>(d, "txtLocalMax0")->text(), "1");
    EXPECT_EQ(d.result(), -1);
}

TEST_F(PropertiesFixture, SearchButtonHandsOverTheTcpAddress)
{
    state.settings.InterfaceKind = 4;
    frmProperties& d = open();
    QString netId;
    bool buttonsOff = false;
    // The hook records the address handed over, checks that OK, Cancel and Search are locked
    // meanwhile, and writes a choice back as the search window would.
    d.showIpSearch = [&](const QString& id) {
        netId = id;
        buttonsOff = !Child<QPushButton>(d, "cmdOK")->isEnabled() && !Child<QPushButton>(d, "cmdCancel")->isEnabled() &&
                     !Child<QPushButton>(d, "cmdSearch")->isEnabled();
        // The search window writes its choice back into the dialog.
        d.remoteIp(0)->setText(QStringLiteral("127.0.0.1"));
        Child<QLineEdit>(d, "txtRemotePort0")->setText(QStringLiteral("27110"));
    };
    Child<QRadioButton>(d, "optSock0")->click();
    Child<QPushButton>(d, "cmdSearch")->click();
    // The search receives the TCP remote address shown in the dialog.
    EXPECT_EQ(netId, "127.0.0.1");
    EXPECT_TRUE(buttonsOff);
    EXPECT_TRUE(Child<QRadioButton>(d, "optSock0")->isChecked());
    EXPECT_TRUE(Child<QPushButton>(d, "cmdOK")->isEnabled() && Child<QPushButton>(d, "cmdCancel")->isEnabled() &&
                Child<QPushButton>(d, "cmdSearch")->isEnabled());
}

namespace {

// The dialog with its auto scan on the serial test double, waits shortened.
struct ScanDialog : PropertiesFixture {
    // Points at the port most recently made by the scan factory.
    FramedReader* reader = nullptr;
    int portsMade = 0;

    frmProperties& openScan(const char* readerFrame, const char* settings = "19200,O,8,2", int com = 3)
    {
        state.settings.InterfaceKind = 0;
        state.settings.SerialSettings = QString::fromLatin1(settings);
        state.settings.ComPortNumber = com;
        frmProperties& d = open();
        // setScanPorts takes a factory for the scan's own port and a second callable, here always
        // returning 1.
        d.setScanPorts(
            [this, readerFrame] {
                ++portsMade;
                auto port = std::make_unique<FramedReader>();
                port->frame = QString::fromLatin1(readerFrame);
                reader = port.get();
                return port;
            },
            [](qint32) { return 1; });
        d.show();
        return d;
    }

    // picComm's tag is empty while scanning and "OK" or "NG" afterwards.
    static QString tag(frmProperties& d) { return Child<QToolButton>(d, "picComm")->property("tag").toString(); }

    static QStringList locked()
    {
        // Controls the scan must disable while it runs and enable again afterwards.
        return {"optPort0",    "optPort1",  "optPort3",    "cmdOK",  "cmdCancel", "cboPort", "cboSpeed",
                "cboDataBits", "cboParity", "cboStopBits", "chkACK", "optFlow0",  "optFlow3"};
    }

    static bool allEnabled(frmProperties& d, bool on)
    {
        for (const QString& name : locked()) {
            if (Child<QWidget>(d, name.toLatin1().constData())->isEnabled() != on)
                return false;
        }
        return true;
    }
};

} // namespace

TEST_F(ScanDialog, IconScansAndShowsTheFrameFound)
{
    frmProperties& d = openScan("9600,E,8,1");
    auto* icon = Child<QToolButton>(d, "picComm");
    EXPECT_TRUE(icon->isVisible());
    EXPECT_EQ(icon->toolTip(), "Auto Scan (Baud, Frame)");
    QStringList speedsShown;
    // Records each new speed shown, skipping repeats.
    QObject::connect(Child<QComboBox>(d, "cboSpeed"), &QComboBox::currentTextChanged, [&](const QString& t) {
        if (speedsShown.value(speedsShown.size() - 1) != t)
            speedsShown << t;
    });
    icon->click();
    // The tag empties as soon as the scan starts.
    EXPECT_EQ(tag(d), "");
    EXPECT_EQ(d.autoScanPicture(), 3);
    EXPECT_TRUE(allEnabled(d, false));
    ASSERT_TRUE(EventPump::waitUntil([&] { return !tag(d).isEmpty(); }, 30000));
    EXPECT_EQ(tag(d), "OK");
    EXPECT_EQ(d.autoScanPicture(), 2);
    EXPECT_EQ(d.BuildSettings(), "9600,E,8,1");
    // Speeds are tried from the highest down, stopping at 9600 where the reader answers.
    EXPECT_EQ(speedsShown, (QStringList{"115200", "57600", "38400", "19200", "9600"}));
    EXPECT_TRUE(allEnabled(d, true));
    EXPECT_EQ(d.focusWidget(), Child<QWidget>(d, "cmdOK"));
    // The scan opens the configured COM 3 and closes it when done.
    EXPECT_EQ(reader->openAttempts().value(0), 3);
    EXPECT_FALSE(reader->isOpen());
    // 52 version queries are written before the reader's frame answers.
    EXPECT_EQ(reader->written().count("\r?ver\r"), 52);
    // Only the dialog's own port was used: the main link's stayed shut.
    EXPECT_EQ(rs->openCount(), 0);

    // OK makes it the link's settings.
    Child<QPushButton>(d, "cmdOK")->click();
    // OK stores the frame the scan found.
    EXPECT_EQ(state.settings.SerialSettings, "9600,E,8,1");
}

TEST_F(ScanDialog, NothingFoundOrStoppedRestoresTheLists)
{
    struct Case {
        const char* name;
        const char* readerFrame;
        bool portFails;
        bool stopByClick;
        bool stopByClose;
    };
    // A silent reader, a port that never opens, a second icon click, and closing the dialog must
    // all end with "NG" and the original lists.
    const Case cases[] = {
        {"silent reader", "", false, false, false},
        {"port unavailable", "", true, false, false},
        {"second click", "", false, true, false},
        {"dialog closed", "", false, false, true},
    };
    for (const auto& c : cases) {
        frmProperties& d = openScan(c.readerFrame);
        if (c.portFails) {
            // The factory is replaced so every port it makes fails to open.
            d.setScanPorts(
                [this] {
                    auto port = std::make_unique<FramedReader>();
                    port->setOpenFails(true);
                    reader = port.get();
                    return port;
                },
                [](qint32) { return 1; });
        }
        Child<QToolButton>(d, "picComm")->click();
        if (c.stopByClick || c.stopByClose) {
            // Waiting for three queries ensures the scan is mid-run when it is stopped.
            ASSERT_TRUE(EventPump::waitUntil([&] { return reader->written().count("?ver") >= 3; }, 10000)) << c.name;
            EXPECT_TRUE(d.scanning()) << c.name;
            // While a candidate frame is shown, the lists differ from the saved settings.
            EXPECT_NE(d.BuildSettings(), "19200,O,8,2") << c.name; // a candidate is shown meanwhile
            if (c.stopByClick) {
                Child<QToolButton>(d, "picComm")->click();
            } else {
                d.done(QDialog::Rejected);
                EXPECT_FALSE(d.isVisible()) << c.name;
            }
        }
        ASSERT_TRUE(EventPump::waitUntil([&] { return !tag(d).isEmpty(); }, 30000)) << c.name;
        EXPECT_FALSE(d.scanning()) << c.name;
        EXPECT_EQ(tag(d), "NG") << c.name;
        EXPECT_EQ(d.autoScanPicture(), 1) << c.name;
        // The original settings string is shown again.
        EXPECT_EQ(d.BuildSettings(), "19200,O,8,2") << c.name;
        EXPECT_TRUE(allEnabled(d, true)) << c.name;
        EXPECT_FALSE(reader->isOpen()) << c.name;
        if (!c.stopByClose) {
            // Focus returns to the port list, except when the dialog was closed.
            EXPECT_EQ(d.focusWidget(), Child<QWidget>(d, "cboPort")) << c.name;
        }
        const int queries = int(reader->written().count("?ver"));
        // A full scan with a silent reader writes 96 queries; a port that never opens writes none,
        // and a stopped scan fewer than 96.
        const int expected = c.portFails ? 0 : 96;
        if (c.stopByClick || c.stopByClose) {
            EXPECT_LT(queries, 96) << c.name;
        } else {
            EXPECT_EQ(queries, expected) << c.name;
        }
        // Nothing probes after the end.
        EventPump::sleepMs(50);
        // After 50 ms the count is unchanged, so no probe runs after the end.
        EXPECT_EQ(int(reader->written().count("?ver")), queries) << c.name;
        // The dialog is destroyed before the next case opens another.
        dlg.reset();
    }
}

TEST_F(ScanDialog, IconOnlyForRs232cAndDestroyingTheDialogMidScanIsClean)
{
    frmProperties& d = openScan("");
    auto* icon = Child<QToolButton>(d, "picComm");
    Child<QRadioButton>(d, "optPort0")->click();
    // The icon is hidden for USB and LAN and shown again for RS-232C.
    EXPECT_FALSE(icon->isVisible());
    Child<QRadioButton>(d, "optPort3")->click();
    EXPECT_FALSE(icon->isVisible());
    Child<QRadioButton>(d, "optPort1")->click();
    EXPECT_TRUE(icon->isVisible());
    icon->click();
    ASSERT_TRUE(EventPump::waitUntil([&] { return reader->written().count("?ver") >= 2; }, 10000));
    // The dialog is destroyed while the scan is still probing.
    dlg.reset();
    EventPump::sleepMs(50); // no timer of the scan outlives it
    SUCCEED();
}

TEST(IpAddressEdit, TextInAndOut)
{
    IpAddressEdit e;
    EXPECT_EQ(e.text(), "0.0.0.0");
    EXPECT_TRUE(e.isBlank());
    struct Case {
        const char* in;
        const char* out;
    };
    // Padded octets lose leading zeros, values clamp to 255, surrounding spaces are trimmed, and
    // anything other than four numbers gives 0.0.0.0.
    const Case cases[] = {
        {"192.168.001.010", "192.168.1.10"},
        {"010.008.009.255", "10.8.9.255"},
        {"300.1.2.3", "255.1.2.3"},
        {" 127.0.0.1 ", "127.0.0.1"},
        {"reader.local", "0.0.0.0"},
        {"1.2.3", "0.0.0.0"},
        {"", "0.0.0.0"},
    };
    for (const auto& c : cases) {
        e.setText(QString::fromLatin1(c.in));
        EXPECT_EQ(e.text(), c.out) << c.in;
    }
}

TEST(IpAddressEdit, TypingFillsTheOctets)
{
    IpAddressEdit e;
    e.show();
    // Blank octets of a partly typed address read as 0.
    QTest::keyClicks(e.octet(0), QStringLiteral("127"));
    // Blank octets of a partly typed address read as 0, and the address no longer counts as blank.
    EXPECT_EQ(e.text(), "127.0.0.0");
    EXPECT_FALSE(e.isBlank());
    e.octet(3)->setText(QStringLiteral("1"));
    EXPECT_EQ(e.text(), "127.0.0.1");
    QTest::keyClicks(e.octet(1), QStringLiteral("9x9"));
    // The letter is dropped as it is typed; 999 clamps to 255.
    EXPECT_EQ(e.octet(1)->text(), "99");
    QTest::keyClicks(e.octet(2), QStringLiteral("999"));
    EXPECT_EQ(e.octet(2)->text(), "255");
    e.clear();
    EXPECT_EQ(e.text(), "0.0.0.0");
}

TEST_F(PropertiesFixture, SearchAndAutoScanWithNothingBehindThemSaySo)
{
    state.settings.InterfaceKind = 3;
    frmProperties& d = open();
    d.show();
    Child<QRadioButton>(d, "optSock0")->click();
    Child<QPushButton>(d, "cmdSearch")->click();
    // With no showIpSearch hook, the search shows a "not available" tooltip and leaves OK and
    // Search enabled.
    EXPECT_TRUE(QToolTip::text().contains("not available")) << QToolTip::text().toStdString();
    EXPECT_TRUE(Child<QPushButton>(d, "cmdOK")->isEnabled() && Child<QPushButton>(d, "cmdSearch")->isEnabled());
    QToolTip::hideText();
    // With no scan ports set, the icon shows its own "not available" tooltip.
    Child<QToolButton>(d, "picComm")->click();
    EXPECT_TRUE(QToolTip::text().contains("Auto scan is not available")) << QToolTip::text().toStdString();
}
