/*
 * Drives the histogram window against a real ImageArea and AppState in a shown widget. Pictures
 * are written to a temporary directory, loaded into viewers and taken into the window, whose text
 * boxes, scroll bars, charts and status bar are read back by object name. The window keeps its own
 * copy of a viewer's file. It measures a scan line in modes 0 and 1 and an area histogram in mode
 * 2, and paints a band of levels into its display picture only. Prompts are answered from a queue
 * of file names and a fixed Yes, and the function keys the window forwards are recorded, so no
 * dialog opens. The last test covers HistogramChart's axis labelling on its own.
 */
#include "children.h"
#include "app/appstate.h"
#include "bmpmaker.h"
#include "greybmp.h"
#include "image/bitmapfile.h"
#include "image/frmhistgram.h"
#include "image/histogramchart.h"
#include "image/imagearea.h"
#include "image/viewergeometry.h"

#include <QAction>
#include <QApplication>
#include <QKeyEvent>
#include <QLabel>
#include <QMouseEvent>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QScrollBar>
#include <QStatusBar>
#include <QTemporaryDir>
#include <deque>
#include <gtest/gtest.h>

namespace {

// A left-button press, drag or release on `picture` at `at`, as the mouse would deliver it.
void SendLeftButton(QWidget* picture, QEvent::Type type, QPoint at)
{
    // A release carries no held buttons and a move no triggering button, the same as Qt reports
    // for real mouse input.
    const Qt::MouseButtons held = type == QEvent::MouseButtonRelease ? Qt::NoButton : Qt::MouseButtons(Qt::LeftButton);
    const Qt::MouseButton button = type == QEvent::MouseMove ? Qt::NoButton : Qt::LeftButton;
    // Local and global positions are both given, so handlers that read either one see the same
    // point.
    QMouseEvent e(type, QPointF(at), QPointF(picture->mapToGlobal(at)), button, held, Qt::NoModifier);
    QApplication::sendEvent(picture, &e);
}

class HistgramTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // Empties the shared picture stores, so every test starts with no viewer holding a
        // picture.
        ResetPictureStores(state);
        BitmapPrompts prompts;
        // Records each dialog title and hands out the next queued path. An empty queue returns an
        // empty string.
        prompts.chooseFile = [this](const BitmapPrompts::FileRequest& r) {
            requests.push_back(r.title);
            if (files.empty())
                return QString();
            const QString f = files.front();
            files.pop_front();
            return f;
        };
        // Every question is answered Yes.
        prompts.message = [](QMessageBox::Icon, const QString&, QMessageBox::StandardButtons) {
            return QMessageBox::Yes;
        };
        area = std::make_unique<ImageArea>(state, nullptr, prompts);
        // A fixed size, so fitting the picture and mapping mouse positions come out the same on
        // every run.
        area->resize(600, 400);
        hist = std::make_unique<frmHistgram>(*area);
        // Captures every F-key the window passes on, with its modifiers, for the F9 tests.
        QObject::connect(hist.get(), &frmHistgram::functionKey,
                         [this](int key, Qt::KeyboardModifiers m) { keys.emplace_back(key, m); });
        hist->show();
    }

    // Writes the bytes as v<viewer>.bmp in the temporary directory and loads them into that viewer
    // with fncBitmapLoad2.
    void load(int viewer, const QByteArray& file)
    {
        const QString path = dir.filePath(QStringLiteral("v%1.bmp").arg(viewer));
        WriteRaw(path, file);
        area->fncBitmapLoad2(viewer, path);
    }

    // setText() alone does not emit editingFinished, so the signal is sent by hand to run the
    // window's checks as if the user had left the box.
    void type(QLineEdit* box, const QString& text)
    {
        box->setText(text);
        emit box->editingFinished();
    }

    QString text(QLineEdit* b) { return b->text(); }

    AppState state;
    QTemporaryDir dir;
    std::unique_ptr<ImageArea> area;
    std::unique_ptr<frmHistgram> hist;
    std::vector<std::pair<int, Qt::KeyboardModifiers>> keys;
    // Paths the file prompt hands out, front first.
    std::deque<QString> files;
    // Titles of every file prompt, in order, for checking which dialog was asked for.
    std::vector<QString> requests;
};

