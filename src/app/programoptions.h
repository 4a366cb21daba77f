#pragma once

#include <QString>
#include <QStringList>

// The few options Veltrim takes besides its settings file. Only these exact words are options;
// every other argument is left, in order and untouched, for the settings-file choice, so a
// settings file is named on the command line just as before.
struct ProgramOptions {
    enum class Action { Run, Help, Version, UsageError };
    Action action = Action::Run;
    // `--macro FILE` (or `--macro=FILE`): run FILE over the link and exit with its result.
    bool runMacro = false;
    QString macroFile;
    // What a usage error was.
    QString error;
    // The arguments left for the settings file (see SettingsPathFromArguments).
    QStringList settingsArguments;
};

// `args` is argv without the program name. "--help"/"-h" and "--version" win over anything
// else on the line; "--" ends the options, so a settings file called "--help" is still possible.
ProgramOptions ParseProgramOptions(const QStringList& args);

// What --help and --version print.
QString ProgramUsageText(const QString& programName);
QString ProgramVersionText(const QString& programName);

// Exit statuses of a run with --macro, for scripts and production lines.
namespace MacroExit {
constexpr int kResultMax = 125;   // the macro's RESULT at its end, clamped to 0..125
constexpr int kCannotStart = 126; // the macro file cannot be read, or the link does not open
constexpr int kStatementFailed = 127;
constexpr int kUsage = 2;
inline int FromResult(int result) { return result < 0 ? 0 : result > kResultMax ? kResultMax : result; }
} // namespace MacroExit
