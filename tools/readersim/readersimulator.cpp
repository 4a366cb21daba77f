/*
 * Plays a reader's command protocol on three links: a TCP server, a UDP socket and a
 * pseudo-terminal master. Bytes from every link go to consume, which splits them on separator
 * bytes into commands. TCP keeps a buffer per socket, the pty keeps m_ptyIn, and each UDP datagram
 * counts as a whole message. handleCommand passes a command to the update, camera, setup-test and
 * status handlers in turn, then to its own fixed answers and SIM: test commands. All output goes
 * through writeTo. A Peer records the link plus its socket, address or pty generation, so that
 * timers firing later can check with peerAlive that the peer is still there.
 */
#include "readersimulator.h"

#include <QFile>
#include <QFileInfo>
#include <QNetworkDatagram>
#include <QSocketNotifier>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTimer>
#include <QUdpSocket>

#include <cctype>
#include <cerrno>
#include <fcntl.h>
#include <pty.h>
#include <termios.h>
#include <unistd.h>

namespace {

// Single ACK bytes from the other side are counted, never buffered as command text.
constexpr char kAck = 0x06;
// A command that never ends (binary junk without CR) must not grow without bound.
constexpr int kMaxPendingCommand = 64 * 1024;
// Upper bounds for SIM:FLOOD and SIM:LINES, so one command cannot build an unbounded reply.
constexpr int kMaxFloodBytes = 64 * 1024 * 1024;
constexpr int kMaxLines = 100000;
// After the pty master read EOF/EIO (nobody holds the slave), look again this often.
constexpr int kPtyRetryMs = 100;

// Pads to `width` with spaces and also cuts longer text to `width`, so each column keeps its
// place.
QByteArray fieldText(QString text, int width) { return text.leftJustified(width, QLatin1Char(' '), true).toLatin1(); }

} // namespace

ReaderSimulator::ReaderSimulator(QObject* parent) : QObject(parent)
{
    m_statusStream = new QTimer(this);
    m_statusStream->setInterval(5);
    connect(m_statusStream, &QTimer::timeout, this, [this] {
        if (m_statusMode != StatusMode::Stream || !peerAlive(m_statusPeer)) {
            m_statusStream->stop();
            return;
        }
        reply(m_statusPeer, "READ ERROR 0000 continuous reading");
    });
}

void ReaderSimulator::setStatusMode(StatusMode mode)
{
    m_statusMode = mode;
    // Leaving Stream mode stops the timer at once rather than waiting for its next tick.
    if (mode != StatusMode::Stream)
        m_statusStream->stop();
}

ReaderSimulator::~ReaderSimulator() { closeAll(); }

// ---------------------------------------------------------------- TCP and UDP

bool ReaderSimulator::listenTcp(quint16 port, QString* error, const QHostAddress& address)
{
    // The server is created once; calling again closes the old listener and listens on the new
    // port, and port 0 lets the system choose one that tcpPort reports.
    if (!m_tcpServer) {
        m_tcpServer = new QTcpServer(this);
        connect(m_tcpServer, &QTcpServer::newConnection, this, &ReaderSimulator::onNewTcpConnection);
    }
    m_tcpServer->close();
    if (!m_tcpServer->listen(address, port)) {
        if (error)
            *error = m_tcpServer->errorString();
        return false;
    }
    return true;
}

bool ReaderSimulator::bindUdp(quint16 port, QString* error)
{
    if (!m_udp) {
        // Binds to loopback only; a later call rebinds on the new port.
        m_udp = new QUdpSocket(this);
        connect(m_udp, &QUdpSocket::readyRead, this, &ReaderSimulator::onUdpReadyRead);
    }
    m_udp->close();
    if (!m_udp->bind(QHostAddress::LocalHost, port)) {
        if (error)
            *error = m_udp->errorString();
        return false;
    }
    return true;
}

