#include "link/baudscan.h"

#include <algorithm>
#include <utility>

namespace {

// How often a probe looks whether its query has left the port.
constexpr int kDrainPollMs = 10;
// A version report is longer than this.
constexpr int kShortestReply = 10;

} // namespace

QStringList BaudScan::Candidates()
{
    static const QStringList list = [] {
        QStringList out;
        for (const char* speed : {"115200", "57600", "38400", "19200", "9600", "4800", "2400", "1200"})
            for (const char* stop : {"1", "2"})
                for (const char* parity : {"N", "E", "O"})
                    for (const char* data : {"7", "8"})
                        out << QStringLiteral("%1,%2,%3,%4")
                                   .arg(QLatin1String(speed), QLatin1String(parity), QLatin1String(data),
                                        QLatin1String(stop));
        return out;
    }();
    return list;
}

int BaudScan::ReplyWaitMs(qint32 speed)
{
    if (speed >= 38400)
        return 100;
    if (speed >= 9600)
        return 130;
    if (speed >= 4800)
        return 150;
    if (speed >= 2400)
        return 250;
    return 550;
}

bool BaudScan::IsVersionReply(const QByteArray& bytes)
{
    return bytes.size() > kShortestReply && bytes.contains("Sys");
}

bool BaudScan::IsLineError(SerialPort::Event e)
{
    switch (e) {
    case SerialPort::Event::Frame:
    case SerialPort::Event::Overrun:
    case SerialPort::Event::RxOver:
    case SerialPort::Event::RxParity: return true;
    default: return false;
    }
}

BaudScan::BaudScan(SerialPort& port, QByteArray query, QObject* parent)
    : QObject(parent), m_port(port), m_query(std::move(query)), m_reopen(*this)
{
    m_timer.setSingleShot(true);
    connect(&m_timer, &QTimer::timeout, this, &BaudScan::onTimer);
    connect(&m_port, &SerialPort::lineEvent, this, [this](SerialPort::Event e) {
        if (m_running && IsLineError(e))
            m_lineError = true;
    });
}

BaudScan::~BaudScan()
{
    // Whoever listens may already be half gone: end quietly, but never leave the port open.
    if (m_running) {
        blockSignals(true);
        stop();
    }
}

void BaudScan::start(int comNumber)
{
    if (m_running)
        stop();
    m_candidates = Candidates();
    m_index = -1;
    m_running = true;
    m_lineError = false;
    m_port.close();
    m_port.setPortNumber(comNumber);
    if (!m_port.open()) {
        finish(Outcome::PortUnavailable, QString());
        return;
    }
    m_port.setRts(true);
    probeNext();
}

void BaudScan::stop()
{
    if (!m_running)
        return;
    finish(Outcome::Stopped, QString());
}

void BaudScan::probeNext()
{
    if (!m_running)
        return;
    ++m_index;
    if (m_index >= m_candidates.size()) {
        finish(Outcome::NotFound, QString());
        return;
    }
    const QString settings = m_candidates.at(m_index);
    emit probing(m_index, settings);
    if (!m_running)
        return; // stopped by a listener
    m_lineError = false;
    m_phase = Phase::Reopen;
    // Each candidate opens afresh, so one the driver refuses fails alone: the next one opens
    // again instead of finding the port closed.
    m_reopen.start([this, settings] { m_port.setSettings(settings); }, 1, LinkReopen::Pacing{},
                   [this](bool up) { reopened(up); });
}

void BaudScan::reopened(bool up)
{
    if (!m_running || m_phase != Phase::Reopen)
        return;
    if (!up) {
        answer(false);
        return;
    }
    // A port held open elsewhere (a pty, a USB bridge) keeps what came in across our close,
    // and the previous candidate's late reply would count for this one. Only what answers
    // this query may count, errors included.
    m_port.discardInput();
    m_lineError = false;
    m_port.setRts(true);
    m_port.write(m_query);
    if (m_port.outBufferCount() > 0) {
        m_phase = Phase::Drain;
        m_timer.start(kDrainPollMs);
        return;
    }
    startReplyWait();
}

void BaudScan::startReplyWait()
{
    SerialFrame frame;
    SerialFrame::parse(m_candidates.at(m_index), frame);
    m_phase = Phase::Reply;
    m_timer.start(std::max(0, m_replyWait(frame.speed)));
}

void BaudScan::expireWait()
{
    if (!m_running || (m_phase != Phase::Drain && m_phase != Phase::Reply))
        return;
    m_timer.stop();
    onTimer();
}

void BaudScan::onTimer()
{
    if (!m_running)
        return;
    switch (m_phase) {
    case Phase::Drain:
        if (!m_port.isOpen()) {
            answer(false);
        } else if (m_port.outBufferCount() > 0) {
            m_timer.start(kDrainPollMs);
        } else {
            startReplyWait();
        }
        return;
    case Phase::Reply: {
        if (m_lineError || m_port.inBufferCount() <= kShortestReply) {
            answer(false);
            return;
        }
        answer(IsVersionReply(m_port.readAll()));
        return;
    }
    default: return;
    }
}

void BaudScan::answer(bool answered)
{
    m_phase = Phase::Idle;
    const QString settings = m_candidates.at(m_index);
    emit probed(m_index, settings, answered);
    if (!m_running)
        return;
    if (answered)
        finish(Outcome::Found, settings);
    else
        probeNext();
}

void BaudScan::finish(Outcome outcome, const QString& settings)
{
    m_running = false;
    m_phase = Phase::Idle;
    m_timer.stop();
    m_reopen.stop(); // its completion finds the scan over and does nothing
    m_port.setRts(false);
    m_port.close();
    emit finished(outcome, settings);
}

void BaudScan::closeLink() { m_port.close(); }

void BaudScan::openLink() { m_port.open(); }

bool BaudScan::linkUp() const { return m_port.isOpen(); }
