#pragma once

#include "commands/configsave.h"

#include <functional>

struct AppState;
class MacroBar;
class ReceivePath;
class TransmitPath;
class TransmitRow;
class QWidget;

// The configuration save's view of the main window: the save dialog, the link, the macro bar
// for progress, the transmit box lock and the status line.
class WindowConfigSaveHost : public ConfigSaveHost {
public:
    struct Parts {
        AppState& state;
        TransmitPath& tx;
        ReceivePath& rx;
        TransmitRow& row;
        MacroBar& bar;
        QWidget* dialogParent;
        std::function<void(bool locked)> lockMenus;
        std::function<void(const QString&)> status;
    };
    explicit WindowConfigSaveHost(Parts parts);

    QString askSaveTarget() override;
    void sendFramed(const QString& command) override;
    qint64 pendingReceive() const override;
    bool macroRunning() const override;
    void showProgress(const QString& target) override;
    void hideProgress() override;
    void lockEntry(bool locked) override;
    void report(const QString& text) override;

    // The save dialog and its overwrite question; tests put answers here instead.
    std::function<QString()> askFile;
    std::function<bool(const QString& file)> confirmOverwrite;

private:
    Parts m_parts;
};