// Left half at level 30, right half at 200. Because width / 2 is integer division, a 5-wide
// picture has only columns 0 and 1 dark.
GreyBmp TwoLevels(int width, int height)
{
    GreyBmp b;
    b.width = width;
    b.height = height;
    b.pixel = [width](int x, int) { return uint8_t(x < width / 2 ? 30 : 200); };
    return b;
}

} // namespace

TEST_F(HistgramTest, LoadsEmptyWithTheDataChartInLayoutZero)
{
    // A fresh window starts in mode 0 and layout 0 with no viewer, the band at 0..255 and the
    // first aperture option chosen.
    EXPECT_EQ(hist->windowTitle(), "Histgram");
    EXPECT_EQ(hist->mode(), 0);
    EXPECT_EQ(hist->layoutIndex(), 0);
    EXPECT_EQ(hist->viewerShown(), -1);
    EXPECT_TRUE(Child<QLineEdit>(*hist, "txtAreaItem0")->text().isEmpty());
    EXPECT_TRUE(Child<QLineEdit>(*hist, "txtPositonItem0")->text().isEmpty());
    EXPECT_EQ(Child<QLineEdit>(*hist, "txtHistItem0")->text(), "0");
    EXPECT_EQ(Child<QLineEdit>(*hist, "txtHistItem1")->text(), "255");
    EXPECT_TRUE(Child<QRadioButton>(*hist, "optAperture0")->isChecked());
    EXPECT_TRUE(Child<HistogramChart>(*hist, "chScanXData")->isVisible());
    EXPECT_FALSE(hist->windowFlags() & Qt::WindowCloseButtonHint) << "left through Close or the command only";
}

TEST_F(HistgramTest, TakingInAPictureSetsSizesRangesAreaAndPosition)
{
    load(0, TwoLevels(640, 480).make());
    Child<QRadioButton>(*hist, "optImage0")->setChecked(true);
    hist->TakeInViewer(0);
    EXPECT_EQ(hist->viewerShown(), 0);
    EXPECT_EQ(Child<QLabel>(*hist, "lbllInfoItem0")->text(), "640");
    EXPECT_EQ(Child<QLabel>(*hist, "lbllInfoItem1")->text(), "480");
    EXPECT_EQ(Child<QLabel>(*hist, "lbllInfoItem2")->text(), "8");
    // The position scroll bar runs from 0 to width − 1 = 639. The area height can reach 480, and
    // area sizes start at 1.
    EXPECT_EQ(Child<QScrollBar>(*hist, "vsbPositonItem0")->maximum(), 639);
    EXPECT_EQ(Child<QScrollBar>(*hist, "vsbAreaItem3")->maximum(), 480);
    EXPECT_EQ(Child<QScrollBar>(*hist, "vsbAreaItem2")->minimum(), 1);
    // The middle half: left 640 / 4 = 160, top 480 / 4 = 120, width 320, height 240. The scan
    // position is the centre.
    const char* area[] = {"160", "120", "320", "240"};
    for (int i = 0; i < 4; ++i)
        EXPECT_EQ(text(Child<QLineEdit>(*hist, QStringLiteral("txtAreaItem%1").arg(i))), area[i]) << i;
    EXPECT_EQ(text(Child<QLineEdit>(*hist, "txtPositonItem0")), "320");
    EXPECT_EQ(text(Child<QLineEdit>(*hist, "txtPositonItem1")), "240");
    EXPECT_EQ(hist->workBytes(), state.ImageBytes[0]) << "a private copy of the viewer's file";
    // One chart value per stored byte of the scan row. 640 is already a multiple of four, so there
    // is no padding.
    EXPECT_EQ(Child<HistogramChart>(*hist, "chScanXData")->rowCount(), 640) << "horizontal profile over the stored row";
    EXPECT_EQ(Child<HistogramChart>(*hist, "chScanXData")->values()[0], 30);
    EXPECT_EQ(Child<HistogramChart>(*hist, "chScanXData")->values()[639], 200);

    // A viewer without picture gives the empty state back.
    hist->TakeInViewer(1);
    EXPECT_EQ(hist->viewerShown(), -1);
    EXPECT_TRUE(Child<QLabel>(*hist, "lbllInfoItem0")->text().isEmpty());
    EXPECT_TRUE(hist->workBytes().isEmpty());
}

