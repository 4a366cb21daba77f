#pragma once

#include "app/linkkind.h"
#include "link/linkfailure.h"
#include "link/portinfo.h"
#include "link/serialport.h"

#include <QAbstractSocket>
#include <QHostAddress>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QTimer>
#include <array>
#include <functional>
#include <memory>

class ReaderServer;
class QTcpSocket;
class QUdpSocket;
struct AppState;

// "192.168.001.010" is decimal with leading zeros, not octal.
QString NormaliseDottedAddress(const QString& host);

// The widgets the link control drives; the main window implements it, tests fake it.
class LinkView {
public:
    virtual ~LinkView() = default;
    // Exactly one Setup menu kind (0, 1, 3, 4, 5) is checked.
    virtual void setKindChecked(int kind) = 0;
    virtual void setSpeedItems(bool enabled, bool check9600, bool check115k) = 0;
    virtual void setLampPanelEnabled(bool on) = 0;
    // Link icon, window icon and image-area colour: 1 up, 0 down, -1 opening, 2 up with CTS low.
    virtual void setLinkPictures(LinkPicture picture) = 0;
    // Tooltip of the link icon, copied to the image area.
    virtual void setLinkTooltip(const QString& text) = 0;
    virtual QString linkTooltip() const = 0;
    virtual void showPortInfo(const PortInfo& info) = 0;
    // Application title; the caption adds the log-file suffix.
    virtual void setAppTitle(const QString& title) = 0;
    virtual void setServerCaptions(const QString& barcode, const QString& image) = 0;
    virtual void showError(const QString& text) = 0;   // message box, OK only
    virtual void showWarning(const QString& text) = 0; // warning box
};

// Opening and closing the five link kinds of the main window, the link state every sender
// tests, and what the window shows of it.
class LinkControl : public QObject {
    Q_OBJECT
public:
    enum Endpoint { RS232C = 0, USB = 1, TCP = 2 };

    // `rs232c` and `usb` are the serial endpoints (owned); `portFinder` returns the next reader
    // port above `after` (0 for none) or -1 with `error` set when it cannot run.
    LinkControl(AppState& state, LinkView& view, std::unique_ptr<SerialPort> rs232c, std::unique_ptr<SerialPort> usb,
                QObject* parent = nullptr);
    ~LinkControl() override;

    using PortFinder = std::function<int(int after, QString* error)>;
    void setPortFinder(PortFinder f) { m_portFinder = std::move(f); }

    SerialPort* comRS232C() const { return m_rs232c.get(); }
    SerialPort* comUSB() const { return m_usb.get(); }
    QTcpSocket* wsTCP() const { return m_tcp; }
    QUdpSocket* wsUDP() const { return m_udp; }
    // The barcode and image servers: started and stopped here, served by their own objects.
    ReaderServer* wsBAR0() const { return m_bar; }
    ReaderServer* wsBMP0() const { return m_bmp; }

    // The serial endpoint of the current kind, or null for network kinds.
    SerialPort* currentSerial() const;

    // Endpoint parameters (loaded from the settings at window load, edited by the dialog).
    // Ports are kept as given: one outside 0-65535 makes the open fail, it is never bent
    // into range (only the dialog's boxes limit what is typed).
    QString tcpRemoteHost;
    int tcpRemotePort = 0;
    QString udpRemoteHost;
    int udpRemotePort = 49460;
    QString UdpTargetHost;
    int barcodePort = 0;
    int imagePort = 0;
    // The servers listen on this address; empty: on every address.
    QString serverAddress;
    // Server connection limits (1-64) and idle time-outs of the accepted connections; the
    // properties dialog edits them, the servers read them when they accept.
    int barcodeMaxConnections = 64;
    int imageMaxConnections = 64;
    int barcodeTimeoutMs = 4000;
    int imageTimeoutMs = 8000;
    bool barcodeTimeoutOn = false;
    bool imageTimeoutOn = false;
    void loadParameters();

    bool anyImageTransferBusy() const;

    void fncComm_Open();
    void fncComm_Close();
    void fncRS232_Open();
    void fncRS232_Close();
    void fncUSB_Open();
    void fncUSB_Close();
    void fncTCPC_Open();
    void fncTCPC_Close();
    void fncUDP_Open();
    void fncUDP_Close();
    void fncTCPS_Open();
    void fncTCPS_Close();

    void ShowLinkState(int state, const QString& text);
    void ShowPortInfo(int kind);
    PortInfo portInfoFor(int kind) const;

    // RTS/DTR lamp click: 0 DSR, 1 DTR, 2 CTS, 3 RTS.
    void clickLamp(int lamp);
    // After resume from suspend: reopen the serial endpoints that were open.
    void reopenSerialAfterResume();

    // Setup menu kind entries (before the properties dialog is dispatched).
    void selectKind(int kind);

    QString executableTitle() const;

    // Why the link is down, when it did not open or went down by itself; None otherwise.
    const LinkFailure& failure() const { return m_failure; }

signals:
    // The link's byte stream ends here (a close, or an open starting afresh): the receive
    // path shows what it still holds of an unfinished character.
    void heldByteReset();
    // Endpoint 0 RS-232C, 1 USB or 2 TCP client is about to open afresh: whoever had claimed
    // its bytes (a picture capture) loses them to the views again.
    void streamRestarting(int endpoint);
    void linkOpened();
    void linkClosed();
    // New data on a link endpoint (the receive path connects these).
    void tcpReadyRead();
    void udpReadyRead();

private:
    void commonSteps(int kind);
    bool openSerial(SerialPort& port, int number, bool rtsOn, QString* error);
    void closeSerial(SerialPort& port);
    void onSocketError(bool isTcp);
    void showServerCaptions();
    bool startServers();
    void abortTcpQuietly();
    LinkFailure serialFailure(const SerialPort& port, int number, const QString& error) const;
    LinkFailure tcpFailure() const;
    // After a close the link did not ask for: the panel says why.
    void showFailureAfterClose(int kind, LinkFailure failure);

    AppState& m_state;
    LinkView& m_view;
    std::unique_ptr<SerialPort> m_rs232c;
    std::unique_ptr<SerialPort> m_usb;
    QTcpSocket* m_tcp = nullptr;
    QUdpSocket* m_udp = nullptr;
    ReaderServer* m_bar = nullptr;
    ReaderServer* m_bmp = nullptr;
    QTimer m_tmrTCP;
    PortFinder m_portFinder;
    bool m_closingTcp = false;
    // The TCP connect wait runs: its errors are judged when it ends.
    bool m_opening = false;
    LinkFailure m_failure;
    // The TCP client's last error since its connect began.
    QAbstractSocket::SocketError m_tcpError = QAbstractSocket::UnknownSocketError;
    QString m_tcpErrorText;
};
