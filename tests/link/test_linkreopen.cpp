/*
 * Checks LinkReopen. It closes the link, applies new settings while the link is closed, then calls
 * openLink up to a given number of times. It reports the outcome once, through a callback that
 * never fires inside start. Target records the calls and becomes up after opensToSucceed opens.
 * Its duringOpen hook runs once inside an open to test a stop issued from there.
 */
#include "link/linkreopen.h"

#include <QStringList>
#include <QTest>
#include <gtest/gtest.h>

namespace {

struct Target : ReopenTarget {
    QStringList calls;
    int opensToSucceed = 1;
    int opens = 0;
    bool up = false;
    std::function<void()> duringOpen;
    void closeLink() override
    {
        calls << "close";
        up = false;
    }
    void openLink() override
    {
        calls << "open";
        // up turns true on the opensToSucceed-th open and stays true on later opens.
        up = ++opens >= opensToSucceed;
        if (duringOpen)
            std::exchange(duringOpen, nullptr)();
    }
    bool linkUp() const override { return up; }
};

} // namespace

TEST(LinkReopen, TriesABoundedNumberOfTimesAndCompletesOnce)
{
    struct Case {
        int attempts;
        int opensToSucceed;
        int opens;
        bool up;
    };
    // Zero attempts still open once, and with enough attempts the run stops at the first success:
    // {10, 1} opens once, while {4, 99} opens four times and ends down.
    const Case cases[] = {{4, 99, 4, false}, {2, 2, 2, true}, {0, 99, 1, false}, {10, 1, 1, true}};
    for (const auto& c : cases) {
        Target t;
        t.opensToSucceed = c.opensToSucceed;
        LinkReopen reopen(t);
        QList<bool> results;
        QString applied;
        reopen.start([&] { applied = t.calls.join(u','); }, c.attempts, {1, 1, 1}, [&](bool up) { results << up; });
        EXPECT_EQ(applied, "close") << "settings go in while the link is closed";
        EXPECT_TRUE(results.isEmpty()) << "never completes from inside start";
        ASSERT_TRUE(QTest::qWaitFor([&] { return !reopen.running(); }, 3000));
        EXPECT_EQ(t.opens, c.opens) << c.attempts << "/" << c.opensToSucceed;
        EXPECT_EQ(results, QList<bool>{c.up});
    }
}

TEST(LinkReopen, AStartOrStopOvertakingARunningReopenStillCompletesIt)
{
    Target t;
    t.opensToSucceed = 99;
    LinkReopen reopen(t);
    QStringList results;
    // opensToSucceed 99 keeps the first reopen failing, so it is still running when the second
    // start arrives.
    reopen.start({}, 5, {1, 1, 1}, [&](bool) { results << "first"; });
    // A second change while the first waits: the first hears its end, the second runs alone.
    reopen.start({}, 1, {1, 1, 1}, [&](bool) { results << "second"; });
    EXPECT_EQ(results, QStringList{"first"});
    ASSERT_TRUE(QTest::qWaitFor([&] { return !reopen.running(); }, 3000));
    EXPECT_EQ(results, (QStringList{"first", "second"}));
    // The single open counted belongs to the second reopen; the first was ended before it opened.
    EXPECT_EQ(t.opens, 1);

    // Stopped from inside an open (an open that lets events run): no further open follows.
    results.clear();
    t.opens = 0;
    t.duringOpen = [&] { reopen.stop(); };
    reopen.start({}, 5, {1, 1, 1}, [&](bool) { results << "stopped"; });
    ASSERT_TRUE(QTest::qWaitFor([&] { return !reopen.running(); }, 3000));
    QTest::qWait(50);
    // The stop inside the first open ends the run with one open and one completion.
    EXPECT_EQ(t.opens, 1);
    EXPECT_EQ(results, QStringList{"stopped"});
}
