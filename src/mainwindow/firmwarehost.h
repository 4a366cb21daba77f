#pragma once

#include "transfer/firmwareframe.h"

#include <QStringList>
#include <functional>

struct AppState;
class QWidget;

// The window's side of the firmware frame: the "変換元ファイル" dialog, warnings in a box, and
// the script handed to the window's macro interpreter.
class WindowFirmwareHost : public FirmwareHost {
public:
    // The dialog and the warning box, replaceable so tests need no dialog.
    struct Prompts {
        std::function<QStringList()> chooseFiles;
        std::function<void(const QString& text)> warn;
    };
    static Prompts standardPrompts(QWidget* parent, const QString& title);

    // `runMacroText` starts a run of macro text and says whether it started.
    WindowFirmwareHost(const AppState& state, std::function<bool(const QString& text)> runMacroText, Prompts prompts);

    void setPrompts(Prompts prompts) { m_prompts = std::move(prompts); }

    QStringList chooseSourceFiles() override;
    bool runScript(const QString& text) override;
    void warn(const QString& text) override;
    CodePage codePage() const override;

private:
    const AppState& m_state;
    std::function<bool(const QString&)> m_run;
    Prompts m_prompts;
};
