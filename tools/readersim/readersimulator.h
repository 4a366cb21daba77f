#pragma once

#include "statuslisting.h"

#include <QByteArray>
#include <QHash>
#include <QHostAddress>
#include <QList>
#include <QObject>
#include <QPointer>
#include <QString>

#include "camera.h"
#include "fixedframe.h"
#include "updatemode.h"
#include "setuptest.h"

#include <memory>

class QSocketNotifier;
class QTcpServer;
class QTcpSocket;
class QTimer;
class QUdpSocket;

// A barcode reader in software, for trying and testing the workbench without hardware.
// It listens on a pseudo-terminal, on TCP and on UDP, all on loopback only. Commands are
// separated by CR or LF (the workbench frames them CR + command + CR by default, several may
// come in one write; empty ones are ignored). Every reply is header + text + terminator,
// header empty and terminator CR by default.
//
// Commands it knows (case does not matter):
//   ?ver          version report, longer than 10 bytes, containing "Sys"
//   ?netstat      fixed columns: the connection state from column 51 ("ESTABLISHED" while a
//                 TCP client is connected, else "LISTEN")
//   ?who          fixed columns: TCP port in columns 17-21, last three MAC bytes in 59-66
//   ?             "OK"
//   ?LAN          the network settings in one line
//   ORVANEMAC=02-7B-C4-XX-XX-XX,...   takes the last three bytes as its MAC; "OK" (or "NG")
//   SET=..., WSETS, RESET, BAUD=..., FRAME=...   "OK"
//   SIM:CTRL      a reply with control bytes: 02 'A' 'B' 03 1B 06 00 7F, then the terminator
//   SIM:SJIS      the Shift-JIS text 日本語 in two writes, the first ending with the lead
//                 byte of the second character
//   SIM:LINES=n   n lines "LINE1".."LINEn", each with the terminator, in one write
//   SIM:FLOOD=n   about n bytes of text lines in one go
//   SIM:ACK=1|0   ACK mode on/off; SIM:ECHO=1|0 echo mode on/off (both reply "OK")
//   SIM:BYE       drops the link it came on (TCP: disconnects; pty: closes the master)
// Anything else is echoed back (echo mode, the default) or answered "OK".
//
// The camera (pty only): "i" followed by a size command "o1".."o4" sends a picture, over
// RS-232C as "IMG" + CR and XMODEM checksum blocks answered by the workbench, over USB as
// "IMG" + one byte and 128-byte packets. "MODE=3".."MODE=6" followed by "GOUTSIZE=n" starts
// Multi output over USB: one picture now and one after every "FIN", until "MODE=0".
// "BAUD=n" and "FRAME=n" change its notion of the line (a pty has no speed to change).
// Commands of the capture ("i", "oN", "GOUTSIZE=n", "FIN") are not answered.
//
// ACK mode: the reader expects one ACK (0x06) for every terminator it sends on the pty or
// TCP. ACK bytes are taken out of the incoming stream wherever they appear and counted.
class ReaderSimulator : public QObject {
    Q_OBJECT
public:
    enum class Link { Pty, Tcp, Udp };
    Q_ENUM(Link)

    struct Command {
        Link link;
        QByteArray text;
    };

    static constexpr quint16 kDefaultTcpPort = 27110;
    static constexpr quint16 kDefaultUdpPort = 49460;

    explicit ReaderSimulator(QObject* parent = nullptr);
    ~ReaderSimulator() override;

    // --- links; every socket is bound to 127.0.0.1, port 0 picks a free one ---
    bool listenTcp(quint16 port = kDefaultTcpPort, QString* error = nullptr,
                   const QHostAddress& address = QHostAddress(QHostAddress::LocalHost));
    bool bindUdp(quint16 port = kDefaultUdpPort, QString* error = nullptr);
    quint16 tcpPort() const; // 0 when not listening
    quint16 udpPort() const; // 0 when not bound
    int tcpClientCount() const;
    void disconnectTcpClients();

