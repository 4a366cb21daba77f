#pragma once

#include <QString>
#include <QStringList>

// Splits a raw command line (without the program name) the way the program always has:
// double quotes group text with spaces, each run of spaces yields an empty argument.
// Element 0 exists (as "") even for an empty line.
QStringList ParseCommandLine(const QString& raw);

// The settings file a raw command line selects: the last non-empty argument, else `fallback`.
QString SettingsPathFromCommandLine(const QString& raw, const QString& fallback);

// The same choice for arguments the shell has already split (argv without the program
// name). Each one is a name exactly as given, spaces and quotes included; splitting them
// again by the raw-line rules would lose "trail.ini " or "sp \"q\".ini".
QString SettingsPathFromArguments(const QStringList& args, const QString& fallback);
