// The serial port against the reader simulator on a pseudo-terminal, found through a
// COM entry in the ports folder, as the workbench uses it.

#include <QSignalSpy>
#include <QTest>

#include <gtest/gtest.h>

#include "link/qtserialport.h"
#include "readersimulator.h"
#include "tempfolder.h"

namespace {

constexpr int kLimitMs = 5000;

// SetUp starts the simulator's pty and links a COM12 entry in a temporary ports folder to it, so
// port number 12 resolves to that pty. Members are destroyed in reverse order, so port closes
// before sim and the folder go.
class SerialAgainstSimulator : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(sim.openPty());
        QString error;
        ASSERT_TRUE(sim.linkPty(ports.filePath("COM12"), &error)) << error.toStdString();
        port.setPortNumber(12);
        port.setSettings(QStringLiteral("115200,E,7,1"));
        port.setHandshaking(2);
    }

    // ask sends CR, command, CR and collects input until replyBytes have arrived or kLimitMs
    // passes. The wait result is ignored, so a short reply is returned as it is and callers check
    // its content.
    QByteArray ask(const QByteArray& command, int replyBytes)
    {
        port.write("\r" + command + "\r");
        QByteArray got;
        (void)QTest::qWaitFor(
            [&] {
                got += port.readAll();
                return got.size() >= replyBytes;
            },
            kLimitMs);
        return got;
    }

    ScopedEnvFolder ports{"VELTRIM_PORTS_DIR"};
    ReaderSimulator sim;
    QtSerialPort port;
};

TEST_F(SerialAgainstSimulator, OpensTalksAndReopens)
{
    // Three rounds check that the same port opens and closes repeatedly with the lines in the
    // expected state.
    for (int round = 0; round < 3; ++round) {
        QString error;
        ASSERT_TRUE(port.open(&error)) << "round " << round << ": " << error.toStdString();
        EXPECT_EQ(port.devicePath(), sim.ptySlavePath());
        EXPECT_TRUE(port.dsr());
        EXPECT_TRUE(port.cts());
        const QByteArray reply = ask("?ver", 12);
        EXPECT_TRUE(reply.contains("Sys")) << reply.toStdString();
        port.setRts(false);
        port.setDtr(false);
        port.discardInput();
        port.close();
    }
    // One command was sent in each round.
    EXPECT_EQ(sim.commandTexts().size(), 3);
}

TEST_F(SerialAgainstSimulator, ThreeTerminatorsThreeAcks)
{
    ASSERT_TRUE(port.open());
    sim.setAckMode(true);
    // The 18-byte reply must contain three CRs.
    const QByteArray reply = ask("SIM:LINES=3", 18);
    EXPECT_EQ(reply.count('\r'), 3);
    // One ACK is sent back for each terminator the simulator sent.
    port.write(QByteArray(3, '\x06'));
    EXPECT_TRUE(QTest::qWaitFor([&] { return sim.acksReceived() == 3; }, kLimitMs));
    EXPECT_EQ(sim.terminatorsSent(), 3);
}

TEST_F(SerialAgainstSimulator, SimulatorGoingAwayIsLostOnce)
{
    ASSERT_TRUE(port.open());
    QSignalSpy lost(&port, &SerialPort::lost);
    port.write("\rSIM:BYE\r");
    ASSERT_TRUE(QTest::qWaitFor([&] { return lost.count() > 0; }, 10000));
    EXPECT_FALSE(port.isOpen());
    // The extra 300 ms shows that lost is emitted only once.
    QTest::qWait(300);
    EXPECT_EQ(lost.count(), 1);
    QString error;
    EXPECT_FALSE(port.open(&error)); // the link is gone with the pty
}

} // namespace
