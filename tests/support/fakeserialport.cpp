/*
 * Implements the fake port's behaviour. Opens are checked against the test's failure switches and
 * the stored settings. Settings, opens, closes, writes and drains are recorded in the journal. The
 * test-side feeders raise the same signals a real port would, and only while it is open.
 */
#include "fakeserialport.h"

// The settings are stored and journalled even when they don't parse, so a later open() fails and
// reports them as invalid instead of using the old ones.
bool FakeSerialPort::setSettings(const QString& settings)
{
    m_settings = settings;
    m_journal.append(QStringLiteral("settings ") + settings);
    SerialFrame frame;
    return SerialFrame::parse(settings, frame);
}

bool FakeSerialPort::open(QString* error)
{
    // The attempt is recorded before any check, so openAttempts() includes failed opens.
    m_openAttempts.append(m_number);
    SerialFrame frame;
    QString reason;
    // The reasons are tried in a fixed order. A forced failure from setOpenFails wins over a
    // listed failing port, which wins over a number below 1, which wins over settings that don't
    // parse.
    if (m_openFails)
        reason = m_failReason;
    else if (m_failingPorts.contains(m_number))
        reason = QStringLiteral("Port in use");
    else if (m_number < 1)
        reason = QStringLiteral("COM%1 does not exist").arg(m_number);
    else if (!SerialFrame::parse(m_settings, frame))
        reason = QStringLiteral("Invalid settings \"%1\"").arg(m_settings);
    if (!reason.isEmpty()) {
        if (error)
            *error = reason;
        return false;
    }
    m_open = true;
    m_journal.append(QStringLiteral("open"));
    // Each successful open starts with nothing queued for readAll().
    m_input.clear();
    ++m_openCount;
    return true;
}

void FakeSerialPort::close()
{
    // Only closing an open port counts and is journalled. A second close changes no counter but
    // still clears the input.
    if (m_open) {
        ++m_closeCount;
        m_journal.append(QStringLiteral("close"));
    }
    m_open = false;
    m_input.clear();
}

QByteArray FakeSerialPort::readAll()
{
    QByteArray out;
    // Swapping hands back everything queued and leaves the queue empty, so each received byte is
    // read once.
    out.swap(m_input);
    return out;
}

qint64 FakeSerialPort::write(const QByteArray& bytes)
{
    if (!m_open)
        return -1;
    m_written.append(bytes);
    m_journal.append(QStringLiteral("write ") + QString::fromLatin1(bytes));
    return bytes.size();
}

bool FakeSerialPort::drain(int)
{
    if (!m_open)
        return false;
    m_journal.append(QStringLiteral("drain"));
    return true;
}

void FakeSerialPort::setCts(bool on)
{
    const bool changed = m_cts != on;
    m_cts = on;
    // A closed port or an unchanged level raises no event. The stored level still changes, and
    // cts() reports it once the port is open.
    if (changed && m_open)
        emit lineEvent(Event::CtsChanged);
}

void FakeSerialPort::setDsr(bool on)
{
    const bool changed = m_dsr != on;
    m_dsr = on;
    if (changed && m_open)
        emit lineEvent(Event::DsrChanged);
}

void FakeSerialPort::setOpenFails(bool fail, const QString& reason)
{
    m_openFails = fail;
    m_failReason = reason;
}

void FakeSerialPort::injectReceived(const QByteArray& bytes)
{
    if (!m_open || bytes.isEmpty())
        return;
    m_input.append(bytes);
    emit received();
}

QByteArray FakeSerialPort::takeWritten()
{
    QByteArray out;
    out.swap(m_written);
    return out;
}

void FakeSerialPort::simulateLoss()
{
    if (!m_open)
        return;
    // close() runs first, so lost() receivers already see a closed port and a raised closeCount().
    close();
    emit lost();
}
