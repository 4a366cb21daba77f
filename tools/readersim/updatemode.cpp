/*
 * Plays the reader's update mode. "UPDATE" opens it, then S0, S3 and S7 records build an image in
 * memory, "SUMCHK=" reports the image's size and byte sum, "FWRITE=" stores it, and "EXIT" closes
 * the mode. handle dispatches the commands, and record checks each line through parseRecord while
 * keeping the image contiguous from address 0. The m_bad and m_ended flags decide whether
 * writeImage accepts the image. Commands it does not take return nullopt.
 */
#include "updatemode.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>

namespace {

int HexDigit(char c)
{
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    return -1;
}

} // namespace

bool UpdateMode::parseRecord(const QByteArray& line, char& type, quint32& address, QByteArray& data, QString& why)
{
    // The shortest text that can pass is "S", a type character and two digits.
    if (line.size() < 4 || line[0] != 'S') {
        why = QStringLiteral("not a record");
        return false;
    }
    type = line[1];
    int addressBytes = 0;
    switch (type) {
    case '0': addressBytes = 2; break;
    case '3': addressBytes = 4; break;
    case '7': addressBytes = 4; break;
    default: why = QStringLiteral("record type S%1 not taken").arg(QLatin1Char(type)); return false;
    }
    // After "Sn" the digits must pair into bytes.
    if ((line.size() - 2) % 2 != 0) {
        why = QStringLiteral("odd number of digits");
        return false;
    }
    QByteArray bytes;
    bytes.reserve((line.size() - 2) / 2);
    for (qsizetype i = 2; i < line.size(); i += 2) {
        const int hi = HexDigit(line[i]), lo = HexDigit(line[i + 1]);
        if (hi < 0 || lo < 0) {
            why = QStringLiteral("not hexadecimal");
            return false;
        }
        bytes.append(char(hi * 16 + lo));
    }
    // The first byte counts the address, data and checksum bytes that follow it.
    const int count = static_cast<unsigned char>(bytes[0]);
    if (count != bytes.size() - 1) {
        why = QStringLiteral("count %1 but %2 bytes").arg(count).arg(bytes.size() - 1);
        return false;
    }
    // The count must cover the address and the checksum, so an S3 record needs at least 5.
    if (count < addressBytes + 1) {
        why = QStringLiteral("too short");
        return false;
    }
    unsigned sum = 0;
    for (qsizetype i = 0; i < bytes.size() - 1; ++i)
        sum += static_cast<unsigned char>(bytes[i]);
    // The checksum is the one's complement of the low byte of count + address + data; "S0030000FC"
    // passes, since 3 inverted is FC.
    if ((~sum & 0xFF) != static_cast<unsigned char>(bytes.back())) {
        why = QStringLiteral("checksum");
        return false;
    }
    address = 0;
    // Big-endian: the address bytes 00 00 10 00 give 0x1000.
    for (int i = 0; i < addressBytes; ++i)
        address = (address << 8) | static_cast<unsigned char>(bytes[1 + i]);
    // Drops the count, the address and the checksum.
    data = bytes.mid(1 + addressBytes, bytes.size() - 2 - addressBytes);
    return true;
}

std::optional<QByteArray> UpdateMode::handle(const QByteArray& command)
{
    const QByteArray line = command.trimmed();
    const QByteArray upper = line.toUpper();
    // Outside the mode only "UPDATE" is taken; it resets the image, name, flags and counters.
    if (!m_active) {
        if (upper != "UPDATE")
            return std::nullopt;
        m_active = true;
        m_image.clear();
        m_name.clear();
        m_bad = m_ended = false;
        m_line = m_records = 0;
        return QByteArray("OK");
    }
    if (upper == "EXIT") {
        m_active = false;
        return QByteArray("OK");
    }
    if (upper.startsWith("SUMCHK=")) {
        // The sum wraps at 32 bits; bytes 01 02 FF give "SUMCHK=3,00000102".
        quint32 sum = 0;
        for (char c : m_image)
            sum += static_cast<unsigned char>(c);
        return QStringLiteral("SUMCHK=%1,%2")
            .arg(m_image.size())
            .arg(sum, 8, 16, QLatin1Char('0'))
            .toUpper()
            .toLatin1();
    }
    // Uses the original-case line, so the target name keeps its case.
    if (upper.startsWith("FWRITE="))
        return writeImage(QString::fromLatin1(line.mid(7)));
    // Any "S" plus a digit goes to record, which answers unaccepted types with NG rather than
    // nullopt.
    if (line.size() >= 2 && line[0] == 'S' && line[1] >= '0' && line[1] <= '9')
        return record(line);
    return std::nullopt;
}

QByteArray UpdateMode::record(const QByteArray& line)
{
    // Counts every record line, good or bad, for use in error messages.
    ++m_line;
    char type = 0;
    quint32 address = 0;
    QByteArray data;
    QString why;
    // Sets m_bad so that a later FWRITE refuses, and returns "NG:line n: reason".
    auto bad = [&](const QString& reason) {
        m_bad = true;
        m_lastError = QStringLiteral("line %1: %2").arg(m_line).arg(reason);
        return "NG:" + m_lastError.toLatin1();
    };
    if (!parseRecord(line, type, address, data, why))
        return bad(why);
    ++m_records;
    switch (type) {
    // S0 starts over: it clears the image and both flags, so a failed load can be resent from its
    // header.
    case '0':
        m_image.clear();
        m_name = data;
        m_bad = m_ended = false;
        return {};
    case '3':
        if (m_ended)
            return bad(QStringLiteral("data after the end record"));
        // Records must follow one another without gap or overlap; after 16 bytes the next must
        // start at 0x10.
        if (address != quint32(m_image.size()))
            return bad(QStringLiteral("address %1, expected %2")
                           .arg(address, 8, 16, QLatin1Char('0'))
                           .arg(quint32(m_image.size()), 8, 16, QLatin1Char('0')));
        m_image += data;
        return {};
    // Only S7 reaches here, and its address is not used.
    default: m_ended = true; return {};
    }
}

QByteArray UpdateMode::writeImage(const QString& target)
{
    // Refuses after any bad record, or before the end record has come.
    if (m_bad || !m_ended)
        return QByteArray("NG:") + (m_bad ? m_lastError.toLatin1() : QByteArray("image incomplete"));
    QString relative = target;
    // Leading slashes are stripped so that filePath joins under m_folder, and ".." segments are
    // rejected.
    while (relative.startsWith(QLatin1Char('/')))
        relative.remove(0, 1);
    if (relative.isEmpty() || relative.split(QLatin1Char('/')).contains(QStringLiteral("..")))
        return QByteArray("NG:bad target");
    // Without a folder, the image is kept only in m_written.
    if (!m_folder.isEmpty()) {
        const QString path = QDir(m_folder).filePath(relative);
        QDir().mkpath(QFileInfo(path).path());
        // QSaveFile replaces the file only on commit, so a failed write leaves no partial file.
        QSaveFile file(path);
        if (!file.open(QIODevice::WriteOnly) || file.write(m_image) != m_image.size() || !file.commit())
            return QByteArray("NG:cannot write");
    }
    // Keyed by the target as given, leading slashes included.
    m_written.insert(target, m_image);
    return QByteArray("OK");
}