TEST_F(HistgramTest, AreaHistogramFillsMinMaxContPcsAndAverage)
{
    load(1, TwoLevels(640, 480).make());
    hist->TakeInViewer(1);
    // The histogram command sets mode 2, shows the profile chart as the histogram and selects the
    // matching option.
    hist->ClickCommandMenu(QStringLiteral("SRP_Histgram"));
    EXPECT_EQ(hist->mode(), 2);
    EXPECT_TRUE(Child<HistogramChart>(*hist, "chScanXProfile")->isVisible());
    EXPECT_TRUE(Child<QRadioButton>(*hist, "optHist1")->isChecked());
    // Area 160..480 of a picture split at 320: half 30, half 200.
    EXPECT_EQ(text(Child<QLineEdit>(*hist, "txtHistItem0")), "30");
    EXPECT_EQ(text(Child<QLineEdit>(*hist, "txtHistItem1")), "200");
    EXPECT_EQ(Child<QLabel>(*hist, "lblHistItem0")->text(), "66.6");
    EXPECT_EQ(Child<QLabel>(*hist, "lblHistItem1")->text(), "85");
    // The average of two equal halves at 30 and 200 is (30 + 200) / 2 = 115.
    EXPECT_EQ(text(Child<QLineEdit>(*hist, "txtHistItem2")), "115");
    // One chart row per grey level. Levels 30 and 200 hold equal counts and both read 100, while
    // level 100 holds none.
    ASSERT_EQ(Child<HistogramChart>(*hist, "chScanXProfile")->rowCount(), 256);
    EXPECT_EQ(Child<HistogramChart>(*hist, "chScanXProfile")->values()[30], 100);
    EXPECT_EQ(Child<HistogramChart>(*hist, "chScanXProfile")->values()[200], 100);
    EXPECT_EQ(Child<HistogramChart>(*hist, "chScanXProfile")->values()[100], 0);
    // The band paints levels outside 30..200: the displayed picture is unchanged by that here.
    ASSERT_TRUE(hist->guidesVisible());
    // The first guide is the area's left edge in picture coordinates: x = 160 from y = 120 down to
    // 120 + 240 = 360.
    EXPECT_EQ(hist->guides()[0], QLine(160, 120, 160, 360));
}

TEST_F(HistgramTest, TypedAreaValuesAreLimitedToThePicture)
{
    load(0, TwoLevels(1280, 64).make());
    hist->TakeInViewer(0);
    hist->ClickCommandMenu(QStringLiteral("SRP_Histgram"));
    // 5000 lies past the last column, so left becomes 1279 and the width shrinks to the one column
    // left. That column is bright, so the minimum is 200.
    type(Child<QLineEdit>(*hist, "txtAreaItem0"), QStringLiteral("5000"));
    EXPECT_EQ(text(Child<QLineEdit>(*hist, "txtAreaItem0")), "1279");
    EXPECT_EQ(text(Child<QLineEdit>(*hist, "txtAreaItem2")), "1");
    EXPECT_EQ(Child<QScrollBar>(*hist, "vsbAreaItem0")->value(), 1279);
    EXPECT_EQ(text(Child<QLineEdit>(*hist, "txtHistItem0")), "200");
    // Text that is not a number becomes 0.
    type(Child<QLineEdit>(*hist, "txtAreaItem0"), QStringLiteral("abc"));
    EXPECT_EQ(text(Child<QLineEdit>(*hist, "txtAreaItem0")), "0");
}

