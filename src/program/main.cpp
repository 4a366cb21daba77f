#include "app/appstate.h"
#include "app/programoptions.h"
#include "program/macrorun.h"
#include "program/startup.h"

#include "mainwindow/frmterm.h"

#include <QApplication>
#include <QFileInfo>
#include <QPointer>
#include <QPushButton>
#include <QTimer>

#include <cstdio>
#include <memory>

namespace {

void Print(std::FILE* to, const QString& text)
{
    std::fputs(text.toLocal8Bit().constData(), to);
    std::fflush(to);
}

} // namespace

int main(int argc, char** argv)
{
    // --help and --version answer before anything of the window system starts, so they work
    // on a console without a display.
    {
        QStringList raw;
        for (int i = 1; i < argc; ++i)
            raw << QString::fromLocal8Bit(argv[i]);
        const QString name = argc > 0 ? QFileInfo(QString::fromLocal8Bit(argv[0])).fileName() : QString();
        const ProgramOptions early = ParseProgramOptions(raw);
        switch (early.action) {
        case ProgramOptions::Action::Help: Print(stdout, ProgramUsageText(name)); return 0;
        case ProgramOptions::Action::Version: Print(stdout, ProgramVersionText(QStringLiteral("Veltrim"))); return 0;
        case ProgramOptions::Action::UsageError:
            Print(stderr, name + QStringLiteral(": ") + early.error + u'\n' + ProgramUsageText(name));
            return MacroExit::kUsage;
        case ProgramOptions::Action::Run: break;
        }
    }

    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Veltrim"));
    QApplication::setApplicationVersion(QStringLiteral(VELTRIM_VERSION));

    // The window system has taken its own options (-platform ...); the rest is ours.
    QStringList args = QApplication::arguments();
    args.removeFirst();
    const ProgramOptions options = ParseProgramOptions(args);
    const auto toStderr = [](const QString& line) { Print(stderr, QStringLiteral("Veltrim: ") + line + u'\n'); };
    QString macroFile;
    if (options.runMacro) {
        // Before anything can change the current folder (an automatic USB open does).
        macroFile = QFileInfo(options.macroFile).absoluteFilePath();
        QString why;
        if (!MacroRun::canRead(macroFile, &why)) {
            toStderr(why);
            return MacroExit::kCannotStart;
        }
    }

    AppState state;
    frmTerm* w = Startup::Main(state, options.settingsArguments);

    if (options.runMacro) {
        const QPointer<frmTerm> window(w);
        auto* run = new MacroRun(*w, macroFile, toStderr, &app);
        QObject::connect(run, &MacroRun::finished, &app, [](int status) { QCoreApplication::exit(status); });
        QTimer::singleShot(0, run, &MacroRun::start);
        const int status = app.exec();
        delete window.data(); // closed by hand meanwhile: already gone
        return status;
    }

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
