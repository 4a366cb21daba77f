#pragma once

#include <QString>

class QWidget;

// The extension a name gets under `filter` (one filter, "TEXT (*.TXT)"): that of its first
// pattern, empty when the pattern has none or is a wildcard.
QString FilterExtension(const QString& filter);

// The file a save dialog hands back for the name the user typed: a name without an extension
// gets the one of the filter chosen in the dialog ("session1" under "TEXT (*.TXT)" becomes
// "session1.TXT"); a name with one, or a filter taking any name ("*.*"), stays as typed.
QString WithFilterExtension(const QString& file, const QString& chosenFilter);

// The program's save dialog over `parent` with `filter` (Qt's notation, ";;" between filters):
// the chosen file with WithFilterExtension applied, or empty for Cancel. Overwriting is asked
// by each caller in its own words, so the dialog does not ask.
QString AskSaveFileName(QWidget* parent, const QString& title, const QString& filter);
