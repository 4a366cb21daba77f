// Writes the screenshots of docs/viewer.md: a marked picture in the viewer and the histogram
// window on the same picture. Usage: viewer_shots <folder>

#include "sensorpicture.h"

#include "app/appstate.h"
#include "image/bitmapfile.h"
#include "image/frmhistgram.h"
#include "image/imagearea.h"
#include "image/imagemarking.h"

#include <QAction>
#include <QApplication>
#include <QDir>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMouseEvent>
#include <QPlainTextEdit>
#include <QRadioButton>
#include <QTemporaryDir>
#include <QVBoxLayout>
#include <cstdio>

namespace {

// A left press and a move both report the left button as held, and a release reports none; a move
// carries no button of its own, as Qt expects for move events.
void Send(QWidget* w, QEvent::Type type, QPoint at)
{
    const Qt::MouseButtons held = type == QEvent::MouseButtonRelease ? Qt::NoButton : Qt::MouseButtons(Qt::LeftButton);
    const Qt::MouseButton button = type == QEvent::MouseMove ? Qt::NoButton : Qt::LeftButton;
    QMouseEvent e(type, QPointF(at), QPointF(w->mapToGlobal(at)), button, held, Qt::NoModifier);
    QApplication::sendEvent(w, &e);
}

} // namespace

int main(int argc, char** argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    // Without an output folder there is nothing to write: exit code 1 is for usage, 2 for a
    // temporary file that cannot be opened.
    if (argc < 2) {
        std::fprintf(stderr, "usage: viewer_shots <folder>\n");
        return 1;
    }
    const QDir out(QString::fromLocal8Bit(argv[1]));
    // The picture is loaded from a file in a temporary folder, which is removed when main returns.
    QTemporaryDir tmp;
    const QString file = tmp.filePath(QStringLiteral("sensor.bmp"));
    {
        QFile f(file);
        if (!f.open(QIODevice::WriteOnly))
            return 2;
        f.write(SensorPicture());
    }

    AppState state;
    ResetPictureStores(state);
    // These prompts never open a dialog: no file is ever chosen and every message is answered Ok,
    // so nothing waits for a user offscreen.
    BitmapPrompts prompts;
    prompts.chooseFile = [](const BitmapPrompts::FileRequest&) { return QString(); };
    prompts.message = [](QMessageBox::Icon, const QString&, QMessageBox::StandardButtons) { return QMessageBox::Ok; };
    QWidget window;
    window.setWindowTitle(QStringLiteral("Veltrim"));
    window.resize(820, 720);
    auto* layout = new QVBoxLayout(&window);
    auto* area = new ImageArea(state, &window, prompts);
    auto* command = new QLineEdit(&window);
    layout->addWidget(area, 1);
    layout->addWidget(command);
    // The marking reads and writes its text through the command line edit below the area; its
    // third callback does nothing.
    auto* marks = new ImageMarking(
        *area, {[command] { return command->text(); }, [command](const QString& t) { command->setText(t); }, [] {}},
        QStringLiteral("Veltrim"), &window);
    window.show();
    QApplication::processEvents();
    area->CurrentSizeOption = [] { return 0; };
    area->fncBitmapLoad2(0, file);
    BitmapViewer* v = area->viewer(0);
    // Points are taken as percentages of the viewer's size, so they land at the same place in the
    // picture whatever size the layout gives it; at 800 pixels wide, 30 % is 240.
    const QSize shown = v->size();

    // A decode area from an earlier marking, a note line, and a marking in progress.
    const QPoint a(shown.width() * 30 / 100, shown.height() * 28 / 100);
    const QPoint b(shown.width() * 70 / 100, shown.height() * 72 / 100);
    Send(v, QEvent::MouseButtonPress, a);
    Send(v, QEvent::MouseMove, b);
    Send(v, QEvent::MouseButtonRelease, b);
    marks->mnuZoom->hide();
    marks->CoordinateMenu(viewer::DecmodeItem);
    marks->txtBitmap[0]->setPlainText(QStringLiteral("(0100,0900,1180,0120)"));
    marks->ReadNoteLines(0);
    // A press and a move with no release leave this marking in progress, so viewer.png shows it
    // being drawn.
    Send(v, QEvent::MouseButtonPress, QPoint(shown.width() * 40 / 100, shown.height() * 40 / 100));
    Send(v, QEvent::MouseMove, QPoint(shown.width() * 62 / 100, shown.height() * 58 / 100));
    QApplication::processEvents();
    window.grab().save(out.filePath(QStringLiteral("viewer.png")));
    // Releasing after the grab finishes the marking before the histogram window opens.
    Send(v, QEvent::MouseButtonRelease, QPoint(shown.width() * 62 / 100, shown.height() * 58 / 100));
    marks->mnuZoom->hide();

    frmHistgram hist(*area);
    hist.resize(1100, 760);
    hist.show();
    QApplication::processEvents();
    hist.TakeInViewer(0);
    hist.findChild<QRadioButton*>(QStringLiteral("optAperture1"))->setChecked(true);
    hist.findChild<QLineEdit*>(QStringLiteral("txtPositonItem1"))->setText(QStringLiteral("512"));
    // setText alone does not emit editingFinished, so the signal is emitted by hand to make the
    // window take in each value.
    emit hist.findChild<QLineEdit*>(QStringLiteral("txtPositonItem1"))->editingFinished();
    hist.findChild<QLineEdit*>(QStringLiteral("txtHistItem0"))->setText(QStringLiteral("60"));
    emit hist.findChild<QLineEdit*>(QStringLiteral("txtHistItem0"))->editingFinished();
    hist.findChild<QLineEdit*>(QStringLiteral("txtHistItem1"))->setText(QStringLiteral("190"));
    emit hist.findChild<QLineEdit*>(QStringLiteral("txtHistItem1"))->editingFinished();
    // Events are processed before each grab so that the last changes have been painted.
    QApplication::processEvents();
    hist.grab().save(out.filePath(QStringLiteral("histgram-profile.png")));
    hist.MeasureMiddle(false);
    QApplication::processEvents();
    hist.grab().save(out.filePath(QStringLiteral("histgram-area.png")));
    return 0;
}
