/*
 * Exercises ImageArea's load, save, drop and fit paths, with every file dialog and message box
 * answered by a Script instead of a user. Each test gets a fresh AppState with its picture stores
 * reset, an ImageArea wired to the Script's prompts, and a temporary folder for BMP files built by
 * BmpMaker. Loads go through fncBitmapLoad2 or the Load button and are checked against AppState
 * fields, label texts and tag properties. Saves go through fncBitmapSave or the Save button and
 * are checked by reading the written file back and by what the script recorded. One test uses the
 * real message boxes and closes them from a timer.
 */
#include "children.h"
#include "app/appstate.h"
#include "bmpmaker.h"
#include "image/bitmapfile.h"
#include "image/imagearea.h"

#include <QApplication>
#include <QCoreApplication>
#include <QDropEvent>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QMimeData>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTimer>
#include <QUrl>
#include <deque>
#include <gtest/gtest.h>
#include <sys/stat.h>

namespace {

// Scripted answers for the dialogs and message boxes, with a record of what was asked.
struct Script {
    // Paths handed out in order by chooseFile; once the queue is empty the dialog returns an empty
    // string, which the tests treat as a cancel.
    std::deque<QString> files;
    // Buttons handed out in order by message; once the queue is exhausted every further message is
    // answered Ok.
    std::deque<QMessageBox::StandardButton> answers;
    // Every file request, in order, so a test can check dialog titles, the save flag and how many
    // dialogs opened.
    std::vector<BitmapPrompts::FileRequest> dialogs;
    // Each message shown, with its icon and text.
    std::vector<std::pair<QMessageBox::Icon, QString>> messages;

    // The callbacks capture this Script by pointer, so the Script must outlive whatever holds the
    // prompts; the fixture declares script before area, so area is destroyed first.
    BitmapPrompts prompts()
    {
        BitmapPrompts p;
        // The request is recorded before the queue is read, so a dialog that ends up cancelled is
        // still counted.
        p.chooseFile = [this](const BitmapPrompts::FileRequest& r) {
            dialogs.push_back(r);
            if (files.empty())
                return QString();
            QString f = files.front();
            files.pop_front();
            return f;
        };
        // The offered buttons are ignored; the answer comes only from the queue.
        p.message = [this](QMessageBox::Icon icon, const QString& text, QMessageBox::StandardButtons) {
            messages.emplace_back(icon, text);
            if (answers.empty())
                return QMessageBox::Ok;
            auto a = answers.front();
            answers.pop_front();
            return a;
        };
        return p;
    }
};

class ImageAreaTest : public ::testing::Test {
protected:
    // After the reset, each store holds a single byte; the tests read a store of size 1 as one
    // that no load has touched.
    void SetUp() override
    {
        ResetPictureStores(state);
        // The area is shown at a real size so that viewer geometry, fitting and drop positions
        // have something to work with.
        area = std::make_unique<ImageArea>(state, nullptr, script.prompts());
        area->resize(600, 400);
        area->show();
    }
    // Every test file lives in the temporary folder, which is removed along with the fixture.
    QString file(const char* name) const { return dir.filePath(QString::fromLatin1(name)); }
    // Writes the bytes and returns the path, so a test can create and load a file in one
    // expression.
    QString writeBmp(const char* name, const QByteArray& bytes)
    {
        WriteRaw(file(name), bytes);
        return file(name);
    }

    QTemporaryDir dir;
    AppState state;
    Script script;
    std::unique_ptr<ImageArea> area;
};

} // namespace

// Each index from 0 to 3 must have both a viewer and a size label found by object name, and the
// two buttons carry their captions.
TEST_F(ImageAreaTest, ControlsCarryTheirNames)
{
    for (int k = 0; k < 4; ++k) {
        EXPECT_NE(area->findChild<BitmapViewer*>(QString("imgBitmap%1").arg(k)), nullptr);
        EXPECT_NE(area->findChild<QLabel*>(QString("lblBitmap%1").arg(k)), nullptr);
    }
    EXPECT_EQ(area->findChild<QPushButton*>("cmdBitmapSave")->text(), "Save Image");
    EXPECT_EQ(area->findChild<QPushButton*>("cmdBitmapLoad")->text(), "Load Image");
}

