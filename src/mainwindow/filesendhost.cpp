/*
 * Adapts the main window to the FileSendHost interface that file sending calls. Each override
 * reads or sets state through the AppState, TransmitRow and ControlCharPanel references stored at
 * construction, so those objects must outlive the host. The open dialog lives in the replaceable
 * askFile member, which askFileToSend wraps in an OperationHold. openLink hands out a fresh
 * MainLinkTarget over the shared link and transmit path for each send.
 */
#include "mainwindow/filesendhost.h"

#include "app/appstate.h"
#include "mainwindow/controlcharpanel.h"
#include "mainwindow/transmitrow.h"
#include "transfer/sendlink.h"
#include "transfer/transferservice.h"

#include <QFileDialog>

WindowFileSendHost::WindowFileSendHost(AppState& state, LinkControl& link, TransmitPath& tx, TransmitRow& row,
                                       ControlCharPanel& pacing, QWidget* dialogParent,
                                       std::function<void()> commandSendEnded)
    : m_state(state), m_link(link), m_tx(tx), m_row(row), m_pacing(pacing),
      m_commandSendEnded(std::move(commandSendEnded))
{
    askFile = [dialogParent](const QString& title, const QStringList& filters, int filterIndex) {
        QFileDialog dialog(dialogParent, title);
        dialog.setFileMode(QFileDialog::ExistingFile);
        dialog.setNameFilters(filters);
        // The filter index counts from 1, so 0 or an index past the list keeps the dialog's
        // default filter. A cancel or an empty selection yields an empty string.
        if (filterIndex >= 1 && filterIndex <= filters.size())
            dialog.selectNameFilter(filters.at(filterIndex - 1));
        if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty())
            return QString();
        return dialog.selectedFiles().first();
    };
}

QString WindowFileSendHost::askFileToSend(const QString& title, const QStringList& filters, int filterIndex)
{
    // The dialog runs its own event loop; the window must stay until it returns.
    const OperationHold hold(m_state);
    return askFile(title, filters, filterIndex);
}

FileSendHost::Framing WindowFileSendHost::framing() const
{
    return {m_state.HeaderText, m_state.TerminatorText, m_row.framingBoxesEmpty()};
}

bool WindowFileSendHost::packedChecked() const { return m_pacing.packedChecked(); }
bool WindowFileSendHost::txDelayChecked() const { return m_pacing.delayChecked(); }
void WindowFileSendHost::lockTransmitArea(bool locked) { m_row.setSendLocked(locked); }

std::unique_ptr<SendLink> WindowFileSendHost::openLink()
{
    return std::make_unique<MainLinkTarget>(m_state, m_link, m_tx);
}

void WindowFileSendHost::commandSendEnded() { m_commandSendEnded(); }
