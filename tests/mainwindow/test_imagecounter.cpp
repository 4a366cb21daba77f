/*
 * Tests the image-count rules and the ImageCounter panel that applies them. Table rows give count,
 * min and max box text plus a counter to leaveCount, leaveMin or leaveMax, then compare the
 * corrected boxes and counter. Separate tests cover wrapAfterSave and the key filter. Panel tests
 * check default texts and object names, then drive real key and focus events so the leave rules
 * run, and finally savedPicture's wrap. The panel holds the caller's counter by reference and
 * writes to it.
 */
#include "mainwindow/imagecounter.h"

#include <QApplication>
#include <QLineEdit>
#include <QTest>
#include <gtest/gtest.h>

using namespace imagecount;

namespace {

// One row holds inputs and expected outputs; in every row the expected counter is one less than
// the expected count.
struct Case {
    const char* what;
    Boxes in;
    int32_t counter;
    Boxes out;
    int32_t counterOut;
};

// Runs one rule on a row and checks all three boxes and the counter, labelling failures with the
// row's text because rows run in a loop.
void check(Result (*leave)(const Boxes&, int32_t), const Case& c)
{
    const Result r = leave(c.in, c.counter);
    EXPECT_EQ(r.boxes.count, c.out.count) << c.what;
    EXPECT_EQ(r.boxes.min, c.out.min) << c.what;
    EXPECT_EQ(r.boxes.max, c.out.max) << c.what;
    EXPECT_EQ(r.counter, c.counterOut) << c.what;
}

} // namespace

TEST(ImageCountRules, LeavingCount)
{
    // An empty max means no upper bound, so "500" survives. An empty count falls back to min and
    // replaces the previous counter 7. Leading zeros are stripped.
    const Case cases[] = {
        {"within range", {"7", "5", "10"}, 0, {"7", "5", "10"}, 6},
        {"above max shows max", {"12", "5", "10"}, 0, {"10", "5", "10"}, 9},
        {"one above max shows max", {"11", "5", "10"}, 0, {"10", "5", "10"}, 9},
        {"equal to max stays", {"10", "5", "10"}, 0, {"10", "5", "10"}, 9},
        {"below min shows min", {"2", "5", "10"}, 0, {"5", "5", "10"}, 4},
        {"no max keeps large", {"500", "1", ""}, 0, {"500", "1", ""}, 499},
        {"empty count shows min", {"", "1", "100"}, 7, {"1", "1", "100"}, 0},
        {"leading zeros", {"007", "1", "100"}, 0, {"7", "1", "100"}, 6},
    };
    for (const Case& c : cases)
        check(&leaveCount, c);
}

TEST(ImageCountRules, LeavingMin)
{
    // A min above the count drags the count up to it (8, counter 7); otherwise the counter is left
    // alone.
    const Case cases[] = {
        {"empty shows 0", {"3", "", "100"}, 2, {"3", "0", "100"}, 2},
        {"zero shows 0", {"3", "000", "100"}, 2, {"3", "0", "100"}, 2},
        {"min above count moves count", {"3", "8", "100"}, 2, {"8", "8", "100"}, 7},
        {"min equal to count", {"3", "3", "100"}, 2, {"3", "3", "100"}, 2},
        {"min below count", {"9", "3", "100"}, 8, {"9", "3", "100"}, 8},
    };
    for (const Case& c : cases)
        check(&leaveMin, c);
}

TEST(ImageCountRules, LeavingMax)
{
    // A max of "0" becomes empty, meaning no limit. A count past the new max restarts at min
    // rather than clamping: 50 with min 5 and max 20 gives 5 and counter 4.
    const Case cases[] = {
        {"zero shows empty", {"50", "1", "0"}, 49, {"50", "1", ""}, 49},
        {"empty stays empty", {"500", "1", ""}, 499, {"500", "1", ""}, 499},
        {"count past max restarts at min", {"50", "5", "20"}, 49, {"5", "5", "20"}, 4},
        {"counter at max restarts at min", {"21", "5", "20"}, 20, {"5", "5", "20"}, 4},
        {"count at max stays", {"20", "5", "20"}, 19, {"20", "5", "20"}, 19},
    };
    for (const Case& c : cases)
        check(&leaveMax, c);
}

