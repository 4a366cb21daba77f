/*
 * Tests the log that copies shown text to disk. fncLogOpen picks a file either through the dialog
 * hooks or from a given path, and asks whether to append to or replace an existing file. The log
 * reports its state through openChanged, captionSuffixChanged, captionSuffix and buttonPicture.
 * Writes pass through a code page, so the tests compare exact bytes on disk. A failed write asks
 * Retry through the Ui hook, and declining closes the log. FlakyLog overrides writeToFile to
 * script partial and failed writes on demand.
 */
#include "mainwindow/logfile.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <deque>
#include <sys/stat.h>

namespace {

// Answers the log's dialogs from scripted queues and records what was asked.
struct ScriptedUi {
    // Answer queues are used front first; an empty save queue answers an empty path (a cancelled
    // dialog), an empty append queue answers Cancel, and an empty retry queue answers false.
    std::deque<QString> saveAnswers;
    std::deque<QMessageBox::StandardButton> appendAnswers;
    std::deque<bool> retryAnswers;
    QStringList saveCalls;
    QStringList appendQuestions;
    QStringList retryMessages;
    // Runs inside the retry box before it answers, so a test can act while the box is up.
    std::function<void()> duringRetry;

    LogFile::Ui ui()
    {
        LogFile::Ui u;
        u.chooseSaveFile = [this](const QString& title, const QString& filter) {
            // Records title and filter joined by '|' so one string comparison checks both.
            saveCalls << title + QLatin1Char('|') + filter;
            if (saveAnswers.empty())
                return QString();
            QString a = saveAnswers.front();
            saveAnswers.pop_front();
            return a;
        };
        u.askAppend = [this](const QString& text) {
            appendQuestions << text;
            auto a = appendAnswers.empty() ? QMessageBox::Cancel : appendAnswers.front();
            if (!appendAnswers.empty())
                appendAnswers.pop_front();
            return a;
        };
        u.askRetry = [this](const QString& text) {
            retryMessages << text;
            if (duringRetry)
                duringRetry();
            bool a = !retryAnswers.empty() && retryAnswers.front();
            if (!retryAnswers.empty())
                retryAnswers.pop_front();
            return a;
        };
        return u;
    }
};

QByteArray readAll(const QString& path)
{
    QFile f(path);
    // The marker makes an absent file fail the comparison visibly instead of matching an empty
    // expectation.
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("<missing>");
}

void writeFile(const QString& path, const QByteArray& bytes)
{
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(bytes);
}

// Shared Western code page used by every test that does not check Japanese output.
const CodePage kWestern(CodePage::Kind::Western);

} // namespace

TEST(LogFile, DialogOpensNewFileAndSetsCaptionSuffix)
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("new.TXT"));
    ScriptedUi s;
    s.saveAnswers = {path};
    LogFile log(kWestern, s.ui());
    QSignalSpy opened(&log, &LogFile::openChanged);
    QSignalSpy suffix(&log, &LogFile::captionSuffixChanged);

    ASSERT_TRUE(log.fncLogOpen());
    EXPECT_EQ(s.saveCalls, QStringList{QStringLiteral("Save Log-File|TEXT (*.TXT);;ALL (*.*)")});
    EXPECT_TRUE(s.appendQuestions.isEmpty());
    // The suffix is " - " followed by the full path, for appending to a window caption.
    EXPECT_EQ(log.captionSuffix(), QStringLiteral(" - ") + path);
    EXPECT_EQ(log.buttonPicture(), LogFile::ButtonPicture::LogOn);
    ASSERT_EQ(opened.count(), 1);
    EXPECT_TRUE(opened.at(0).at(0).toBool());
    ASSERT_EQ(suffix.count(), 1);

    // Closing clears the suffix, switches the picture to LogOff and emits openChanged(false).
    log.close();
    EXPECT_FALSE(log.isOpen());
    EXPECT_TRUE(log.captionSuffix().isEmpty());
    EXPECT_EQ(log.buttonPicture(), LogFile::ButtonPicture::LogOff);
    EXPECT_FALSE(opened.last().at(0).toBool());
    EXPECT_TRUE(suffix.last().at(0).toString().isEmpty());
}

