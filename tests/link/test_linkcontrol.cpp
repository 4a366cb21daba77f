/*
 * Drives the link controller through a FakeLink fixture. Each test sets state.settings, builds the
 * link with make(), calls one of the fncXxx_Open/Close entry points, then reads back
 * state.LinkState and the view's tool tip, title, lamps and port panel. Serial and USB opens run
 * against fake ports (rs, usb). TCP and UDP use real loopback sockets, waited on with
 * EventPump::waitUntil. Panel helpers such as settings splitting, dotted address normalising and
 * LinkFailureText are checked directly. Failures leave a reason in view.info.reason, and only the
 * port finder's error reaches view.errors.
 */
#include "fakelink.h"

#include "app/eventpump.h"
#include "app/programsettings.h"
#include "network/readerserver.h"
#include "refusingport.h"

#include <QTcpServer>
#include <QTcpSocket>
#include <QUdpSocket>
#include <gtest/gtest.h>

namespace {

// Joins the gtest fixture with FakeLink so state, view, link, rs and usb are members every test
// reaches directly; make() builds the link from whatever state.settings holds at that moment.
struct LinkFixture : ::testing::Test, FakeLink {
    void make() { makeLink(); }
};

} // namespace

// SplitSettingsForPanel reads the frame from its end: the last comma field is stop bits, so a text
// with no commas like x fills only stopBits, and an empty text fills nothing.
TEST(PortPanel, SettingsTextSplitFromItsEnd)
{
    struct Case {
        const char* text;
        const char* speed;
        const char* parity;
        const char* data;
        const char* stop;
    };
    const Case cases[] = {
        {"9600,N,8,1", "9600", "None", "8", "1"},
        {"9600,E,7,1.5", "9600", "Even", "7", "1.5"},
        {"115200,o,8,2", "115200", "Odd", "8", "2"},
        {"38400,M,7,2", "38400", "Mark", "7", "2"},
        {"1200,s,8,1", "1200", "Space", "8", "1"},
        {"", "", "", "", ""}, // odd texts never read outside themselves
        {"x", "", "", "", "x"},
    };
    // Parity letters map in either case, so o gives Odd and s gives Space.
    for (const auto& c : cases) {
        PortInfo info;
        SplitSettingsForPanel(QString::fromLatin1(c.text), info);
        EXPECT_EQ(info.speed, c.speed) << c.text;
        EXPECT_EQ(info.parity, c.parity) << c.text;
        EXPECT_EQ(info.dataBits, c.data) << c.text;
        EXPECT_EQ(info.stopBits, c.stop) << c.text;
    }
    // Leading zeros in each dotted part are dropped; a host name passes unchanged.
    EXPECT_EQ(NormaliseDottedAddress("192.168.001.010"), "192.168.1.10");
    EXPECT_EQ(NormaliseDottedAddress("reader.local"), "reader.local");
}

TEST_F(LinkFixture, Rs232OpenShowsStateSpeedItemsAndPanel)
{
    struct Case {
        const char* frame;
        bool c9600;
        bool c115k;
    };
    // The speed check marks cover only 9600 and 115200, so 19200 sets neither.
    const Case cases[] = {{"115200,N,8,1", false, true}, {"19200,E,7,1", false, false}, {"9600,N,8,1", true, false}};
    for (const auto& c : cases) {
        state.settings.SerialSettings = c.frame;
        state.settings.ComPortNumber = 3;
        make();
        link->fncRS232_Open();
        EXPECT_EQ(state.LinkState, "OK");
        EXPECT_EQ(view.tooltip, "RS232C Connect COM3");
        EXPECT_EQ(view.checkedKind, 0);
        EXPECT_TRUE(view.speedEnabled);
        EXPECT_EQ(view.check9600, c.c9600) << c.frame;
        EXPECT_EQ(view.check115k, c.c115k) << c.frame;
        // A successful RS232 open raises both RTS and DTR.
        EXPECT_TRUE(rs->rts());
        EXPECT_TRUE(rs->dtr());
        EXPECT_EQ(view.info.portName, "COM3");
        EXPECT_EQ(view.info.state, "Connect");
    }
    // After the loop the last frame and COM3 are still in place; only the fake's open now fails,
    // and the tool tip keeps naming the port.
    rs->setOpenFails(true);
    link->fncRS232_Open();
    EXPECT_EQ(state.LinkState, "NG");
    EXPECT_EQ(view.tooltip, "RS232C Disconnect COM3");
    EXPECT_TRUE(view.errors.isEmpty()); // no message box for a serial open
}

