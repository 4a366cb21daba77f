/*
 * Splits argv in one pass from the left into the few options and the arguments kept for the
 * settings file. Help, version and a usage error return at once, so whichever comes first decides
 * and later arguments are not looked at. A later --macro replaces the file named by an earlier
 * one.
 */
#include "app/programoptions.h"

ProgramOptions ParseProgramOptions(const QStringList& args)
{
    ProgramOptions o;
    bool optionsEnded = false;
    for (int i = 0; i < args.size(); ++i) {
        const QString& a = args[i];
        if (optionsEnded) {
            o.settingsArguments << a;
            continue;
        }
        // After "--", even "--help" and "--macro" are only settings-file arguments.
        if (a == QLatin1String("--")) {
            optionsEnded = true;
        } else if (a == QLatin1String("--help") || a == QLatin1String("-h")) {
            o.action = ProgramOptions::Action::Help;
            return o;
        } else if (a == QLatin1String("--version")) {
            o.action = ProgramOptions::Action::Version;
            return o;
        } else if (a == QLatin1String("--macro")) {
            // The next argument is taken whatever it looks like, so "--macro --help" names a macro
            // file called "--help".
            if (i + 1 >= args.size() || args[i + 1].isEmpty()) {
                o.action = ProgramOptions::Action::UsageError;
                o.error = QStringLiteral("--macro needs a macro file");
                return o;
            }
            o.runMacro = true;
            o.macroFile = args[++i];
        } else if (a.startsWith(QLatin1String("--macro="))) {
            // mid(8) drops the eight characters of "--macro="; "--macro=" alone leaves an empty
            // name and is a usage error.
            o.macroFile = a.mid(8);
            o.runMacro = true;
            if (o.macroFile.isEmpty()) {
                o.action = ProgramOptions::Action::UsageError;
                o.error = QStringLiteral("--macro needs a macro file");
                return o;
            }
        } else {
            // Unknown words, "-x" included, pass through unchanged.
            o.settingsArguments << a;
        }
    }
    return o;
}

QString ProgramUsageText(const QString& programName)
{
    // Every %1 becomes the program name.
    return QStringLiteral("Usage: %1 [--macro FILE] [SETTINGS-FILE]\n"
                          "       %1 --help | --version\n"
                          "\n"
                          "A workbench for 2D barcode imagers: a terminal, picture capture, settings,\n"
                          "file and firmware transfer and macros over RS-232C, USB, TCP and UDP.\n"
                          "\n"
                          "SETTINGS-FILE      the settings file to read (the last non-empty argument);\n"
                          "                   default: %1.ini beside the program\n"
                          "--macro FILE       open the link, run the macro FILE without asking anything,\n"
                          "                   and exit when it ends. Exit status: the macro's RESULT\n"
                          "                   (0 to 125), 126 when FILE cannot be read or the link does\n"
                          "                   not open, 127 when a statement fails (its message goes\n"
                          "                   to standard error)\n"
                          "--help, -h         show this help and exit\n"
                          "--version          show the version and exit\n"
                          "--                 everything after it is a settings file name\n")
        .arg(programName);
}

QString ProgramVersionText(const QString& programName)
{
    // Gives the program name and the build's VELTRIM_VERSION on one line that ends in a newline.
    return QStringLiteral("%1 %2\n").arg(programName, QStringLiteral(VELTRIM_VERSION));
}
