#pragma once

#include <QObject>
#include <QTimer>
#include <functional>

// What a reopen works on: the main link of the current kind.
class ReopenTarget {
public:
    virtual ~ReopenTarget() = default;
    virtual void closeLink() = 0;
    virtual void openLink() = 0;
    virtual bool linkUp() const = 0;
};

// Closes the link, applies new settings and opens it again, trying a bounded number of times:
// a reader that has just switched its own speed may need a moment before the port opens. Runs
// on one timer, never waits in a loop; the result comes through the completion. Used by the
// speed keys, the macro's SPEED and PROTOCOL, and anything else that changes the line.
class LinkReopen : public QObject {
    Q_OBJECT
public:
    // The pauses of one reopen, in milliseconds: before the first open, before each later
    // open, and between an open and the look at whether the link came up.
    struct Pacing {
        int firstPauseMs = 0;
        int retryPauseMs = 0;
        int settleMs = 0;
    };
    using Done = std::function<void(bool linkUp)>;

    explicit LinkReopen(ReopenTarget& target, QObject* parent = nullptr);

    // Closes the link now and runs `apply` (the new settings go in while the link is closed),
    // then opens up to `attempts` times (at least once). `done` follows once with the outcome,
    // never from inside this call. A reopen already running ends first, with its completion.
    void start(std::function<void()> apply, int attempts, Pacing pacing, Done done);
    bool running() const { return m_active; }
    // Ends a running reopen where it is; its completion is called with the link's state.
    void stop();

private:
    void step();
    void finish();

    ReopenTarget& m_target;
    QTimer m_timer;
    Pacing m_pacing;
    int m_attemptsLeft = 0;
    bool m_active = false;
    bool m_checking = false;
    // Bumped by every start and stop, so an open that pumped events can tell it was overtaken.
    quint64 m_run = 0;
    Done m_done;
};
