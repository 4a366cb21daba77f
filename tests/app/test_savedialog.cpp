/*
 * Tests how a save dialog completes a typed name: the chosen filter's first pattern supplies the
 * extension, which is added only when the name has none and the filter names a real one.
 */
#include "app/savedialog.h"
#include "mainwindow/logfile.h"

#include <gtest/gtest.h>

TEST(SaveDialog, ANameTypedWithoutExtensionGetsTheChosenFiltersOne)
{
    struct Case {
        const char* typed;
        QString filter; // the one chosen in the dialog
        const char* saved;
    };
    const QString text = QStringLiteral("TEXT (*.TXT)"), all = QStringLiteral("ALL (*.*)");
    const QString picture = QStringLiteral("BMP-file (*.BMP *.bmp)");
    const QString config = QStringLiteral("S-file (*.S)");
    // The log file's save filter must begin with the text filter the cases below use.
    ASSERT_TRUE(LogFile::kSaveFilter.startsWith(text));
    // A dot in a folder name is not taken as an extension, and an empty name stays empty.
    const Case cases[] = {
        {"/logs/session1", text, "/logs/session1.TXT"},        {"/logs/session1.txt", text, "/logs/session1.txt"},
        {"/logs/session1.log", text, "/logs/session1.log"},    {"/logs/session1", all, "/logs/session1"},
        {"/logs.d/session1", text, "/logs.d/session1.TXT"},    {"/pictures/cap1", picture, "/pictures/cap1.BMP"},
        {"/pictures/cap1.bmp", picture, "/pictures/cap1.bmp"}, {"/readers/reader1", config, "/readers/reader1.S"},
        {"/readers/reader1.S", config, "/readers/reader1.S"},  {"", text, ""},
    };
    for (const Case& c : cases)
        EXPECT_EQ(WithFilterExtension(QString::fromLatin1(c.typed), c.filter), QString::fromLatin1(c.saved))
            << c.typed << " under " << c.filter.toStdString();
}

TEST(SaveDialog, FilterExtensionIsTheFirstPatternsOne)
{
    EXPECT_EQ(FilterExtension(QStringLiteral("TEXT (*.TXT)")), QStringLiteral("TXT"));
    EXPECT_EQ(FilterExtension(QStringLiteral("BMP-file (*.BMP *.bmp)")), QStringLiteral("BMP"));
    // A wildcard extension or a bare "*" gives no extension.
    EXPECT_EQ(FilterExtension(QStringLiteral("ALL (*.*)")), QString());
    EXPECT_EQ(FilterExtension(QStringLiteral("Anything (*)")), QString());
}
