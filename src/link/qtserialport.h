#pragma once

#include <linux/serial.h>

#include <QSerialPort>
#include <QTimer>

#include "link/serialport.h"

// The serial port over QSerialPort. Port numbers become device paths through ComPorts.
//
// Pseudo-terminals (the simulator, tests) carry bytes but refuse parts of a frame and have no
// modem lines: on one, every frame opens (what the pty accepts is applied, the rest ignored)
// and CTS and DSR read as on, like a three-wire cable with the lines tied high.
//
// A device that goes away (unplugged adapter, pty peer closed) makes QSerialPort report read
// errors over and over; the first read, write or resource error closes the port and emits
// lost() once.
class QtSerialPort : public SerialPort {
    Q_OBJECT
public:
    explicit QtSerialPort(QObject* parent = nullptr);
    ~QtSerialPort() override;

    void setPortNumber(int comNumber) override;
    int portNumber() const override;
    bool setSettings(const QString& settings) override;
    QString settings() const override;
    void setHandshaking(int mode) override;
    int handshaking() const override;

    bool open(QString* error = nullptr) override;
    void close() override;
    bool isOpen() const override;

    void setRts(bool on) override;
    bool rts() const override;
    void setDtr(bool on) override;
    bool dtr() const override;
    bool cts() const override;
    bool dsr() const override;

    int inBufferCount() const override;
    QByteArray readAll() override;
    void discardInput() override;
    qint64 write(const QByteArray& bytes) override;
    int outBufferCount() const override;
    bool drain(int timeoutMs) override;

    QString devicePath() const override;

    // Whether the open device is a pseudo-terminal.
    bool isPseudoTerminal() const { return m_pty; }

    // Pseudo-terminal slaves by name (/dev/pts/N) or by device major number.
    static bool isPseudoTerminalDevice(const QString& path);

private:
    void applyFrame(const SerialFrame& frame, bool ignoreFailures);
    void applyHandshaking(bool ignoreFailures);
    bool addSoftwareFlowControl();
    void onError(QSerialPort::SerialPortError error);
    void handleLoss();
    void pollLines();

    QSerialPort m_port;
    QTimer m_linePoll;
    int m_number = 1; // a new port is COM1 until told otherwise
    QString m_settings = QStringLiteral("9600,N,8,1");
    int m_handshaking = 0;
    QString m_openPath;
    bool m_pty = false;
    bool m_rts = false;
    bool m_dtr = false;
    void pollErrorCounters();
    serial_icounter_struct m_counters{};
    bool m_haveCounters = false;
    bool m_lastCts = false;
    bool m_lastDsr = false;
    bool m_quietErrors = false; // while applying settings a pty may refuse
    bool m_lossPending = false;
};