TEST_F(LinkFixture, UsbAutomaticWalksReaderPortsInOrder)
{
    state.settings.InterfaceKind = 1;
    state.settings.ComPortNumber = 0;
    make();
    const QList<int> readerPorts = {4, 7};
    // The finder returns the first reader port above after, or 0 when none is left; the link walks
    // it in order, so 4 is tried and fails, and 7 is taken.
    link->setPortFinder([&](int after, QString*) {
        for (int p : readerPorts)
            if (p > after)
                return p;
        return 0;
    });
    usb->setFailingPorts({4});
    usb->setDsr(true);
    link->fncUSB_Open();
    EXPECT_EQ(usb->openAttempts(), QList<int>({4, 7}));
    EXPECT_EQ(state.LinkState, "OK");
    // The port that opened is written back into ComPortNumber, while the tool tip still marks the
    // choice as automatic.
    EXPECT_EQ(state.settings.ComPortNumber, 7);
    EXPECT_EQ(view.tooltip, "USB Connect COM7 (AUTO)");

    // No reader port at all; and a finder that cannot be loaded reports once.
    link->fncUSB_Close();
    state.settings.ComPortNumber = 0;
    // A finder returning 0 means no reader port: the open fails quietly, with no error shown.
    link->setPortFinder([](int, QString*) { return 0; });
    link->fncUSB_Open();
    EXPECT_EQ(view.tooltip, "USB Disconnect (AUTO)");
    EXPECT_TRUE(view.errors.isEmpty());
    // A negative return with the error text filled in is a finder failure, and that text is what
    // the user sees.
    link->setPortFinder([](int, QString* e) {
        *e = "Cannot load library Portscout";
        return -1;
    });
    link->fncUSB_Open();
    EXPECT_EQ(view.errors, QStringList({"Cannot load library Portscout"}));
    EXPECT_EQ(state.LinkState, "NG");
}

TEST_F(LinkFixture, UsbWithoutDsrIsClosedAgain)
{
    state.settings.InterfaceKind = 1;
    state.settings.ComPortNumber = 5;
    make();
    // With DSR low the USB open is undone: the port is closed again and the link shows down.
    usb->setDsr(false);
    link->fncUSB_Open();
    EXPECT_FALSE(usb->isOpen());
    EXPECT_EQ(state.LinkState, "NG");
    EXPECT_EQ(view.tooltip, "USB Disconnect COM5");
}

TEST_F(LinkFixture, VanishedSerialDeviceShowsTheLinkDown)
{
    state.settings.ComPortNumber = 2;
    make();
    link->fncRS232_Open();
    ASSERT_EQ(state.LinkState, "OK");
    // The fake's loss raises lost, which the link turns into a down state with no close from the
    // test.
    rs->simulateLoss();
    EXPECT_EQ(state.LinkState, "NG");
    EXPECT_EQ(view.tooltip, "RS232C Disconnect COM2");
}

TEST_F(LinkFixture, TcpClientConnectsAndNoticesThePeerClosing)
{
    QTcpServer server;
    ASSERT_TRUE(server.listen(QHostAddress::LocalHost, 0));
    state.settings.InterfaceKind = 3;
    // A zero-padded address: the title keeps the text as typed while the connection still reaches
    // the local server.
    state.settings.TcpRemoteAddress = "127.000.000.001";
    state.settings.TcpRemotePort = server.serverPort();
    make();
    link->fncTCPC_Open();
    EXPECT_EQ(state.LinkState, "OK");
    EXPECT_EQ(view.tooltip, "TCP Connect");
    EXPECT_TRUE(state.TcpConnected);
    EXPECT_EQ(view.title, QString("TCP [127.000.000.001:%1]").arg(server.serverPort()));
    // The modem lamps are disabled for a TCP link.
    EXPECT_FALSE(view.lampsEnabled);

    // The connection is accepted only while events run, so the test pumps events until the server
    // holds it.
    ASSERT_TRUE(EventPump::waitUntil([&] { return server.hasPendingConnections(); }, 2000));
    QTcpSocket* peer = server.nextPendingConnection();
    peer->close();
    // The peer's close reaches the link only through socket events, hence the wait before checking
    // the down state.
    EXPECT_TRUE(EventPump::waitUntil([&] { return state.LinkState == "NG"; }, 3000));
    EXPECT_EQ(view.tooltip, "TCP Disconnect");
    EXPECT_FALSE(state.TcpConnected);
}

