#pragma once

#include <QProcess>
#include <QProcessEnvironment>
#include <QString>
#include <QStringList>
#include <QTest>

// Runs one of the built programs to its end, the test's own event loop running meanwhile,
// and keeps what it said.
struct ProgramRun {
    int exitCode = -1;
    bool finished = false;
    QString out;
    QString err;
};

inline QString BuiltProgram(const QString& name) { return QStringLiteral(VELTRIM_PROGRAM_DIR "/") + name; }

// No display at all: a program that tried to open a window here would fail to start.
inline QProcessEnvironment WithoutDisplay()
{
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    for (const char* v : {"DISPLAY", "WAYLAND_DISPLAY", "QT_QPA_PLATFORM"})
        env.remove(QString::fromLatin1(v));
    return env;
}

inline ProgramRun RunProgram(const QString& program, const QStringList& args, const QProcessEnvironment& env,
                             int limitMs = 60000, const QString& workingDirectory = QString())
{
    ProgramRun r;
    QProcess p;
    p.setProcessEnvironment(env);
    if (!workingDirectory.isEmpty())
        p.setWorkingDirectory(workingDirectory);
    p.start(program, args);
    if (!p.waitForStarted(limitMs))
        return r;
    // Waiting with the event loop running: a simulator in the test process answers meanwhile.
    r.finished = QTest::qWaitFor([&] { return p.state() == QProcess::NotRunning; }, limitMs);
    if (!r.finished) {
        p.kill();
        p.waitForFinished(limitMs);
    }
    r.exitCode = p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1;
    r.out = QString::fromUtf8(p.readAllStandardOutput());
    r.err = QString::fromUtf8(p.readAllStandardError());
    return r;
}