quint16 ReaderSimulator::tcpPort() const
{
    return m_tcpServer && m_tcpServer->isListening() ? m_tcpServer->serverPort() : 0;
}

quint16 ReaderSimulator::udpPort() const
{
    return m_udp && m_udp->state() == QAbstractSocket::BoundState ? m_udp->localPort() : 0;
}

int ReaderSimulator::tcpClientCount() const { return int(m_tcpBuffers.size()); }

void ReaderSimulator::disconnectTcpClients()
{
    // The map is cleared before the sockets are dropped, so pending timers see the peers as gone;
    // disconnect(this) keeps the disconnected handler from removing and deleting a socket a second
    // time.
    const QList<QTcpSocket*> sockets = m_tcpBuffers.keys();
    m_tcpBuffers.clear();
    for (QTcpSocket* socket : sockets) {
        socket->disconnect(this);
        socket->abort();
        socket->deleteLater();
    }
}

void ReaderSimulator::onNewTcpConnection()
{
    while (QTcpSocket* socket = m_tcpServer->nextPendingConnection()) {
        // Split replies must reach the workbench as two segments.
        socket->setSocketOption(QAbstractSocket::LowDelayOption, 1);
        // An entry in m_tcpBuffers is what makes a TCP peer count as alive.
        m_tcpBuffers.insert(socket, QByteArray());
        connect(socket, &QTcpSocket::readyRead, this, [this, socket] { onTcpReadyRead(socket); });
        connect(socket, &QTcpSocket::disconnected, this, [this, socket] {
            m_tcpBuffers.remove(socket);
            socket->deleteLater();
        });
    }
}

void ReaderSimulator::onTcpReadyRead(QTcpSocket* socket)
{
    if (!m_tcpBuffers.contains(socket))
        return;
    Peer peer;
    peer.link = Link::Tcp;
    peer.socket = socket;
    const QByteArray bytes = socket->readAll();
    // Works on a copy, because a command such as SIM:BYE can drop the socket while consume runs;
    // the buffer is written back only when the socket is still known, so a dropped socket is not
    // added back.
    QByteArray buffer = m_tcpBuffers.value(socket);
    consume(peer, buffer, bytes, false);
    if (m_tcpBuffers.contains(socket))
        m_tcpBuffers[socket] = buffer;
}

void ReaderSimulator::onUdpReadyRead()
{
    while (m_udp && m_udp->hasPendingDatagrams()) {
        const QNetworkDatagram datagram = m_udp->receiveDatagram();
        if (!datagram.isValid())
            continue;
        // Loopback only: never answer anything else, even if it somehow arrived.
        if (!datagram.senderAddress().isLoopback())
            continue;
        Peer peer;
        peer.link = Link::Udp;
        peer.address = datagram.senderAddress();
        peer.port = quint16(datagram.senderPort());
        // Each datagram starts with an empty buffer and is a whole message, so a last command
        // without a separator still runs.
        QByteArray buffer;
        consume(peer, buffer, datagram.data(), true);
    }
}

// ---------------------------------------------------------------- pseudo-terminal

bool ReaderSimulator::openPty(QString* error)
{
    // Any earlier pty, with its link and file descriptors, is closed first.
    closePty();
    int master = -1;
    int slave = -1;
    if (::openpty(&master, &slave, nullptr, nullptr, nullptr) != 0) {
        if (error)
            *error = QString::fromLocal8Bit(strerror(errno));
        return false;
    }
    // Raw from the start: an echoing slave would bounce every command straight back.
    termios tio{};
    if (::tcgetattr(slave, &tio) == 0) {
        ::cfmakeraw(&tio);
        ::tcsetattr(slave, TCSANOW, &tio);
    }
    // This pty is owned, so both descriptors are closed by closePty; the slave stays open here, so
    // reading the master does not hit EOF or EIO when the other side closes.
    startPty(master, slave, true);
    return true;
}

