/*
 * Keeps the simulated reader's settings as an ordered list of name/value pairs. It prints them as
 * the status listing and changes them from "KEY=value" commands, matching names without regard to
 * case.
 */
#include "statuslisting.h"

// Fourteen pairs, so the listing has seven lines of two settings each.
StatusListing::StatusListing()
    : m_values{{"GOOUT", "1"},   {"NGOUT", "0"},   {"RSCS", "0"},   {"C39SS", "1"},    {"LIGHT", "2"},
               {"LABELTX", "1"}, {"LENTX", "0"},   {"BCCTX", "1"},  {"buz", "1"},      {"vibrate", "0"},
               {"VERIFY", "1"},  {"VWAIT", "500"}, {"MAXIMG", "3"}, {"WAITIMG", "100"}}
{}

QByteArray StatusListing::listing() const
{
    QByteArray out = "******** STATUS ********\r\n";
    for (qsizetype i = 0; i < m_values.size(); i += 2) {
        out += m_values[i].first + '=' + m_values[i].second;
        // If the count were odd, the last pair would stand alone on its line.
        if (i + 1 < m_values.size())
            out += ' ' + m_values[i + 1].first + '=' + m_values[i + 1].second;
        out += "\r\n";
    }
    // The end line has no CR LF after it.
    return out + "********* END **********";
}

bool StatusListing::apply(const QByteArray& command)
{
    const qsizetype eq = command.indexOf('=');
    // Rejects both a missing '=' (-1) and an empty key such as "=5".
    if (eq <= 0)
        return false;
    const QByteArray key = command.left(eq).trimmed().toUpper();
    const QByteArray value = command.mid(eq + 1).trimmed();
    for (auto& [name, stored] : m_values) {
        if (name.toUpper() == key) {
            // An empty value is refused even for a known key, and the stored value stays as it
            // was.
            if (value.isEmpty())
                return false;
            stored = value;
            return true;
        }
    }
    return false;
}

QByteArray StatusListing::value(const QByteArray& key) const
{
    for (const auto& [name, stored] : m_values)
        if (name.compare(key, Qt::CaseInsensitive) == 0)
            return stored;
    // An unknown key gives an empty array.
    return {};
}