TEST(LogFile, ExistingFileYesAppendsNoReplacesCancelAsksAgain)
{
    struct Case {
        std::deque<QMessageBox::StandardButton> answers;
        QByteArray expected;
        int dialogs;
    };
    // Yes appends after the old line, No replaces the contents, and Cancel returns to the save
    // dialog, which answers the same path again before Yes; dialogs counts the save dialogs shown.
    const Case cases[] = {
        {{QMessageBox::Yes}, QByteArray("old\r\nnew"), 1},
        {{QMessageBox::No}, QByteArray("new"), 1},
        {{QMessageBox::Cancel, QMessageBox::Yes}, QByteArray("old\r\nnew"), 2},
    };
    for (const Case& c : cases) {
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("log.txt"));
        writeFile(path, "old\r\n");
        ScriptedUi s;
        // Two path answers so the Cancel case can be asked for a file a second time.
        s.saveAnswers = {path, path};
        s.appendAnswers = c.answers;
        LogFile log(kWestern, s.ui());
        ASSERT_TRUE(log.fncLogOpen());
        EXPECT_EQ(s.saveCalls.size(), c.dialogs);
        // The question quotes the full path of the existing file.
        EXPECT_EQ(s.appendQuestions.first(),
                  QStringLiteral("already exist file - ") + path + QStringLiteral(" is append on?"));
        EXPECT_TRUE(log.write(QByteArray("new")));
        log.close();
        EXPECT_EQ(readAll(path), c.expected);
    }
}

TEST(LogFile, NoReplacesTheContentsInPlaceAndALinkStaysALink)
{
    QTemporaryDir dir;
    const QString target = dir.filePath(QStringLiteral("real.txt"));
    const QString link = dir.filePath(QStringLiteral("link.txt"));
    writeFile(target, "old contents\r\n");
    // A symbolic link to the real file is what the dialog returns.
    ASSERT_TRUE(QFile::link(target, link));
    ScriptedUi s;
    s.saveAnswers = {link};
    s.appendAnswers = {QMessageBox::No};
    LogFile log(kWestern, s.ui());
    ASSERT_TRUE(log.fncLogOpen());
    EXPECT_TRUE(log.write(QByteArray("new")));
    log.close();

    EXPECT_TRUE(QFileInfo(link).isSymLink());
    EXPECT_EQ(QFileInfo(link).symLinkTarget(), target);
    // Replacing truncates the target in place: the link itself is neither removed nor turned into
    // a plain file.
    EXPECT_EQ(readAll(target), QByteArray("new"));
}

TEST(LogFile, NoOnADeviceKeepsTheDeviceAndReportsTheWriteFailure)
{
    // Opened for writing only; never removed. The test runs as root on CI, where deleting
    // the name would succeed.
    const QByteArray device("/dev/full");
    // The device number taken here is compared after opening, which shows that the character
    // device was not replaced by a regular file.
    struct stat before {};
    if (::stat(device.constData(), &before) != 0 || !S_ISCHR(before.st_mode))
        GTEST_SKIP() << "no /dev/full";
    ScriptedUi s;
    s.saveAnswers = {QString::fromLatin1(device)};
    s.appendAnswers = {QMessageBox::No};
    s.retryAnswers = {false};
    LogFile log(kWestern, s.ui());
    ASSERT_TRUE(log.fncLogOpen());
    EXPECT_EQ(s.appendQuestions.size(), 1);

    struct stat after {};
    ASSERT_EQ(::stat(device.constData(), &after), 0);
    EXPECT_TRUE(S_ISCHR(after.st_mode));
    EXPECT_EQ(after.st_rdev, before.st_rdev);

    // Writing to a full device fails; the single queued Retry answer is false, so the log closes.
    EXPECT_FALSE(log.write(QByteArray("data\r\n")));
    ASSERT_EQ(s.retryMessages.size(), 1);
    EXPECT_TRUE(s.retryMessages[0].startsWith(QStringLiteral("ShowTxData[1]:")));
    EXPECT_GT(s.retryMessages[0].size(), QStringLiteral("ShowTxData[1]:").size());
    EXPECT_FALSE(log.isOpen());
    ASSERT_EQ(::stat(device.constData(), &after), 0);
    EXPECT_TRUE(S_ISCHR(after.st_mode));
}

