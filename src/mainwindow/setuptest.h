#pragma once

#include "commands/setupfetch.h"
#include "transfer/transferservice.h"

#include <QObject>
#include <functional>
#include <optional>

struct AppState;
class LinkControl;
class MenuRegistry;
class ReceivePath;
class SetupPanel;
class TransmitPath;

// The setup test's result fetch ("Setup_GetRet"): over the serial links only, "?TESTIP" with
// the replies collected, the result parsed into the setup panel's chosen set. The fetch holds
// the transfer service while it runs, so Cancel ends it and a macro's NSEND waits for it.
class SetupTestFeature : public QObject {
    Q_OBJECT
public:
    struct Parts {
        AppState& state;
        LinkControl& link;
        TransmitPath& tx;
        ReceivePath& rx;
        TransferService& transfers;
        SetupPanel& panel;
        std::function<void(const QString&)> status; // a message on the status line
        std::function<void(const QString&)> show;   // text into both receive views
    };
    SetupTestFeature(Parts parts, QObject* parent = nullptr);
    ~SetupTestFeature() override;

    void registerWith(MenuRegistry& menus);
    void fncSetup_GetRet();
    bool running() const { return m_fetch.running(); }
    SetupResultFetch& fetch() { return m_fetch; }

private:
    void finished(const QString& reply, bool complete);

    Parts m_parts;
    SetupResultFetch m_fetch;
    std::optional<TransferService::Scope> m_scope;
    bool m_cursor = false;
};
