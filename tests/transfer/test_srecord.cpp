/*
 * Checks the S-record conversion and the update-script helpers against fixed expectations: record
 * layout and checksums for known inputs, that converting in slices gives the same text as
 * converting in one call, the mapping from a source path to reader-side name, flash target and
 * output path, the refusal of names with quotes or line breaks, and the exact text of a script
 * block. A last test compares the output byte for byte with the srec_cat tool and has that tool
 * read it back, and it skips itself when the tool is not on the PATH. The helpers at the top build
 * repeatable input and split converted text into records.
 */
#include "transfer/srecord.h"

#include "app/codepage.h"

#include <QFile>
#include <QProcess>
#include <QRandomGenerator>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <gtest/gtest.h>

using namespace srecord;

namespace {

// Seeded pseudo-random bytes, so every run of a test sees the same data, while a different seed
// gives different data.
QByteArray Bytes(qsizetype n, quint32 seed = 29)
{
    QByteArray data(n, Qt::Uninitialized);
    QRandomGenerator gen(seed);
    for (char& c : data)
        c = char(gen.bounded(256));
    return data;
}

// Byte i holds i modulo 256 (byte 300 is 44), so a shifted or dropped byte shows up in the record
// text.
QByteArray Counting(qsizetype n)
{
    QByteArray data(n, Qt::Uninitialized);
    for (qsizetype i = 0; i < n; ++i)
        data[i] = char(i);
    return data;
}

// Splits converted text into records without their line ends, and fails the test if the text or
// any record does not end in CR LF.
QList<QByteArray> Records(const QByteArray& text)
{
    EXPECT_TRUE(text.endsWith("\r\n"));
    // Splitting on LF leaves an empty last element after the final CR LF, which the next line
    // drops.
    QList<QByteArray> lines = text.split('\n');
    lines.removeLast();
    for (QByteArray& line : lines) {
        EXPECT_TRUE(line.endsWith('\r'));
        line.chop(1);
    }
    return lines;
}

} // namespace

TEST(SRecord, AHundredByteFileIsFourDataRecordsBetweenHeaderAndEnd)
{
    // 100 bytes at 28 per record give records of 28, 28, 28 and 16 bytes at 0x00, 0x1C (28), 0x38
    // (56) and 0x54 (84), so six lines with the header and the end record.
    const QList<QByteArray> lines = Records(Convert(Counting(100), "decApp"));
    ASSERT_EQ(lines.size(), 6);
    EXPECT_EQ(lines[0], "S0090000646563417070A9");
    const struct {
        const char* address;
        int bytes;
    } data[] = {{"00000000", 28}, {"0000001C", 28}, {"00000038", 28}, {"00000054", 16}};
    for (int i = 0; i < 4; ++i) {
        SCOPED_TRACE(i);
        const QByteArray& r = lines[i + 1];
        EXPECT_TRUE(r.startsWith("S3"));
        // The count byte covers the four address bytes, the data and the checksum, so 28 data
        // bytes give 33.
        EXPECT_EQ(r.mid(2, 2).toInt(nullptr, 16), data[i].bytes + 5);
        EXPECT_EQ(r.mid(4, 8), data[i].address);
        // "S3" and the count take four characters, the address eight, each data byte two and the
        // checksum two, so 28 bytes give 70 characters.
        EXPECT_EQ(r.size(), 4 + 8 + 2 * data[i].bytes + 2);
        // Hex digits must be upper case.
        EXPECT_EQ(r, r.toUpper());
    }
    EXPECT_EQ(lines[5], "S705800000007A");
}

TEST(SRecord, RecordsCarryOnesComplementChecksums)
{
    const struct {
        QByteArray data;
        QByteArray record;
    } cases[] = {
        // count 06 + address 0 + 01 → sum 07, checksum F8
        {QByteArray("\x01", 1), "S30600000000"
                                "01"
                                "F8"},
        // count 06 + FF → sum 105, low byte 05, checksum FA
        {QByteArray("\xFF", 1), "S30600000000"
                                "FF"
                                "FA"},
        {QByteArray(), ""},
    };
    for (const auto& c : cases) {
        QByteArray out;
        // An empty range appends nothing, which the empty expected record stands for.
        AppendDataRecords(out, c.data.constData(), 0, c.data.size());
        EXPECT_EQ(out, c.record.isEmpty() ? QByteArray() : c.record + "\r\n");
    }
    // The header with an empty name holds only count 03 and a zero address, so its checksum is the
    // complement of 03, FC; in the end record 05 + 80 sums to 85 and gives 7A.
    EXPECT_EQ(HeaderRecord(""), "S0030000FC");
    EXPECT_EQ(EndRecord(), "S705800000007A");
    // An empty file is the header and the end record.
    EXPECT_EQ(Convert({}, "e"), HeaderRecord("e") + "\r\nS705800000007A\r\n");
}

