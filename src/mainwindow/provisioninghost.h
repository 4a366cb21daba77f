#pragma once

#include "commands/provisioning.h"

#include <functional>

struct AppState;
class LinkControl;

// The provisioning steps' host in the window: the main link of the kind a step needs, keys
// through the dispatcher, replies into the receive views.
class WindowProvisioningHost : public ProvisioningHost {
public:
    WindowProvisioningHost(AppState& state, LinkControl& link, std::function<void(const QString&)> dispatch,
                           std::function<void(const QString&)> show)
        : m_state(state), m_link(link), m_dispatch(std::move(dispatch)), m_show(std::move(show))
    {}

    void closeLink() override;
    void openRs232c(int comPort) override;
    void openUdp() override;
    void openTcp(const QString& host, int port) override;
    void dispatch(const QString& key) override { m_dispatch(key); }
    void showReply(const QString& text) override { m_show(text); }

private:
    AppState& m_state;
    LinkControl& m_link;
    std::function<void(const QString&)> m_dispatch;
    std::function<void(const QString&)> m_show;
};
