#include "link/qtserialport.h"

#include <linux/serial.h>
#include <sys/ioctl.h>
#include <termios.h>

#include <QElapsedTimer>
#include <QFileInfo>
#include <QThread>

#include <algorithm>

#include <sys/stat.h>
#include <sys/sysmacros.h>

#include "link/comports.h"

namespace {

// Unix98 pty slaves use majors 136-143.
constexpr unsigned kPtySlaveMajorFirst = 136;
constexpr unsigned kPtySlaveMajorLast = 143;

// How often the modem inputs of a real port are sampled: QSerialPort has no change signal.
constexpr int kLinePollMs = 100;

QSerialPort::Parity toQtParity(char letter)
{
    switch (letter) {
    case 'E': return QSerialPort::EvenParity;
    case 'O': return QSerialPort::OddParity;
    case 'M': return QSerialPort::MarkParity;
    case 'S': return QSerialPort::SpaceParity;
    default: return QSerialPort::NoParity;
    }
}

QSerialPort::StopBits toQtStopBits(int stopBits10)
{
    switch (stopBits10) {
    case 15: return QSerialPort::OneAndHalfStop;
    case 20: return QSerialPort::TwoStop;
    default: return QSerialPort::OneStop;
    }
}

} // namespace

QtSerialPort::QtSerialPort(QObject* parent) : SerialPort(parent)
{
    connect(&m_port, &QSerialPort::readyRead, this, &SerialPort::received);
    connect(&m_port, &QSerialPort::bytesWritten, this, [this] { emit bytesWritten(); });
    connect(&m_port, &QSerialPort::errorOccurred, this, &QtSerialPort::onError);
    m_linePoll.setInterval(kLinePollMs);
    connect(&m_linePoll, &QTimer::timeout, this, &QtSerialPort::pollLines);
}

QtSerialPort::~QtSerialPort()
{
    m_port.disconnect(this);
    if (m_port.isOpen())
        m_port.close();
}

void QtSerialPort::setPortNumber(int comNumber) { m_number = comNumber; }
int QtSerialPort::portNumber() const { return m_number; }

bool QtSerialPort::setSettings(const QString& settings)
{
    m_settings = settings;
    SerialFrame frame;
    if (!SerialFrame::parse(settings, frame))
        return false;
    if (m_port.isOpen())
        applyFrame(frame, m_pty);
    return true;
}

QString QtSerialPort::settings() const { return m_settings; }

void QtSerialPort::setHandshaking(int mode)
{
    m_handshaking = qBound(0, mode, 3);
    if (m_port.isOpen())
        applyHandshaking(m_pty);
}

int QtSerialPort::handshaking() const { return m_handshaking; }

bool QtSerialPort::isPseudoTerminalDevice(const QString& path)
{
    const QFileInfo info(path);
    const QString resolved = info.exists() ? info.canonicalFilePath() : path;
    if (resolved.startsWith(QLatin1String("/dev/pts/")))
        return true;
    struct stat st {};
    if (::stat(QFile::encodeName(resolved).constData(), &st) != 0 || !S_ISCHR(st.st_mode))
        return false;
    const unsigned maj = major(st.st_rdev);
    return maj >= kPtySlaveMajorFirst && maj <= kPtySlaveMajorLast;
}

void QtSerialPort::applyFrame(const SerialFrame& frame, bool ignoreFailures)
{
    m_quietErrors = ignoreFailures;
    m_port.setBaudRate(frame.speed);
    m_port.setDataBits(static_cast<QSerialPort::DataBits>(frame.dataBits));
    m_port.setParity(toQtParity(frame.parity));
    m_port.setStopBits(toQtStopBits(frame.stopBits10));
    m_quietErrors = false;
    if (ignoreFailures)
        m_port.clearError();
}

void QtSerialPort::applyHandshaking(bool ignoreFailures)
{
    // QSerialPort has no combined mode: it sets RTS/CTS, and XON/XOFF goes on top of it.
    static const QSerialPort::FlowControl modes[] = {QSerialPort::NoFlowControl, QSerialPort::SoftwareControl,
                                                     QSerialPort::HardwareControl, QSerialPort::HardwareControl};
    m_quietErrors = ignoreFailures;
    m_port.setFlowControl(modes[m_handshaking]);
    m_quietErrors = false;
    if (ignoreFailures)
        m_port.clearError();
    if (m_handshaking == 3 && m_port.isOpen())
        addSoftwareFlowControl();
}

