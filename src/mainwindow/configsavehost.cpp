/*
 * Gives the configuration save its access to the main window: the file dialog with an overwrite
 * question, the transmit and receive paths, the macro bar as progress display, the menu and entry
 * locks, and the status text. The constructor sets askFile and confirmOverwrite to real dialogs,
 * and they can be replaced before askSaveTarget runs.
 */
#include "mainwindow/configsavehost.h"

#include "app/appstate.h"
#include "app/programpaths.h"
#include "app/savedialog.h"
#include "link/receivepath.h"
#include "link/transmitpath.h"
#include "mainwindow/macrobar.h"
#include "mainwindow/transmitrow.h"
#include "transfer/transferservice.h"

#include <QFileInfo>
#include <QMessageBox>

WindowConfigSaveHost::WindowConfigSaveHost(Parts parts) : m_parts(std::move(parts))
{
    QWidget* parent = m_parts.dialogParent;
    askFile = [parent] {
        // The overwrite question is ours, with the program's own wording.
        return AskSaveFileName(parent, QStringLiteral("Save Imager Config"), QStringLiteral("S-file (*.S)"));
    };
    confirmOverwrite = [parent](const QString& file) {
        return QMessageBox::question(parent, QString(), file + QStringLiteral(" is overwrite?"),
                                     QMessageBox::Yes | QMessageBox::No) == QMessageBox::Yes;
    };
}

QString WindowConfigSaveHost::askSaveTarget()
{
    // The hold on AppState lasts across every dialog round and ends when the function returns.
    const OperationHold hold(m_parts.state);
    for (;;) {
        const QString file = askFile();
        // Cancelling gives an empty name and ends the loop. An existing file refused at the
        // question opens the dialog again.
        if (file.isEmpty() || !QFileInfo::exists(file) || confirmOverwrite(file))
            return file;
    }
}

void WindowConfigSaveHost::sendFramed(const QString& command) { m_parts.tx.SendFramed(command); }
qint64 WindowConfigSaveHost::pendingReceive() const { return m_parts.rx.pendingCount(); }
bool WindowConfigSaveHost::macroRunning() const { return m_parts.state.MacroRunning; }

void WindowConfigSaveHost::showProgress(const QString& target)
{
    m_parts.bar.start(QStringLiteral(" Save Command File -"), target, ProgramPaths::programFolder());
    // The menus stay locked from showProgress until hideProgress, so every call to one must be
    // paired with the other.
    m_parts.lockMenus(true);
}

void WindowConfigSaveHost::hideProgress()
{
    m_parts.bar.finish();
    m_parts.lockMenus(false);
}

void WindowConfigSaveHost::lockEntry(bool locked) { m_parts.row.setSendLocked(locked); }
void WindowConfigSaveHost::report(const QString& text) { m_parts.status(text); }