// A successful load returns 0 and copies the file bytes into both the viewer's store and
// CaptureBuffer. The stubbed size option 2 becomes the label's tag as a string, the bit depth 8
// becomes the viewer's tag, and RedrawMarks receives the loaded index.
TEST_F(ImageAreaTest, LoadFillsStoresLabelsAndTags)
{
    const QByteArray bmp = BmpMaker::Make(33, 17, 8, true);
    area->CurrentSizeOption = [] { return 2; };
    int redrawn = -1;
    area->RedrawMarks = [&](int k) { redrawn = k; };
    EXPECT_EQ(area->fncBitmapLoad2(1, writeBmp("in.bmp", bmp)), 0);

    EXPECT_EQ(state.ImageBytes[1], bmp);
    EXPECT_EQ(state.CaptureBuffer, bmp);
    EXPECT_EQ(Child<QLabel>(*area, "lblBitmap1")->text(), "33 x 17"); // top-down: height shown positive
    EXPECT_EQ(Child<QLabel>(*area, "lblBitmap1")->property("tag").toString(), "2");
    EXPECT_EQ(area->viewer(1)->property("tag").toInt(), 8);
    EXPECT_EQ(state.ImageInfo[1].width, 33);
    EXPECT_EQ(state.ImageInfo[1].height, 17);
    EXPECT_EQ(state.ImageHeight, 17);
    EXPECT_EQ(state.ImageBits, 8);
    EXPECT_EQ(redrawn, 1);
    EXPECT_EQ(area->viewer(1)->picture().size(), QSize(33, 17));
    EXPECT_TRUE(area->viewer(1)->isVisible());
}

// Sizes past 65535 must come through whole in the label, in ImageInfo and in
// ImageWidth/ImageHeight, for both bottom-up and top-down files. Each round overwrites the same
// file name and loads it into viewer 0.
TEST_F(ImageAreaTest, SizesBeyondSixteenBitsAreShownWhole)
{
    struct Case {
        int width, height;
        bool topDown;
        const char* label;
    };
    const Case cases[] = {
        {1, 40000, false, "1 x 40000"},
        {1, 40000, true, "1 x 40000"},
        {70000, 1, false, "70000 x 1"},
    };
    for (const Case& c : cases) {
        area->fncBitmapLoad2(0, writeBmp("tall.bmp", BmpMaker::Make(c.width, c.height, 8, c.topDown)));
        EXPECT_EQ(Child<QLabel>(*area, "lblBitmap0")->text(), c.label);
        EXPECT_EQ(state.ImageInfo[0].width, c.width) << c.label;
        EXPECT_EQ(state.ImageInfo[0].height, c.height) << c.label;
        EXPECT_EQ(state.ImageWidth, c.width) << c.label;
        EXPECT_EQ(state.ImageHeight, c.height) << c.label;
    }
}

// Index 3 fills CaptureBuffer and ImageInfo[3] but leaves stores 0 to 2 at their reset size of 1.
// Index -1 loads nothing, and fncBitmapLoad(-1) opens no file dialog.
TEST_F(ImageAreaTest, MultiViewerLoadTouchesNoViewerStore)
{
    const QByteArray bmp = BmpMaker::Make(8, 8, 24);
    area->fncBitmapLoad2(3, writeBmp("m.bmp", bmp));
    EXPECT_EQ(state.CaptureBuffer, bmp);
    for (int k = 0; k < 3; ++k)
        EXPECT_EQ(state.ImageBytes[k].size(), 1);
    EXPECT_EQ(state.ImageInfo[3].width, 8);

    area->fncBitmapLoad2(-1, file("m.bmp")); // nothing at all
    area->fncBitmapLoad(-1);
    EXPECT_TRUE(script.dialogs.empty());
}

// After a valid 4 x 4 load, three files are tried in turn: a PNG, a file holding only a few header
// bytes, and a missing path. Each must leave the store and the label exactly as the good load left
// them.
TEST_F(ImageAreaTest, UnusableFilesChangeNothing)
{
    const QByteArray good = BmpMaker::Make(4, 4, 24);
    area->fncBitmapLoad2(0, writeBmp("good.bmp", good));
    QImage png(5, 5, QImage::Format_RGB32);
    png.fill(Qt::red);
    ASSERT_TRUE(png.save(file("p.png"), "PNG"));
    writeBmp("broken.bmp", QByteArray("BM but nothing else"));

    for (const char* name : {"p.png", "broken.bmp", "absent.bmp"}) {
        area->fncBitmapLoad2(0, file(name));
        EXPECT_EQ(state.ImageBytes[0], good) << name;
        EXPECT_EQ(Child<QLabel>(*area, "lblBitmap0")->text(), "4 x 4") << name;
    }
}