    // Makes a pty pair and plays the reader on its master. The slave stays open here too, so
    // the workbench may close and reopen it as often as it likes.
    bool openPty(QString* error = nullptr);
    // Plays the reader on a pty master the caller made (not closed by the simulator).
    bool attachPtyMaster(int masterFd);
    QString ptySlavePath() const;
    // A symlink at linkPath naming the slave device (e.g. a COMn entry of the ports folder).
    bool linkPty(const QString& linkPath, QString* error = nullptr);
    // Closes the pty (the workbench sees its device go away) and removes the symlink.
    void closePty();
    void closeAll();

    // --- behaviour ---
    void setEcho(bool on) { m_echo = on; }
    bool echo() const { return m_echo; }
    void setAckMode(bool on) { m_ackMode = on; }
    bool ackMode() const { return m_ackMode; }
    void setReplyHeader(const QByteArray& header) { m_header = header; }
    QByteArray replyHeader() const { return m_header; }
    void setReplyTerminator(const QByteArray& terminator) { m_terminator = terminator; }
    QByteArray replyTerminator() const { return m_terminator; }
    // Bytes that end a command; CR and LF by default.
    void setCommandSeparators(const QByteArray& separators) { m_separators = separators; }
    void setVersionReport(const QByteArray& report) { m_version = report; }
    QByteArray versionReport() const { return m_version; }
    // Last three bytes of the MAC address, "XX-XX-XX".
    void setMacTail(const QString& tail) { m_macTail = tail; }
    QString macTail() const { return m_macTail; }
    // Pause between the two writes of a split reply, so they arrive as two chunks.
    void setSplitDelayMs(int ms) { m_splitDelayMs = ms; }
    // A reader fixed to one speed and stop bits on the pty (fixedframe.h); null: any line.
    void setFixedFrame(std::unique_ptr<FixedFrame> frame) { m_fixedFrame = std::move(frame); }
    const FixedFrame* fixedFrame() const { return m_fixedFrame.get(); }

    // --- camera ---
    enum class CameraLink { Rs232c, Usb };
    void setCameraLink(CameraLink link) { m_cameraLink = link; }
    CameraLink cameraLink() const { return m_cameraLink; }
    // The BMP file sent for every picture; empty: the generated test picture of the size asked.
    void setCameraPicture(const QByteArray& file) { m_cameraPicture = file; }
    // Network pictures: the result text sent with each, and whether it comes after the
    // picture and ends the stream (header byte 9 = 255) rather than before it.
    void setNetResult(const QByteArray& text, bool last = false)
    {
        m_netResult = text;
        m_netResultLast = last;
    }
    // A fault made in every picture from now on.
    void setCameraFault(simcamera::Fault fault) { m_cameraFault = fault; }
    // What the camera sends for size option 0–3 (the given picture, or the test picture).
    QByteArray cameraPicture(int sizeOption) const;
    // The line as the reader was last told: speed and frame number (4 = 8N1).
    int cameraBaud() const { return m_cameraBaud; }
    int cameraFrame() const { return m_cameraFrame; }
    int picturesStarted() const { return m_picturesStarted; }
    // The file of the last picture sent.
    QByteArray lastPicture() const { return m_lastPicture; }
    // RS-232C pictures whose every block and end were acknowledged.
    int picturesDelivered() const { return m_picturesDelivered; }

    // How the reader answers the status queries of a configuration save: with its listing,
    // not at all, or with a listing that never stops (a reader left in continuous reading).
    enum class StatusMode { Answer, Silent, Stream };
    void setStatusMode(StatusMode mode);
    StatusListing& status() { return m_status; }
    // The update mode (UPDATE … EXIT) and what it stored.
    UpdateMode& update() { return m_update; }
    // The setup test and its "?TESTIP" result (setuptest.h).
    SetupTestSim& setupTest() { return m_setupTest; }