bool ReaderSimulator::attachPtyMaster(int masterFd)
{
    // An attached master is not owned and is never closed here, and it has no slave descriptor.
    closePty();
    if (masterFd < 0)
        return false;
    startPty(masterFd, -1, false);
    return true;
}

void ReaderSimulator::startPty(int masterFd, int slaveFd, bool owned)
{
    m_ptyMaster = masterFd;
    m_ptySlave = slaveFd;
    m_ptyOwned = owned;
    // A new generation makes every Peer from an earlier pty fail peerAlive, so delayed replies
    // cannot reach the new one.
    ++m_ptyGeneration;
    m_ptyIn.clear();
    m_ptyOut.clear();
    const char* name = ::ptsname(masterFd);
    m_ptySlavePath = name ? QString::fromLocal8Bit(name) : QString();
    ::fcntl(masterFd, F_SETFL, ::fcntl(masterFd, F_GETFL) | O_NONBLOCK);

    m_ptyReadNotifier = new QSocketNotifier(masterFd, QSocketNotifier::Read, this);
    connect(m_ptyReadNotifier, &QSocketNotifier::activated, this, &ReaderSimulator::onPtyReadable);
    // The write notifier stays disabled until flushPty has output left that the master could not
    // take.
    m_ptyWriteNotifier = new QSocketNotifier(masterFd, QSocketNotifier::Write, this);
    m_ptyWriteNotifier->setEnabled(false);
    connect(m_ptyWriteNotifier, &QSocketNotifier::activated, this, &ReaderSimulator::flushPty);
    m_ptyRetry = new QTimer(this);
    m_ptyRetry->setSingleShot(true);
    m_ptyRetry->setInterval(kPtyRetryMs);
    // After EOF or EIO the read notifier is switched off; this one-shot timer turns it back on
    // kPtyRetryMs later.
    connect(m_ptyRetry, &QTimer::timeout, this, [this] {
        if (m_ptyReadNotifier)
            m_ptyReadNotifier->setEnabled(true);
    });
}

QString ReaderSimulator::ptySlavePath() const { return m_ptySlavePath; }

bool ReaderSimulator::linkPty(const QString& linkPath, QString* error)
{
    auto fail = [error](const QString& reason) {
        if (error)
            *error = reason;
        return false;
    };
    // Without an open pty there is no device path to point a link at.
    if (m_ptyMaster < 0 || m_ptySlavePath.isEmpty())
        return fail(QStringLiteral("no pseudo-terminal is open"));
    const QFileInfo existing(linkPath);
    if (existing.isSymLink()) {
        QFile::remove(linkPath); // a stale link of an earlier run
    } else if (existing.exists()) {
        // A regular file or directory at the path is left untouched.
        return fail(QStringLiteral("%1 exists and is not a symlink").arg(linkPath));
    }
    if (!QFile::link(m_ptySlavePath, linkPath))
        return fail(QStringLiteral("cannot create the symlink %1").arg(linkPath));
    m_ptyLink = linkPath;
    return true;
}

void ReaderSimulator::closePty()
{
    if (!m_ptyLink.isEmpty()) {
        // Only our own link: another run may have replaced it meanwhile.
        if (QFileInfo(m_ptyLink).isSymLink() && QFile::symLinkTarget(m_ptyLink) == m_ptySlavePath)
            QFile::remove(m_ptyLink);
        m_ptyLink.clear();
    }
    delete m_ptyReadNotifier;
    m_ptyReadNotifier = nullptr;
    delete m_ptyWriteNotifier;
    m_ptyWriteNotifier = nullptr;
    delete m_ptyRetry;
    m_ptyRetry = nullptr;
    const bool wasOpen = m_ptyMaster >= 0;
    // Only an owned master is closed; an attached one is left to whoever passed it in.
    if (m_ptyOwned && m_ptyMaster >= 0)
        ::close(m_ptyMaster);
    if (m_ptySlave >= 0)
        ::close(m_ptySlave);
    m_ptyMaster = -1;
    m_ptySlave = -1;
    m_ptyOwned = false;
    m_ptySlavePath.clear();
    m_ptyIn.clear();
    m_ptyOut.clear();
    // ptyClosed is emitted only when a pty was actually open, so repeated calls stay quiet.
    if (wasOpen)
        emit ptyClosed();
}