TEST(LogFile, CancelledDialogLeavesNoLogAndClosesAnOpenOne)
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("a.txt"));
    ScriptedUi s;
    s.saveAnswers = {path}; // then Cancel (no more answers)
    LogFile log(kWestern, s.ui());
    ASSERT_TRUE(log.fncLogOpen());
    // The spy is attached after the first open, so only the close caused by the cancelled second
    // dialog is counted.
    QSignalSpy opened(&log, &LogFile::openChanged);

    // A cancelled dialog returns false and also closes the log that was open.
    EXPECT_FALSE(log.fncLogOpen());
    EXPECT_FALSE(log.isOpen());
    EXPECT_TRUE(log.captionSuffix().isEmpty());
    ASSERT_EQ(opened.count(), 1);
    EXPECT_FALSE(opened.at(0).at(0).toBool());
    // Writing to a closed log reports failure.
    EXPECT_FALSE(log.write(QByteArray("x")));
}

TEST(LogFile, ToggleOpensWithDialogThenCloses)
{
    QTemporaryDir dir;
    ScriptedUi s;
    s.saveAnswers = {dir.filePath(QStringLiteral("t.txt"))};
    LogFile log(kWestern, s.ui());
    log.toggle();
    EXPECT_TRUE(log.isOpen());
    log.toggle();
    EXPECT_FALSE(log.isOpen());
    // Toggling shows the dialog only when opening; closing needs no dialog.
    EXPECT_EQ(s.saveCalls.size(), 1);
}

TEST(LogFile, GivenPathOpensWithoutAskingAndAppends)
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("macro.log"));
    writeFile(path, "A");
    ScriptedUi s;
    LogFile log(kWestern, s.ui());
    // A given path opens with no dialog and no append question, and always appends: "A" then "B"
    // gives "AB".
    ASSERT_TRUE(log.fncLogOpen(path));
    EXPECT_TRUE(s.saveCalls.isEmpty());
    EXPECT_TRUE(s.appendQuestions.isEmpty());
    log.write(QByteArray("B"));
    log.close();
    EXPECT_EQ(readAll(path), QByteArray("AB"));
}

TEST(LogFile, OpenErrorsEndClosedWithoutMessage)
{
    QTemporaryDir dir;
    ScriptedUi s;
    LogFile log(kWestern, s.ui());
    // A path in a missing folder and a directory path both fail to open, and neither raises a
    // retry box.
    for (const QString& bad : {dir.filePath(QStringLiteral("no/such/folder/x.txt")), dir.path()}) {
        EXPECT_FALSE(log.fncLogOpen(bad)) << bad.toStdString();
        EXPECT_FALSE(log.isOpen());
        EXPECT_TRUE(log.captionSuffix().isEmpty());
    }
    EXPECT_TRUE(s.retryMessages.isEmpty());
}

TEST(LogFile, WritesWhatThePlainViewShowsByteExact)
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("bytes.txt"));
    ScriptedUi s;
    LogFile log(kWestern, s.ui());
    ASSERT_TRUE(log.fncLogOpen(path));

    const QString received = QStringLiteral("A\rB\n");
    const QString shown = LogFile::shownText(received);
    // The CR after "A" becomes CR LF, and the LF at the end is not shown.
    EXPECT_EQ(shown, QStringLiteral("A\r\nB"));
    log.write(shown);
    // NUL dropped, a lone LF dropped, CR LF stays one line end; € and 0x81 round-trip.
    log.write(LogFile::shownText(QString::fromUtf8("\r\nx\0y\n", 6) + QChar(0x20AC) + QChar(0x81)));
    log.close();
    // The first write gives "A\r\nB"; the second adds CR LF, "xy" and one byte for each of the
    // last two characters.
    EXPECT_EQ(readAll(path), QByteArray("A\r\nB\r\nxy\x80\x81"));
}

TEST(LogFile, JapaneseTextIsWrittenInCp932)
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("jp.txt"));
    ScriptedUi s;
    LogFile log(CodePage(CodePage::Kind::Japanese), s.ui());
    ASSERT_TRUE(log.fncLogOpen(path));
    log.write(LogFile::shownText(QString::fromUtf8("オ\r")));
    log.close();
    // The test expects the character's two bytes in this code page followed by CR LF for the
    // trailing CR.
    EXPECT_EQ(readAll(path), QByteArray("\x83\x49\r\n"));
}

