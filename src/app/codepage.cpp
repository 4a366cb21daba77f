#include "app/codepage.h"

#include <QLocale>
#include <QStringDecoder>
#include <QStringEncoder>
#include <array>

namespace {

// 0x80–0x9F of windows-1252; the unassigned bytes map to the C1 control of the same value.
constexpr std::array<char16_t, 32> kHigh1252 = {
    0x20AC, 0x0081, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021, 0x02C6, 0x2030, 0x0160,
    0x2039, 0x0152, 0x008D, 0x017D, 0x008F, 0x0090, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022,
    0x2013, 0x2014, 0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0x009D, 0x017E, 0x0178,
};

QString Decode1252(const QByteArray& bytes)
{
    QString out(bytes.size(), Qt::Uninitialized);
    QChar* d = out.data();
    for (qsizetype i = 0; i < bytes.size(); ++i) {
        const auto b = static_cast<unsigned char>(bytes[i]);
        d[i] = (b >= 0x80 && b <= 0x9F) ? QChar(kHigh1252[b - 0x80]) : QChar(b);
    }
    return out;
}

QByteArray Encode1252(const QString& text)
{
    QByteArray out(text.size(), Qt::Uninitialized);
    for (qsizetype i = 0; i < text.size(); ++i) {
        const char16_t c = text[i].unicode();
        unsigned char b = '?';
        if (c < 0x80 || (c >= 0xA0 && c <= 0xFF)) {
            b = static_cast<unsigned char>(c);
        } else {
            for (int k = 0; k < 32; ++k) {
                if (kHigh1252[k] == c) {
                    b = static_cast<unsigned char>(0x80 + k);
                    break;
                }
            }
        }
        out[i] = static_cast<char>(b);
    }
    return out;
}

const char* JapaneseCodecName()
{
    // ICU knows CP932 under several names; prefer the Microsoft variant, which is what the
    // readers speak, and fall back to plain Shift_JIS.
    static const char* name = [] {
        for (const char* n : {"windows-31j", "cp932", "Shift_JIS"}) {
            QStringDecoder probe(n);
            if (probe.isValid())
                return n;
        }
        return "Shift_JIS";
    }();
    return name;
}

} // namespace

bool CodePage::isJapaneseSystem(int japaneseSetting)
{
    if (japaneseSetting >= 0)
        return japaneseSetting != 0;
    return QLocale::system().language() == QLocale::Japanese;
}

CodePage CodePage::forSystem(int japaneseSetting)
{
    return CodePage(isJapaneseSystem(japaneseSetting) ? Kind::Japanese : Kind::Western);
}

QString CodePage::toText(const QByteArray& bytes) const
{
    if (m_kind == Kind::Western)
        return Decode1252(bytes);
    QStringDecoder dec(JapaneseCodecName());
    if (!dec.isValid())
        return Decode1252(bytes);
    return dec.decode(bytes);
}

QByteArray CodePage::toBytes(const QString& text) const
{
    if (m_kind == Kind::Western)
        return Encode1252(text);
    QStringEncoder enc(JapaneseCodecName());
    if (!enc.isValid())
        return Encode1252(text);
    return enc.encode(text);
}

QString StreamDecoder::decode(const QByteArray& piece, const CodePage& page)
{
    if (!page.hasDoubleByteCharacters())
        return finish() + page.toText(piece);
    const QByteArray bytes = m_held.isEmpty() ? piece : m_held + piece;
    m_held.clear();
    // Walk from the first byte: judging the last bytes alone cannot tell a trail byte from
    // a lead byte, as both ranges overlap.
    const qsizetype n = bytes.size();
    qsizetype whole = 0;
    while (whole < n) {
        const auto b = static_cast<unsigned char>(bytes[whole]);
        if (!CodePage::isLeadByte(b)) {
            ++whole;
        } else if (whole + 1 == n) {
            break;
        } else {
            // A lead byte without a proper partner is a character of its own (shown as the
            // converter's substitute) and the next byte starts afresh.
            whole += CodePage::isTrailByte(static_cast<unsigned char>(bytes[whole + 1])) ? 2 : 1;
        }
    }
    m_held = bytes.mid(whole);
    return whole == n ? page.toText(bytes) : page.toText(bytes.left(whole));
}

QString StreamDecoder::decodeWhole(const QByteArray& bytes, const CodePage& page)
{
    StreamDecoder decoder;
    const QString text = decoder.decode(bytes, page);
    return text + decoder.finish();
}

QString StreamDecoder::finish()
{
    if (m_held.isEmpty())
        return QString();
    m_held.clear();
    return QString(QChar(QChar::ReplacementCharacter));
}