bool QtSerialPort::addSoftwareFlowControl()
{
    // QSerialPort changes only the bits of the setting it is given and reads the rest back
    // from the device, so these stay when the frame changes later.
    const int fd = static_cast<int>(m_port.handle());
    termios tio{};
    if (fd < 0 || ::tcgetattr(fd, &tio) != 0)
        return false;
    // The same flags as QSerialPort's own XON/XOFF mode.
    tio.c_iflag |= IXON | IXOFF | IXANY;
    return ::tcsetattr(fd, TCSANOW, &tio) == 0;
}

bool QtSerialPort::open(QString* error)
{
    auto fail = [error](const QString& reason) {
        if (error)
            *error = reason;
        return false;
    };
    if (m_port.isOpen())
        close();

    const QString path = ComPorts::devicePath(m_number);
    if (path.isEmpty())
        return fail(QStringLiteral("COM%1 does not exist").arg(m_number));
    SerialFrame frame;
    if (!SerialFrame::parse(m_settings, frame))
        return fail(QStringLiteral("Invalid settings \"%1\"").arg(m_settings));

    m_pty = isPseudoTerminalDevice(path);
    m_port.setPortName(path);
    if (m_pty) {
        // Open with a frame every pty takes, then offer the wanted one piece by piece.
        m_port.setBaudRate(QSerialPort::Baud9600);
        m_port.setDataBits(QSerialPort::Data8);
        m_port.setParity(QSerialPort::NoParity);
        m_port.setStopBits(QSerialPort::OneStop);
        m_port.setFlowControl(QSerialPort::NoFlowControl);
    } else {
        applyFrame(frame, false);
        applyHandshaking(false);
    }

    m_lossPending = false;
    if (!m_port.open(QIODevice::ReadWrite)) {
        const QString reason = m_port.errorString();
        m_port.clearError();
        m_pty = false;
        return fail(QStringLiteral("%1: %2").arg(path, reason));
    }
    m_openPath = path;
    if (m_pty) {
        applyFrame(frame, true);
        applyHandshaking(true);
    } else if (m_handshaking == 3) {
        addSoftwareFlowControl(); // QSerialPort applied only its part while opening
    }
    // Outputs as last asked for; a pty has none and keeps only our record of them.
    m_quietErrors = m_pty;
    m_port.setDataTerminalReady(m_dtr);
    if (m_handshaking < 2)
        m_port.setRequestToSend(m_rts);
    m_quietErrors = false;
    if (m_pty) {
        m_port.clearError();
    } else {
        const QSerialPort::PinoutSignals pins = m_port.pinoutSignals();
        m_lastCts = pins.testFlag(QSerialPort::ClearToSendSignal);
        m_lastDsr = pins.testFlag(QSerialPort::DataSetReadySignal);
        m_haveCounters = false; // the first poll takes the counters as they stand
        m_linePoll.start();
    }
    return m_port.isOpen();
}

void QtSerialPort::close()
{
    m_linePoll.stop();
    if (m_port.isOpen())
        m_port.close();
    m_port.clearError();
    m_openPath.clear();
    m_pty = false;
}

bool QtSerialPort::isOpen() const { return m_port.isOpen(); }

void QtSerialPort::setRts(bool on)
{
    m_rts = on;
    if (m_port.isOpen() && !m_pty && m_handshaking < 2)
        m_port.setRequestToSend(on);
}

bool QtSerialPort::rts() const { return m_rts; }

void QtSerialPort::setDtr(bool on)
{
    m_dtr = on;
    if (m_port.isOpen() && !m_pty)
        m_port.setDataTerminalReady(on);
}

bool QtSerialPort::dtr() const { return m_dtr; }

bool QtSerialPort::cts() const
{
    if (!m_port.isOpen())
        return false;
    if (m_pty)
        return true;
    return const_cast<QSerialPort&>(m_port).pinoutSignals().testFlag(QSerialPort::ClearToSendSignal);
}

bool QtSerialPort::dsr() const
{
    if (!m_port.isOpen())
        return false;
    if (m_pty)
        return true;
    return const_cast<QSerialPort&>(m_port).pinoutSignals().testFlag(QSerialPort::DataSetReadySignal);
}

int QtSerialPort::inBufferCount() const { return m_port.isOpen() ? int(m_port.bytesAvailable()) : 0; }

QByteArray QtSerialPort::readAll() { return m_port.isOpen() ? m_port.readAll() : QByteArray(); }