    // --- what happened ---
    QList<Command> commands() const { return m_commands; }
    QList<QByteArray> commandTexts() const;
    // Every byte received on the link, ACKs included, in order.
    QByteArray rawReceived(Link link) const { return m_raw.value(int(link)); }
    int acksReceived() const { return m_acksReceived; }
    // Terminators sent while ACK mode was on (what should have been acknowledged).
    int terminatorsSent() const { return m_terminatorsSent; }
    void clearLog();

    // Writes bytes unframed to every connected pty/TCP peer (unsolicited data).
    void sendToAll(const QByteArray& bytes);

    // The fixed-column texts (without header and terminator).
    static QByteArray netstatText(quint16 tcpPort, quint16 peerPort);
    static QByteArray whoText(quint16 tcpPort, const QString& macTail);
    static QByteArray shiftJisFirstPart();
    static QByteArray shiftJisSecondPart();

signals:
    void commandReceived(ReaderSimulator::Link link, const QByteArray& command);
    void ptyClosed();

private:
    struct Peer {
        Link link = Link::Pty;
        QPointer<QTcpSocket> socket;
        QHostAddress address;
        quint16 port = 0;
        int ptyGeneration = 0;
    };

    void onNewTcpConnection();
    void onTcpReadyRead(QTcpSocket* socket);
    void onUdpReadyRead();
    void onPtyReadable();
    void flushPty();
    void consume(const Peer& peer, QByteArray& buffer, const QByteArray& bytes, bool wholeMessage);
    void handleCommand(const Peer& peer, const QByteArray& command);
    void reply(const Peer& peer, const QByteArray& text);
    void writeTo(const Peer& peer, const QByteArray& bytes);
    bool peerAlive(const Peer& peer) const;
    void dropPeer(const Peer& peer);
    void startPty(int masterFd, int slaveFd, bool owned);

    QTcpServer* m_tcpServer = nullptr;
    QUdpSocket* m_udp = nullptr;
    QHash<QTcpSocket*, QByteArray> m_tcpBuffers;

    int m_ptyMaster = -1;
    int m_ptySlave = -1;
    bool m_ptyOwned = false;
    int m_ptyGeneration = 0;
    QString m_ptySlavePath;
    QString m_ptyLink;
    QSocketNotifier* m_ptyReadNotifier = nullptr;
    QSocketNotifier* m_ptyWriteNotifier = nullptr;
    QTimer* m_ptyRetry = nullptr;
    QByteArray m_ptyIn;
    QByteArray m_ptyOut;

    bool m_echo = true;
    bool m_ackMode = false;
    QByteArray m_header;
    QByteArray m_terminator = QByteArray("\r");
    QByteArray m_netResult;
    bool m_netResultLast = false;
    QByteArray m_separators = QByteArray("\r\n");
    QByteArray m_version = QByteArray("ReaderSim SysVer 1.05.00 Boot 1.00");
    QString m_macTail = QStringLiteral("00-2A-0B");
    int m_splitDelayMs = 100;

    bool cameraCommand(const Peer& peer, const QByteArray& upper);
    void sendPicture(const Peer& peer, int sizeOption);

    CameraLink m_cameraLink = CameraLink::Rs232c;
    QByteArray m_cameraPicture;
    QByteArray m_lastPicture;
    simcamera::Fault m_cameraFault = simcamera::Fault::None;
    int m_cameraBaud = 9600;
    int m_cameraFrame = 4;
    bool m_pictureArmed = false; // "i" came; the size command starts the picture
    bool m_multiOn = false;
    int m_multiSize = 0;
    int m_picturesStarted = 0;
    int m_picturesDelivered = 0;
    std::unique_ptr<simcamera::BlockSender> m_blockSender;

    std::unique_ptr<FixedFrame> m_fixedFrame;
    StatusListing m_status;
    UpdateMode m_update;
    SetupTestSim m_setupTest;
    StatusMode m_statusMode = StatusMode::Answer;
    QTimer* m_statusStream = nullptr;
    Peer m_statusPeer;

    QList<Command> m_commands;
    QHash<int, QByteArray> m_raw;
    int m_acksReceived = 0;
    int m_terminatorsSent = 0;
};
