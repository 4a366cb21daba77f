/*
 * Exercises FirmwareFrame through its buttons, with a FakeFirmwareHost standing in for file
 * dialogs, warnings and script runs. Each test queues the file lists the next dialog will return
 * and presses a convert button. It then waits for conversionFinished and checks the record files
 * beside the sources against srecord::Convert and the script against srecord::ScriptBlock. The
 * cases cover appending, restarting and clearing the script; refused, unwritable or unreadable
 * inputs; slice-by-slice conversion of a large file; and the button locking around a script run.
 */
#include "transfer/firmwareframe.h"

#include "app/eventpump.h"
#include "children.h"
#include "transfer/srecord.h"

#include <QFile>
#include <QFileInfo>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <sys/stat.h>

namespace {

// Answers from queued data: each chooseSourceFiles call takes the next list in choices, or an
// empty list once the queue is empty, which the frame treats as a cancelled dialog.
struct FakeFirmwareHost : FirmwareHost {
    QList<QStringList> choices;
    QStringList warnings;
    QStringList scripts;
    // What runScript reports; false makes the frame see a script that could not start.
    bool runStarts = true;

    QStringList chooseSourceFiles() override { return choices.isEmpty() ? QStringList() : choices.takeFirst(); }
    bool runScript(const QString& text) override
    {
        scripts << text;
        return runStarts;
    }
    void warn(const QString& text) override { warnings << text; }
    CodePage codePage() const override { return CodePage(CodePage::Kind::Western); }
};

// Deterministic content; 31 is odd, so each 256-byte block holds every byte value, e.g. i = 0
// gives 7 and i = 1 gives 38.
QByteArray Pattern(qsizetype n)
{
    QByteArray data(n, Qt::Uninitialized);
    for (qsizetype i = 0; i < n; ++i)
        data[i] = char((i * 31 + 7) & 0xFF);
    return data;
}

// An unopenable file yields an empty array, so a missing output compares unequal to any non-empty
// expected records.
QByteArray ReadAll(const QString& path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

struct FirmwareFrameTest : ::testing::Test {
    QTemporaryDir dir;
    FakeFirmwareHost host;
    // Built from host, which is declared above it and so already exists when the frame is
    // constructed.
    FirmwareFrame frame{host};

    QString file(const QString& name, const QByteArray& data)
    {
        const QString path = dir.filePath(name);
        QFile f(path);
        // EXPECT rather than ASSERT, so a failed open is reported but the helper still returns the
        // path.
        EXPECT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(data);
        return path;
    }
    // Presses a button and waits until the conversion it started is over.
    void press(const char* button)
    {
        // The spy exists before the click, so a conversion that finishes inside the click is
        // counted; otherwise the wait allows up to 20 s. Callers wrap press in
        // ASSERT_NO_FATAL_FAILURE so a timeout stops the test.
        QSignalSpy finished(&frame, &FirmwareFrame::conversionFinished);
        Child<QPushButton>(frame, button)->click();
        ASSERT_TRUE(finished.count() > 0 || finished.wait(20000));
    }
    QString text(const char* box) { return Child<QLineEdit>(frame, box)->text(); }
};

} // namespace

TEST_F(FirmwareFrameTest, ConvertWritesTheRecordsBesideTheSourceAndTheBlock)
{
    const QByteArray data = Pattern(100);
    const QString source = file("decApp", data);
    host.choices << QStringList{source};
    EXPECT_EQ(frame.title(), QString::fromUtf8("ファイル設定"));
    ASSERT_NO_FATAL_FAILURE(press("cmdConvert0"));

    const QByteArray records = ReadAll(source + ".hex");
    EXPECT_EQ(records, srecord::Convert(data, "decApp"));
    EXPECT_TRUE(records.startsWith("S0090000646563417070A9\r\n"));
    EXPECT_EQ(records.count("\r\nS3"), 4);
    EXPECT_TRUE(records.endsWith("S705800000007A\r\n"));
    EXPECT_EQ(ReadAll(source), data);
    EXPECT_EQ(text("txtInputFile"), source);
    EXPECT_EQ(text("txtOutputFile"), source + ".hex");
    EXPECT_EQ(text("txtHeaderData"), "decApp");
    // The box shows the source name while its tag property holds decApp2, and the script block is
    // built from the tag, not the shown text.
    EXPECT_EQ(Child<QLineEdit>(frame, "txtHeaderData")->property("tag").toString(), "decApp2");
    EXPECT_EQ(frame.script(), srecord::ScriptBlock(source + ".hex", "decApp2", false));
    EXPECT_EQ(frame.script().count("\r\n"), 9);
    EXPECT_TRUE(Child<QPushButton>(frame, "Command1")->isEnabled());

    // "追加" with two more files: three blocks in the order chosen, the bitmap's with its six
    // extra lines. "変換" again starts the script afresh.
    const QString logo = file("logo.BMP", Pattern(60));
    const QString rcs = file("rcS", Pattern(3));
    host.choices << QStringList{logo, rcs};
    ASSERT_NO_FATAL_FAILURE(press("cmdConvert1"));
    // Blocks keep the chosen order, each with its fixed target name: decApp2, sample.bmp for the
    // bitmap, /etc/init.d/rcS for rcS.
    EXPECT_EQ(frame.script(), srecord::ScriptBlock(source + ".hex", "decApp2", false) +
                                  srecord::ScriptBlock(logo + ".hex", "sample.bmp", true) +
                                  srecord::ScriptBlock(rcs + ".hex", "/etc/init.d/rcS", false));
    EXPECT_EQ(ReadAll(logo + ".hex"), srecord::Convert(Pattern(60), "logo.BMP"));
    // The header box shows the last file converted.
    EXPECT_EQ(text("txtHeaderData"), "rcS");
    // Once conversion ends the record bar is hidden again and the convert button shown.
    EXPECT_TRUE(Child<QProgressBar>(frame, "pgrConv0")->isHidden());
    EXPECT_FALSE(Child<QPushButton>(frame, "cmdConvert0")->isHidden());

    host.choices << QStringList{rcs};
    // cmdConvert0 with only rcS queued replaces the three blocks with one.
    ASSERT_NO_FATAL_FAILURE(press("cmdConvert0"));
    EXPECT_EQ(frame.script(), srecord::ScriptBlock(rcs + ".hex", "/etc/init.d/rcS", false));
    Child<QPushButton>(frame, "cmdMacroTextClear")->click();
    EXPECT_TRUE(frame.script().isEmpty());
}

TEST_F(FirmwareFrameTest, ACancelledDialogChangesNothing)
{
    host.choices << QStringList{file("decApp", Pattern(5))};
    ASSERT_NO_FATAL_FAILURE(press("cmdConvert0"));
    const QString script = frame.script();
    // choices is empty now, so the host returns an empty list; press still sees
    // conversionFinished, so the signal fires even when nothing was converted.
    ASSERT_NO_FATAL_FAILURE(press("cmdConvert0")); // nothing chosen
    EXPECT_EQ(frame.script(), script);
    for (const char* b : {"cmdConvert0", "cmdConvert1", "Command1"})
        EXPECT_TRUE(Child<QPushButton>(frame, b)->isEnabled()) << b;
}

// A source called ".hex" keeps its bytes: its records go to ".hex.s".
TEST_F(FirmwareFrameTest, AHexSourceIsNeverWrittenOver)
{
    const QByteArray data = Pattern(40);
    const QString source = file("image.hex", data);
    host.choices << QStringList{source};
    ASSERT_NO_FATAL_FAILURE(press("cmdConvert0"));
    EXPECT_EQ(ReadAll(source), data);
    // The output path is the source path plus .s, here image.hex.s, and the script uploads that
    // file.
    EXPECT_EQ(ReadAll(source + ".s"), srecord::Convert(data, "image.hex"));
    EXPECT_TRUE(frame.script().contains("UPLOAD \"" + source + ".s\""));
}

// A failed write leaves neither a cut file nor a block for it; the files before it stay.
TEST_F(FirmwareFrameTest, AnOutputThatCannotBeWrittenExtendsNoScript)
{
    const QString good = file("decApp", Pattern(10));
    // A folder where the output file should be: nothing can be written under that name.
    const QString blocked = file("blocked.bin", Pattern(10));
    ASSERT_TRUE(QDir().mkdir(blocked + ".hex"));
    const QString after = file("rcS", Pattern(10));
    host.choices << QStringList{good, blocked, after};
    ASSERT_NO_FATAL_FAILURE(press("cmdConvert0"));
    // decApp was converted before the failure, so its block remains; the single warning names the
    // output that could not be made.
    EXPECT_EQ(frame.script(), srecord::ScriptBlock(good + ".hex", "decApp2", false));
    ASSERT_EQ(host.warnings.size(), 1);
    EXPECT_TRUE(host.warnings[0].contains(blocked + ".hex"));
    EXPECT_TRUE(QFileInfo(blocked + ".hex").isDir());
    EXPECT_FALSE(QFileInfo::exists(after + ".hex"));                             // the choice stopped there
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files).filter(".hex").size(), 1); // no temporary left
    for (const char* b : {"cmdConvert0", "cmdConvert1", "Command1"})
        EXPECT_TRUE(Child<QPushButton>(frame, b)->isEnabled()) << b;
}

