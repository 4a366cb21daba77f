/*
 * Checks UpdateMode, which takes S0/S3/S7 record lines after UPDATE, checks each record, and on
 * FWRITE stores the assembled image under its folder. The same flow is then run through a
 * ReaderSimulator over TCP. handle returns no value for a command that is not its own, an empty
 * reply for an accepted record, and OK or NG text otherwise. Record and Image build the lines by
 * hand.
 */
#include <QFile>
#include <QTcpSocket>
#include <QTemporaryDir>
#include <QTest>

#include <gtest/gtest.h>

#include "readersimulator.h"
#include "updatemode.h"

namespace {

// One S0/S3/S7 record, built here by hand so the simulator is checked against its own reading
// of the format rather than against the workbench's writer.
QByteArray Record(char type, quint32 address, const QByteArray& data, int fixChecksum = 0)
{
    // The count byte covers address, data and checksum. The address is big-endian: two bytes for
    // S0, four otherwise. The checksum is the one's complement of the sum's low byte, and
    // fixChecksum shifts it to make a wrong one. Example: Record('0', 0, "") gives count 3,
    // address 0000, sum 3 and checksum FC, so S0030000FC.
    const int addressBytes = type == '0' ? 2 : 4;
    QByteArray bytes;
    bytes.append(char(addressBytes + data.size() + 1));
    for (int shift = (addressBytes - 1) * 8; shift >= 0; shift -= 8)
        bytes.append(char((address >> shift) & 0xFF));
    bytes += data;
    unsigned sum = 0;
    for (char c : bytes)
        sum += static_cast<unsigned char>(c);
    bytes.append(char((~sum + fixChecksum) & 0xFF));
    return QByteArray("S") + type + bytes.toHex().toUpper();
}

QList<QByteArray> Image(const QByteArray& name, const QByteArray& data)
{
    // A header record carrying the name, then the data in 28-byte S3 records at consecutive
    // addresses, then an S7 end record.
    QList<QByteArray> lines{Record('0', 0, name)};
    for (qsizetype at = 0; at < data.size(); at += 28)
        lines << Record('3', quint32(at), data.mid(at, 28));
    lines << Record('7', 0x80000000, {});
    return lines;
}

} // namespace

TEST(UpdateMode, AssemblesCheckedRecordsAndStoresTheImageUnderTheTarget)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    UpdateMode u;
    u.setFolder(dir.path());
    // S0030000FC is a valid empty S0 record, yet outside update mode handle gives no value for it.
    EXPECT_FALSE(u.handle("S0030000FC").has_value()); // not in update mode: not its command
    EXPECT_EQ(u.handle("UPDATE"), QByteArray("OK"));
    QByteArray data;
    for (int i = 0; i < 100; ++i)
        data.append(char(i * 7));
    // Each accepted record gets an empty reply rather than no value.
    for (const QByteArray& line : Image("rcS", data))
        EXPECT_EQ(u.handle(line), QByteArray()) << line.constData();
    EXPECT_EQ(u.headerName(), "rcS");
    // 100 is the image's byte count and 00002E5A its byte sum. The bytes 7i wrap past 256
    // eighty-nine times, so 34650 − 89 × 256 = 11866, which is 2E5A in hex.
    EXPECT_EQ(u.handle("SUMCHK=FF,FF,FF,FF"), QByteArray("SUMCHK=100,00002E5A"));
    // The leading slash is dropped: the file lands at etc/init.d/rcS under the folder, while
    // written() keeps it under the full name.
    EXPECT_EQ(u.handle("FWRITE=/etc/init.d/rcS"), QByteArray("OK"));
    EXPECT_EQ(u.handle("EXIT"), QByteArray("OK"));
    EXPECT_FALSE(u.active());
    QFile stored(dir.filePath("etc/init.d/rcS"));
    ASSERT_TRUE(stored.open(QIODevice::ReadOnly));
    EXPECT_EQ(stored.readAll(), data);
    EXPECT_EQ(u.written().value("/etc/init.d/rcS"), data);
    // After EXIT, EXIT is no longer its command.
    EXPECT_FALSE(u.handle("EXIT").has_value());
}

TEST(UpdateMode, ABadRecordIsReportedAndSpoilsTheImage)
{
    // Each case is a bad second line: a checksum off by one; a count byte of 09 where four
    // address, three data and one checksum byte make 8; an address of 28 where 0 comes next; an X
    // among the digits; an S1 type; and one hex digit too many.
    const QByteArray good = Record('3', 0, "abc");
    const struct {
        const char* what;
        QByteArray line;
        const char* reason;
    } cases[] = {
        {"checksum", Record('3', 0, "abc", 1), "checksum"},
        {"count", "S30900000000616263" + good.right(2), "count"},
        {"gap", Record('3', 28, "abc"), "address"},
        {"not hex", "S3080000000061626X00", "hexadecimal"},
        {"type", Record('3', 0, "abc").replace(1, 1, "1"), "S1"},
        {"odd", good + "0", "odd"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        UpdateMode u;
        u.handle("UPDATE");
        EXPECT_EQ(u.handle(Record('0', 0, "x")), QByteArray());
        const std::optional<QByteArray> answer = u.handle(c.line);
        ASSERT_TRUE(answer.has_value());
        EXPECT_TRUE(answer->startsWith("NG:line 2: ")) << answer->constData();
        EXPECT_TRUE(answer->contains(c.reason)) << answer->constData();
        u.handle(Record('7', 0x80000000, {}));
        EXPECT_TRUE(u.handle("FWRITE=x")->startsWith("NG:"));
        EXPECT_TRUE(u.written().isEmpty());
    }
    // Without the end record the image is not complete either.
    UpdateMode u;
    // A header and a data record without the S7 end leave the image incomplete.
    u.handle("UPDATE");
    u.handle(Record('0', 0, "x"));
    u.handle(good);
    EXPECT_EQ(u.handle("FWRITE=x"), QByteArray("NG:image incomplete"));
    // Other commands go on as outside update mode.
    EXPECT_FALSE(u.handle("?ver").has_value());
    EXPECT_FALSE(u.handle("SET=DFT").has_value());
}

TEST(UpdateMode, TheSimulatorTakesAnUpdateOverTcp)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    ReaderSimulator sim;
    sim.update().setFolder(dir.path());
    ASSERT_TRUE(sim.listenTcp(0));
    QTcpSocket client;
    client.connectToHost(QHostAddress::LocalHost, sim.tcpPort());
    ASSERT_TRUE(client.waitForConnected(5000));
    // 52 bytes need two S3 records (28 + 24); a NUL byte lies inside the data, hence the explicit
    // length.
    const QByteArray data("firmware bytes \x00\xFF and more than twenty-eight of them", 52);
    QByteArray framed = "\rUPDATE\r";
    for (const QByteArray& line : Image("decApp", data))
        framed += "\r" + line + "\r";
    framed += "\r" + Record('3', 0, "zz", 1) + "\r";
    framed += "\rFWRITE=decApp2\r\rEXIT\r";
    client.write(framed);
    QByteArray got;
    ASSERT_TRUE(QTest::qWaitFor(
        [&] {
            got += client.readAll();
            // Four replies are expected: OK for UPDATE, nothing for the good records, the checksum
            // error, the same error repeated for FWRITE, and OK for EXIT.
            return got.count('\r') >= 4;
        },
        5000))
        << got.constData();
    EXPECT_EQ(got, "OK\rNG:line 5: checksum\rNG:line 5: checksum\rOK\r");
    EXPECT_TRUE(sim.update().written().isEmpty());
}
