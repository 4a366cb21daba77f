// Writes the screenshots of docs/window.md: the port panel of a link that did not open, and the
// find bar over the receive view. Usage: window_shots <folder>

#include "app/appstate.h"
#include "mainwindow/findbar.h"
#include "mainwindow/frmterm.h"
#include "mainwindow/rxviews.h"

#include <QAction>
#include <QApplication>
#include <QDir>
#include <QFile>
#include <QLineEdit>
#include <QTemporaryDir>
#include <cstdio>

namespace {

void Settle()
{
    for (int i = 0; i < 20; ++i)
        QApplication::processEvents();
}

} // namespace

int main(int argc, char** argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    if (argc < 2) {
        std::fprintf(stderr, "usage: window_shots <folder>\n");
        return 1;
    }
    const QDir out(QString::fromLocal8Bit(argv[1]));

    // COM5 names a device that is not there, through a ports folder of our own.
    QTemporaryDir ports;
    {
        QFile entry(ports.filePath(QStringLiteral("COM5")));
        if (!entry.open(QIODevice::WriteOnly))
            return 2;
        entry.write("/dev/ttyUSB7\n");
    }
    qputenv("VELTRIM_PORTS_DIR", ports.path().toUtf8());

    AppState state;
    state.settings.JapaneseSystem = 0;
    state.settings.InterfaceKind = 0;
    state.settings.ComPortNumber = 5;
    state.settings.SerialSettings = QStringLiteral("9600,N,8,1");
    frmTerm w(state);
    w.resize(1240, 780);
    w.show();
    Settle();
    if (!w.grab().save(out.filePath(QStringLiteral("link-failure.png"))))
        return 3;

    // Some reader traffic, and the find bar on it.
    for (int i = 1; i <= 12; ++i)
        w.views().showBoth(QStringLiteral("READ %1 OK 4901234567%2\r").arg(i).arg(100 + i * 7));
    w.views().showBoth(QStringLiteral("READ 13 NG\rREAD 14 OK 4901234567198\r"));
    w.views().flush();
    if (QAction* find = w.findChild<QAction*>(QStringLiteral("mnuFind")))
        find->trigger();
    if (auto* bar = w.findChild<FindBar*>(QStringLiteral("picFind"))) {
        bar->txtFind->setText(QStringLiteral("OK"));
        bar->findNext();
        bar->findNext();
    }
    Settle();
    if (!w.grab().save(out.filePath(QStringLiteral("find-bar.png"))))
        return 4;
    return 0;
}