TEST_F(LinkFixture, TcpClientToAClosedPortEndsDown)
{
    RefusingPort closed;
    const quint16 port = closed.port();
    ASSERT_NE(port, 0);
    state.settings.InterfaceKind = 3;
    state.settings.TcpRemoteAddress = "127.0.0.1";
    state.settings.TcpRemotePort = port;
    state.settings.DevelopMode = 1;
    make();
    link->fncTCPC_Open();
    // The refusal is already handled when fncTCPC_Open returns: LinkState is NG without pumping
    // events, and the socket is back to unconnected.
    EXPECT_EQ(state.LinkState, "NG");
    EXPECT_EQ(view.tooltip, "TCP Disconnect");
    EXPECT_EQ(link->wsTCP()->state(), QAbstractSocket::UnconnectedState);
}

TEST_F(LinkFixture, UdpAndServersOpenOnLoopback)
{
    state.settings.InterfaceKind = 4;
    state.settings.UdpRemoteAddress = "127.0.0.1";
    make();
    link->fncUDP_Open();
    EXPECT_EQ(state.LinkState, "OK");
    EXPECT_EQ(view.tooltip, "UDP Connect");
    EXPECT_EQ(view.title, "UDP [127.0.0.1:49460]");
    link->fncUDP_Close();
    EXPECT_EQ(view.tooltip, "UDP Disconnect");

    state.settings.InterfaceKind = 5;
    // Port 0 lets the system pick free ports, so both servers can listen.
    link->barcodePort = 0;
    link->imagePort = 0;
    link->fncTCPS_Open();
    EXPECT_EQ(view.tooltip, "TCP Server Opened");
    EXPECT_TRUE(link->wsBAR0()->isListening());
    link->fncTCPS_Close();
    EXPECT_EQ(view.tooltip, "TCP Server Closed");
    // Closing the servers sets TransferAbort.
    EXPECT_TRUE(state.TransferAbort);

    // The same port for both servers fails the open, the barcode server stays closed, and its
    // caption still shows the port.
    link->barcodePort = 27120;
    link->imagePort = 27120;
    link->fncTCPS_Open();
    EXPECT_EQ(state.LinkState, "NG");
    EXPECT_EQ(view.tooltip, "TCP Server Closed");
    EXPECT_FALSE(link->wsBAR0()->isListening());
    EXPECT_EQ(view.barcodeCaption, "Barcode (27120)");
}

TEST_F(LinkFixture, ServersTakeTheDialogsLimitsAndEndTheirConnectionsOnClose)
{
    state.settings.InterfaceKind = 5;
    make();
    // These link fields carry the server limits and must be set before fncTCPS_Open, which hands
    // them to the servers (maxConnections reads back as 1).
    link->barcodePort = 0;
    link->imagePort = 0;
    link->barcodeMaxConnections = 1;
    link->imageTimeoutOn = true;
    link->imageTimeoutMs = 100;
    link->fncTCPS_Open();
    ASSERT_EQ(state.LinkState, "OK");
    EXPECT_EQ(link->wsBAR0()->maxConnections(), 1);

    // Loopback readers: one barcode reader is allowed, the second is turned away.
    QTcpSocket first, second, picture;
    first.connectToHost(QHostAddress::LocalHost, link->wsBAR0()->serverPort());
    ASSERT_TRUE(EventPump::waitUntil([&] { return link->wsBAR0()->connections().size() == 1; }, 3000));
    second.connectToHost(QHostAddress::LocalHost, link->wsBAR0()->serverPort());
    // With maxConnections 1 the second reader is turned away, which the client sees as its socket
    // returning to unconnected.
    EXPECT_TRUE(EventPump::waitUntil([&] { return second.state() == QAbstractSocket::UnconnectedState; }, 3000));
    // The image server's idle time-out ends a quiet reader.
    picture.connectToHost(QHostAddress::LocalHost, link->wsBMP0()->serverPort());
    // Nothing is sent on picture, so the 100 ms idle time-out ends it well inside the 3 s wait.
    EXPECT_TRUE(EventPump::waitUntil([&] { return picture.state() == QAbstractSocket::UnconnectedState; }, 3000));

    link->fncTCPS_Close();
    // Close empties the server's connection list at once; the client sees the end only after
    // events run.
    EXPECT_TRUE(link->wsBAR0()->connections().isEmpty());
    EXPECT_TRUE(EventPump::waitUntil([&] { return first.state() == QAbstractSocket::UnconnectedState; }, 3000));
}

