/*
 * Tests the code pages and the StreamDecoder that turns a byte stream into text. The Western page
 * must round-trip all 256 byte values, while the Japanese page must encode and decode double-byte
 * text and report its lead bytes. The decoder must give the same text however a stream is cut into
 * chunks, hold back only a lead byte still waiting for its second byte, and give that out as a
 * replacement character at finish or when the page changes.
 */
#include "app/codepage.h"

#include <gtest/gtest.h>

TEST(CodePage, WesternRoundTripsEveryByte)
{
    QByteArray all;
    for (int i = 0; i < 256; ++i)
        all.append(static_cast<char>(i));
    const CodePage cp(CodePage::Kind::Western);
    EXPECT_EQ(cp.toBytes(cp.toText(all)), all);
    EXPECT_EQ(cp.toText("\x80"), QString(QChar(0x20AC)));
    EXPECT_EQ(cp.toBytes(QString(QChar(0x3042))), "?"); // not representable
}

TEST(CodePage, JapaneseUsesCp932)
{
    const CodePage cp(CodePage::Kind::Japanese);
    const QString text = QString::fromUtf8("オーバーラン エラー");
    const QByteArray bytes = cp.toBytes(text);
    EXPECT_EQ(bytes.left(2), QByteArray("\x83\x49"));
    EXPECT_EQ(cp.toText(bytes), text);
    EXPECT_TRUE(CodePage::isLeadByte(0x83));
    EXPECT_FALSE(CodePage::isLeadByte('A'));
    EXPECT_TRUE(CodePage::isJapaneseSystem(1));
    EXPECT_FALSE(CodePage::isJapaneseSystem(0));
}

TEST(StreamDecoder, JapaneseTextComesOutWholeHoweverItIsCut)
{
    const CodePage cp(CodePage::Kind::Japanese);
    const QByteArray streams[] = {
        cp.toBytes(QString::fromUtf8("ヘモグロビン")),
        QByteArray("\x88\x9F\x88\x9F\x88\x9F\x0D"),
        QByteArray("\x93\xFA\x96\x7B\x8C\xEA\x0D"),
        QByteArray("A\xB1\x82\xA0\x82\x82z"), // half-width kana, a trail byte that is also a lead byte
        QByteArray("\x82\x0D\x82\x41\xFD"),   // a lead byte without a proper second byte
        QByteArray("\xF0\x40\x81"),           // the last character never completes
    };
    // Each stream is decoded three ways, whole, a byte at a time, and split at every cut from 0 to
    // its full size; the whole decode, with finish flushing what is held, is the reference the
    // other two must equal.
    for (const QByteArray& stream : streams) {
        StreamDecoder whole;
        QString expected = whole.decode(stream, cp);
        expected += whole.finish();
        StreamDecoder oneByOne;
        QString got;
        for (const char b : stream)
            got += oneByOne.decode(QByteArray(1, b), cp);
        got += oneByOne.finish();
        EXPECT_EQ(got, expected) << stream.toHex().toStdString();
        for (qsizetype cut = 0; cut <= stream.size(); ++cut) {
            StreamDecoder two;
            QString split = two.decode(stream.left(cut), cp);
            split += two.decode(stream.mid(cut), cp);
            split += two.finish();
            EXPECT_EQ(split, expected) << stream.toHex().toStdString() << " cut at " << cut;
        }
    }
    // One decoder across calls: a lead byte alone gives nothing, the next byte completes one
    // character, and a three-byte chunk yields one character while its last lead byte stays held
    // until finish.
    StreamDecoder d;
    EXPECT_EQ(d.decode("\x83", cp), "");
    EXPECT_EQ(d.decode("\x82", cp), QString::fromUtf8("モ"));
    EXPECT_EQ(d.decode("\xF0\x40\x81", cp).size(), 1);
    EXPECT_EQ(d.finish(), QString(QChar::ReplacementCharacter)); // shown, not dropped
    // A second finish has nothing left to give.
    EXPECT_EQ(d.finish(), "");
}

TEST(StreamDecoder, OnlyAnUnfinishedCharacterIsHeld)
{
    struct Case {
        QByteArray bytes;
        QByteArray held;
    };
    const Case cases[] = {
        {"AB\x82", "\x82"},
        {"AB\x82\xA0", ""},
        {"\x82\xA0\x82", "\x82"},
        {"\xE0", "\xE0"},
        {"\xF0", "\xF0"}, // user-defined lead bytes pair up like the others
        {"", ""},
        {"abc\x81\x40\x81", "\x81"},
        {"\x88\x9F\x88\x9F\x88", "\x88"},
        {"\x83\x82", ""}, // 0x82 here finishes a character, it does not start one
        {"\xB1\xDF", ""},
    };
    const CodePage cp(CodePage::Kind::Japanese);
    // Each case is fed in a single call and only the held bytes are compared, not the text.
    for (const auto& c : cases) {
        StreamDecoder d;
        d.decode(c.bytes, cp);
        EXPECT_EQ(d.held(), c.held) << c.bytes.toHex().toStdString();
    }
}

TEST(StreamDecoder, WesternHoldsNothingBack)
{
    const CodePage cp(CodePage::Kind::Western);
    StreamDecoder d;
    EXPECT_EQ(d.decode("price 5\x80", cp), QString::fromUtf8("price 5€"));
    EXPECT_EQ(d.decode("caf\xe9", cp), QString::fromUtf8("café"));
    EXPECT_TRUE(d.held().isEmpty());
    EXPECT_EQ(d.finish(), "");

    // A code page switched mid-stream lets go of what the old one held.
    StreamDecoder switched;
    EXPECT_EQ(switched.decode("\x82", CodePage(CodePage::Kind::Japanese)), "");
    // The lead byte held under the Japanese page comes out as a replacement character ahead of the
    // new byte's text.
    EXPECT_EQ(switched.decode("A", cp), QString(QChar::ReplacementCharacter) + "A");
}
