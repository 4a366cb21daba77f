#pragma once

#include "transfer/filesending.h"

#include <functional>

struct AppState;
class ControlCharPanel;
class LinkControl;
class TransmitPath;
class TransmitRow;
class QWidget;

// File sending's view of the main window: the transmit row's framing and lock, the pacing
// check boxes, the main link and the open dialog.
class WindowFileSendHost : public FileSendHost {
public:
    WindowFileSendHost(AppState& state, LinkControl& link, TransmitPath& tx, TransmitRow& row, ControlCharPanel& pacing,
                       QWidget* dialogParent, std::function<void()> commandSendEnded);

    QString askFileToSend(const QString& title, const QStringList& filters, int filterIndex) override;
    Framing framing() const override;
    bool packedChecked() const override;
    bool txDelayChecked() const override;
    void lockTransmitArea(bool locked) override;
    std::unique_ptr<SendLink> openLink() override;
    void commandSendEnded() override;

    // The open dialog; tests put an answer here instead.
    std::function<QString(const QString& title, const QStringList& filters, int filterIndex)> askFile;

private:
    AppState& m_state;
    LinkControl& m_link;
    TransmitPath& m_tx;
    TransmitRow& m_row;
    ControlCharPanel& m_pacing;
    std::function<void()> m_commandSendEnded;
};
