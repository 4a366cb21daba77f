/*
 * Decides whether the main window may close and, when it may, shuts the links down. mayClose()
 * first checks for a pumped operation. While one runs, it refuses and starts a retry timer that
 * polls until the operation ends and then closes the window again. Otherwise refused() turns the
 * close down for busy states. Only when nothing refuses is the capture stream cleared and the
 * network sockets and open serial ports closed.
 */
#include "mainwindow/windowclose.h"

#include "app/appstate.h"
#include "link/linkcontrol.h"
#include "transfer/transferservice.h"

#include <QTcpSocket>
#include <QTimer>
#include <QUdpSocket>
#include <QWidget>

namespace {

// How often a close refused during a pumped operation is tried again.
constexpr int kClosePollMs = 50;

} // namespace

WindowClose::WindowClose(AppState& state, LinkControl& link, TransferService& transfers,
                         std::function<bool()> linkOpening, QWidget& window)
    : QObject(&window), m_state(state), m_link(link), m_transfers(transfers), m_linkOpening(std::move(linkOpening)),
      m_window(window)
{}

bool WindowClose::mayClose()
{
    if (m_state.operationRunning()) {
        // m_pending stops repeated close requests from starting more than one retry timer. It is
        // cleared just before the retry closes the window, so that close runs mayClose() afresh.
        if (!m_pending) {
            m_pending = true;
            auto* retry = new QTimer(this);
            retry->setInterval(kClosePollMs);
            connect(retry, &QTimer::timeout, this, [this, retry] {
                if (m_state.operationRunning())
                    return;
                retry->deleteLater();
                m_pending = false;
                m_window.close();
            });
            retry->start();
        }
        return false;
    }
    if (refused())
        return false;
    m_state.HexCaptureStream.clear();
    m_link.wsUDP()->abort();
    m_link.wsTCP()->abort();
    for (SerialPort* p : {m_link.comRS232C(), m_link.comUSB()}) {
        if (p->isOpen()) {
            p->setRts(false);
            p->close();
        }
    }
    return true;
}

bool WindowClose::refused()
{
    if (m_state.MacroRunning || m_state.ReplyCapture != 0 || m_linkOpening() || m_state.anyImageTransferBusy() ||
        m_transfers.running())
        return true;
    // Output still queued on a serial link: drop the link first, close on the next request.
    for (auto [port, kind] : {std::pair{m_link.comUSB(), 1}, std::pair{m_link.comRS232C(), 0}}) {
        // The USB port is checked first. Only the first port with queued output is closed, and
        // returning true refuses this close.
        if (port->isOpen() && port->outBufferCount() > 0) {
            if (kind == 1)
                m_link.fncUSB_Close();
            else
                m_link.fncRS232_Close();
            return true;
        }
    }
    return false;
}