TEST_F(ImageAreaTest, LargePicturesLoadAndARefusedOneIsReported)
{
    // Status texts are collected so the test can check that the large picture reports nothing and
    // the refused one reports exactly once.
    QStringList status;
    area->ShowStatus = [&](const QString& text) { status << text; };
    // 48 MB on disk at 8 bits: above the image library's default decode limit, well below
    // what a capture takes in.
    const QByteArray big = BmpMaker::Make(8000, 6000, 8);
    area->fncBitmapLoad2(0, writeBmp("big.bmp", big));
    EXPECT_EQ(Child<QLabel>(*area, "lblBitmap0")->text(), "8000 x 6000");
    EXPECT_EQ(Child<BitmapViewer>(*area, "imgBitmap0")->picture().size(), QSize(8000, 6000));
    EXPECT_EQ(state.ImageBytes[0].size(), big.size());
    EXPECT_TRUE(status.isEmpty());

    // A header declaring a picture no capture could bring is refused, and the refusal is told.
    QByteArray absurd = BmpMaker::Make(16, 16, 8);
    // Offsets 18 and 22 are the BMP info header's width and height, so the header now declares
    // 60000 x 60000 over a 16 x 16 body.
    BmpMaker::Put32(absurd, 18, 60000);
    BmpMaker::Put32(absurd, 22, 60000);
    area->fncBitmapLoad2(0, writeBmp("absurd.bmp", absurd));
    EXPECT_EQ(Child<QLabel>(*area, "lblBitmap0")->text(), "8000 x 6000") << "the viewer keeps its picture";
    // The report must start with the fixed prefix and carry a reason after it.
    ASSERT_EQ(status.size(), 1);
    EXPECT_TRUE(status[0].startsWith("The picture cannot be shown: ")) << status[0].toStdString();
    EXPECT_GT(status[0].size(), QString("The picture cannot be shown: ").size()) << "with its reason";
}

// A pipe chosen or dropped as a picture would hold the window in its open, and a device
// would be read without end: neither is read, and the viewer keeps its picture.
TEST_F(ImageAreaTest, PipesAndDevicesAreNotReadAsPictures)
{
    const QByteArray good = BmpMaker::Make(4, 4, 24);
    area->fncBitmapLoad2(0, writeBmp("good.bmp", good));
    // mkfifo creates a named pipe inside the temporary folder, and /dev/zero serves as the endless
    // device; loading either must change neither the store nor the label.
    ASSERT_EQ(mkfifo(QFile::encodeName(file("pipe.bmp")).constData(), 0600), 0);
    for (const QString& name : {file("pipe.bmp"), QStringLiteral("/dev/zero")}) {
        area->fncBitmapLoad2(0, name);
        EXPECT_EQ(state.ImageBytes[0], good) << name.toStdString();
        EXPECT_EQ(Child<QLabel>(*area, "lblBitmap0")->text(), "4 x 4") << name.toStdString();
    }
}

// The script gives the load dialog the source path and the save dialog out.BMP, and with viewer 2
// selected both buttons act on it. The saved file must equal the loaded bytes, and no message may
// appear because out.BMP does not exist yet.
TEST_F(ImageAreaTest, LoadIntoImage3ThenSaveWritesTheLoadedBytes)
{
    const QByteArray bmp = BmpMaker::Make(21, 9, 24, false, 7);
    script.files = {writeBmp("source.bmp", bmp), file("out.BMP")};
    area->SetSelectedViewer(2);
    Child<QPushButton>(*area, "cmdBitmapLoad")->click();
    Child<QPushButton>(*area, "cmdBitmapSave")->click();

    ASSERT_EQ(script.dialogs.size(), 2u);
    EXPECT_EQ(script.dialogs[0].title, "Load Image");
    EXPECT_FALSE(script.dialogs[0].save);
    EXPECT_EQ(script.dialogs[1].title, "Save Image");
    EXPECT_TRUE(script.dialogs[1].save);
    EXPECT_EQ(ReadAll(file("out.BMP")), bmp);
    EXPECT_TRUE(script.messages.empty());
}