void ReaderSimulator::onPtyReadable()
{
    if (m_ptyMaster < 0)
        return;
    Peer peer;
    peer.link = Link::Pty;
    // Carries the current generation, so replies sent later can tell whether this pty is still the
    // one in use.
    peer.ptyGeneration = m_ptyGeneration;
    QByteArray bytes;
    char chunk[4096];
    // The master is non-blocking, so the loop reads until EAGAIN and hands everything read in one
    // go to consume.
    for (;;) {
        const ssize_t n = ::read(m_ptyMaster, chunk, sizeof chunk);
        if (n > 0) {
            bytes.append(chunk, int(n));
            continue;
        }
        if (n < 0 && (errno == EAGAIN || errno == EINTR))
            break;
        // EOF or EIO: no one holds the slave (only possible with an attached master). Stop
        // the notifier from spinning and look again later.
        if (m_ptyReadNotifier)
            m_ptyReadNotifier->setEnabled(false);
        if (m_ptyRetry)
            m_ptyRetry->start();
        break;
    }
    if (!bytes.isEmpty())
        consume(peer, m_ptyIn, bytes, false);
}

void ReaderSimulator::flushPty()
{
    while (m_ptyMaster >= 0 && !m_ptyOut.isEmpty()) {
        const ssize_t n = ::write(m_ptyMaster, m_ptyOut.constData(), size_t(m_ptyOut.size()));
        if (n > 0) {
            // Keeps whatever a partial write left for the next attempt.
            m_ptyOut.remove(0, int(n));
            continue;
        }
        if (n < 0 && errno == EINTR)
            continue;
        break; // full (EAGAIN) or nobody reading: wait for the notifier
    }
    // The write notifier is on exactly while output is left, so flushPty runs again when the
    // master can take more.
    if (m_ptyWriteNotifier)
        m_ptyWriteNotifier->setEnabled(!m_ptyOut.isEmpty());
}

void ReaderSimulator::closeAll()
{
    // Closing the pty first removes the symlink before the network links go down.
    closePty();
    if (m_tcpServer)
        m_tcpServer->close();
    disconnectTcpClients();
    if (m_udp)
        m_udp->close();
}

// ---------------------------------------------------------------- commands

void ReaderSimulator::consume(const Peer& peer, QByteArray& buffer, const QByteArray& bytes, bool wholeMessage)
{
    // Keeps every received byte per link, separators included, until clearLog.
    m_raw[int(peer.link)].append(bytes);
    for (char c : bytes) {
        // While a picture goes out in blocks, the workbench answers with single control bytes.
        if (m_blockSender && peer.link == Link::Pty) {
            const QByteArray answer = m_blockSender->onByte(c);
            if (m_blockSender->done()) {
                if (m_blockSender->delivered())
                    ++m_picturesDelivered;
                m_blockSender.reset();
            }
            writeTo(peer, answer);
            continue;
        }
        if (c == kAck) {
            ++m_acksReceived;
            continue;
        }
        if (m_separators.contains(c)) {
            // Consecutive separators, such as CR then LF, give one command, because an empty
            // buffer is skipped.
            if (!buffer.isEmpty()) {
                const QByteArray command = buffer;
                buffer.clear();
                handleCommand(peer, command);
            }
            continue;
        }
        buffer.append(c);
        if (buffer.size() > kMaxPendingCommand)
            buffer.clear();
    }
    if (wholeMessage && !buffer.isEmpty()) {
        const QByteArray command = buffer;
        buffer.clear();
        handleCommand(peer, command);
    }
}