TEST(SRecord, ASlicedConversionGivesTheSameTextAsOneGo)
{
    // 2805 bytes are 100 full 28-byte records and one of 5, so the last record is short.
    const QByteArray data = Bytes(28 * 100 + 5);
    for (qsizetype slice : {1, 28, 29, 100, 28000}) {
        SCOPED_TRACE(slice);
        Converter c(data, "x");
        int slices = 0;
        // convertSlice returns true once all data is converted, so only the unfinished calls are
        // counted.
        while (!c.convertSlice(slice))
            ++slices;
        EXPECT_EQ(c.text(), Convert(data, "x"));
        EXPECT_EQ(c.converted(), data.size());
        // The check demands at least size / max(slice, 28) − 1 unfinished calls: 99 for slice 1,
        // 27 for slice 100, and −1 for 28000, which any count meets.
        EXPECT_GE(slices, int(data.size() / std::max<qsizetype>(slice, 28)) - 1);
    }
}

TEST(SRecordNames, ReaderSideNamesTargetsAndOutputNames)
{
    // The ASCII cases use the Western page; the kana cases below use the Japanese page, where byte
    // lengths differ from UTF-8.
    const CodePage western(CodePage::Kind::Western);
    const struct {
        QString source;
        QString readerName;
        QString target;
        QString output;
    } cases[] = {
        {"/fw/decApp", "decApp", "decApp2", "/fw/decApp.hex"},
        {"/fw/mainteApp", "mainteApp", "mainteApp2", "/fw/mainteApp.hex"},
        {"/fw/libOVDec.a", "libOVDec.a", "omni/libOVDec.a2", "/fw/libOVDec.a.hex"},
        {"/fw/rcS", "rcS", "/etc/init.d/rcS", "/fw/rcS.hex"},
        {"/fw/rc.orvane", "rc.orvane", "/etc/init.d/rc.orvane", "/fw/rc.orvane.hex"},
        {"/fw/rc.netusr", "rc.netusr", "/etc/init.d/rc.netusr", "/fw/rc.netusr.hex"},
        {"/fw/logo.BMP", "logo.BMP", "sample.bmp", "/fw/logo.BMP.hex"},
        {"/fw/firmware.rev2.bin", "firmware.rev2", "firmware.rev2", "/fw/firmware.rev2.bin.hex"},
        {"/fw/averyverylongname.bin", "sample", "sample", "/fw/averyverylongname.bin.hex"},
        {"/fw/averyverylongname.bmp", "sample.bmp", "sample.bmp", "/fw/averyverylongname.bmp.hex"},
        {"/fw/thirteen1.bin", "thirteen1.bin", "thirteen1.bin", "/fw/thirteen1.bin.hex"},
        {"/fw/fourteen12.bin", "sample", "sample", "/fw/fourteen12.bin.hex"},
        {"/fw/driver.ko", "driver.ko", "driver.ko", "/fw/driver.ko.hex"},
        // A source that is itself called ".hex" is never written over.
        {"/fw/image.hex", "image.hex", "image.hex", "/fw/image.hex.s"},
        {"/fw/IMAGE.HEX", "IMAGE.HEX", "IMAGE.HEX", "/fw/IMAGE.HEX.s"},
    };
    // Each case runs the whole chain: reader-side name from the path, flash target from that name,
    // and output path from the source.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.source.toStdString());
        EXPECT_EQ(ReaderSideName(c.source, western), c.readerName);
        EXPECT_EQ(FlashTarget(c.readerName), c.target);
        EXPECT_EQ(OutputPath(c.source), c.output);
    }
    // 13 bytes counted in the code page: six kana are twelve bytes in CP932, and 18 in UTF-8.
    const QString kana = QString::fromUtf8("あいうえおか");
    EXPECT_EQ(ReaderSideName("/x/" + kana, CodePage(CodePage::Kind::Japanese)), kana);
    // Two more ASCII bytes make 14 bytes, one past the limit, and the name falls back to "sample".
    EXPECT_EQ(ReaderSideName("/x/" + kana + "ab", CodePage(CodePage::Kind::Japanese)), "sample");
}

TEST(SRecordNames, NamesThatWouldBreakTheScriptAreRefused)
{
    // A double quote, CR or LF must give a non-empty reason; a space, a single quote or non-ASCII
    // letters must give none.
    for (const QString& bad : {QString("/a/b\"c"), QString("/a/b\rc"), QString("/a/b\nc")})
        EXPECT_FALSE(ScriptUnsafeReason(bad).isEmpty());
    for (const QString& good : {QString("/a/b c"), QString("/a/b'c"), QString::fromUtf8("/a/ファイル")})
        EXPECT_TRUE(ScriptUnsafeReason(good).isEmpty());
}

