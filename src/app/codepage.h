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

    // Whether a character may take more than one byte.
    bool hasDoubleByteCharacters() const { return isJapanese(); }

    // CP932 lead byte of a double-byte character (only meaningful on a Japanese system).
    static bool isLeadByte(unsigned char b) { return (b >= 0x81 && b <= 0x9F) || (b >= 0xE0 && b <= 0xFC); }
    // CP932 second byte; after a lead byte anything else stands for itself again.
    static bool isTrailByte(unsigned char b) { return (b >= 0x40 && b <= 0x7E) || (b >= 0x80 && b <= 0xFC); }

private:
    Kind m_kind;
};

// One stream of bytes (a link) turned into text piece by piece, as the pieces arrive. The
// bytes of a double-byte character may arrive in different pieces, even one by one: the
// stream is followed from its start, so a lead byte at the end of a piece waits for the next
// piece and the character comes out whole. Code pages without double-byte characters hold
// nothing back.
class StreamDecoder {
public:
    QString decode(const QByteArray& piece, const CodePage& page);
    // Ends the stream. A byte still waiting for its partner comes out as U+FFFD: the reader
    // did send it, so it is shown rather than lost.
    QString finish();
    QByteArray held() const { return m_held; }
    // A piece that is a whole stream of its own (a datagram, a result text): decode + finish.
    static QString decodeWhole(const QByteArray& bytes, const CodePage& page);

private:
    QByteArray m_held;
};