void ReaderSimulator::handleCommand(const Peer& peer, const QByteArray& command)
{
    m_commands.append({peer.link, command});
    emit commandReceived(peer.link, command);
    // With a fixed frame set, a pty command heard on any line but the reader's own gets a garbled
    // version reply of the same length, and nothing else is done with it; the command is still
    // logged above.
    if (m_fixedFrame && peer.link == Link::Pty && !m_fixedFrame->hear(command, FixedFrame::lineOf(m_ptyMaster))) {
        writeTo(peer, FixedFrame::garbled(m_header + m_version + m_terminator));
        return;
    }

    const QByteArray upper = command.trimmed().toUpper();
    // Any value but "0" turns the flag on: "SIM:ACK=1" and even "SIM:ACK=" set it, "SIM:ACK=0"
    // clears it; each of these is answered OK.
    auto flag = [&](const char* prefix, bool& target) {
        const QByteArray p(prefix);
        if (!upper.startsWith(p))
            return false;
        target = upper.mid(p.size()) != "0";
        reply(peer, "OK");
        return true;
    };

    // The update handler goes first; an empty answer means it took the command but sends no reply.
    if (const std::optional<QByteArray> answer = m_update.handle(command)) {
        if (!answer->isEmpty())
            reply(peer, *answer);
        return;
    }
    // Camera commands are taken from the pty and TCP only, never from UDP.
    if ((peer.link == Link::Pty || peer.link == Link::Tcp) && cameraCommand(peer, upper))
        return; // the camera's
    if (QByteArray setupReply; m_setupTest.handle(upper, setupReply)) {
        writeTo(peer, m_header + setupReply);
        return;
    }
    static const QList<QByteArray> kStatusQueries = {"?VER", "?DDMTBL", "?",       "??",   "???",   "?4",   "?5",
                                                     "?6",   "?$",      "?PRE",    "?LF",  "?PROC", "?IMG", "?IMG2",
                                                     "?VI",  "?PRTCL",  "?PRTCL2", "?ZQN", "?ZQN2", "?LAN"};
    if (m_statusMode != StatusMode::Answer && kStatusQueries.contains(upper)) {
        if (m_statusMode == StatusMode::Stream && upper == "??" && !m_statusStream->isActive()) {
            m_statusPeer = peer;
            m_statusStream->start();
        }
        return;
    }
    if (upper == "??") {
        reply(peer, m_status.listing());
    } else if (m_status.apply(command)) {
        reply(peer, "OK");
    } else if (upper == "?VER") {
        reply(peer, m_version);
    } else if (upper == "?NETSTAT") {
        // The port reported is that of the first client in m_tcpBuffers, which need not be the one
        // asking.
        quint16 peerPort = 0;
        if (!m_tcpBuffers.isEmpty())
            peerPort = m_tcpBuffers.constBegin().key()->peerPort();
        reply(peer, netstatText(tcpPort(), peerPort));
    } else if (upper == "?WHO") {
        // Without a listening server, the default TCP port is reported instead of 0.
        reply(peer, whoText(tcpPort() ? tcpPort() : kDefaultTcpPort, m_macTail));
    } else if (upper == "?") {
        reply(peer, "OK");
    } else if (upper == "?LAN") {
        reply(peer, QStringLiteral("IP=127.0.0.1,MASK=255.0.0.0,PORT=%1,MAC=02-7B-C4-%2")
                        .arg(tcpPort() ? tcpPort() : kDefaultTcpPort)
                        .arg(m_macTail)
                        .toLatin1());
    } else if (upper.startsWith("ORVANEMAC=")) {
        // Only the text before the first comma is checked. For example
        // "ORVANEMAC=02-7B-C4-0A-1B-2C" gives the tail "0A-1B-2C": eight characters, dashes at 2
        // and 5, hex digits elsewhere. It is stored upper-cased, since the check runs on the
        // upper-cased command.
        const QByteArray mac = upper.mid(10).split(',').value(0);
        static const QByteArray prefix("02-7B-C4-");
        const QByteArray tail = mac.mid(prefix.size());
        bool ok = mac.startsWith(prefix) && tail.size() == 8 && tail[2] == '-' && tail[5] == '-';
        for (int i : {0, 1, 3, 4, 6, 7})
            ok = ok && (i < tail.size() && std::isxdigit(static_cast<unsigned char>(tail.at(i))));
        if (ok)
            m_macTail = QString::fromLatin1(tail);
        reply(peer, ok ? "OK" : "NG");
    } else if (upper.startsWith("SET=") || upper == "WSETS" || upper == "RESET" || upper.startsWith("BAUD=") ||
               upper.startsWith("FRAME=")) {
        // BAUD= and FRAME= have already been noted by cameraCommand, which returns false for them,
        // so they are still answered here.
        reply(peer, "OK");
    } else if (upper == "SIM:CTRL") {
        reply(peer, QByteArray("\x02"
                               "AB"
                               "\x03\x1b\x06\x00\x7f",
                               8));
    } else if (upper == "SIM:SJIS") {
        // Splits a two-byte character across two writes with a delay between them; the timer
        // checks the peer first, as it may be gone by then.
        writeTo(peer, m_header + shiftJisFirstPart());
        const QByteArray rest = shiftJisSecondPart() + m_terminator;
        QTimer::singleShot(m_splitDelayMs, this, [this, peer, rest] {
            if (peerAlive(peer))
                writeTo(peer, rest);
        });
    } else if (upper.startsWith("SIM:LINES=")) {
        // Negative or non-numeric counts give 0 lines; SIM:LINES=3 sends LINE1 to LINE3, each with
        // header and terminator, in one write.
        const int n = qBound(0, upper.mid(10).toInt(), kMaxLines);
        QByteArray out;
        for (int i = 1; i <= n; ++i)
            out += m_header + "LINE" + QByteArray::number(i) + m_terminator;
        writeTo(peer, out);
    } else if (upper.startsWith("SIM:FLOOD=")) {
        // Whole lines are added until the size reaches at least n, so the output can pass n by
        // less than one line, which the reserve allows for; n of 0 writes nothing.
        const int n = qBound(0, upper.mid(10).toInt(), kMaxFloodBytes);
        static const QByteArray line("The quick brown fox jumps over the lazy dog 0123456789 ABCDEFGHIJ");
        QByteArray out;
        out.reserve(n + line.size() + m_terminator.size());
        while (out.size() < n)
            out += line + m_terminator;
        writeTo(peer, out);
    } else if (flag("SIM:ACK=", m_ackMode) || flag("SIM:ECHO=", m_echo)) {
        // handled
    } else if (upper.startsWith("SIM:STATUS=")) {
        const QByteArray mode = upper.mid(11);
        const bool known = mode == "ANSWER" || mode == "SILENT" || mode == "STREAM";
        // An unknown mode is answered NG and leaves the current mode as it is.
        if (known)
            setStatusMode(mode == "SILENT"   ? StatusMode::Silent
                          : mode == "STREAM" ? StatusMode::Stream
                                             : StatusMode::Answer);
        reply(peer, known ? "OK" : "NG");
    } else if (upper == "SIM:BYE") {
        dropPeer(peer);
    } else {
        // Echoes the command as received, not the upper-cased form.
        reply(peer, m_echo ? command : QByteArray("OK"));
    }
}

