/*
 * Tests the label that picks the image folder: how it looks at first, how it captions a folder,
 * and what browse() and a mouse click do. Browser supplies the dialog, click-permission and
 * server-mode hooks through setHooks, and records each dialog call. A test can then check the
 * dialog title, the folder the dialog started in, and the capture-button state while the dialog
 * was open. Hooks must be installed before browse() or a click for these fakes to answer.
 */
#include "mainwindow/imagefolderlabel.h"

#include <QSignalSpy>
#include <QTest>
#include <gtest/gtest.h>

namespace {

struct Browser {
    QString answer;
    QStringList starts;
    QString title;
    bool allowed = true;
    bool server = false;
    QList<bool> captureDuringDialog;
    ImageFolderLabel* label = nullptr;
    QSignalSpy* spy = nullptr;

    ImageFolderLabel::Hooks hooks()
    {
        ImageFolderLabel::Hooks h;
        h.chooseFolder = [this](const QString& t, const QString& start) {
            title = t;
            starts << start;
            // Records the last captureButtonEnabled value emitted before the dialog opened, or
            // true when there is no spy or nothing was emitted yet, so a recorded false proves
            // capture was disabled before the dialog appeared.
            captureDuringDialog << (spy && !spy->isEmpty() ? spy->last().at(0).toBool() : true);
            return answer;
        };
        h.clickAllowed = [this] { return allowed; };
        h.serverMode = [this] { return server; };
        return h;
    }
};

} // namespace

TEST(ImageFolderLabel, StartsWithoutFolder)
{
    ImageFolderLabel l;
    EXPECT_EQ(l.objectName(), QStringLiteral("lblDir"));
    EXPECT_EQ(l.text(), QStringLiteral("Please click this."));
    EXPECT_TRUE(l.folder().isEmpty());
    EXPECT_TRUE(l.font().bold());
    EXPECT_EQ(l.font().pointSize(), 14);
}

// captionFor takes the last path name and adds one trailing space; a trailing slash is ignored,
// and the root keeps its slash, so "/" gives "/ ".
TEST(ImageFolderLabel, CaptionIsLastNameOrWholeRoot)
{
    const std::pair<const char*, const char*> cases[] = {
        {"/home/user/pictures", "pictures "},
        {"/home/user/pictures/", "pictures "},
        {"/", "/ "},
        {"/tmp", "tmp "},
    };
    for (const auto& [path, caption] : cases)
        EXPECT_EQ(ImageFolderLabel::captionFor(QString::fromUtf8(path)), QString::fromUtf8(caption)) << path;
}

TEST(ImageFolderLabel, ChoosingAFolderSetsCaptionTooltipAndEnablesCapture)
{
    ImageFolderLabel l;
    QSignalSpy capture(&l, &ImageFolderLabel::captureButtonEnabled);
    Browser b;
    b.spy = &capture;
    b.answer = QStringLiteral("/srv/images/run1");
    l.setHooks(b.hooks());

    l.browse();
    EXPECT_EQ(b.title, QStringLiteral("Choose a folder."));
    EXPECT_EQ(b.starts, QStringList{QString()}); // "Please click this.": no pre-set folder
    EXPECT_EQ(b.captureDuringDialog, QList<bool>{false});
    EXPECT_EQ(l.folder(), QStringLiteral("/srv/images/run1"));
    EXPECT_EQ(l.text(), QStringLiteral("run1 "));
    EXPECT_EQ(l.toolTip(), QStringLiteral("/srv/images/run1"));
    // Two emissions: false before the dialog opens, then true once a folder was chosen.
    ASSERT_EQ(capture.count(), 2);
    EXPECT_TRUE(capture.last().at(0).toBool());

    // Cancel keeps the folder; the browser starts at it.
    b.answer.clear();
    l.browse();
    EXPECT_EQ(b.starts.last(), QStringLiteral("/srv/images/run1"));
    EXPECT_EQ(l.folder(), QStringLiteral("/srv/images/run1"));
    EXPECT_TRUE(capture.last().at(0).toBool());
}

TEST(ImageFolderLabel, CancelWithoutFolderKeepsCaptureDisabled)
{
    ImageFolderLabel l;
    QSignalSpy capture(&l, &ImageFolderLabel::captureButtonEnabled);
    Browser b;
    l.setHooks(b.hooks());
    l.browse();
    EXPECT_EQ(l.text(), QStringLiteral("Please click this."));
    EXPECT_EQ(l.toolTip(), QStringLiteral("Please click this."));
    // Nothing was picked, so the only emission is the disabling one made before the dialog.
    ASSERT_EQ(capture.count(), 1);
    EXPECT_FALSE(capture.last().at(0).toBool());
}

TEST(ImageFolderLabel, ServerModeNeverEnablesCapture)
{
    ImageFolderLabel l;
    QSignalSpy capture(&l, &ImageFolderLabel::captureButtonEnabled);
    Browser b;
    b.server = true;
    b.answer = QStringLiteral("/data");
    l.setHooks(b.hooks());
    l.browse();
    EXPECT_EQ(l.text(), QStringLiteral("data "));
    // In server mode the folder is still taken and captioned, but capture is only ever disabled.
    ASSERT_EQ(capture.count(), 1);
    EXPECT_FALSE(capture.last().at(0).toBool());
}

TEST(ImageFolderLabel, OnlyAnAllowedLeftClickBrowses)
{
    ImageFolderLabel l;
    // QTest clicks at the widget's centre by default, so the label needs a real size for the click
    // to land on it.
    l.resize(200, 30);
    Browser b;
    b.answer = QStringLiteral("/data");
    b.allowed = false;
    l.setHooks(b.hooks());

    // The first left click is refused by clickAllowed, the right click is ignored, and only the
    // final allowed left click opens the dialog.
    QTest::mouseClick(&l, Qt::LeftButton);
    EXPECT_TRUE(b.starts.isEmpty());
    b.allowed = true;
    QTest::mouseClick(&l, Qt::RightButton);
    EXPECT_TRUE(b.starts.isEmpty());
    QTest::mouseClick(&l, Qt::LeftButton);
    EXPECT_EQ(b.starts.size(), 1);
    EXPECT_EQ(l.folder(), QStringLiteral("/data"));
}