TEST_F(HistgramTest, F9MeasuresTheMiddleHalfOfImage1OrWithShiftImage2)
{
    load(0, BmpMaker::Make(640, 480, 8));
    // Two viewers of different sizes, so the two F9 variants give different areas.
    load(1, BmpMaker::Make(1280, 1024, 8));
    // Shift+F9 measures image 2. The window takes in viewer 1, switches to mode 2 and sets the
    // middle half of 1280 × 1024.
    QKeyEvent f9(QEvent::KeyPress, Qt::Key_F9, Qt::ShiftModifier);
    QApplication::sendEvent(hist.get(), &f9);
    ASSERT_EQ(keys.size(), 1u) << "F-keys go to the main window first";
    EXPECT_EQ(keys[0].first, Qt::Key_F9);
    EXPECT_EQ(hist->viewerShown(), 1);
    EXPECT_EQ(hist->mode(), 2);
    const char* area[] = {"320", "256", "640", "512"};
    for (int i = 0; i < 4; ++i)
        EXPECT_EQ(text(Child<QLineEdit>(*hist, QStringLiteral("txtAreaItem%1").arg(i))), area[i]) << i;

    // Plain F9 measures image 1, 640 × 480, and is also forwarded, making two recorded keys.
    QKeyEvent plain(QEvent::KeyPress, Qt::Key_F9, Qt::NoModifier);
    QApplication::sendEvent(hist.get(), &plain);
    EXPECT_EQ(hist->viewerShown(), 0);
    const char* area1[] = {"160", "120", "320", "240"};
    for (int i = 0; i < 4; ++i)
        EXPECT_EQ(text(Child<QLineEdit>(*hist, QStringLiteral("txtAreaItem%1").arg(i))), area1[i]) << i;

    QKeyEvent f1(QEvent::KeyPress, Qt::Key_F1, Qt::NoModifier);
    QApplication::sendEvent(hist.get(), &f1);
    // F1 becomes the third recorded key and changes nothing in the window.
    EXPECT_EQ(keys.size(), 3u);
    EXPECT_EQ(hist->viewerShown(), 0) << "other F-keys only pass through";
}

TEST_F(HistgramTest, ProfilesFollowTheApertureAndTheBand)
{
    GreyBmp b;
    b.width = 750;
    b.height = 20;
    // Levels x mod 200 + 20, so columns 0, 100 and 199 hold 20, 120 and 219.
    b.pixel = [](int x, int) { return uint8_t(x % 200 + 20); };
    load(0, b.make());
    hist->TakeInViewer(0);
    // BMP rows are padded to a multiple of four bytes, so 750 rounds up to 752.
    EXPECT_EQ(Child<HistogramChart>(*hist, "chScanXData")->rowCount(), 752) << "the stored row, padding included";
    // With the band at 20..219, the profile scales a level to 0..100 across it: 20 gives 0 and 219
    // gives 100.
    type(Child<QLineEdit>(*hist, "txtHistItem0"), QStringLiteral("20"));
    type(Child<QLineEdit>(*hist, "txtHistItem1"), QStringLiteral("219"));
    EXPECT_EQ(Child<HistogramChart>(*hist, "chScanXProfile")->values()[0], 0);
    EXPECT_EQ(Child<HistogramChart>(*hist, "chScanXProfile")->values()[199], 100);
    EXPECT_EQ(Child<HistogramChart>(*hist, "chScanXProfile")->values()[100], 50); // (120 − 20) · 100 / 199 = 50.25

    // The band is painted into the display: level 20 is below Min 21, red; 219 above Max 218, blue.
    type(Child<QLineEdit>(*hist, "txtHistItem0"), QStringLiteral("21"));
    type(Child<QLineEdit>(*hist, "txtHistItem1"), QStringLiteral("218"));
    // displayPicture() is the window's painted copy. The band colours go there and nowhere else.
    const QImage shown = hist->displayPicture();
    EXPECT_EQ(QColor(shown.pixel(0, 0)), QColor(Qt::red));
    EXPECT_EQ(QColor(shown.pixel(199, 0)), QColor(Qt::blue));
    // Level 120 lies inside 21..218 and keeps its own grey.
    EXPECT_EQ(QColor(shown.pixel(100, 0)), QColor(120, 120, 120));
    EXPECT_EQ(state.ImageBytes[0], hist->workBytes()) << "the main window's store is never changed";

    // The widest aperture. Columns 98 to 102 hold 118 to 122, whose mean is 120 again.
    Child<QRadioButton>(*hist, "optAperture3")->setChecked(true);
    EXPECT_EQ(Child<HistogramChart>(*hist, "chScanXData")->values()[100], 120)
        << "5x5 over a ramp keeps the centre's mean";

    // reset: band back to 0..255 without a Refresh.
    hist->findChild<QPushButton*>(QStringLiteral("cmdReset"))->click();
    EXPECT_EQ(text(Child<QLineEdit>(*hist, "txtHistItem0")), "0");
    EXPECT_EQ(text(Child<QLineEdit>(*hist, "txtHistItem1")), "255");
    // Level 20 is back inside the band and is shown in its own grey.
    EXPECT_EQ(QColor(hist->displayPicture().pixel(0, 0)), QColor(20, 20, 20));
}