void QtSerialPort::discardInput()
{
    if (!m_port.isOpen())
        return;
    m_port.clear(QSerialPort::Input);
    m_port.readAll(); // clear() leaves what QSerialPort has already buffered in some versions
}

qint64 QtSerialPort::write(const QByteArray& bytes)
{
    if (!m_port.isOpen())
        return -1;
    return m_port.write(bytes);
}

bool QtSerialPort::drain(int timeoutMs)
{
    QElapsedTimer clock;
    clock.start();
    auto left = [&] { return std::max<qint64>(0, timeoutMs - clock.elapsed()); };
    // First Qt's own buffer into the driver...
    while (m_port.isOpen() && m_port.bytesToWrite() > 0) {
        if (left() == 0)
            return false;
        m_port.waitForBytesWritten(int(std::min<qint64>(left(), 50)));
    }
    if (!m_port.isOpen())
        return false;
    // ...then the driver's queue onto the line. Polled rather than one blocking tcdrain(), so
    // a stalled line (flow control held off) cannot hang the program past the limit.
    const int fd = static_cast<int>(m_port.handle());
    for (;;) {
        int queued = 0;
        if (::ioctl(fd, TIOCOUTQ, &queued) != 0 || queued <= 0)
            break;
        if (left() == 0)
            return false;
        QThread::msleep(1);
    }
    // The last character still in the transmit shift register.
    ::tcdrain(fd);
    return true;
}

int QtSerialPort::outBufferCount() const
{
    if (!m_port.isOpen())
        return 0;
    // What waits in our buffer plus what the driver has not sent yet: a file send paces itself
    // by what is really still on its way, as the output buffer count of a serial driver says.
    int inDriver = 0;
    if (ioctl(m_port.handle(), TIOCOUTQ, &inDriver) != 0 || inDriver < 0)
        inDriver = 0;
    return int(m_port.bytesToWrite()) + inDriver;
}

QString QtSerialPort::devicePath() const { return m_port.isOpen() ? m_openPath : ComPorts::devicePath(m_number); }

void QtSerialPort::onError(QSerialPort::SerialPortError error)
{
    if (m_quietErrors || m_lossPending || !m_port.isOpen())
        return;
    switch (error) {
    case QSerialPort::ReadError:
    case QSerialPort::WriteError: // a write to a vanished device would otherwise wait forever
    case QSerialPort::ResourceError:
        // Closing inside QSerialPort's own notifier callback would delete the notifier under
        // it: stop listening now, close once control is back in the event loop.
        m_lossPending = true;
        m_linePoll.stop();
        QMetaObject::invokeMethod(this, &QtSerialPort::handleLoss, Qt::QueuedConnection);
        break;
    default: break;
    }
}

void QtSerialPort::handleLoss()
{
    if (!m_lossPending)
        return;
    m_lossPending = false;
    if (!m_port.isOpen())
        return;
    close();
    emit lost();
}

void QtSerialPort::pollLines()
{
    if (!m_port.isOpen() || m_pty || m_lossPending)
        return;
    const QSerialPort::PinoutSignals pins = m_port.pinoutSignals();
    const bool ctsNow = pins.testFlag(QSerialPort::ClearToSendSignal);
    const bool dsrNow = pins.testFlag(QSerialPort::DataSetReadySignal);
    if (ctsNow != m_lastCts) {
        m_lastCts = ctsNow;
        emit lineEvent(Event::CtsChanged);
    }
    if (dsrNow != m_lastDsr) {
        m_lastDsr = dsrNow;
        emit lineEvent(Event::DsrChanged);
    }
    pollErrorCounters();
}

void QtSerialPort::pollErrorCounters()
{
    // Qt no longer reports framing, parity, overrun or break conditions; the kernel counts them
    // per port, so a rise in a counter stands for the event.
    serial_icounter_struct now{};
    if (::ioctl(static_cast<int>(m_port.handle()), TIOCGICOUNT, &now) != 0)
        return;
    if (!m_haveCounters) {
        m_counters = now;
        m_haveCounters = true;
        return;
    }
    const serial_icounter_struct before = m_counters;
    m_counters = now;
    if (now.brk > before.brk)
        emit lineEvent(Event::Break);
    if (now.frame > before.frame)
        emit lineEvent(Event::Frame);
    if (now.overrun > before.overrun)
        emit lineEvent(Event::Overrun);
    if (now.buf_overrun > before.buf_overrun)
        emit lineEvent(Event::RxOver);
    if (now.parity > before.parity)
        emit lineEvent(Event::RxParity);
}
