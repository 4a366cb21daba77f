/*
 * Tests the transfer progress panel and the progresstext helpers that build its label texts:
 * counts with thousands separators, the start time, a minutes-and-seconds elapsed time, the
 * remaining-percent tooltip, and shouldUpdate, which thins redraws. ProgressPanel::start sets the
 * total and the start time. update fills the count, the elapsed time and the bar. setBarVisible
 * shows or hides the panel together with its percent label. setClock injects the time so elapsed
 * texts are predictable.
 */
#include "mainwindow/progresspanel.h"

#include <QLabel>
#include <QProgressBar>
#include <gtest/gtest.h>

using namespace progresstext;

TEST(ProgressText, Counts)
{
    // Commas go every three digits, including counts beyond the 32-bit range.
    const std::pair<qint64, const char*> cases[] = {
        {0, "0"},
        {7, "7"},
        {999, "999"},
        {1000, "1,000"},
        {123456, "123,456"},
        {1234567, "1,234,567"},
        {123456789, "123,456,789"},
        {5000000000LL, "5,000,000,000"},
    };
    for (const auto& [n, text] : cases)
        EXPECT_EQ(count(n), QLatin1String(text)) << n;
    EXPECT_EQ(totalText(1079), QStringLiteral(" Bytes / 1,079 Bytes"));
}

TEST(ProgressText, StartTimeIs24HourClock)
{
    EXPECT_EQ(startTime(QTime(14, 3, 7)), QStringLiteral("14:03:07"));
    EXPECT_EQ(startTime(QTime(9, 0, 0)), QStringLiteral("09:00:00"));
}

TEST(ProgressText, ElapsedKeepsMinutesAndSeconds)
{
    // Whole hours are dropped: 3,725,000 ms is 1 h 2 min 5 s and shows "02:05"; 36,061,000 ms is
    // 10 h 1 min 1 s and shows "01:01".
    const std::pair<qint64, const char*> cases[] = {
        {0, "00:00"},
        {999, "00:00"},
        {65'000, "01:05"},
        {3'599'000, "59:59"},
        {3'600'000, "00:00"},
        {3'725'000, "02:05"},
        {36'000'000 + 61'000, "01:01"},
        {86'400'000 + 5'000, "00:05"},
    };
    for (const auto& [ms, text] : cases)
        EXPECT_EQ(elapsed(ms), QLatin1String(text)) << ms;
}

TEST(ProgressText, RemainingTip)
{
    // Cases match (total − done) × 100 / total rounded down: (3 − 1) × 100 / 3 = 66.67 gives 66,
    // and 999 of 1000 leaves 0.1, giving 0; no progress or a zero total gives no tip.
    EXPECT_EQ(remainingTip(1, 3).value_or(QString()), QStringLiteral("Remaining:66%"));
    EXPECT_EQ(remainingTip(50, 100).value_or(QString()), QStringLiteral("Remaining:50%"));
    EXPECT_EQ(remainingTip(999, 1000).value_or(QString()), QStringLiteral("Remaining:0%"));
    EXPECT_EQ(remainingTip(100, 100).value_or(QString()), QStringLiteral("Remaining:0%"));
    EXPECT_FALSE(remainingTip(0, 100).has_value());
    EXPECT_FALSE(remainingTip(10, 0).has_value());
}

TEST(ProgressText, UpdatesThinnedToOneFiveHundredth)
{
    struct Case {
        qint64 since, total;
        bool update;
    };
    // Each case agrees with since × 500 > total: 201 × 500 = 100,500 exceeds 100,000, while 200
    // gives exactly 100,000; with a zero total, any nonzero count updates.
    const Case cases[] = {
        {2, 1000, false},
        {3, 1000, true}, // 2 × 500 / 1000 = 1 is not more than 1
        {200, 100000, false},
        {201, 100000, true},
        {1, 499, true},
        {0, 499, false},
        {0, 0, false},
        {5, 0, true}, // an empty file cannot divide
        {10'000'000'000LL, 5'000'000'000'000LL, false},
        {10'000'000'001LL, 5'000'000'000'000LL, true},
    };
    for (const Case& c : cases)
        EXPECT_EQ(shouldUpdate(c.since, c.total), c.update) << c.since << "/" << c.total;
}

TEST(ProgressPanel, ControlsCarryTheirNames)
{
    ProgressPanel p;
    EXPECT_EQ(p.objectName(), QStringLiteral("picTransInfo"));
    for (const char* name : {"prgRxImage", "lblProgress", "lblStatus", "lblTime0", "lblTime1", "lblTime2", "lblTime3",
                             "lblSize0", "lblSize1"})
        EXPECT_NE(p.findChild<QWidget*>(QLatin1String(name)), nullptr) << name;
}

TEST(ProgressPanel, StartAndUpdateFillTheLabels)
{
    ProgressPanel p;
    QDateTime now(QDate(2024, 5, 6), QTime(14, 3, 7));
    p.setClock([&] { return now; });
    p.setBarVisible(true);

    // start shows the start time and the "Start " caption, and keeps the progress-time caption
    // hidden until the first update.
    p.start(3000);
    EXPECT_EQ(p.lblTime[0]->text(), QStringLiteral("14:03:07"));
    EXPECT_FALSE(p.lblTime[2]->isHidden());
    EXPECT_EQ(p.lblTime[2]->text(), QStringLiteral("Start "));
    EXPECT_TRUE(p.lblTime[3]->isHidden());
    EXPECT_EQ(p.prgRxImage->maximum(), 3000);
    EXPECT_EQ(p.lblSize[1]->text(), QStringLiteral(" Bytes / 3,000 Bytes"));

    // 125 s later the elapsed label reads 02:05.
    now = now.addSecs(125);
    p.update(1000);
    EXPECT_EQ(p.lblSize[0]->text(), QStringLiteral("1,000"));
    EXPECT_EQ(p.lblTime[1]->text(), QStringLiteral("02:05"));
    EXPECT_FALSE(p.lblTime[3]->isHidden());
    EXPECT_EQ(p.lblTime[3]->text(), QStringLiteral(" / Progress "));
    EXPECT_EQ(p.prgRxImage->value(), 1000);
    // 1000 of 3000 done leaves (3000 − 1000) × 100 / 3000 = 66.67, shown as 66%.
    EXPECT_EQ(p.prgRxImage->toolTip(), QStringLiteral("Remaining:66%"));
    EXPECT_TRUE(p.lblProgress->text().isEmpty());
}

TEST(ProgressPanel, PanelAndPercentLabelFollowTheBar)
{
    ProgressPanel p;
    for (bool visible : {true, false, true}) {
        p.setBarVisible(visible);
        EXPECT_EQ(p.barVisible(), visible);
        EXPECT_EQ(!p.isHidden(), visible);
        EXPECT_EQ(!p.lblProgress->isHidden(), visible);
    }
}

TEST(ProgressPanel, HugeTotalsStayWithinTheBar)
{
    ProgressPanel p;
    // Six billion bytes exceed the int range of QProgressBar, so the bar must scale: half the
    // bytes must fill half of whatever maximum it uses.
    p.start(6'000'000'000LL);
    p.update(3'000'000'000LL);
    EXPECT_GT(p.prgRxImage->maximum(), 0);
    EXPECT_EQ(p.prgRxImage->value(), p.prgRxImage->maximum() / 2);
    EXPECT_EQ(p.lblSize[0]->text(), QStringLiteral("3,000,000,000"));
    EXPECT_EQ(p.prgRxImage->toolTip(), QStringLiteral("Remaining:50%"));
}
