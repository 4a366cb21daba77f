/*
 * Implements the transmit side's rules for the two-digit hex boxes: normalising a box, building
 * header and terminator bytes from the four boxes with a CR fallback, and turning a hex-mode line
 * into bytes. It also keeps the bounded command history and the key filters of the input boxes.
 */
#include "link/framing.h"

namespace Framing {

const std::array<Preset, 3> kHeaderPresets = {{
    {"&0:Clear", "", ""},
    {"&1:[SX]", "", "02"},
    {"&2:[EC]", "", "1B"},
}};

const std::array<Preset, 7> kTerminatorPresets = {{
    {"&0:Clear", "", ""},
    {"&1:[EX]", "03", ""},
    {"&2:[EX][CR]", "03", "0D"},
    {"&3:[CR][LF]", "0D", "0A"},
    {"&4:[CR]", "0D", ""},
    {"&5:[CR][HT]", "0D", "09"},
    {"&6:[HT][CR]", "09", "0D"},
}};

const std::array<const char*, 32> kControlNames = {
    "NUL", "SOH", "STX", "ETX", "EOT", "ENQ", "ACK", "BEL", "BS",  "HT", "LF",  "VT",  "FF", "CR", "SO", "SI",
    "DLE", "DC1", "DC2", "DC3", "DC4", "NAK", "SYN", "ETB", "CAN", "EM", "SUB", "ESC", "FS", "GS", "RS", "US",
};

QString NormaliseBox(const QString& text)
{
    // Pads with zeros and keeps the last two characters: "A" gives "0A", "123" gives "23", and ""
    // or "0" give "00", which is returned as empty.
    const QString padded = (QStringLiteral("00") + text).right(2);
    return padded == QLatin1String("00") ? QString() : padded;
}

namespace {
void AppendBox(QByteArray& out, const QString& box)
{
    bool ok = false;
    // A box adds a byte only when it parses as hex 00-FF; a box still holding an unnormalised "00"
    // adds a NUL byte.
    const uint v = box.toUInt(&ok, 16);
    if (!box.isEmpty() && ok && v <= 0xFF)
        out.append(static_cast<char>(v));
}
} // namespace

void Recompute(const std::array<QString, 2>& head, const std::array<QString, 2>& term, bool editedHeader,
               bool rxErrStop, QByteArray& header, QByteArray& terminator)
{
    header.clear();
    terminator.clear();
    AppendBox(header, head[0]);
    AppendBox(header, head[1]);
    AppendBox(terminator, term[0]);
    AppendBox(terminator, term[1]);
    // Only when all four boxes give no byte does the CR fallback apply: the terminator always
    // becomes CR, and the header becomes CR as well unless the header group was edited last or
    // rxErrStop is set.
    if (header.isEmpty() && terminator.isEmpty()) {
        terminator = "\r";
        if (!editedHeader && !rxErrStop)
            header = "\r";
    }
}

QByteArray BytesFromHexLine(const QString& line)
{
    QByteArray out;
    if (line.size() % 2 != 0)
        return out;
    auto nibble = [](QChar c) -> int {
        const char16_t u = c.unicode();
        if (u >= '0' && u <= '9')
            return u - '0';
        if (u >= 'A' && u <= 'F')
            return u - 'A' + 10;
        if (u >= 'a' && u <= 'f')
            return u - 'a' + 10;
        return -1;
    };
    // Pairs are read in order, and the first unreadable pair ends the result: "41G142" gives just
    // "A".
    for (qsizetype i = 0; i + 1 < line.size(); i += 2) {
        const int hi = nibble(line[i]);
        const int lo = nibble(line[i + 1]);
        if (hi < 0 || lo < 0)
            break;
        out.append(static_cast<char>(hi * 16 + lo));
    }
    return out;
}

} // namespace Framing

void CommandHistory::add(const QString& text)
{
    // A text already present moves to the front without shrinking the list; a new text drops the
    // last entry once there are 8, so the history never exceeds 8.
    const qsizetype at = m_entries.indexOf(text);
    if (at >= 0)
        m_entries.removeAt(at);
    else if (m_entries.size() > 7)
        m_entries.removeLast();
    m_entries.prepend(text);
}

int FilterHexKey(int key)
{
    // 8 is the backspace code and always passes; lowercase a-f come back as uppercase, and every
    // other key gives 0.
    if (key == 8 || (key >= '0' && key <= '9') || (key >= 'A' && key <= 'F'))
        return key;
    if (key >= 'a' && key <= 'f')
        return key - 'a' + 'A';
    return 0;
}

int FilterDecimalKey(int key) { return (key == 8 || (key >= '0' && key <= '9')) ? key : 0; }
