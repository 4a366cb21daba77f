/*
 * Builds the status bar's closing lines from a path's file name and from byte counts grouped in
 * English style.
 */
#include "app/outcomeline.h"

#include <QFileInfo>
#include <QLocale>

namespace OutcomeLine {

namespace {
QString Name(const QString& path)
{
    const QString name = QFileInfo(path).fileName();
    // A path with no file-name part, such as one ending in '/', is shown whole.
    return name.isEmpty() ? path : name;
}
} // namespace

QString bytes(qint64 count)
{
    // Grouped the way the progress panel counts them, whatever the system's locale.
    QLocale english(QLocale::English);
    // A count of 1 gives "1 byte", 0 gives "0 bytes", and 1234567 gives "1,234,567 bytes".
    return english.toString(count) + (count == 1 ? QStringLiteral(" byte") : QStringLiteral(" bytes"));
}

QString saved(const QString& path) { return QStringLiteral("Saved ") + Name(path); }

QString sent(const QString& path, qint64 count)
{
    return QStringLiteral("Sent ") + Name(path) + QStringLiteral(", ") + bytes(count);
}

QString sendStopped(const QString& path, const QString& why, qint64 done, qint64 total)
{
    // Only the total carries the unit: done 10 and total 28 give "after 10 of 28 bytes".
    return QStringLiteral("Sending ") + Name(path) + u' ' + why + QStringLiteral(" after ") +
           QLocale(QLocale::English).toString(done) + QStringLiteral(" of ") + bytes(total);
}

QString macroEnded(const QString& name, bool stopped)
{
    return QStringLiteral("Macro ") + Name(name) + (stopped ? QStringLiteral(" stopped") : QStringLiteral(" ended"));
}

QString captured(const QString& viewer, qint64 count)
{
    return QStringLiteral("Captured ") + viewer + QStringLiteral(", ") + bytes(count);
}

} // namespace OutcomeLine
