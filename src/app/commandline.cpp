/*
 * Splits a raw command line into arguments and picks a settings file; both path functions apply
 * one rule, the last non-empty argument or else the fallback.
 */
#include "app/commandline.h"

QStringList ParseCommandLine(const QString& raw)
{
    QStringList args;
    QString rest = raw;
    while (!rest.trimmed().isEmpty()) {
        const QString trimmed = rest.trimmed();
        // An unquoted argument runs to the next space and is trimmed, so "a  b" gives "a", "",
        // "b".
        if (!trimmed.startsWith(u'"')) {
            const int space = rest.indexOf(u' ');
            if (space < 0) {
                args << trimmed;
                rest.clear();
            } else {
                args << rest.left(space).trimmed();
                rest = rest.mid(space + 1);
            }
            continue;
        }
        const bool hadSpace = rest.contains(u' ');
        // Drop the leading spaces and the quote.
        int open = 0;
        while (open < rest.size() && rest[open] == u' ')
            ++open;
        const QString afterQuote = rest.mid(open + 1);
        const int close = afterQuote.indexOf(u'"');
        if (close < 0) {
            // No closing quote: the rest of the line is the argument.
            args << afterQuote.trimmed();
            rest.clear();
            continue;
        }
        args << afterQuote.left(close).trimmed();
        // With a space anywhere in the rest, parsing resumes after the first space past the
        // closing quote; without one, it resumes two characters past the quote.
        if (hadSpace) {
            const int spaceAfter = afterQuote.indexOf(u' ', close + 1);
            rest = spaceAfter < 0 ? QString() : afterQuote.mid(spaceAfter + 1);
        } else {
            rest = afterQuote.mid(close + 2);
        }
    }
    // Keeps element 0 present for an empty or all-space line.
    if (args.isEmpty())
        args << QString();
    return args;
}

QString SettingsPathFromCommandLine(const QString& raw, const QString& fallback)
{
    QString path = fallback;
    for (const QString& a : ParseCommandLine(raw))
        if (!a.isEmpty())
            path = a;
    return path;
}

QString SettingsPathFromArguments(const QStringList& args, const QString& fallback)
{
    for (auto it = args.crbegin(); it != args.crend(); ++it)
        if (!it->isEmpty())
            return *it;
    return fallback;
}
