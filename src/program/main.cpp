#include "app/appstate.h"
#include "program/startup.h"

#include "mainwindow/frmterm.h"

#include <QApplication>
#include <QPushButton>
#include <QTimer>

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Veltrim"));
    QApplication::setApplicationVersion(QStringLiteral(VELTRIM_VERSION));

    QStringList args = QApplication::arguments();
    args.removeFirst();
    AppState state;
    frmTerm* w = Startup::Main(state, args);

    // A few commands typed for the user, so a headless run shows the reader answering.
    const QStringList demo = qEnvironmentVariable("VELTRIM_DEMO_COMMANDS").split(u';', Qt::SkipEmptyParts);
    for (int i = 0; i < demo.size(); ++i)
        QTimer::singleShot(500 + 300 * i, w, [w, cmd = demo[i]] { w->SendCommand(cmd); });

    // And a picture captured after them, pressing the "Capture Image" button.
    const int captureAt = 500 + 300 * int(demo.size()) + 300;
    if (qEnvironmentVariableIntValue("VELTRIM_DEMO_CAPTURE"))
        QTimer::singleShot(captureAt, w, [w] {
            if (auto* button = w->findChild<QPushButton*>(QStringLiteral("cmdBitmapReceive")))
                button->click();
        });

    // For headless runs (scripts/run without a display) and the README picture.
    const QString shot = qEnvironmentVariable("VELTRIM_SCREENSHOT");
    if (!shot.isEmpty()) {
        const int delay = qEnvironmentVariableIsSet("VELTRIM_SCREENSHOT_DELAY_MS")
                              ? qEnvironmentVariableIntValue("VELTRIM_SCREENSHOT_DELAY_MS")
                              : 2000;
        QTimer::singleShot(delay, w, [w, shot] {
            w->grab().save(shot);
            if (qEnvironmentVariableIntValue("VELTRIM_QUIT_AFTER_SCREENSHOT"))
                w->close();
        });
    }
    return app.exec();
}
