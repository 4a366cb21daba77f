/*
 * Tests the file helpers: WriteFileBytes replaces a file's whole content, writes through a link to
 * its target and refuses pipes and folders without touching them; SortByHexField orders a slice of
 * lines by an eight-digit hex key; WaitForProcessExit keeps the event loop running while it waits
 * for a child process.
 */
#include "app/eventpump.h"
#include "app/filehelpers.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QTemporaryDir>
#include <QTimer>
#include <gtest/gtest.h>
#include <sys/stat.h>

namespace {

// Returns a marker text when the file cannot be opened, so a missing file fails the comparison
// instead of passing as empty.
QByteArray ReadBack(const QString& path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("<missing>");
}

} // namespace

TEST(FileHelpers, WriteFileBytesReplacesTheWholeContent)
{
    QTemporaryDir dir;
    const QString path = dir.filePath("f.bin");
    ASSERT_TRUE(WriteFileBytes(path, QByteArray("ABCDEF")));
    ASSERT_TRUE(WriteFileBytes(path, QByteArray("xy")));
    EXPECT_EQ(ReadBack(path), "xy");
    ASSERT_TRUE(WriteFileBytes(path, QByteArray()));
    EXPECT_EQ(ReadBack(path), "");
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files), QStringList{"f.bin"}); // no temporary left

    QString error;
    // A parent folder that does not exist makes the write fail and fills the error text.
    EXPECT_FALSE(WriteFileBytes(dir.filePath("no/such/dir/f.bin"), "z", &error));
    EXPECT_FALSE(error.isEmpty());
}

TEST(FileHelpers, WriteFileBytesKeepsLinksAndLeavesOtherNodesAlone)
{
    QTemporaryDir dir;
    const QString target = dir.filePath("target.bin");
    const QString link = dir.filePath("link.bin");
    ASSERT_TRUE(WriteFileBytes(target, "old contents"));
    ASSERT_TRUE(QFile::link(target, link));
    // Writing through the link must change the target and leave the link still a link.
    ASSERT_TRUE(WriteFileBytes(link, "new"));
    EXPECT_TRUE(QFileInfo(link).isSymLink());
    EXPECT_EQ(ReadBack(target), "new");

    // A pipe (standing in for any device node) and a folder keep what they are.
    const QString pipe = dir.filePath("pipe");
    ASSERT_EQ(mkfifo(QFile::encodeName(pipe).constData(), 0600), 0);
    ASSERT_TRUE(QDir(dir.path()).mkdir("folder"));
    for (const QString& node : {pipe, dir.filePath("folder")}) {
        QString error;
        EXPECT_FALSE(WriteFileBytes(node, "x", &error)) << node.toStdString();
        EXPECT_FALSE(error.isEmpty());
    }
    // stat confirms the pipe is still a pipe after the refused write, not a regular file put in
    // its place.
    struct stat st {};
    ASSERT_EQ(::stat(QFile::encodeName(pipe).constData(), &st), 0);
    EXPECT_TRUE(S_ISFIFO(st.st_mode));
    EXPECT_TRUE(QFileInfo(dir.filePath("folder")).isDir());
}

TEST(FileHelpers, SortByHexFieldSortsTheGivenRange)
{
    auto line = [](const char* hex, const char* tag) {
        // Thirty filler characters put the hex key at column 30, which the check below reads back
        // with mid(30, 8).
        return QString(30, u'.') + QString::fromLatin1(hex) + " " + tag;
    };
    QStringList lines = {"header",
                         line("0000FFFF", "a"),
                         line("00000010", "b"),
                         line("7FFFFFFF", "c"),
                         line("00000010", "d"),
                         line("00000001", "e"),
                         "footer"};
    // Sorts indices 1 to 5 only: header and footer stay put and the two equal keys end up side by
    // side.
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
    // The timer can fire only if the wait pumps events, so pumped shows the loop ran during the
    // 0.3 s sleep.
    QTimer::singleShot(50, [&] { pumped = true; });
    WaitForProcessExit(p.processId());
    EXPECT_TRUE(pumped);
    EXPECT_TRUE(EventPump::waitUntil([&] { return p.state() == QProcess::NotRunning; }, 2000));
}
