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
    EXPECT_EQ(cp.toBytes(QString(QChar(0x3042))), "?");   // not representable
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
