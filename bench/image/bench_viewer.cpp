// Drawing cost of the picture viewers and the histogram window on a 1280 × 1024 picture:
// showing a captured picture, a histogram refresh while a scroll bar is dragged, and the
// rubber band and zoom repaints. Paints are forced synchronously (repaint), offscreen.

#include "sensorpicture.h"

#include "app/appstate.h"
#include "image/bitmapfile.h"
#include "image/frmhistgram.h"
#include "image/histogramchart.h"
#include "image/frmimage.h"
#include "image/imagearea.h"
#include "image/imagemarking.h"

#include <QApplication>
#include <QLineEdit>
#include <QRadioButton>
#include <QMouseEvent>
#include <QScrollBar>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>

namespace {

BitmapPrompts SilentPrompts()
{
    BitmapPrompts p;
    p.chooseFile = [](const BitmapPrompts::FileRequest&) { return QString(); };
    p.message = [](QMessageBox::Icon, const QString&, QMessageBox::StandardButtons) { return QMessageBox::Ok; };
    return p;
}

struct Rig {
    AppState state;
    QWidget window;
    ImageArea* area = nullptr;
    ImageMarking* marks = nullptr;
    QString box;
    QByteArray picture = SensorPicture();

    Rig()
    {
        ResetPictureStores(state);
        window.resize(1000, 800);
        area = new ImageArea(state, &window, SilentPrompts());
        area->setGeometry(0, 0, 1000, 800);
        marks = new ImageMarking(*area, {[this] { return box; }, [this](const QString& t) { box = t; }, [] {}},
                                 QStringLiteral("Veltrim"), &window);
        window.show();
        QApplication::processEvents();
    }

