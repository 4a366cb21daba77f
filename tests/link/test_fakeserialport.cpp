/*
 * Exercises the test double for the serial port. Bytes injected as if from the device raise
 * received and queue for readAll. Writes are captured for takeWritten. CTS and DSR changes raise
 * lineEvent, but a repeated level raises none. The second test drives open failures in three ways:
 * by port number, by a forced error text, and by a frame with three fields. It then checks that a
 * simulated loss closes the port once and makes later writes and injections do nothing.
 */
#include <QSignalSpy>

#include <gtest/gtest.h>

#include "fakeserialport.h"

namespace {

TEST(FakeSerialPort, PlaysTheDevice)
{
    FakeSerialPort port;
    QSignalSpy received(&port, &SerialPort::received);
    QSignalSpy events(&port, &SerialPort::lineEvent);
    port.setPortNumber(4);
    ASSERT_TRUE(port.open());

    port.injectReceived("abc");
    port.injectReceived("de");
    EXPECT_EQ(received.count(), 2);
    // Each injection emits received once, but both land in one input buffer: 3 + 2 = 5 bytes,
    // which readAll then empties.
    EXPECT_EQ(port.inBufferCount(), 5);
    EXPECT_EQ(port.readAll(), QByteArray("abcde"));
    EXPECT_EQ(port.inBufferCount(), 0);

    EXPECT_EQ(port.write("\rABC\r"), 5);
    // takeWritten hands over the captured bytes and clears them, which is why written() is empty
    // just after.
    EXPECT_EQ(port.takeWritten(), QByteArray("\rABC\r"));
    EXPECT_EQ(port.written(), QByteArray());

    port.setCts(false);
    port.setCts(false); // no change, no event
    port.setDsr(false);
    ASSERT_EQ(events.count(), 2);
    EXPECT_EQ(events[0][0].value<SerialPort::Event>(), SerialPort::Event::CtsChanged);
    EXPECT_EQ(events[1][0].value<SerialPort::Event>(), SerialPort::Event::DsrChanged);
    EXPECT_FALSE(port.cts());
    EXPECT_FALSE(port.dsr());
}

TEST(FakeSerialPort, OpenFailuresAndLoss)
{
    FakeSerialPort port;
    port.setFailingPorts({4});
    port.setPortNumber(4);
    QString error;
    EXPECT_FALSE(port.open(&error));
    EXPECT_FALSE(error.isEmpty());
    port.setPortNumber(7);
    EXPECT_TRUE(port.open());
    // openAttempts records every port number tried, failing or not, in the order tried.
    EXPECT_EQ(port.openAttempts(), (QList<int>{4, 7}));
    port.close();

    port.setOpenFails(true, QStringLiteral("busy"));
    EXPECT_FALSE(port.open(&error));
    EXPECT_EQ(error, QStringLiteral("busy"));
    port.setOpenFails(false);
    port.setSettings(QStringLiteral("9600,N,8"));
    // A frame with only three fields, without stop bits, is refused at open.
    EXPECT_FALSE(port.open());
    port.setSettings(QStringLiteral("9600,N,8,1"));
    ASSERT_TRUE(port.open());

    QSignalSpy lost(&port, &SerialPort::lost);
    port.simulateLoss();
    // The second loss, on a port already closed, emits nothing more.
    port.simulateLoss();
    EXPECT_EQ(lost.count(), 1);
    EXPECT_FALSE(port.isOpen());
    EXPECT_EQ(port.write("x"), -1);
    port.injectReceived("ignored");
    EXPECT_EQ(port.inBufferCount(), 0);
}

} // namespace