// The header's file-size field at offset 2 is set to 0, 10 and 2^30, yet the save must still write
// exactly the loaded bytes. The earlier output is removed each round, so the save goes to a fresh
// name and no overwrite question is asked.
TEST_F(ImageAreaTest, LoadedBytesAreKeptEvenWhenTheHeaderSizeIsWrong)
{
    for (uint32_t declared : {0u, 10u, 1u << 30}) {
        QByteArray bmp = BmpMaker::Make(6, 6, 8);
        BmpMaker::Put32(bmp, 2, declared);
        script.files = {file("out.BMP")};
        area->fncBitmapLoad2(0, writeBmp("odd.bmp", bmp));
        QFile::remove(file("out.BMP"));
        area->fncBitmapSave(0);
        EXPECT_EQ(ReadAll(file("out.BMP")), bmp) << declared;
    }
}

TEST_F(ImageAreaTest, ReceivedPictureSavesByteForByteAndYesReplacesCompletely)
{
    // A 1/8 picture as a capture leaves it: store, size label.
    const QByteArray received = BmpMaker::Make(160, 128, 8);
    state.ImageBytes[0] = received;
    area->SetSizeLabel(0, 160, 128, 3);
    // The target already holds three times as many bytes as the picture, so a save that left the
    // old tail in place would show up as a longer read-back.
    WriteRaw(file("pic.BMP"), QByteArray(received.size() * 3, 'z'));
    script.files = {file("pic.BMP")};
    // Yes answers the single overwrite question, whose text is the full path followed by " is
    // overwrite?".
    script.answers = {QMessageBox::Yes};
    area->fncBitmapSave(0);

    ASSERT_EQ(script.messages.size(), 1u);
    EXPECT_EQ(script.messages[0].first, QMessageBox::Question);
    EXPECT_EQ(script.messages[0].second, file("pic.BMP") + " is overwrite?");
    EXPECT_EQ(ReadAll(file("pic.BMP")), received);
}

TEST_F(ImageAreaTest, OverwriteAnswers)
{
    state.ImageBytes[1] = BmpMaker::Make(3, 3, 24);
    area->SetSizeLabel(1, 3, 3, 0);
    // "OLD" marks the existing file, so any write to it shows in the read-back.
    WriteRaw(file("old.BMP"), "OLD");

    // Cancel: the old file stays as it was and no second dialog opens.
    script.files = {file("old.BMP")};
    script.answers = {QMessageBox::Cancel};
    area->fncBitmapSave(1);
    // Cancel ends the save after the one file dialog.
    EXPECT_EQ(script.dialogs.size(), 1u);
    EXPECT_EQ(ReadAll(file("old.BMP")), "OLD");

    // No: the dialog again; cancelling it writes nothing.
    script.dialogs.clear();
    script.files = {file("old.BMP")};
    script.answers = {QMessageBox::No};
    area->fncBitmapSave(1);
    // The count is 2 because the list was just cleared: the first dialog, then the one reopened
    // after No, which returned an empty path.
    EXPECT_EQ(script.dialogs.size(), 2u);
    EXPECT_EQ(ReadAll(file("old.BMP")), "OLD");

    // No, then another name: that one is written.
    script.files = {file("old.BMP"), file("new.BMP")};
    script.answers = {QMessageBox::No};
    area->fncBitmapSave(1);
    EXPECT_EQ(ReadAll(file("old.BMP")), "OLD");
    EXPECT_EQ(ReadAll(file("new.BMP")), state.ImageBytes[1]);
}

// /proc refuses new files, and the nested folder does not exist. Each target must bring exactly
// one message that starts with "fncSaveDIB - " and continues with a reason, and no file may be
// left behind.
TEST_F(ImageAreaTest, SaveToANameThatCannotBeCreatedIsReported)
{
    state.ImageBytes[0] = BmpMaker::Make(3, 3, 24);
    area->SetSizeLabel(0, 3, 3, 0);
    for (const QString& target : {QStringLiteral("/proc/x.bmp"), file("no/such/folder/x.bmp")}) {
        script.messages.clear();
        script.files = {target};
        area->SetSelectedViewer(0);
        Child<QPushButton>(*area, "cmdBitmapSave")->click();
        ASSERT_EQ(script.messages.size(), 1u) << target.toStdString();
        EXPECT_TRUE(script.messages[0].second.startsWith("fncSaveDIB - ")) << script.messages[0].second.toStdString();
        EXPECT_GT(script.messages[0].second.size(), QString("fncSaveDIB - ").size());
        EXPECT_FALSE(QFileInfo::exists(target));
    }
}