TEST_F(FirmwareFrameTest, NamesThatWouldInjectScriptLinesAreRefused)
{
    // Each name carries a quote, LF or CR, characters that would end a quoted path or a script
    // line.
    for (const QString& name : {QString("a\"b.bin"), QString("a\nSEND \"x\".bin"), QString("a\rb.bin")}) {
        SCOPED_TRACE(name.toStdString());
        // Cleared each round, so every name must produce exactly one warning on its own.
        host.warnings.clear();
        const QString path = file(name, Pattern(5));
        host.choices << QStringList{path};
        ASSERT_NO_FATAL_FAILURE(press("cmdConvert0"));
        // Empty because each cmdConvert0 press starts the script afresh and the refused name adds
        // no block.
        EXPECT_TRUE(frame.script().isEmpty());
        EXPECT_EQ(host.warnings.size(), 1);
        EXPECT_FALSE(QFileInfo::exists(path + ".hex"));
    }
}

TEST_F(FirmwareFrameTest, AnUnreadableSourceStopsTheChoice)
{
    // The path does not exist, so reading fails, one warning is given and no block is added.
    host.choices << QStringList{dir.filePath("missing.bin")};
    ASSERT_NO_FATAL_FAILURE(press("cmdConvert0"));
    EXPECT_TRUE(frame.script().isEmpty());
    EXPECT_EQ(host.warnings.size(), 1);
}