// ---------------------------------------------------------------- camera

QByteArray ReaderSimulator::cameraPicture(int sizeOption) const
{
    // A picture given with setCameraPicture is sent every time; otherwise a test picture is
    // generated with a value that changes with each picture started.
    return m_cameraPicture.isEmpty() ? simcamera::TestPicture(sizeOption, m_picturesStarted * 7) : m_cameraPicture;
}

bool ReaderSimulator::cameraCommand(const Peer& peer, const QByteArray& upper)
{
    // "I" only arms the camera; nothing is sent until an O command follows.
    if (upper == "I") {
        m_pictureArmed = true;
        return true;
    }
    // O1 to O4 choose size options 0 to 3 and disarm; without arming, the command is still taken
    // but sends nothing.
    if (upper.size() == 2 && upper[0] == 'O' && upper[1] >= '1' && upper[1] <= '4') {
        if (m_pictureArmed) {
            m_pictureArmed = false;
            sendPicture(peer, upper[1] - '1');
        }
        return true;
    }
    if (upper.startsWith("BAUD=")) {
        m_cameraBaud = upper.mid(5).toInt();
        return false; // answered as before
    }
    if (upper.startsWith("FRAME=")) {
        m_cameraFrame = upper.mid(6).toInt();
        return false;
    }
    // GOUTSIZE starts repeat mode and sends the first picture at once; later pictures follow each
    // FIN.
    if (upper.startsWith("GOUTSIZE=")) {
        m_multiOn = true;
        m_multiSize = qBound(0, upper.mid(9).toInt(), 3);
        sendPicture(peer, m_multiSize);
        return true;
    }
    if (upper == "FIN") {
        if (m_multiOn) {
            // The next picture follows 100 ms after the FIN, only while repeat mode is still on
            // and the peer still alive.
            QTimer::singleShot(100, this, [this, peer] {
                if (m_multiOn && peerAlive(peer))
                    sendPicture(peer, m_multiSize);
            });
        }
        return true;
    }
    // Ends repeat mode and any block transfer, but returns false so the command is still answered
    // by the handlers after this one.
    if (upper == "MODE=0") {
        m_multiOn = false;
        m_pictureArmed = false;
        m_blockSender.reset();
    }
    return false;
}