TEST(ImageCountRules, WrapAfterSave)
{
    // Counter 10 has reached max 10, so it returns min minus one, 4.
    EXPECT_EQ(wrapAfterSave(10, QStringLiteral("5"), QStringLiteral("10")), 4);
    EXPECT_EQ(wrapAfterSave(9, QStringLiteral("5"), QStringLiteral("10")), 9);
    EXPECT_EQ(wrapAfterSave(5000, QStringLiteral("1"), QString()), 5000);
}

TEST(ImageCountRules, KeyFilter)
{
    // Digits and editing or navigation keys pass, even with empty text; letters, minus and space
    // are refused.
    EXPECT_TRUE(acceptsKey(Qt::Key_5, QStringLiteral("5")));
    EXPECT_TRUE(acceptsKey(Qt::Key_Backspace, QStringLiteral("\b")));
    EXPECT_TRUE(acceptsKey(Qt::Key_Tab, QStringLiteral("\t")));
    EXPECT_TRUE(acceptsKey(Qt::Key_Left, QString()));
    EXPECT_FALSE(acceptsKey(Qt::Key_A, QStringLiteral("a")));
    EXPECT_FALSE(acceptsKey(Qt::Key_Minus, QStringLiteral("-")));
    EXPECT_FALSE(acceptsKey(Qt::Key_Space, QStringLiteral(" ")));
}

TEST(ImageCounterPanel, DefaultsAndNames)
{
    int32_t counter = 42;
    // Construction resets the shared counter from 42 to 0, matching the default count "1".
    ImageCounter panel(counter);
    EXPECT_EQ(panel.objectName(), QStringLiteral("picImageCount"));
    EXPECT_EQ(panel.findChild<QLineEdit*>(QStringLiteral("txtImageCount"))->text(), QStringLiteral("1"));
    EXPECT_EQ(panel.findChild<QLineEdit*>(QStringLiteral("txtImageMin"))->text(), QStringLiteral("1"));
    EXPECT_EQ(panel.findChild<QLineEdit*>(QStringLiteral("txtImageMax"))->text(), QStringLiteral("100"));
    EXPECT_EQ(counter, 0);
    EXPECT_EQ(panel.txtImageCount->maxLength(), 6);
}

TEST(ImageCounterPanel, TypingAndLeavingApplyTheRules)
{
    int32_t counter = 0;
    QWidget window;
    // Both edits need a shown, active window so focus can leave the panel's box, which is what
    // triggers the leave rules.
    auto* panel = new ImageCounter(counter, &window);
    auto* other = new QLineEdit(&window);
    other->move(0, 200);
    window.show();
    QApplication::setActiveWindow(&window);

    // Select-all then Backspace empties the box before typing; processEvents delivers the focus
    // change.
    auto retype = [&](QLineEdit* box, const char* keys) {
        box->setFocus();
        box->selectAll();
        QTest::keyClick(box, Qt::Key_Backspace);
        QTest::keyClicks(box, QLatin1String(keys));
        other->setFocus();
        QApplication::processEvents();
    };

    retype(panel->txtImageMin, "5");
    retype(panel->txtImageMax, "1x0"); // the letter is refused
    EXPECT_EQ(panel->txtImageMax->text(), QStringLiteral("10"));
    retype(panel->txtImageCount, "12");
    EXPECT_EQ(panel->txtImageCount->text(), QStringLiteral("10"));
    EXPECT_EQ(counter, 9);

    retype(panel->txtImageMax, "");
    retype(panel->txtImageCount, "500");
    EXPECT_EQ(panel->txtImageCount->text(), QStringLiteral("500"));
    EXPECT_EQ(counter, 499);
    EXPECT_FALSE(panel->maxValue().has_value());
}

TEST(ImageCounterPanel, SavedPictureWrapsAtMax)
{
    int32_t counter = 0;
    ImageCounter panel(counter);
    // setText bypasses focus events, so no rule runs; the counter is set by hand.
    panel.txtImageMin->setText(QStringLiteral("3"));
    panel.txtImageMax->setText(QStringLiteral("4"));
    counter = 4; // picture 4 was just saved
    // Counter 4 equals max 4, so it wraps to min minus one, 2, and the box shows 3.
    panel.savedPicture();
    EXPECT_EQ(counter, 2);
    EXPECT_EQ(panel.txtImageCount->text(), QStringLiteral("3"));
}
