#include "link/rxtext.h"

namespace RxText {

bool EndsWithLeadByte(const QByteArray& chunk)
{
    const qsizetype n = chunk.size();
    const qsizetype from = n - std::min<qsizetype>(n, 4);
    bool inside = false;
    for (qsizetype i = from; i < n; ++i) {
        const auto b = static_cast<unsigned char>(chunk[i]);
        if (inside)
            inside = false;
        else if ((b >= 0x80 && b <= 0x9F) || (b >= 0xE0 && b <= 0xEF))
            inside = true;
    }
    return inside;
}

QString ForPlainView(QString text)
{
    text.remove(QChar(0));
    text.remove(u'\n');
    text.replace(u'\r', QStringLiteral("\r\n"));
    return text;
}

QVector<Run> ForControlView(QString text)
{
    text.remove(u'\n');
    text.replace(u'\r', QStringLiteral("\r\n"));
    QVector<Run> runs;
    QString normal;
    for (const QChar c : std::as_const(text)) {
        const char16_t u = c.unicode();
        const bool control = (u < 32 && u != u'\r' && u != u'\n') || u == 127;
        if (!control) {
            normal += c;
            continue;
        }
        if (!normal.isEmpty()) {
            runs.push_back({normal, false});
            normal.clear();
        }
        runs.push_back({QStringLiteral("[%1]").arg(u, 2, 16, QLatin1Char('0')).toUpper(), true});
    }
    if (!normal.isEmpty())
        runs.push_back({normal, false});
    return runs;
}

int CountTerminators(QString text, const QString& terminator)
{
    if (terminator.isEmpty())   // nothing to acknowledge; also keeps the loop finite
        return 0;
    int count = 0;
    for (qsizetype at = text.indexOf(terminator); at >= 0; at = text.indexOf(terminator)) {
        text.remove(at, terminator.size());
        ++count;
    }
    return count;
}

} // namespace RxText