// Interactive supplies the real message boxes, and only chooseFile is replaced. The button click
// blocks in the modal box's own event loop. During that loop the 100 ms timer finds the active
// modal widget, records its text and buttons, and clicks Ok so that click() can return.
TEST(ImageAreaMessageBox, FailedSaveOpensARealMessageBoxWithOk)
{
    AppState state;
    ResetPictureStores(state);
    // The real message boxes, with only the file dialog answered by the test.
    BitmapPrompts prompts = BitmapPrompts::Interactive(nullptr);
    prompts.chooseFile = [](const BitmapPrompts::FileRequest&) { return QStringLiteral("/proc/x.bmp"); };
    ImageArea area(state, nullptr, prompts);
    area.show();
    state.ImageBytes[0] = BmpMaker::Make(3, 3, 24);
    area.SetSizeLabel(0, 3, 3, 0);

    QString shown;
    QMessageBox::StandardButtons buttons;
    // The area is the timer's context object, so Qt drops the call if the area is destroyed before
    // it fires.
    QTimer::singleShot(100, &area, [&] {
        if (auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget())) {
            shown = box->text();
            buttons = box->standardButtons();
            box->button(QMessageBox::Ok)->click();
        }
    });
    Child<QPushButton>(area, "cmdBitmapSave")->click();
    EXPECT_TRUE(shown.startsWith("fncSaveDIB - ")) << shown.toStdString();
    EXPECT_EQ(buttons, QMessageBox::Ok);
    EXPECT_FALSE(QFileInfo::exists("/proc/x.bmp"));
}

// With the store still at its reset state, the save gives one Warning with this exact text and
// opens no file dialog.
TEST_F(ImageAreaTest, SavingAViewerWithoutPictureOnlyWarns)
{
    area->fncBitmapSave(0);
    ASSERT_EQ(script.messages.size(), 1u);
    EXPECT_EQ(script.messages[0].first, QMessageBox::Warning);
    EXPECT_EQ(script.messages[0].second, "Cannot save because of no image");
    EXPECT_TRUE(script.dialogs.empty());
}

// Store 0 holds a plain string, so saving the selected viewer instead of viewer 1 would show in
// the output file.
TEST_F(ImageAreaTest, SaveOfAnotherViewerIgnoresTheSelection)
{
    // The histogram window saves its second picture while Image1 is selected.
    state.ImageBytes[0] = "first";
    state.ImageBytes[1] = BmpMaker::Make(2, 2, 24);
    area->SetSizeLabel(0, 2, 2, 0);
    area->SetSizeLabel(1, 2, 2, 0);
    area->SetSelectedViewer(0);
    script.files = {file("h.BMP")};
    area->fncBitmapSave(1);
    EXPECT_EQ(ReadAll(file("h.BMP")), state.ImageBytes[1]);
}

// SaveImageMenu acts only while the Save button is enabled. Once the button is enabled, it reaches
// the single "no image" warning, because no picture has been loaded.
TEST_F(ImageAreaTest, MenuSaveOnlyWhileTheButtonIsEnabled)
{
    Child<QPushButton>(*area, "cmdBitmapSave")->setEnabled(false);
    area->SaveImageMenu();
    EXPECT_TRUE(script.messages.empty());
    Child<QPushButton>(*area, "cmdBitmapSave")->setEnabled(true);
    area->SaveImageMenu();
    EXPECT_EQ(script.messages.size(), 1u); // no image
}

// A picture size and the viewer size expected after the picture is stretched into a 400 x 300 view
// area.
struct FitCase {
    int picW, picH;
    QSize expected;
};

// Reuses the ImageAreaTest fixture with gtest value parameters.
class ImageAreaFit : public ImageAreaTest, public ::testing::WithParamInterface<FitCase> {};