TEST_F(HistgramTest, PicturesOtherThanEightBitsAreNotMeasured)
{
    // A 24-bit picture is shown but measured as all zeros. The band stays at 0..255 and the reason
    // goes to the status bar.
    load(0, BmpMaker::Make(64, 32, 24));
    hist->TakeInViewer(0);
    hist->ClickCommandMenu(QStringLiteral("SRP_Histgram"));
    EXPECT_EQ(text(Child<QLineEdit>(*hist, "txtHistItem2")), "0");
    EXPECT_EQ(text(Child<QLineEdit>(*hist, "txtHistItem0")), "0");
    EXPECT_EQ(text(Child<QLineEdit>(*hist, "txtHistItem1")), "255");
    for (double v : Child<HistogramChart>(*hist, "chScanXProfile")->values())
        ASSERT_EQ(v, 0);
    EXPECT_EQ(hist->statusBar()->currentMessage(), "No measurement: not an 8-bit picture");

    // A file whose pixel offset points into its palette is shown but refused with its reason.
    QByteArray odd = BmpMaker::Make(64, 32, 8);
    // Bytes 10 and 11 are the low half of the BMP pixel-data offset field.
    odd[10] = 0x40;
    odd[11] = 0;
    load(1, odd);
    hist->TakeInViewer(1);
    EXPECT_EQ(hist->statusBar()->currentMessage(), "No measurement: pixel data offset out of range");
    EXPECT_EQ(text(Child<QLineEdit>(*hist, "txtHistItem2")), "0");
}

TEST_F(HistgramTest, SaveWritesTheHistogramViewersBytes)
{
    load(0, BmpMaker::Make(64, 32, 8, false, 1));
    load(1, BmpMaker::Make(64, 32, 8, false, 2));
    // The main window selects viewer 0 while the histogram shows viewer 1. Save must write the
    // viewer the histogram shows.
    area->SetSelectedViewer(0);
    hist->TakeInViewer(1);
    const QString out = dir.filePath(QStringLiteral("saved.bmp"));
    // Queued as the answer to the save prompt.
    files.push_back(out);
    hist->ClickCommandMenu(QStringLiteral("Save"));
    EXPECT_EQ(ReadAll(out), state.ImageBytes[1]);
}

TEST_F(HistgramTest, OpenAndDropLoadIntoTheViewerAndTakeItIn)
{
    const QString path = dir.filePath(QStringLiteral("open.bmp"));
    WriteRaw(path, TwoLevels(100, 50).make());
    // Open loads into the viewer chosen by the image option, here viewer 1, and takes that viewer
    // in.
    Child<QRadioButton>(*hist, "optImage1")->setChecked(true);
    files.push_back(path);
    hist->ClickCommandMenu(QStringLiteral("Open"));
    EXPECT_EQ(requests.back(), "Load Image");
    EXPECT_EQ(hist->viewerShown(), 1);
    EXPECT_EQ(Child<QLabel>(*hist, "lbllInfoItem0")->text(), "100");

    const QString other = dir.filePath(QStringLiteral("drop.bmp"));
    WriteRaw(other, TwoLevels(80, 40).make());
    // A dropped file goes to the same viewer and replaces the picture there.
    hist->DropFile(other);
    EXPECT_EQ(hist->viewerShown(), 1);
    EXPECT_EQ(Child<QLabel>(*hist, "lbllInfoItem0")->text(), "80");
}

TEST_F(HistgramTest, LayoutsAndClose)
{
    // Each Window_ command picks one of layouts 0 to 3. The image-only layout hides the data
    // chart.
    hist->ClickCommandMenu(QStringLiteral("Window_Image"));
    EXPECT_EQ(hist->layoutIndex(), 2);
    EXPECT_FALSE(Child<HistogramChart>(*hist, "chScanXData")->isVisible());
    hist->ClickCommandMenu(QStringLiteral("Window_Histgram"));
    EXPECT_EQ(hist->layoutIndex(), 3);
    EXPECT_TRUE(Child<HistogramChart>(*hist, "chScanXData")->isVisible());
    hist->ClickCommandMenu(QStringLiteral("Window_Vertically"));
    EXPECT_EQ(hist->layoutIndex(), 1);
    // Close only hides the window, and each Toggle flips its visibility.
    hist->ClickCommandMenu(QStringLiteral("Close"));
    EXPECT_FALSE(hist->isVisible());
    hist->Toggle(nullptr, 0);
    EXPECT_TRUE(hist->isVisible());
    hist->Toggle(nullptr, 0);
    EXPECT_FALSE(hist->isVisible());
}