// A large file is converted in slices between which the window has its turn: the record bar
// moves and the frame is still converting while events run.
TEST_F(FirmwareFrameTest, ALargeFileIsConvertedInSlicesWithTheRecordBarMoving)
{
    // 4 MiB plus 3 bytes: large enough to need many slices, with a short tail at the end.
    const QByteArray data = Pattern(4 * 1024 * 1024 + 3);
    const QString source = file("big.bin", data);
    host.choices << QStringList{source};
    auto* bar = Child<QProgressBar>(frame, "pgrConv1");
    QList<int> values;
    // Records every value the bar takes; more than 100 changes shows it moved during the
    // conversion, not only at the end.
    QObject::connect(bar, &QProgressBar::valueChanged, [&](int v) { values << v; });
    QSignalSpy finished(&frame, &FirmwareFrame::conversionFinished);
    Child<QPushButton>(frame, "cmdConvert0")->click();
    EXPECT_TRUE(frame.converting()); // the click returned before the file was done
    // cmdConvert1 stays disabled while converting, so a second conversion cannot start mid-file.
    EXPECT_FALSE(Child<QPushButton>(frame, "cmdConvert1")->isEnabled());
    ASSERT_TRUE(finished.wait(60000));
    EXPECT_GT(values.size(), 100);
    EXPECT_EQ(ReadAll(source + ".hex"), srecord::Convert(data, "big.bin"));
    EXPECT_TRUE(bar->isHidden());
}

TEST_F(FirmwareFrameTest, TransferRunsTheScriptAndWaitsForItsEnd)
{
    host.choices << QStringList{file("decApp", Pattern(5))};
    ASSERT_NO_FATAL_FAILURE(press("cmdConvert0"));
    // The click calls runScript at once, so the script is recorded without pumping events.
    Child<QPushButton>(frame, "Command1")->click();
    ASSERT_EQ(host.scripts.size(), 1);
    EXPECT_EQ(host.scripts[0], frame.script());
    for (const char* b : {"cmdConvert0", "cmdConvert1", "Command1"})
        EXPECT_FALSE(Child<QPushButton>(frame, b)->isEnabled()) << b;
    // Stands for the end of the run and turns the three buttons back on.
    frame.scriptEnded();
    for (const char* b : {"cmdConvert0", "cmdConvert1", "Command1"})
        EXPECT_TRUE(Child<QPushButton>(frame, b)->isEnabled()) << b;

    // A run that could not start leaves the buttons on.
    host.runStarts = false;
    Child<QPushButton>(frame, "Command1")->click();
    EXPECT_TRUE(Child<QPushButton>(frame, "Command1")->isEnabled());
}
