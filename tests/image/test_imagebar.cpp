/*
 * Tests ImageBar, the bar of option groups and the capture button, by clicking options, triggering
 * bound menu actions and spying on its signals. Each test builds its own bar; Menu makes QActions
 * owned by a local QObject, which deletes them when the test ends. The checks cover the starting
 * state, how a choice is marked in the tag, bold font and menu check, options kept disabled until
 * chosen, the link kind that decides whether Multi is offered, and what enables Capture in Multi
 * mode.
 */
#include "children.h"
#include "image/imagebar.h"

#include <QAction>
#include <QCheckBox>
#include <QPushButton>
#include <QRadioButton>
#include <QSignalSpy>
#include <gtest/gtest.h>

namespace {

// Creates n actions labelled "item 0", "item 1" and so on, parented to owner, which deletes them.
std::vector<QAction*> Menu(QObject* owner, int n)
{
    std::vector<QAction*> items;
    for (int i = 0; i < n; ++i)
        items.push_back(new QAction(QStringLiteral("item %1").arg(i), owner));
    return items;
}

} // namespace

TEST(ImageBar, StartsAsTheProgramStarts)
{
    ImageBar bar;
    EXPECT_FALSE(bar.multi());
    EXPECT_EQ(bar.viewer(), 0);
    EXPECT_EQ(bar.sizeOption(), 0);
    EXPECT_EQ(bar.condition(), 0);
    EXPECT_TRUE(bar.finTx());
    EXPECT_EQ(Child<QPushButton>(bar, "cmdBitmapReceive")->objectName(), QStringLiteral("cmdBitmapReceive"));
    EXPECT_EQ(Child<QPushButton>(bar, "cmdBitmapReceive")->text(), QStringLiteral("Capture Image"));
    EXPECT_EQ(Child<QCheckBox>(bar, "chkImageFin")->text(), QStringLiteral("Image FIN Tx"));
    // Image3 and USER are offered only once chosen.
    EXPECT_FALSE(Child<ImageOptionGroup>(bar, "fraViewer")->optionEnabled(2));
    EXPECT_FALSE(Child<ImageOptionGroup>(bar, "fraCondition")->optionEnabled(3));
}

// Choosing option 2 sets sizeOption, the group's tag, the bold font on that option alone and the
// check on menu item 2 alone. Triggering item 3 moves the choice there, and choose(9) falls back
// to 0.
TEST(ImageBar, ChoosingAnOptionMarksItInTagBoldAndMenu)
{
    ImageBar bar;
    QObject owner;
    const auto items = Menu(&owner, 4);
    Child<ImageOptionGroup>(bar, "fraImageSize")->bindMenu(items);
    Child<ImageOptionGroup>(bar, "fraImageSize")->option(2)->click();
    EXPECT_EQ(bar.sizeOption(), 2);
    EXPECT_EQ(Child<ImageOptionGroup>(bar, "fraImageSize")->property("tag").toInt(), 2);
    for (int i = 0; i < 4; ++i) {
        EXPECT_EQ(Child<ImageOptionGroup>(bar, "fraImageSize")->option(i)->font().bold(), i == 2) << i;
        EXPECT_EQ(items[size_t(i)]->isChecked(), i == 2) << i;
    }
    items[3]->trigger();
    EXPECT_EQ(bar.sizeOption(), 3);
    EXPECT_TRUE(items[3]->isChecked());
    // A size outside the four counts as 1/1.
    Child<ImageOptionGroup>(bar, "fraImageSize")->choose(9);
    EXPECT_EQ(bar.sizeOption(), 0);
}

