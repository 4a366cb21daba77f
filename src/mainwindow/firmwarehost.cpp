/*
 * Connects the firmware frame to the window through injected callbacks. The file dialog and
 * warning box come from a Prompts pair that standardPrompts builds and setPrompts can swap.
 * Scripts go to the macro runner given at construction, and the code page follows the application
 * settings.
 */
#include "mainwindow/firmwarehost.h"

#include "app/appstate.h"

#include <QFileDialog>
#include <QMessageBox>

WindowFirmwareHost::Prompts WindowFirmwareHost::standardPrompts(QWidget* parent, const QString& title)
{
    Prompts p;
    p.chooseFiles = [parent] {
        QFileDialog dialog(parent, FirmwareFrame::kDialogTitle);
        dialog.setFileMode(QFileDialog::ExistingFiles);
        dialog.setNameFilters(FirmwareFrame::dialogFilters());
        dialog.setOption(QFileDialog::ReadOnly);
        // A cancelled dialog yields an empty list, while an accepted one may return several
        // read-only picks.
        if (dialog.exec() != QDialog::Accepted)
            return QStringList();
        return dialog.selectedFiles();
    };
    p.warn = [parent, title](const QString& text) { QMessageBox::warning(parent, title, text); };
    return p;
}

WindowFirmwareHost::WindowFirmwareHost(const AppState& state, std::function<bool(const QString&)> runMacroText,
                                       Prompts prompts)
    : m_state(state), m_run(std::move(runMacroText)), m_prompts(std::move(prompts))
{}

QStringList WindowFirmwareHost::chooseSourceFiles() { return m_prompts.chooseFiles(); }

bool WindowFirmwareHost::runScript(const QString& text) { return m_run(text); }

void WindowFirmwareHost::warn(const QString& text) { m_prompts.warn(text); }

CodePage WindowFirmwareHost::codePage() const { return CodePage::forSystem(m_state.settings.JapaneseSystem); }
