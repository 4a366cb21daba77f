#include "app/appstate.h"
#include "app/startup.h"

#include "mainwindow/frmterm.h"

#include <QApplication>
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

    // For headless runs (scripts/run without a display) and the README picture.
    const QString shot = qEnvironmentVariable("VELTRIM_SCREENSHOT");
    if (!shot.isEmpty()) {
        QTimer::singleShot(2000, w, [w, shot] {
            w->grab().save(shot);
            if (qEnvironmentVariableIntValue("VELTRIM_QUIT_AFTER_SCREENSHOT"))
                w->close();
        });
    }
    return app.exec();
}
