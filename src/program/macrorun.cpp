/*
 * Runs one macro file without a user in the main window and reports through `finished` how the run
 * ended. start rechecks the file, replaces the window's prompts with ones that write to the error
 * output, checks the link and then executes the file. end records the first status it gets and
 * emits it later from the event loop.
 */
#include "program/macrorun.h"

#include "app/appstate.h"
#include "app/filehelpers.h"
#include "app/programoptions.h"
#include "mainwindow/frmterm.h"
#include "macro/macrointerpreter.h"
#include "mainwindow/windowmacrohost.h"

#include <QFileInfo>
#include <QTimer>

MacroRun::MacroRun(frmTerm& window, QString macroFile, ErrorOutput errors, QObject* parent)
    : QObject(parent), m_window(window), m_file(std::move(macroFile)), m_errors(std::move(errors))
{}

// A file ReadRegularFile accepts within kMaxFileBytes returns true at once. Otherwise the reason
// is picked in order: missing, not a regular file, or any other failure.
bool MacroRun::canRead(const QString& path, QString* why)
{
    if (ReadRegularFile(path, MacroInterpreter::kMaxFileBytes))
        return true;
    const QFileInfo info(path);
    if (why)
        *why = QStringLiteral("cannot read the macro file %1: %2")
                   .arg(path, !info.exists()   ? QStringLiteral("No such file")
                              : !info.isFile() ? QStringLiteral("Not a regular file")
                                               : QStringLiteral("Cannot be read"));
    return false;
}

void MacroRun::start()
{
    QString why;
    if (!canRead(m_file, &why)) {
        m_errors(why);
        end(MacroExit::kCannotStart);
        return;
    }
    WindowMacroHost& macro = m_window.macro();
    WindowMacroHost::Prompts prompts;
    prompts.chooseMacroFile = [] { return QString(); };
    prompts.warn = [this](const QString& text) { m_errors(text); };
    // Any question counts as a failed statement. The answer is always No, and the run ends with
    // kStatementFailed whatever RESULT holds.
    prompts.ask = [this](const QString& question, std::function<void(bool)> answer) {
        m_statementFailed = true;
        m_errors(question);
        answer(false);
    };
    macro.setPrompts(std::move(prompts));

    if (!m_window.state().IsLinkUp()) {
        m_errors(QStringLiteral("The link did not open: %1").arg(m_window.linkView().linkTooltip()));
        end(MacroExit::kCannotStart);
        return;
    }
    connect(&macro, &WindowMacroHost::runFinished, this, [this] {
        end(m_statementFailed ? MacroExit::kStatementFailed
                              : MacroExit::FromResult(m_window.macro().interpreter().result()));
    });
    macro.ExecMacroFile(m_file);
    // Nothing ran: an empty file (RESULT stands as it is) or one that could not be read after all.
    if (!m_window.state().MacroRunning && !m_ended)
        end(m_statementFailed ? MacroExit::kStatementFailed : MacroExit::FromResult(macro.interpreter().result()));
}

// Only the first call counts, so a later runFinished or the check after ExecMacroFile cannot
// change the status, and finished is emitted once.
void MacroRun::end(int status)
{
    if (m_ended)
        return;
    m_ended = true;
    m_status = status;
    // After the run's own ending has unwound.
    QTimer::singleShot(0, this, [this] { emit finished(m_status); });
}
