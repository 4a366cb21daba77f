#pragma once

#include <QString>
#include <QStringList>

// Splits a raw command line (without the program name) the way the program always has:
// double quotes group text with spaces, each run of spaces yields an empty argument.
// Element 0 exists (as "") even for an empty line.
QStringList ParseCommandLine(const QString& raw);

// Linux hands us argv already split by the shell. Rebuild the raw line so the rules above
// apply unchanged: arguments holding spaces are put back in quotes.
QString JoinArguments(const QStringList& args);

// The settings file a command line selects: the last non-empty argument, else `fallback`.
QString SettingsPathFromCommandLine(const QString& raw, const QString& fallback);