    // What a capture does with a received file: store, decode, show, label, and paint.
    void showCaptured()
    {
        state.ImageBytes[0] = picture;
        const BmpFields f = ReadBmpFields(picture);
        state.ImageInfo[0] = ImageGeometry{f.width, f.height, f.bits, int32_t(picture.size())};
        area->ShowPicture(0, BytesToPicture(picture));
        area->SetSizeLabel(0, f.width, f.height, 0);
        area->setPictureBits(0, f.bits);
        area->viewArea()->repaint();
    }
};

void Send(QWidget* w, QEvent::Type type, QPoint at, Qt::MouseButton button)
{
    const Qt::MouseButtons held = type == QEvent::MouseButtonRelease ? Qt::NoButton : Qt::MouseButtons(Qt::LeftButton);
    QMouseEvent e(type, QPointF(at), QPointF(w->mapToGlobal(at)), button, held, Qt::NoModifier);
    QApplication::sendEvent(w, &e);
}

// Counts the paint events a widget really receives, so a benchmark cannot pass by painting nothing.
struct PaintCounter : QObject {
    int paints = 0;
    explicit PaintCounter(QWidget* w) { w->installEventFilter(this); }
    bool eventFilter(QObject*, QEvent* e) override
    {
        if (e->type() == QEvent::Paint)
            ++paints;
        return false;
    }
};

void BM_ShowCapturedPicture(benchmark::State& s)
{
    Rig rig;
    PaintCounter viewer(rig.area->viewer(0));
    for (auto _ : s)
        rig.showCaptured();
    s.counters["viewerPaints"] = benchmark::Counter(viewer.paints, benchmark::Counter::kAvgIterations);
}
BENCHMARK(BM_ShowCapturedPicture)->Unit(benchmark::kMillisecond);

// One step of a dragged scroll bar: the scan line moves, the profile of 1280 points with a
// 5x5 aperture is computed, both charts and the banded picture repaint.
void BM_HistogramRefreshWhileScrolling(benchmark::State& s)
{
    Rig rig;
    rig.showCaptured();
    frmHistgram hist(*rig.area);
    hist.resize(1200, 900);
    hist.show();
    QApplication::processEvents(); // exposed, so that repaints really paint
    hist.TakeInViewer(0);
    hist.findChild<QRadioButton*>(QStringLiteral("optAperture3"))->setChecked(true);
    hist.findChild<QLineEdit*>(QStringLiteral("txtHistItem0"))->setText(QStringLiteral("40"));
    hist.findChild<QLineEdit*>(QStringLiteral("txtHistItem1"))->setText(QStringLiteral("180"));
    PaintCounter picture(hist.findChild<QWidget*>(QStringLiteral("imgDesign")));
    PaintCounter chart(hist.findChild<HistogramChart*>(QStringLiteral("chScanXData")));
    int y = 0;
    for (auto _ : s) {
        hist.findChild<QScrollBar*>(QStringLiteral("vsbPositonItem1"))->setValue(y = (y + 7) % 1024);
        hist.repaint();
    }
    s.counters["picturePaints"] = benchmark::Counter(picture.paints, benchmark::Counter::kAvgIterations);
    s.counters["chartPaints"] = benchmark::Counter(chart.paints, benchmark::Counter::kAvgIterations);
    s.counters["points"] = hist.findChild<HistogramChart*>(QStringLiteral("chScanXData"))->rowCount();
}
BENCHMARK(BM_HistogramRefreshWhileScrolling)->Unit(benchmark::kMillisecond);

// The same in area mode: the area's left edge is dragged, the histogram of 640 × 512 pixels
// is counted and repainted.
void BM_AreaHistogramWhileScrolling(benchmark::State& s)
{
    Rig rig;
    rig.showCaptured();
    frmHistgram hist(*rig.area);
    hist.resize(1200, 900);
    hist.show();
    QApplication::processEvents(); // exposed, so that repaints really paint
    hist.TakeInViewer(0);
    hist.ClickCommandMenu(QStringLiteral("SRP_Histgram"));
    PaintCounter chart(hist.findChild<HistogramChart*>(QStringLiteral("chScanXProfile")));
    int x = 0;
    for (auto _ : s) {
        hist.findChild<QScrollBar*>(QStringLiteral("vsbAreaItem0"))->setValue(x = (x + 5) % 600);
        hist.repaint();
    }
    s.counters["chartPaints"] = benchmark::Counter(chart.paints, benchmark::Counter::kAvgIterations);
}
BENCHMARK(BM_AreaHistogramWhileScrolling)->Unit(benchmark::kMillisecond);

void BM_RubberBandRepaint(benchmark::State& s)
{
    Rig rig;
    rig.showCaptured();
    BitmapViewer* v = rig.area->viewer(0);
    Send(v, QEvent::MouseButtonPress, {10, 10}, Qt::LeftButton);
    PaintCounter overlay(rig.area->viewArea()->findChild<QWidget*>(QStringLiteral("picMarks")));
    int step = 0;
    for (auto _ : s) {
        step = (step + 3) % 400;
        Send(v, QEvent::MouseMove, {20 + step, 20 + step}, Qt::NoButton);
        rig.area->viewArea()->repaint();
    }
    Send(v, QEvent::MouseButtonRelease, {20, 20}, Qt::LeftButton);
    s.counters["overlayPaints"] = benchmark::Counter(overlay.paints, benchmark::Counter::kAvgIterations);
}
BENCHMARK(BM_RubberBandRepaint)->Unit(benchmark::kMillisecond);

// The zoom window at 1600 % of the whole picture (what would be a 1.3 GB enlargement).
void BM_Zoom1600Repaint(benchmark::State& s)
{
    Rig rig;
    rig.showCaptured();
    rig.marks->Selection = QRect(0, 0, 1280, 1024);
    rig.marks->ZoomMenu(6);
    QApplication::processEvents();
    frmImage* zoom = rig.marks->zoomWindow();
    PaintCounter canvas(zoom->canvas());
    for (auto _ : s)
        zoom->canvas()->repaint();
    s.counters["canvasPaints"] = benchmark::Counter(canvas.paints, benchmark::Counter::kAvgIterations);
    s.counters["windowWidth"] = zoom->width();
}
BENCHMARK(BM_Zoom1600Repaint)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char** argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