TEST(LogFile, WriteFailureOnFullDeviceAsksRetryThenCancelCloses)
{
    if (!QFile::exists(QStringLiteral("/dev/full")))
        GTEST_SKIP() << "no /dev/full";
    ScriptedUi s;
    // Retry is answered yes once and then no, so the same message appears twice before the log
    // closes.
    s.retryAnswers = {true, false};
    LogFile log(kWestern, s.ui());
    ASSERT_TRUE(log.fncLogOpen(QStringLiteral("/dev/full")));
    // Spy attached after opening, so its one signal is the close that follows the declined retry.
    QSignalSpy opened(&log, &LogFile::openChanged);

    EXPECT_FALSE(log.write(QByteArray("data\r\n")));
    ASSERT_EQ(s.retryMessages.size(), 2);
    EXPECT_TRUE(s.retryMessages[0].startsWith(QStringLiteral("ShowTxData[1]:")));
    EXPECT_GT(s.retryMessages[0].size(), QStringLiteral("ShowTxData[1]:").size()); // the system's reason follows
    EXPECT_EQ(s.retryMessages[0], s.retryMessages[1]);
    EXPECT_FALSE(log.isOpen());
    EXPECT_TRUE(log.captionSuffix().isEmpty());
    ASSERT_EQ(opened.count(), 1);
    EXPECT_FALSE(opened.at(0).at(0).toBool());
}

namespace {

// A disk that fails on command, for the Retry paths /dev/full cannot show.
class FlakyLog : public LogFile {
public:
    using LogFile::LogFile;
    std::deque<qint64> limits; // per call: bytes accepted (-1 fails); empty: all accepted
    QByteArray disk;

protected:
    // Each call takes the next limit, capped at size; a positive count is appended to disk, any
    // shortfall sets the error text, and the count (-1 for a failure) is returned.
    qint64 writeToFile(const char* data, qint64 size, QString& error) override
    {
        qint64 n = size;
        if (!limits.empty()) {
            n = std::min(limits.front(), size);
            limits.pop_front();
        }
        if (n > 0)
            disk.append(data, n);
        if (n < size)
            error = QStringLiteral("No space left on device");
        return n;
    }
};

} // namespace

TEST(LogFile, RetryContinuesAfterThePartAlreadyWritten)
{
    QTemporaryDir dir;
    ScriptedUi s;
    s.retryAnswers = {true};
    FlakyLog log(kWestern, s.ui());
    ASSERT_TRUE(log.fncLogOpen(dir.filePath(QStringLiteral("f.txt"))));
    log.limits = {3, -1}; // "abc" lands, then the disk is full once

    // Three calls reach writeToFile: 3 of 6 bytes, then -1, then the remaining "def". With one
    // Retry answer queued, a single box is expected and the whole text lands.
    EXPECT_TRUE(log.write(QByteArray("abcdef")));
    EXPECT_EQ(s.retryMessages, QStringList{QStringLiteral("ShowTxData[1]:No space left on device")});
    EXPECT_EQ(log.disk, QByteArray("abcdef"));
    EXPECT_TRUE(log.isOpen());
}

TEST(LogFile, TextArrivingDuringTheRetryBoxFollowsInOrder)
{
    QTemporaryDir dir;
    ScriptedUi s;
    s.retryAnswers = {true};
    FlakyLog log(kWestern, s.ui());
    ASSERT_TRUE(log.fncLogOpen(dir.filePath(QStringLiteral("g.txt"))));
    log.limits = {-1};
    // The box lets receive events run: a second chunk is shown while it is up.
    s.duringRetry = [&] {
        // The hook clears itself first, so a box raised during the nested write does not run it
        // again.
        s.duringRetry = nullptr;
        EXPECT_TRUE(log.write(QByteArray("2")));
    };
    EXPECT_TRUE(log.write(QByteArray("1")));
    // "12": the first chunk still reaches the disk before the chunk shown while its retry box was
    // up.
    EXPECT_EQ(log.disk, QByteArray("12"));
    EXPECT_EQ(s.retryMessages.size(), 1);
}

TEST(LogFile, LogButtonKeys)
{
    // Both log button keys are recognised; logButtonKey returns the save key.
    EXPECT_TRUE(LogFile::isLogButtonKey(QStringLiteral("$$LogSave$$")));
    EXPECT_TRUE(LogFile::isLogButtonKey(QStringLiteral("$$LogClear$$")));
    EXPECT_FALSE(LogFile::isLogButtonKey(QStringLiteral("g")));
    EXPECT_EQ(LogFile::logButtonKey(), QStringLiteral("$$LogSave$$"));
}
