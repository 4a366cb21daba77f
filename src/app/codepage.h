#pragma once

#include <QByteArray>
#include <QString>

// The machine's "ANSI" code page. Bytes are the truth everywhere; text is converted only at
// the edges (links, logs, command files). Western systems use windows-1252 with the five
// holes (0x81, 0x8D, 0x8F, 0x90, 0x9D) mapped to the C1 controls of the same value, so any
// byte string survives bytes → text → bytes unchanged. Japanese systems use CP932.
class CodePage {
public:
    enum class Kind { Western, Japanese };

    explicit CodePage(Kind kind) : m_kind(kind) {}

    // `japaneseSetting` -1 follows the locale, 0/1 forces the choice.
    static CodePage forSystem(int japaneseSetting);
    static bool isJapaneseSystem(int japaneseSetting);

    Kind kind() const { return m_kind; }
    bool isJapanese() const { return m_kind == Kind::Japanese; }

    QString toText(const QByteArray& bytes) const;
    QByteArray toBytes(const QString& text) const;

    // CP932 lead byte of a double-byte character (only meaningful on a Japanese system).
    static bool isLeadByte(unsigned char b) { return (b >= 0x81 && b <= 0x9F) || (b >= 0xE0 && b <= 0xFC); }

private:
    Kind m_kind;
};