// The Viewer group's last option starts disabled. Triggering its menu item enables it, chooses it
// and emits viewerChosen(2) once, and choosing option 0 disables it again.
TEST(ImageBar, TheMenuEnablesTheGuardedLastOptionFirst)
{
    ImageBar bar;
    QObject owner;
    const auto items = Menu(&owner, 3);
    Child<ImageOptionGroup>(bar, "fraViewer")->bindMenu(items);
    QSignalSpy chosen(&bar, &ImageBar::viewerChosen);
    items[2]->trigger();
    EXPECT_EQ(bar.viewer(), 2);
    EXPECT_TRUE(Child<ImageOptionGroup>(bar, "fraViewer")->optionEnabled(2));
    ASSERT_EQ(chosen.count(), 1);
    EXPECT_EQ(chosen.at(0).at(0).toInt(), 2);
    Child<ImageOptionGroup>(bar, "fraViewer")->option(0)->click();
    EXPECT_FALSE(Child<ImageOptionGroup>(bar, "fraViewer")->optionEnabled(2));
}

// Option 1 of the output-mode group is Multi. Each case starts with it disabled yet chosen; then
// kinds 0 and 4 keep it disabled and force Single, while kinds 1 and 3 enable it.
TEST(ImageBar, LinkKindDecidesWhetherMultiIsOffered)
{
    struct Case {
        int kind, family;
        bool multiEnabled;
    };
    for (const Case& c : {Case{0, 1, false}, Case{4, 2, false}, Case{1, 1, true}, Case{3, 2, true}}) {
        ImageBar bar;
        Child<ImageOptionGroup>(bar, "fraOutputMode")->option(1)->setEnabled(false);
        Child<ImageOptionGroup>(bar, "fraOutputMode")->choose(1);
        bar.applyLinkKind(c.kind, c.family);
        EXPECT_EQ(Child<ImageOptionGroup>(bar, "fraOutputMode")->optionEnabled(1), c.multiEnabled) << c.kind;
        if (!c.multiEnabled) {
            EXPECT_FALSE(bar.multi()) << "Single is forced on kind " << c.kind;
        }
    }
}

// Choosing Multi disables Capture until setHaveFolder(true), hides the viewer group, and shows the
// condition group and the FIN checkbox. It also emits viewerChosen(3) and modeChanged(true), once
// each.
TEST(ImageBar, MultiNeedsASaveFolderAndShowsItsOwnOptions)
{
    ImageBar bar;
    QSignalSpy viewers(&bar, &ImageBar::viewerChosen);
    QSignalSpy modes(&bar, &ImageBar::modeChanged);
    EXPECT_TRUE(Child<QPushButton>(bar, "cmdBitmapReceive")->isEnabled());
    Child<ImageOptionGroup>(bar, "fraOutputMode")->option(1)->click();
    EXPECT_TRUE(bar.multi());
    EXPECT_FALSE(Child<QPushButton>(bar, "cmdBitmapReceive")->isEnabled());
    EXPECT_TRUE(Child<ImageOptionGroup>(bar, "fraViewer")->isHidden());
    EXPECT_FALSE(Child<ImageOptionGroup>(bar, "fraCondition")->isHidden());
    EXPECT_FALSE(Child<QCheckBox>(bar, "chkImageFin")->isHidden());
    ASSERT_EQ(viewers.count(), 1);
    EXPECT_EQ(viewers.at(0).at(0).toInt(), 3); // the Multi viewer
    ASSERT_EQ(modes.count(), 1);
    EXPECT_TRUE(modes.at(0).at(0).toBool());
    bar.setHaveFolder(true);
    EXPECT_TRUE(Child<QPushButton>(bar, "cmdBitmapReceive")->isEnabled());
    // The folder gate is checked in addition to having a folder: closing it disables Capture even
    // though a folder is set.
    bar.setFolderGate(false); // the folder browser is open
    EXPECT_FALSE(Child<QPushButton>(bar, "cmdBitmapReceive")->isEnabled());
    bar.setFolderGate(true);
    Child<ImageOptionGroup>(bar, "fraOutputMode")->option(0)->click();
    EXPECT_TRUE(Child<ImageOptionGroup>(bar, "fraCondition")->isHidden());
    // Going back to Single emits a second viewerChosen, this time with 0.
    EXPECT_EQ(viewers.at(1).at(0).toInt(), 0);
}