void ReaderSimulator::sendPicture(const Peer& peer, int sizeOption)
{
    const QByteArray file = cameraPicture(sizeOption);
    m_lastPicture = file;
    ++m_picturesStarted;
    if (peer.link == Link::Tcp) {
        // Over the network the picture goes in typed blocks with the decoded text.
        QByteArray stream = simcamera::NetStream(file, m_netResult, false, m_netResultLast);
        // The Silence fault cuts the stream to its first half, so the receiver waits for bytes
        // that never come.
        if (m_cameraFault == simcamera::Fault::Silence)
            stream.truncate(stream.size() / 2);
        writeTo(peer, stream);
        return;
    }
    if (m_cameraLink == CameraLink::Usb) {
        writeTo(peer, simcamera::UsbStream(file, m_cameraFault));
        return;
    }
    // Only the first block goes out here; consume passes each later pty byte to the sender, which
    // answers with the next.
    m_blockSender = std::make_unique<simcamera::BlockSender>(file, m_cameraFault);
    writeTo(peer, m_blockSender->start());
}

void ReaderSimulator::reply(const Peer& peer, const QByteArray& text) { writeTo(peer, m_header + text + m_terminator); }

bool ReaderSimulator::peerAlive(const Peer& peer) const
{
    switch (peer.link) {
    // Same generation means the same pty as when the Peer was made.
    case Link::Pty: return m_ptyMaster >= 0 && peer.ptyGeneration == m_ptyGeneration;
    case Link::Tcp: return peer.socket && m_tcpBuffers.contains(peer.socket.data());
    case Link::Udp: return m_udp != nullptr && m_udp->state() == QAbstractSocket::BoundState;
    }
    return false;
}