// The scale is the smaller of the two area/picture ratios. For 200x100, the ratios are 2 and 3, so
// the result is 400x200. For 100x200, they are 4 and 1.5, giving 150x300. For 40x30, both are 10,
// giving 400x300, so small pictures are enlarged too. With Stretch off, FitViewer gives the
// picture's own size.
TEST_P(ImageAreaFit, StretchKeepsTheAspectRatioWithinTheArea)
{
    // The view area gets a fixed size so the expected sizes do not depend on how the window lays
    // itself out.
    area->viewArea()->setFixedSize(400, 300);
    area->resize(600, 500);
    const FitCase c = GetParam();
    area->fncBitmapLoad2(0, writeBmp("f.bmp", BmpMaker::Make(c.picW, c.picH, 24)));
    EXPECT_EQ(area->viewer(0)->size(), c.expected);
    area->viewer(0)->Stretch = false;
    area->FitViewer(0);
    EXPECT_EQ(area->viewer(0)->size(), QSize(c.picW, c.picH));
}

INSTANTIATE_TEST_SUITE_P(Shapes, ImageAreaFit,
                         ::testing::Values(FitCase{200, 100, QSize(400, 200)}, FitCase{100, 200, QSize(150, 300)},
                                           FitCase{40, 30, QSize(400, 300)}));

// While DropLoadAllowed returns false, DropFiles returns false and store 1 keeps its reset size.
// Once it returns true, only a.bmp, the first URL, is loaded into the selected viewer.
TEST_F(ImageAreaTest, DropLoadsTheFirstFileOnlyInSingleMode)
{
    const QByteArray a = BmpMaker::Make(5, 4, 24);
    const QByteArray b = BmpMaker::Make(9, 9, 24);
    const QList<QUrl> urls{QUrl::fromLocalFile(writeBmp("a.bmp", a)), QUrl::fromLocalFile(writeBmp("b.bmp", b))};
    area->SetSelectedViewer(1);
    auto drop = [&] { return area->DropFiles(urls); };
    bool single = false;
    area->DropLoadAllowed = [&] { return single; };
    EXPECT_FALSE(drop());
    EXPECT_EQ(state.ImageBytes[1].size(), 1);
    single = true;
    EXPECT_TRUE(drop());
    EXPECT_EQ(state.ImageBytes[1], a);
}

TEST_F(ImageAreaTest, DropOnAViewerSelectsItFirst)
{
    const QByteArray first = BmpMaker::Make(64, 48, 8, false, 1);
    const QByteArray second = BmpMaker::Make(32, 24, 8, false, 2);
    area->fncBitmapLoad2(0, writeBmp("first.bmp", first));
    area->SetSelectedViewer(1); // selected, but without picture: hidden
    // Maps a point from view-area coordinates into the area, then sends a drag-enter event
    // followed by the drop.
    auto dropAt = [&](QPoint inView, const QString& file) {
        QMimeData mime;
        mime.setUrls({QUrl::fromLocalFile(file)});
        const QPoint at = area->viewArea()->mapTo(area.get(), inView);
        // Qt hands a drop to the widget the drag entered last, so the drag enters first.
        QDragEnterEvent enter(at, Qt::CopyAction, &mime, Qt::LeftButton, Qt::NoModifier);
        QCoreApplication::sendEvent(area.get(), &enter);
        QDropEvent e(QPointF(at), Qt::CopyAction, &mime, Qt::LeftButton, Qt::NoModifier);
        QCoreApplication::sendEvent(area.get(), &e);
    };
    const QRect onFirst = area->viewer(0)->geometry();
    dropAt(onFirst.center(), writeBmp("second.bmp", second));
    // A drop on viewer 0 switches the selection away from viewer 1 and loads there, so store 1 is
    // untouched.
    EXPECT_EQ(area->SelectedViewer(), 0);
    EXPECT_EQ(state.ImageBytes[0], second);
    EXPECT_EQ(state.ImageBytes[1].size(), 1);

    // Beside every viewer the drop goes to the selected one.
    area->SetSelectedViewer(2);
    dropAt(QPoint(area->viewArea()->width() - 1, area->viewArea()->height() - 1), writeBmp("third.bmp", first));
    EXPECT_EQ(area->SelectedViewer(), 2);
    EXPECT_EQ(state.ImageBytes[2], first);
}
