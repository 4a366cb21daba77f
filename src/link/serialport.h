#pragma once

#include <QByteArray>
#include <QObject>
#include <QString>

// Frame of a serial line as written in the settings: "9600,N,8,1", parity N/E/O/M/S in either
// case, stop bits 1, 1.5 or 2.
struct SerialFrame {
    qint32 speed = 9600;
    char parity = 'N'; // upper case
    int dataBits = 8;
    int stopBits10 = 10; // stop bits times ten: 10, 15 or 20

    // False for a malformed text (the open then fails).
    static bool parse(const QString& text, SerialFrame& out);
};

// The serial port as the program uses it: set the port number, frame and handshaking, then
// open. Bytes in and out, the RTS/DTR outputs, the CTS/DSR inputs and the line events. The
// real implementation sits on QSerialPort; tests can substitute a double.
class SerialPort : public QObject {
    Q_OBJECT
public:
    enum class Event {
        // line changes
        CtsChanged,
        DsrChanged,
        // errors
        Break,
        Frame,
        Overrun,
        RxOver,
        RxParity,
        TxFull,
        Dcb,
    };
    Q_ENUM(Event)

    using QObject::QObject;
    ~SerialPort() override = default;

    virtual void setPortNumber(int comNumber) = 0;
    virtual int portNumber() const = 0;
    // Stored as given; checked when the port opens (and re-applied to an open port).
    virtual bool setSettings(const QString& settings) = 0;
    virtual QString settings() const = 0;
    virtual void setHandshaking(int mode) = 0; // 0 none, 1 XON/XOFF, 2 RTS/CTS, 3 both
    virtual int handshaking() const = 0;

    // Opens the port; on failure returns false with a human-readable reason.
    virtual bool open(QString* error = nullptr) = 0;
    virtual void close() = 0;
    virtual bool isOpen() const = 0;

    virtual void setRts(bool on) = 0;
    virtual bool rts() const = 0;
    virtual void setDtr(bool on) = 0;
    virtual bool dtr() const = 0;
    virtual bool cts() const = 0;
    virtual bool dsr() const = 0;

    virtual int inBufferCount() const = 0;
    virtual QByteArray readAll() = 0;
    virtual void discardInput() = 0;
    virtual qint64 write(const QByteArray& bytes) = 0;
    virtual int outBufferCount() const = 0;
    // Waits until everything written has left the port: the program's buffer and the driver's
    // output queue, so a speed change that follows cannot garble the tail. False when the time
    // ran out or the port closed meanwhile.
    virtual bool drain(int timeoutMs) = 0;

    // The device path behind the port number (for the port panel and messages).
    virtual QString devicePath() const = 0;

signals:
    // New bytes are waiting (the program's "receive event").
    void received();
    // A line changed or an error was reported by the device.
    void lineEvent(SerialPort::Event e);
    // The device went away (unplugged, pseudo-terminal peer closed); the port is already closed.
    void lost();
    // Bytes left our buffer for the driver: a writer waiting for room may go on.
    void bytesWritten();
};
