#pragma once

#include <QObject>
#include <functional>

struct AppState;
class LinkControl;
class QWidget;
class TransferService;

// Whether the main window may close now, and the links' way out when it does. A pumped wait
// (speed change, link open, a dialog) still on the stack uses the window: the close waits
// until it has unwound and then goes through. A macro, a reply collection, a link opening or a
// transfer refuses it; output still queued on a serial port drops that link first and the
// next request closes.
class WindowClose : public QObject {
    Q_OBJECT
public:
    WindowClose(AppState& state, LinkControl& link, TransferService& transfers, std::function<bool()> linkOpening,
                QWidget& window);

    // From the window's closeEvent: true when it may close (the links are closed by then).
    bool mayClose();

private:
    bool refused();

    AppState& m_state;
    LinkControl& m_link;
    TransferService& m_transfers;
    std::function<bool()> m_linkOpening;
    QWidget& m_window;
    bool m_pending = false;
};