TEST_F(HistgramTest, ClickSetsThePositionAndDragSetsTheArea)
{
    load(0, TwoLevels(640, 480).make());
    hist->TakeInViewer(0);
    QWidget* picture = hist->findChild<QWidget*>(QStringLiteral("imgDesign"));
    ASSERT_NE(picture, nullptr);
    // FitSize gives the size the picture is drawn at inside the widget. Positions are taken as
    // fractions of it so they map back to known pixels.
    QSize shown = viewer::FitSize({640, 480}, picture->size());
    ASSERT_GT(shown.width(), 100);
    auto send = [&](QEvent::Type type, QPoint at) { SendLeftButton(picture, type, at); };
    // Modes 0 and 1: a click moves the scan position (a quarter of the way in: 160, 120).
    const QPoint quarter(shown.width() / 4, shown.height() / 4);
    send(QEvent::MouseButtonPress, quarter);
    send(QEvent::MouseButtonRelease, quarter);
    // Scaling back to the picture may be off by one pixel.
    EXPECT_NEAR(text(Child<QLineEdit>(*hist, "txtPositonItem0")).toInt(), 160, 1);
    EXPECT_NEAR(text(Child<QLineEdit>(*hist, "txtPositonItem1")).toInt(), 120, 1);
    EXPECT_EQ(Child<QScrollBar>(*hist, "vsbPositonItem0")->value(),
              text(Child<QLineEdit>(*hist, "txtPositonItem0")).toInt());
    // The scan row, now at 120, still starts in the dark half.
    EXPECT_EQ(Child<HistogramChart>(*hist, "chScanXData")->values()[0], 30);

    // Mode 2: a drag from the right half to the middle, up and left, marks the area between.
    hist->ClickCommandMenu(QStringLiteral("SRP_Histgram"));
    QApplication::processEvents(); // the other frames may resize the picture
    shown = viewer::FitSize({640, 480}, picture->size());
    // The drag ends up and to the left of its start. The area is normalised to left 320, top 240,
    // width 160, height 120.
    const QPoint from(shown.width() * 3 / 4, shown.height() * 3 / 4);
    const QPoint to(shown.width() / 2, shown.height() / 2);
    send(QEvent::MouseButtonPress, from);
    send(QEvent::MouseMove, to);
    send(QEvent::MouseButtonRelease, to);
    EXPECT_NEAR(Child<QScrollBar>(*hist, "vsbAreaItem0")->value(), 320, 2);
    EXPECT_NEAR(Child<QScrollBar>(*hist, "vsbAreaItem1")->value(), 240, 2);
    EXPECT_NEAR(Child<QScrollBar>(*hist, "vsbAreaItem2")->value(), 160, 2);
    EXPECT_NEAR(Child<QScrollBar>(*hist, "vsbAreaItem3")->value(), 120, 2);
    EXPECT_EQ(text(Child<QLineEdit>(*hist, "txtHistItem0")), "200") << "the area lies in the bright half";

    // A click without travel gives an area of one pixel, never zero.
    send(QEvent::MouseButtonPress, to);
    send(QEvent::MouseButtonRelease, to);
    EXPECT_EQ(text(Child<QLineEdit>(*hist, "txtAreaItem2")), "1");
    EXPECT_EQ(text(Child<QLineEdit>(*hist, "txtAreaItem3")), "1");

    // A double click hides the guide lines.
    send(QEvent::MouseButtonDblClick, to);
    EXPECT_FALSE(hist->guidesVisible());
}

