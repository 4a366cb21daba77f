#pragma once

#include "link/serialport.h"

#include <QStringList>

// An in-memory serial port for tests: the test plays the device. It sets the input lines,
// makes the next open fail, feeds received bytes and reads back what the program wrote.
class FakeSerialPort : public SerialPort {
    Q_OBJECT
public:
    using SerialPort::SerialPort;

    void setPortNumber(int comNumber) override { m_number = comNumber; }
    int portNumber() const override { return m_number; }
    bool setSettings(const QString& settings) override;
    QString settings() const override { return m_settings; }
    void setHandshaking(int mode) override { m_handshaking = mode; }
    int handshaking() const override { return m_handshaking; }

    bool open(QString* error = nullptr) override;
    void close() override;
    bool isOpen() const override { return m_open; }

    void setRts(bool on) override { m_rts = on; }
    bool rts() const override { return m_rts; }
    void setDtr(bool on) override { m_dtr = on; }
    bool dtr() const override { return m_dtr; }
    bool cts() const override { return m_open && m_cts; }
    bool dsr() const override { return m_open && m_dsr; }

    int inBufferCount() const override { return m_open ? int(m_input.size()) : 0; }
    QByteArray readAll() override;
    void discardInput() override { m_input.clear(); }
    qint64 write(const QByteArray& bytes) override;
    int outBufferCount() const override { return m_open ? m_outBufferCount : 0; }
    // Immediate: nothing is ever queued in a fake driver.
    bool drain(int timeoutMs) override;

    QString devicePath() const override { return m_devicePath; }

    // --- the test's side ---
    // Input lines; a change on an open port raises the matching line event.
    void setCts(bool on);
    void setDsr(bool on);
    // Refuses opens from now on with `reason` (empty: opens succeed again). Ports given in
    // setFailingPorts() fail too, whatever this says.
    void setOpenFails(bool fail, const QString& reason = QStringLiteral("Port in use"));
    void setFailingPorts(const QList<int>& ports) { m_failingPorts = ports; }
    // Bytes arriving from the device: queued for readAll() and announced with received().
    // Ignored while the port is closed, as a real device's would be.
    void injectReceived(const QByteArray& bytes);
    // Everything written while open, in order.
    QByteArray written() const { return m_written; }
    QByteArray takeWritten();
    // What outBufferCount() reports while open (bytes "still in the driver").
    void setOutBufferCount(int count) { m_outBufferCount = count; }
    // Raises a line or error event as the device would.
    void raiseLineEvent(SerialPort::Event e) { emit lineEvent(e); }
    // The device vanishes: the port closes and lost() is emitted.
    void simulateLoss();
    void setDevicePath(const QString& path) { m_devicePath = path; }

    // What happened to the line, in order: "settings 115200,N,8,1", "open", "close", "drain",
    // and "write " + the bytes (Latin-1). Shows the speed and frame switches a pty cannot.
    QStringList journal() const { return m_journal; }
    void clearJournal() { m_journal.clear(); }

    int openCount() const { return m_openCount; }
    int closeCount() const { return m_closeCount; }
    // Port numbers of every open attempt, in order (successful or not).
    QList<int> openAttempts() const { return m_openAttempts; }

private:
    int m_number = 1; // a new port is COM1 until told otherwise
    QString m_settings = QStringLiteral("9600,N,8,1");
    int m_handshaking = 0;
    bool m_open = false;
    bool m_rts = false;
    bool m_dtr = false;
    bool m_cts = true;
    bool m_dsr = true;
    bool m_openFails = false;
    QString m_failReason;
    QList<int> m_failingPorts;
    QByteArray m_input;
    QByteArray m_written;
    int m_outBufferCount = 0;
    QString m_devicePath = QStringLiteral("/dev/fake");
    int m_openCount = 0;
    int m_closeCount = 0;
    QList<int> m_openAttempts;
    QStringList m_journal;
};
