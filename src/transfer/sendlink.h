#pragma once

#include "app/appstate.h"

#include <QByteArray>
#include <QObject>
#include <QPointer>

class LinkControl;
class SerialPort;
class TransmitPath;

// The link as a file send sees it: whether it is up, a write, what is still queued, and CTS.
// Tests put a double here; the program uses `MainLinkTarget`.
class SendLink : public QObject {
    Q_OBJECT
public:
    using QObject::QObject;
    virtual LinkKind kind() const = 0;
    virtual bool isUp() const = 0;
    virtual void write(const QByteArray& bytes) = 0;
    // Bytes written but not yet gone (our buffer plus the driver's output queue).
    virtual qint64 queued() const = 0;
    virtual bool cts() const = 0;
    // Handshaking of a serial link (0 none … 3 both); -1 for other links.
    virtual int handshaking() const { return -1; }
    virtual void setHandshaking(int) {}

signals:
    // Some of the queued bytes left: a waiting send may go on.
    void drained();
    // The link went down.
    void lost();
};

// The main link of the window, for the link kind chosen when the send starts.
class MainLinkTarget : public SendLink {
    Q_OBJECT
public:
    MainLinkTarget(AppState& state, LinkControl& link, TransmitPath& tx, QObject* parent = nullptr);

    LinkKind kind() const override { return static_cast<LinkKind>(m_kind); }
    bool isUp() const override;
    void write(const QByteArray& bytes) override;
    qint64 queued() const override;
    bool cts() const override;
    int handshaking() const override;
    void setHandshaking(int mode) override;

private:
    SerialPort* serial() const;

    AppState& m_state;
    LinkControl& m_link;
    TransmitPath& m_tx;
    int m_kind;
};