TEST_F(LinkFixture, SetupMenuKindsAndSpeedChange)
{
    state.settings.ComPortNumber = 3;
    make();
    link->fncRS232_Open();
    // Choosing another kind takes the open RS232 link down and clears ComPortNumber; choosing
    // RS232 again sets it to 1.
    link->selectKind(1);
    EXPECT_EQ(state.LinkState, "NG");
    EXPECT_EQ(state.settings.ComPortNumber, 0);
    link->selectKind(0);
    EXPECT_EQ(state.settings.ComPortNumber, 1);

    // A new frame reaches the port with the next open (the dispatcher's speed change relies on it).
    link->fncComm_Close();
    state.settings.SerialSettings = "115200,N,8,1";
    // fncComm_Open opens the selected kind, here RS232, and the port receives the SerialSettings
    // current at that call.
    link->fncComm_Open();
    EXPECT_EQ(rs->settings(), "115200,N,8,1");
    EXPECT_EQ(state.LinkState, "OK");

    // Clicking lamp 3 turns RTS off and lamp 1 turns DTR off, both raised by the open before.
    link->clickLamp(3);
    EXPECT_FALSE(rs->rts());
    link->clickLamp(1);
    EXPECT_FALSE(rs->dtr());
    link->clickLamp(0); // DSR is an input: nothing happens
}

TEST_F(LinkFixture, PortsAboveTheRangeFailToOpenInsteadOfBeingBent)
{
    state.settings.TcpRemoteAddress = "127.0.0.1";
    // 70000 is past the 16-bit port range; the open must fail rather than use some other port.
    state.settings.TcpRemotePort = 70000;
    state.settings.UdpRemoteAddress = "127.0.0.1";
    make();

    // A listener on the highest port would be reached by a port bent into range.
    QTcpServer highest;
    // The listen fails if another process holds the port; the check below then runs only when this
    // test holds it.
    const bool holdsHighest = highest.listen(QHostAddress::LocalHost, 65535);
    state.settings.InterfaceKind = 3;
    link->fncTCPC_Open();
    EXPECT_EQ(state.LinkState, "NG");
    EXPECT_EQ(view.pictures, LinkPicture::Down);
    EXPECT_EQ(view.tooltip, "TCP Disconnect");
    EXPECT_EQ(view.title, "TCP [127.0.0.1:70000]");
    if (holdsHighest) {
        // A short wait gives a stray connection time to arrive before checking none did.
        EventPump::sleepMs(50);
        EXPECT_FALSE(highest.hasPendingConnections());
    }
    highest.close();

    state.settings.InterfaceKind = 4;
    // 65536 is the first value past the range, so it must fail like 70000.
    link->udpRemotePort = 65536;
    link->fncUDP_Open();
    EXPECT_EQ(state.LinkState, "NG");
    EXPECT_EQ(view.tooltip, "UDP Disconnect");

    struct Case {
        int barcode, image;
        const char* barcodeCaption;
        const char* imageCaption;
    };
    // Either server port out of range keeps both servers closed, and the captions show the numbers
    // as configured.
    const Case cases[] = {
        {70000, 0, "Barcode (70000)", "Image (0)"},
        {0, 70000, "Barcode (0)", "Image (70000)"},
        {65536, 0, "Barcode (65536)", "Image (0)"},
    };
    state.settings.InterfaceKind = 5;
    for (const auto& c : cases) {
        state.settings.BarcodeServerPort = c.barcode;
        state.settings.ImageServerPort = c.image;
        // loadParameters takes the new BarcodeServerPort and ImageServerPort from the settings
        // into the link before each open.
        link->loadParameters();
        link->fncTCPS_Open();
        EXPECT_EQ(state.LinkState, "NG") << c.barcode << ' ' << c.image;
        EXPECT_EQ(view.pictures, LinkPicture::Down);
        EXPECT_EQ(view.tooltip, "TCP Server Closed");
        EXPECT_FALSE(link->wsBAR0()->isListening());
        EXPECT_FALSE(link->wsBMP0()->isListening());
        EXPECT_EQ(view.barcodeCaption, c.barcodeCaption);
        EXPECT_EQ(view.imageCaption, c.imageCaption);
    }
}

