#pragma once

#include "app/operationhold.h"

#include <QObject>
#include <QString>
#include <optional>

struct TransferControl;

// The one Cancel button, progress panel and menu lock that every transfer (file sending,
// picture capture, configuration save) shares. A transfer enters through `begin` and holds the
// returned scope for as long as it runs; every way out (done, error, Cancel, link loss, the
// scope's owner being destroyed) ends it, so the window is always unlocked again.
class TransferService : public QObject {
    Q_OBJECT
public:
    explicit TransferService(TransferControl& control, QObject* parent = nullptr);
    ~TransferService() override;

    class Scope {
    public:
        Scope(Scope&& other) noexcept;
        Scope& operator=(Scope&&) = delete;
        Scope(const Scope&) = delete;
        Scope& operator=(const Scope&) = delete;
        ~Scope();

        // The total once known (a picture learns it from its first block) and the bytes done.
        void setTotal(qint64 total);
        void progress(qint64 done);
        // Cancel was pressed (or the link was lost) since the scope began.
        bool cancelled() const;
        // Ends the transfer now; the destructor then does nothing more.
        void finish();
        bool active() const { return m_service != nullptr; }

    private:
        friend class TransferService;
        Scope(TransferService* service, TransferControl& control);
        TransferService* m_service;
        OperationHold m_hold;
    };

    // Starts a transfer: clears `TransferAbort`, locks the menus, shows Cancel and the
    // progress panel with `total` bytes (0: not known yet). Only one transfer runs at a time:
    // returns no scope (inactive) when one already runs.
    std::optional<Scope> begin(const QString& status, qint64 total = 0);

    bool running() const { return m_running; }
    // The Cancel button (and F9 while it shows).
    void cancel();

signals:
    // true when a transfer begins, false when it ends: the window locks and unlocks its
    // menus and shows or hides Cancel.
    void lockChanged(bool locked);
    void started(const QString& status, qint64 total);
    void totalKnown(qint64 total);
    void progressed(qint64 done);
    void cancelRequested();

private:
    void end();

    TransferControl& m_control;
    bool m_running = false;
};