TEST(SRecordScript, OneBlockPerFileAndSixMoreLinesForABitmap)
{
    // A plain block is nine lines, each ended by CR LF.
    EXPECT_EQ(ScriptBlock("/fw/decApp.hex", "decApp2", false), "send \"UPDATE\\r\"\r\n"
                                                               "wait 1\r\n"
                                                               "UPLOAD \"/fw/decApp.hex\"\r\n"
                                                               "wait 1\r\n"
                                                               "send \"SUMCHK=FF,FF,FF,FF\\r\"\r\n"
                                                               "wait 1\r\n"
                                                               "send \"FWRITE=decApp2\\r\"\r\n"
                                                               "wait 2\r\n"
                                                               "send \"EXIT\\r\"\r\n");
    const QString bitmap = ScriptBlock("/fw/logo.BMP.hex", "sample.bmp", true);
    EXPECT_TRUE(bitmap.startsWith(ScriptBlock("/fw/logo.BMP.hex", "sample.bmp", false)));
    EXPECT_EQ(bitmap.mid(ScriptBlock("/fw/logo.BMP.hex", "sample.bmp", false).size()), "wait 1\r\n"
                                                                                       "send \"BMP=sample.bmp\\r\"\r\n"
                                                                                       "wait 1\r\n"
                                                                                       "timeout 12\r\n"
                                                                                       "send \"nocam\\r\"\r\n"
                                                                                       "case \"\\r\"\r\n");
    // Nine lines plus six: counting CR LF counts only line ends, because each \r inside a quoted
    // command is a backslash and an r, not a CR.
    EXPECT_EQ(bitmap.count("\r\n"), 15);
}

// The records must be what srecord's srec_cat makes of the same file, and srec_cat must read
// them back to the same bytes.
TEST(SRecordInterop, ByteIdenticalToSrecCatAndReadBackByIt)
{
    // Without srec_cat on the PATH the test is skipped rather than failed.
    const QString srecCat = QStandardPaths::findExecutable("srec_cat");
    if (srecCat.isEmpty())
        GTEST_SKIP() << "srec_cat (package srecord) is not installed";
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    // 0 gives only header and end, 27, 28 and 29 straddle one record, and 1000003 bytes make 35715
    // data records, the last of 11 bytes at address 999992, beyond 16 bits.
    for (qsizetype size : {0, 1, 27, 28, 29, 100, 1000003}) {
        SCOPED_TRACE(size);
        // The seed follows the size, so each size gets different data.
        const QByteArray data = Bytes(size, quint32(size) + 1);
        const QString source = dir.filePath(QStringLiteral("src%1.bin").arg(size));
        QFile f(source);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(data);
        f.close();
        // A header name per size, so the headers differ as well.
        const QByteArray name = QStringLiteral("n%1").arg(size).toLatin1();
        const QByteArray ours = Convert(data, name);

        QProcess cat;
        // These options make srec_cat write the same format: four-byte addresses (S3), 28 data
        // bytes per record, the named header, execution start 0x80000000 in the S7 record, no
        // data-count record and CR LF line ends.
        cat.start(srecCat, {source, "-binary", "-o", "-", "-motorola", "-address-length=4", "-obs=28",
                            "-header=" + QString::fromLatin1(name), "-execution-start-address=0x80000000",
                            "-disable=data-count", "-line-termination=crlf"});
        ASSERT_TRUE(cat.waitForFinished(60000));
        ASSERT_EQ(cat.exitCode(), 0) << cat.readAllStandardError().toStdString();
        const QByteArray theirs = cat.readAllStandardOutput();
        // EXPECT_TRUE with a first-difference index reports where the two outputs part instead of
        // printing both whole outputs.
        EXPECT_TRUE(ours == theirs) << "first difference at " << [&] {
            qsizetype i = 0;
            while (i < ours.size() && i < theirs.size() && ours[i] == theirs[i])
                ++i;
            return i;
        }();

        const QString out = dir.filePath(QStringLiteral("out%1.hex").arg(size));
        QFile o(out);
        ASSERT_TRUE(o.open(QIODevice::WriteOnly));
        o.write(ours);
        o.close();
        QProcess back;
        // Reading our own records back to binary shows srec_cat accepts their addresses and
        // checksums and that the data round-trips.
        back.start(srecCat, {out, "-motorola", "-o", "-", "-binary"});
        ASSERT_TRUE(back.waitForFinished(60000));
        ASSERT_EQ(back.exitCode(), 0) << back.readAllStandardError().toStdString();
        EXPECT_TRUE(back.readAllStandardOutput() == data);
    }
}