void ReaderSimulator::writeTo(const Peer& peer, const QByteArray& bytes)
{
    if (bytes.isEmpty() || !peerAlive(peer))
        return;
    // Terminators are counted only in ACK mode and only on links that can answer with ACK, i.e.
    // not UDP.
    if (m_ackMode && peer.link != Link::Udp && !m_terminator.isEmpty())
        m_terminatorsSent += int(bytes.count(m_terminator));
    switch (peer.link) {
    case Link::Pty:
        // Queued first, so bytes the master cannot take now are kept in order for the write
        // notifier.
        m_ptyOut += bytes;
        flushPty();
        break;
    case Link::Tcp: peer.socket->write(bytes); break;
    case Link::Udp:
        // A second loopback check, so no datagram ever leaves this machine.
        if (peer.address.isLoopback())
            m_udp->writeDatagram(bytes, peer.address, peer.port);
        break;
    }
}

void ReaderSimulator::dropPeer(const Peer& peer)
{
    switch (peer.link) {
    case Link::Pty:
        // Not from inside our own notifier callback: that would delete the notifier under it.
        QTimer::singleShot(0, this, [this, peer] {
            if (peerAlive(peer))
                closePty();
        });
        break;
    case Link::Tcp:
        if (peer.socket)
            peer.socket->disconnectFromHost();
        break;
    // UDP has no connection to drop.
    case Link::Udp: break;
    }
}

// UDP peers are not included, since no sender address is kept between datagrams.
void ReaderSimulator::sendToAll(const QByteArray& bytes)
{
    if (m_ptyMaster >= 0) {
        Peer pty;
        pty.link = Link::Pty;
        pty.ptyGeneration = m_ptyGeneration;
        writeTo(pty, bytes);
    }
    const QList<QTcpSocket*> sockets = m_tcpBuffers.keys();
    for (QTcpSocket* socket : sockets) {
        Peer tcp;
        tcp.link = Link::Tcp;
        tcp.socket = socket;
        writeTo(tcp, bytes);
    }
}

QList<QByteArray> ReaderSimulator::commandTexts() const
{
    QList<QByteArray> texts;
    for (const Command& c : m_commands)
        texts.append(c.text);
    return texts;
}

void ReaderSimulator::clearLog()
{
    // m_picturesDelivered and the camera counters are not reset here.
    m_commands.clear();
    m_raw.clear();
    m_acksReceived = 0;
    m_terminatorsSent = 0;
}

// ---------------------------------------------------------------- fixed texts

QByteArray ReaderSimulator::netstatText(quint16 tcpPort, quint16 peerPort)
{
    // Columns 1-6 protocol, 7-28 local, 29-50 remote, 51 on the state.
    const QString local = QStringLiteral("127.0.0.1:%1").arg(tcpPort);
    const QString remote = peerPort ? QStringLiteral("127.0.0.1:%1").arg(peerPort) : QStringLiteral("0.0.0.0:0");
    return fieldText(QStringLiteral("TCP"), 6) + fieldText(local, 22) + fieldText(remote, 22) +
           (peerPort ? QByteArray("ESTABLISHED") : QByteArray("LISTEN"));
}

QByteArray ReaderSimulator::whoText(quint16 tcpPort, const QString& macTail)
{
    // Columns 1-16 name, 17-21 port (five digits), 22-45 address, 46-58 MAC prefix,
    // 59-66 the last three MAC bytes.
    return fieldText(QStringLiteral("READERSIM"), 11) + "PORT=" + QByteArray::number(tcpPort).rightJustified(5, '0') +
           fieldText(QStringLiteral(" IP=127.0.0.1"), 24) + "MAC=02-7B-C4-" + fieldText(macTail, 8);
}

// 日本語 in Shift-JIS is 93 FA 96 7B 8C EA; the first write ends with 96, the lead byte of 本.
QByteArray ReaderSimulator::shiftJisFirstPart() { return QByteArray("\x93\xfa\x96", 3); }

QByteArray ReaderSimulator::shiftJisSecondPart() { return QByteArray("\x7b\x8c\xea", 3); }