// LinkFailureText builds one sentence from a cause, a place, a device path and a detail; fields a
// cause does not use are empty. None gives an empty text even when fields are set, and the place
// is inserted as given, e.g. "port 27120".
TEST(LinkFailureText, EachCauseSaysWhatAndWhere)
{
    using C = LinkFailure::Cause;
    struct Case {
        LinkFailure failure;
        const char* text;
    };
    const Case cases[] = {
        {{C::None, "COM5", "/dev/ttyS4", "x"}, ""},
        {{C::NoDevice, "COM0", {}, {}}, "COM0 names no device"},
        {{C::OpenRefused, "COM5", "/dev/ttyS4", "No such file or directory"},
         "COM5 (/dev/ttyS4) did not open: No such file or directory"},
        {{C::OpenRefused, "COM36", "/dev/ttyUSB3", "Device or resource busy"},
         "COM36 (/dev/ttyUSB3) did not open: Device or resource busy"},
        {{C::BadSettings, "COM1", "/dev/ttyS0", "9600,X,8,1"},
         "COM1 (/dev/ttyS0): invalid line settings \"9600,X,8,1\""},
        {{C::NoReaderPort, {}, {}, {}}, "No reader port found"},
        {{C::PortFinder, {}, {}, "Cannot load library Portscout"},
         "The port finder did not run: Cannot load library Portscout"},
        {{C::NoDsr, "COM65", "/dev/ttyACM0", {}}, "COM65 (/dev/ttyACM0): the reader did not raise DSR within 1.5 s"},
        {{C::DeviceLost, "COM33", "/dev/ttyUSB0", {}}, "COM33 (/dev/ttyUSB0) went away"},
        {{C::Refused, "127.0.0.1:9004", {}, {}}, "127.0.0.1:9004 refused the connection"},
        {{C::TimedOut, "127.0.0.2:9004", {}, {}}, "No answer from 127.0.0.2:9004 within 1.5 s"},
        {{C::HostNotFound, "reader.invalid:9004", {}, {}}, "reader.invalid:9004: host not found"},
        {{C::NetworkError, "127.0.0.1:9004", {}, "Network unreachable"}, "127.0.0.1:9004: Network unreachable"},
        {{C::BadPort, "70000", {}, {}}, "Port 70000 is outside 0-65535"},
        {{C::SamePorts, "27120", {}, {}}, "The barcode and image servers cannot both listen on port 27120"},
        {{C::ListenFailed, "port 27120", {}, "The bound address is already in use"},
         "Cannot listen on port 27120: The bound address is already in use"},
        {{C::ListenFailed, "127.0.0.2:27130", {}, "The address is not available"},
         "Cannot listen on 127.0.0.2:27130: The address is not available"},
        {{C::BadAddress, "eth0", {}, {}}, "\"eth0\" is no IP address to listen on"},
        {{C::PeerClosed, "127.0.0.1:9004", {}, {}}, "127.0.0.1:9004 closed the connection"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(LinkFailureText(c.failure), QString::fromUtf8(c.text)) << c.text;
}

TEST_F(LinkFixture, FailedOpensTellWhyInThePortPanel)
{
    // Serial: the device path behind the number and the system's words; the usual tool tip stays.
    state.settings.ComPortNumber = 5;
    make();
    // The device path given to the fake appears both in view.info.device and inside the reason
    // text.
    rs->setDevicePath("/dev/ttyS4");
    rs->setOpenFails(true, "Device or resource busy");
    link->fncRS232_Open();
    EXPECT_EQ(view.tooltip, "RS232C Disconnect COM5");
    EXPECT_EQ(view.info.device, "/dev/ttyS4");
    EXPECT_EQ(view.info.reason, "COM5 (/dev/ttyS4) did not open: Device or resource busy");

    // An unknown parity letter X is reported as invalid line settings, quoting the whole frame
    // text.
    state.settings.SerialSettings = "9600,X,8,1";
    link->fncRS232_Open();
    EXPECT_EQ(view.info.reason, "COM5 (/dev/ttyS4): invalid line settings \"9600,X,8,1\"");
    state.settings.SerialSettings = "9600,N,8,1";

    // A good open and a deliberate close carry no reason.
    rs->setOpenFails(false);
    link->fncRS232_Open();
    EXPECT_EQ(view.info.reason, "");
    link->fncRS232_Close();
    EXPECT_EQ(view.info.reason, "");

    // The device going away while the link is up.
    link->fncRS232_Open();
    rs->simulateLoss();
    EXPECT_EQ(view.info.reason, "COM5 (/dev/ttyS4) went away");

    // USB: a port that never raises DSR; no reader port in automatic mode.
    state.settings.InterfaceKind = 1;
    usb->setDevicePath("/dev/ttyACM0");
    usb->setDsr(false);
    link->fncUSB_Open();
    // COM5 is kept from the serial part; the path in the reason is now the USB fake's.
    EXPECT_EQ(view.info.reason, "COM5 (/dev/ttyACM0): the reader did not raise DSR within 1.5 s");
    state.settings.ComPortNumber = 0;
    link->setPortFinder([](int, QString*) { return 0; });
    link->fncUSB_Open();
    EXPECT_EQ(view.info.reason, "No reader port found");

    // TCP client: nobody listens on a loopback port.
    RefusingPort closed;
    ASSERT_NE(closed.port(), 0);
    state.settings.InterfaceKind = 3;
    // The link's own host and port fields are changed directly, without another make().
    link->tcpRemoteHost = "127.0.0.1";
    link->tcpRemotePort = closed.port();
    link->fncTCPC_Open();
    EXPECT_EQ(view.tooltip, "TCP Disconnect");
    EXPECT_EQ(view.info.reason, QString("127.0.0.1:%1 refused the connection").arg(closed.port()));

    // Servers on one port.
    state.settings.InterfaceKind = 5;
    link->barcodePort = 27120;
    link->imagePort = 27120;
    link->fncTCPS_Open();
    EXPECT_EQ(view.info.reason, "The barcode and image servers cannot both listen on port 27120");
}

TEST_F(LinkFixture, ReaderClosingTheConnectionIsTheReason)
{
    QTcpServer server;
    ASSERT_TRUE(server.listen(QHostAddress::LocalHost, 0));
    state.settings.InterfaceKind = 3;
    state.settings.TcpRemoteAddress = "127.0.0.1";
    state.settings.TcpRemotePort = server.serverPort();
    make();
    link->fncTCPC_Open();
    ASSERT_EQ(state.LinkState, "OK");
    EXPECT_EQ(view.info.reason, "");
    ASSERT_TRUE(EventPump::waitUntil([&] { return server.hasPendingConnections(); }, 3000));
    // The reader closes its side; the link records that as the reason and keeps the address in the
    // title.
    server.nextPendingConnection()->close();
    ASSERT_TRUE(EventPump::waitUntil([&] { return state.LinkState == "NG"; }, 3000));
    EXPECT_EQ(view.info.reason, QString("127.0.0.1:%1 closed the connection").arg(server.serverPort()));
    EXPECT_EQ(view.title, QString("TCP [127.0.0.1:%1]").arg(server.serverPort()));
}

TEST_F(LinkFixture, ServersListenOnTheAddressTheSettingsGive)
{
    // Every address unless the settings file names one.
    EXPECT_TRUE(ProgramSettings{}.ServerListenAddress.isEmpty());
    ProgramSettings read;
    // Spaces around the value are trimmed when the settings line is applied.
    ApplySettingsLine("SERVERADDR= 127.0.0.1 ", read);
    EXPECT_EQ(read.ServerListenAddress, "127.0.0.1");

    state.settings.InterfaceKind = 5;
    state.settings.ServerListenAddress = "127.000.000.001";
    state.settings.BarcodeServerPort = 0;
    state.settings.ImageServerPort = 0;
    make();
    // The address is kept as written at make(); the listening servers and the panel use its
    // normalised form 127.0.0.1.
    EXPECT_EQ(link->serverAddress, "127.000.000.001");
    link->fncTCPS_Open();
    ASSERT_EQ(state.LinkState, "OK");
    EXPECT_EQ(link->wsBAR0()->serverAddress(), QHostAddress(QHostAddress::LocalHost));
    EXPECT_EQ(link->wsBMP0()->serverAddress(), QHostAddress(QHostAddress::LocalHost));
    EXPECT_EQ(view.info.address, QString("127.0.0.1:%1").arg(link->wsBMP0()->serverPort()));
    // A reader on that address gets through.
    QTcpSocket reader;
    reader.connectToHost(QHostAddress::LocalHost, link->wsBAR0()->serverPort());
    EXPECT_TRUE(EventPump::waitUntil([&] { return link->wsBAR0()->connections().size() == 1; }, 3000));
    link->fncTCPS_Close();

    // Not an address: the servers stay closed and the panel says why.
    link->serverAddress = "eth0";
    link->fncTCPS_Open();
    EXPECT_EQ(state.LinkState, "NG");
    EXPECT_FALSE(link->wsBAR0()->isListening());
    EXPECT_EQ(view.info.reason, "\"eth0\" is no IP address to listen on");
}