TEST_F(HistgramTest, StartingAreaPositionAndTheF9AreaRoundHalvesToEven)
{
    struct Case {
        int width, height;
        const char* area[4];
        const char* position[2];
    };
    // 5 × 3: the area values 1.25, 0.75, 2.5 and 1.5 round to 1, 1, 2 and 2, and the centre 2.5,
    // 1.5 rounds to 2, 2. 15 × 15: 3.75 gives 4 and 7.5 gives 8. 640 × 480 divides exactly.
    const Case cases[] = {
        {5, 3, {"1", "1", "2", "2"}, {"2", "2"}},
        {15, 15, {"4", "4", "8", "8"}, {"8", "8"}},
        {640, 480, {"160", "120", "320", "240"}, {"320", "240"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.width << "x" << c.height);
        // The starting area is set for the first picture a fresh window takes in.
        hist = std::make_unique<frmHistgram>(*area);
        load(0, TwoLevels(c.width, c.height).make());
        hist->TakeInViewer(0);
        for (int i = 0; i < 4; ++i)
            EXPECT_EQ(text(Child<QLineEdit>(*hist, QStringLiteral("txtAreaItem%1").arg(i))), c.area[i]) << "area " << i;
        for (int i = 0; i < 2; ++i)
            EXPECT_EQ(text(Child<QLineEdit>(*hist, QStringLiteral("txtPositonItem%1").arg(i))), c.position[i])
                << "position " << i;

        // MeasureMiddle must round the same way as the starting area, in the text boxes and the
        // scroll bars alike.
        hist->MeasureMiddle(false);
        for (int i = 0; i < 4; ++i) {
            EXPECT_EQ(text(Child<QLineEdit>(*hist, QStringLiteral("txtAreaItem%1").arg(i))), c.area[i])
                << "F9 area " << i;
            EXPECT_EQ(Child<QScrollBar>(*hist, QStringLiteral("vsbAreaItem%1").arg(i))->value(),
                      QString::fromLatin1(c.area[i]).toInt())
                << "F9 area " << i;
        }
    }
}

TEST_F(HistgramTest, AnAreaDragStaysOnThePicture)
{
    load(0, TwoLevels(5, 3).make());
    hist->TakeInViewer(0);
    hist->ClickCommandMenu(QStringLiteral("SRP_Histgram"));
    QApplication::processEvents();
    QWidget* picture = hist->findChild<QWidget*>(QStringLiteral("imgDesign"));
    ASSERT_NE(picture, nullptr);
    // The 5 × 3 picture is scaled up to fill the widget, so each picture pixel covers many widget
    // pixels.
    const QSize shown = viewer::FitSize({5, 3}, picture->size());
    auto send = [&](QEvent::Type type, QPoint at) { SendLeftButton(picture, type, at); };
    auto areaNow = [&] {
        QStringList a;
        for (int i = 0; i < 4; ++i)
            a << Child<QLineEdit>(*hist, QStringLiteral("txtAreaItem%1").arg(i))->text();
        return a;
    };
    const QStringList before = areaNow();

    // A press beside the picture (right of it, or below when it fills the width) starts nothing.
    QPoint beside;
    // The free margin lies to the right when the drawn picture is more than 10 pixels narrower
    // than the widget. Otherwise it lies below.
    if (shown.width() + 10 < picture->width())
        beside = QPoint((shown.width() + picture->width()) / 2, shown.height() / 2);
    else
        beside = QPoint(shown.width() / 2, (shown.height() + picture->height()) / 2);
    ASSERT_LT(beside.y(), picture->height());
    ASSERT_LT(beside.x(), picture->width());
    send(QEvent::MouseButtonPress, beside);
    send(QEvent::MouseMove, QPoint(shown.width() / 2, shown.height() / 2));
    send(QEvent::MouseButtonRelease, QPoint(shown.width() / 2, shown.height() / 2));
    // A drag begun off the picture leaves the area as it was.
    EXPECT_EQ(areaNow(), before);

    // A drag from inside to far outside ends at the picture's edge.
    send(QEvent::MouseButtonPress, QPoint(shown.width() * 2 / 5 + 1, shown.height() * 2 / 5 + 1));
    // Released well beyond the widget. The area is clipped to the picture's right and bottom
    // edges.
    send(QEvent::MouseMove, QPoint(picture->width() + 50, picture->height() + 50));
    send(QEvent::MouseButtonRelease, QPoint(picture->width() + 50, picture->height() + 50));
    const int left = Child<QScrollBar>(*hist, "vsbAreaItem0")->value();
    const int top = Child<QScrollBar>(*hist, "vsbAreaItem1")->value();
    EXPECT_EQ(left, 2);
    EXPECT_EQ(top, 1);
    EXPECT_LE(left + Child<QScrollBar>(*hist, "vsbAreaItem2")->value(), 5);
    EXPECT_LE(top + Child<QScrollBar>(*hist, "vsbAreaItem3")->value(), 3);
    // The guide lines also stay within the 5 × 3 picture.
    for (const QLine& l : hist->guides()) {
        EXPECT_LE(std::max(l.x1(), l.x2()), 5);
        EXPECT_LE(std::max(l.y1(), l.y2()), 3);
    }
}

TEST_F(HistgramTest, F9WaitsForTheCaptureItStarted)
{
    load(0, BmpMaker::Make(640, 480, 8));
    bool capturing = true;
    // While this returns true, F9 only remembers the measurement, and CaptureEnded performs it.
    hist->captureRunning = [&] { return capturing; };
    QKeyEvent f9(QEvent::KeyPress, Qt::Key_F9, Qt::NoModifier);
    QApplication::sendEvent(hist.get(), &f9);
    ASSERT_EQ(keys.size(), 1u);
    EXPECT_EQ(hist->viewerShown(), -1) << "nothing is measured before the picture is in";

    // The capture delivers a picture of another size; that is what gets measured.
    load(0, BmpMaker::Make(400, 200, 8));
    capturing = false;
    hist->CaptureEnded();
    EXPECT_EQ(hist->viewerShown(), 0);
    EXPECT_EQ(hist->mode(), 2);
    EXPECT_EQ(Child<QLabel>(*hist, "lbllInfoItem0")->text(), "400");
    // The middle half of 400 × 200: 100, 50, 200, 100.
    const char* area[] = {"100", "50", "200", "100"};
    for (int i = 0; i < 4; ++i)
        EXPECT_EQ(text(Child<QLineEdit>(*hist, QStringLiteral("txtAreaItem%1").arg(i))), area[i]) << i;
    // Only once.
    hist->ClickCommandMenu(QStringLiteral("SRP_Horizontally"));
    hist->CaptureEnded();
    EXPECT_EQ(hist->mode(), 0);
}

TEST_F(HistgramTest, AVeryFlatPictureIsDrawnWithAVisibleHeight)
{
    GreyBmp b;
    // 40000 × 1 fitted to the widget would be far under a pixel high, yet at least four black rows
    // must be drawn.
    b.width = 40000;
    b.height = 1;
    b.pixel = [](int, int) { return uint8_t(0); };
    load(0, b.make());
    hist->TakeInViewer(0);
    QWidget* picture = hist->findChild<QWidget*>(QStringLiteral("imgDesign"));
    ASSERT_NE(picture, nullptr);
    // Without the guide lines, what is black is the picture.
    QMouseEvent dbl(QEvent::MouseButtonDblClick, QPointF(1, 1), QPointF(picture->mapToGlobal(QPoint(1, 1))),
                    Qt::LeftButton, Qt::LeftButton, Qt::NoModifier);
    // The double click hides the guides, as in the mouse test above.
    QApplication::sendEvent(picture, &dbl);
    ASSERT_FALSE(hist->guidesVisible());
    // Counts black pixels down the middle column of the widget's rendering.
    const QImage shot = picture->grab().toImage();
    int blackRows = 0;
    for (int y = 0; y < shot.height(); ++y)
        if (QColor(shot.pixel(shot.width() / 2, y)) == QColor(Qt::black))
            ++blackRows;
    EXPECT_GE(blackRows, 4);
}

TEST(HistogramChartLabels, RowsAreLabelledAtARegularRoundStep)
{
    struct Case {
        int rows, axisWidth, step;
    };
    const Case cases[] = {
        {256, 500, 50}, {640, 500, 100}, {752, 520, 100}, {5, 500, 1}, {30, 500, 5}, {1, 500, 1}, {480, 60, 500},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.rows << " rows on " << c.axisWidth << " pixels");
        // Labels start at 0 and step evenly. They end below the row count without leaving a whole
        // step uncovered, and they number at most one per 60 pixels of axis, with at least one.
        const std::vector<int> labels = HistogramChart::LabelRows(c.rows, c.axisWidth);
        ASSERT_FALSE(labels.empty());
        EXPECT_EQ(labels.front(), 0);
        for (size_t i = 1; i < labels.size(); ++i)
            EXPECT_EQ(labels[i] - labels[i - 1], c.step) << i;
        EXPECT_LT(labels.back(), c.rows);
        EXPECT_GE(labels.back() + c.step, c.rows) << "none left out at the end";
        EXPECT_LE(int(labels.size()), std::max(1, c.axisWidth / 60)) << "about 60 pixels apart";
    }
    // No rows give no labels.
    EXPECT_TRUE(HistogramChart::LabelRows(0, 500).empty());
}
