#include "app/eventpump.h"
#include "app/filehelpers.h"

#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QTimer>
#include <gtest/gtest.h>

TEST(FileHelpers, WriteFileBytesDoesNotTruncate)
{
    QTemporaryDir dir;
    const QString path = dir.filePath("f.bin");
    WriteFileBytes(path, QByteArray("ABCDEF"));
    WriteFileBytes(path, QByteArray("xy"));
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    EXPECT_EQ(f.readAll(), "xyCDEF");
    WriteFileBytes(dir.filePath("no/such/dir/f.bin"), "z");   // silently nothing
}

TEST(FileHelpers, SortByHexFieldSortsTheGivenRange)
{
    auto line = [](const char* hex, const char* tag) {
        return QString(30, u'.') + QString::fromLatin1(hex) + " " + tag;
    };
    QStringList lines = {"header", line("0000FFFF", "a"), line("00000010", "b"), line("7FFFFFFF", "c"),
                         line("00000010", "d"), line("00000001", "e"), "footer"};
    SortByHexField(lines, 1, 5);
    EXPECT_EQ(lines.front(), "header");
    EXPECT_EQ(lines.back(), "footer");
    QStringList keys;
    for (int i = 1; i <= 5; ++i)
        keys << lines[i].mid(30, 8);
    EXPECT_EQ(keys, QStringList({"00000001", "00000010", "00000010", "0000FFFF", "7FFFFFFF"}));
}

TEST(FileHelpers, WaitForProcessExitPumpsUntilTheChildEnds)
{
    QProcess p;
    p.start("/bin/sleep", {"0.3"});
    ASSERT_TRUE(p.waitForStarted());
    bool pumped = false;
    QTimer::singleShot(50, [&] { pumped = true; });
    WaitForProcessExit(p.processId());
    EXPECT_TRUE(pumped);
    EXPECT_TRUE(EventPump::waitUntil([&] { return p.state() == QProcess::NotRunning; }, 2000));
}
