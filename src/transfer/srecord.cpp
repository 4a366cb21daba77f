/*
 * Turns raw file bytes into S-record text and builds the names and script lines that load such a
 * file into the reader's flash. The text is one S0 header record carrying the reader-side name,
 * then S3 data records whose 32-bit addresses count from the file's first byte, then a fixed S7
 * end record, each line ended by CR LF. `Converter` adds data records in whole-record slices so a
 * caller can spread a large file over several turns; `Convert` runs it to the end in one call.
 */
#include "transfer/srecord.h"

#include "app/codepage.h"

#include <QStringList>

namespace srecord {

namespace {

constexpr char kHex[] = "0123456789ABCDEF";

// Writes the low byte of `v` as two uppercase hex digits and returns the position after them;
// callers size the buffer first.
inline char* PutByte(char* p, unsigned v)
{
    p[0] = kHex[(v >> 4) & 0xF];
    p[1] = kHex[v & 0xF];
    return p + 2;
}

const QString kSample = QStringLiteral("sample");
const QString kSampleBitmap = QStringLiteral("sample.bmp");

} // namespace

QByteArray HeaderRecord(const QByteArray& name)
{
    // The count is one byte: a longer name cannot be said in one record, and names are at most
    // 13 bytes anyway.
    const QByteArray data = name.left(255 - 3);
    // The count covers two address bytes, the data and the checksum: "sample" gives 6 + 3 = 9 and
    // the record S009000073616D706C6574.
    const unsigned count = unsigned(data.size()) + 3;
    QByteArray out(4 + 4 + 2 * data.size() + 2, Qt::Uninitialized);
    char* p = out.data();
    *p++ = 'S';
    *p++ = '0';
    p = PutByte(p, count);
    *p++ = '0';
    *p++ = '0';
    *p++ = '0';
    *p++ = '0';
    // The checksum is the ones' complement of the low byte of the sum of the count, the zero
    // address and the data bytes.
    unsigned sum = count;
    for (char c : data) {
        const unsigned b = static_cast<unsigned char>(c);
        sum += b;
        p = PutByte(p, b);
    }
    PutByte(p, ~sum & 0xFF);
    return out;
}

void AppendDataRecords(QByteArray& out, const char* data, qsizetype from, qsizetype to)
{
    if (to <= from)
        return;
    // Records are rounded up, so a short tail still gets its own record.
    const qsizetype records = (to - from + kRecordBytes - 1) / kRecordBytes;
    const qsizetype start = out.size();
    // Every record: "S3", count, 8 address digits, the data, checksum, CR LF.
    out.resize(start + records * (2 + 2 + 8 + 2 + 2) + 2 * (to - from));
    char* p = out.data() + start;
    for (qsizetype at = from; at < to; at += kRecordBytes) {
        const qsizetype n = std::min<qsizetype>(kRecordBytes, to - at);
        // The address is the offset in the whole data, so records from separate slices carry on
        // one numbering.
        const quint32 address = quint32(at);
        const unsigned count = unsigned(n) + 5;
        *p++ = 'S';
        *p++ = '3';
        p = PutByte(p, count);
        unsigned sum = count;
        for (int shift = 24; shift >= 0; shift -= 8) {
            const unsigned b = (address >> shift) & 0xFF;
            sum += b;
            p = PutByte(p, b);
        }
        const unsigned char* d = reinterpret_cast<const unsigned char*>(data) + at;
        for (qsizetype i = 0; i < n; ++i) {
            sum += d[i];
            p = PutByte(p, d[i]);
        }
        p = PutByte(p, ~sum & 0xFF);
        *p++ = '\r';
        *p++ = '\n';
    }
}

QByteArray EndRecord() { return QByteArrayLiteral("S705800000007A"); }

QByteArray Convert(const QByteArray& data, const QByteArray& name)
{
    Converter converter(data, name);
    // Rounding down to whole records can leave a tail after the first call, so the loop runs until
    // done. Empty data finishes on the first call with only header and end records.
    while (!converter.convertSlice(data.size() + 1)) {
    }
    return converter.text();
}

Converter::Converter(QByteArray data, const QByteArray& name) : m_data(std::move(data))
{
    const qsizetype records = (m_data.size() + kRecordBytes - 1) / kRecordBytes;
    m_text.reserve(records * 18 + 2 * m_data.size() + 64 + 2 * name.size());
    m_text += HeaderRecord(name);
    m_text += "\r\n";
}

bool Converter::convertSlice(qsizetype bytes)
{
    if (m_finished)
        return true;
    // Whole records only, so the addresses run on as if converted in one go.
    qsizetype step = std::max<qsizetype>(kRecordBytes, bytes - bytes % kRecordBytes);
    const qsizetype to = std::min(m_data.size(), m_position + step);
    AppendDataRecords(m_text, m_data.constData(), m_position, to);
    m_position = to;
    // The end record is added exactly once, when the position reaches the data's end.
    if (m_position >= m_data.size()) {
        m_text += EndRecord();
        m_text += "\r\n";
        m_finished = true;
    }
    return m_finished;
}

QString FileNameOf(const QString& path)
{
    // With no separator the cut is -1 and the whole path is returned.
    const qsizetype cut = std::max(path.lastIndexOf(QLatin1Char('/')), path.lastIndexOf(QLatin1Char('\\')));
    return path.mid(cut + 1);
}

QString ReaderSideName(const QString& sourcePath, const CodePage& codePage)
{
    QString name = FileNameOf(sourcePath);
    // Only a name with more than one dot loses its last extension: "app.ko.hex" becomes "app.ko",
    // while "app.ko" is kept.
    if (name.count(QLatin1Char('.')) > 1)
        name.truncate(name.lastIndexOf(QLatin1Char('.')));
    // A name over 13 bytes in the code page is replaced by a fixed sample name that keeps the
    // bitmap ending.
    if (codePage.toBytes(name).size() > 13)
        return IsBitmapName(name) ? kSampleBitmap : kSample;
    return name;
}

bool IsBitmapName(const QString& name) { return name.endsWith(QLatin1String(".bmp"), Qt::CaseInsensitive); }

QString FlashTarget(const QString& name)
{
    static const QStringList kApps = {QStringLiteral("decApp"), QStringLiteral("mainteApp")};
    static const QStringList kInit = {QStringLiteral("rcS"),       QStringLiteral("rc.orvane"),
                                      QStringLiteral("rc.net"),    QStringLiteral("rc.netmac"),
                                      QStringLiteral("rc.netdef"), QStringLiteral("rc.netusr")};
    if (kApps.contains(name))
        return name + QLatin1Char('2');
    if (name == QLatin1String("libOVDec.a"))
        return QStringLiteral("omni/") + name + QLatin1Char('2');
    if (kInit.contains(name))
        return QStringLiteral("/etc/init.d/") + name;
    if (IsBitmapName(name))
        return kSampleBitmap;
    return name;
}

QString OutputPath(const QString& sourcePath)
{
    // A ".hex" source gets ".s" appended, so its output never overwrites it: "fw.hex" gives
    // "fw.hex.s" and "decApp" gives "decApp.hex".
    if (sourcePath.endsWith(QLatin1String(".hex"), Qt::CaseInsensitive))
        return sourcePath + QStringLiteral(".s");
    return sourcePath + QStringLiteral(".hex");
}

QString ScriptUnsafeReason(const QString& path)
{
    // The path goes inside a double-quoted UPLOAD line of a script split on line ends.
    if (path.contains(QLatin1Char('"')) || path.contains(QLatin1Char('\r')) || path.contains(QLatin1Char('\n')))
        return QStringLiteral("A file name with a double quote, CR or LF cannot go into the update script: ") + path;
    return {};
}

QString ScriptBlock(const QString& recordPath, const QString& flashTarget, bool bitmap)
{
    QStringList lines = {
        QStringLiteral("send \"UPDATE\\r\""),
        QStringLiteral("wait 1"),
        QStringLiteral("UPLOAD \"") + recordPath + QLatin1Char('"'),
        QStringLiteral("wait 1"),
        QStringLiteral("send \"SUMCHK=FF,FF,FF,FF\\r\""),
        QStringLiteral("wait 1"),
        QStringLiteral("send \"FWRITE=") + flashTarget + QStringLiteral("\\r\""),
        QStringLiteral("wait 2"),
        QStringLiteral("send \"EXIT\\r\""),
    };
    // Bitmap files get further commands after EXIT.
    if (bitmap) {
        lines << QStringLiteral("wait 1") << QStringLiteral("send \"BMP=sample.bmp\\r\"") << QStringLiteral("wait 1")
              << QStringLiteral("timeout 12") << QStringLiteral("send \"nocam\\r\"") << QStringLiteral("case \"\\r\"");
    }
    // Each line, the last included, ends with CR LF.
    return lines.join(QStringLiteral("\r\n")) + QStringLiteral("\r\n");
}

} // namespace srecord
