/*
 * Runs the setup result fetch behind the Setup_GetRet key. It claims the transfer service, sets a
 * wait cursor and starts a SetupResultFetch, which sends through the transmit path and gets the
 * replies captured by the receive path. On finishing, the cursor is restored, an incomplete reply
 * is also shown raw with a status message, the parsed result goes into the setup panel and the
 * transfer scope is released.
 */
#include "mainwindow/setuptest.h"

#include "app/appstate.h"
#include "commands/menuregistry.h"
#include "commands/setupreport.h"
#include "link/linkcontrol.h"
#include "link/receivepath.h"
#include "link/serialport.h"
#include "link/transmitpath.h"
#include "mainwindow/setuppanel.h"

#include <QApplication>

// m_parts is declared before m_fetch, so it is built first and the send callback may use it; a
// cancel from the transfer service goes straight to the fetch.
SetupTestFeature::SetupTestFeature(Parts parts, QObject* parent)
    : QObject(parent), m_parts(std::move(parts)),
      m_fetch(m_parts.state, [this](const QString& text) { m_parts.tx.SendFramed(text); })
{
    connect(&m_parts.rx, &ReceivePath::replyCaptured, &m_fetch, &SetupResultFetch::textCaptured);
    connect(&m_fetch, &SetupResultFetch::finished, this, &SetupTestFeature::finished);
    connect(&m_parts.transfers, &TransferService::cancelRequested, &m_fetch, &SetupResultFetch::cancel);
}

SetupTestFeature::~SetupTestFeature()
{
    // If the wait cursor is still set, it is restored here so the override cursor stack stays
    // balanced.
    if (m_cursor)
        QApplication::restoreOverrideCursor();
}

void SetupTestFeature::registerWith(MenuRegistry& menus)
{
    menus.registerKey(QStringLiteral("Setup_GetRet"), [this] { fncSetup_GetRet(); });
}

void SetupTestFeature::fncSetup_GetRet()
{
    // The result comes over the serial links only.
    const SerialPort* port = m_parts.link.currentSerial();
    // Without an open serial port, or while a fetch is already running, the key does nothing.
    if (!port || !port->isOpen() || m_fetch.running())
        return;
    std::optional<TransferService::Scope> scope = m_parts.transfers.begin(QStringLiteral("Setup result"));
    if (!scope) // another transfer owns the link
        return;
    // The scope stays in the member until finished resets it, which keeps the transfer service
    // busy for the whole fetch.
    m_scope.emplace(std::move(*scope));
    QApplication::setOverrideCursor(Qt::WaitCursor);
    m_cursor = true;
    m_fetch.start();
}

void SetupTestFeature::finished(const QString& reply, bool complete)
{
    if (m_cursor) {
        QApplication::restoreOverrideCursor();
        m_cursor = false;
    }
    if (!complete) {
        // Whatever came is the user's to read, as it would have been without the fetch.
        if (!reply.isEmpty())
            m_parts.show(reply);
        m_parts.status(QStringLiteral("Setup result: the reader's reply did not end; showing what came"));
    }
    // The reply is parsed and shown whether or not it was complete.
    m_parts.panel.showResult(setupreport::Parse(reply));
    m_scope.reset();
}
