#include "statwright.h"

#include <array>
#include <unordered_map>

namespace statwright {

namespace {

constexpr std::array<const char*, 32> kControlNames = {
    "NUL", "SOH", "STX", "ETX", "EOT", "ENQ", "ACK", "BEL", "BS",  "HT", "LF",  "VT",  "FF", "CR", "SO", "SI",
    "DLE", "DC1", "DC2", "DC3", "DC4", "NAK", "SYN", "ETB", "CAN", "EM", "SUB", "ESC", "FS", "GS", "RS", "US"};

std::string hex2(int value)
{
    static const char digits[] = "0123456789ABCDEF";
    return {digits[(value >> 4) & 0xF], digits[value & 0xF]};
}

std::vector<CharRow> buildTable()
{
    std::vector<CharRow> rows(256);
    for (int b = 0; b < 256; ++b) {
        CharRow& r = rows[b];
        r.hexCode = hex2(b);
        if (b < 0x20) {
            const std::string name = kControlNames[b];
            r.compactName = "[" + name + "]";
            r.paddedName = name.size() == 2 ? "[ " + name + "]" : r.compactName;
            r.commandForm = r.compactName;
        } else if (b < 0x7F) {
            const char c = static_cast<char>(b);
            r.compactName = std::string("[") + c + "]";
            r.paddedName = std::string("[ ") + c + "]";
            r.commandForm = std::string(1, c);
        } else {
            r.compactName = "[\\" + r.hexCode + "]";
            r.paddedName = r.compactName;
            r.commandForm = "\\" + r.hexCode;
        }
    }
    return rows;
}

// Within each column no name is a prefix of another (the closing "]" sits at
// a different place for each length), so at most one name of a column can
// begin a text. The table is therefore searched by the three possible name
// lengths instead of row by row, and the answer is still the one a scan in
// byte order would give.
struct NameIndex {
    std::unordered_map<std::string, int> compact;
    std::unordered_map<std::string, int> padded;
};

const NameIndex& nameIndex()
{
    static const NameIndex index = [] {
        NameIndex ix;
        const auto& rows = charTable();
        for (int b = 0; b < 256; ++b) {
            ix.compact.emplace(rows[b].compactName, b);
            ix.padded.emplace(rows[b].paddedName, b);
        }
        return ix;
    }();
    return index;
}

CharMatch findIn(const std::unordered_map<std::string, int>& names, std::string_view text, std::size_t pos)
{
    for (std::size_t len = 3; len <= 5; ++len) {
        if (pos + len > text.size())
            break;
        const auto it = names.find(std::string(text.substr(pos, len)));
        if (it != names.end())
            return {it->second, len};
    }
    return {};
}

} // namespace

const std::vector<CharRow>& charTable()
{
    static const std::vector<CharRow> rows = buildTable();
    return rows;
}

CharMatch lookupCharName(std::string_view text, std::size_t pos)
{
    if (pos >= text.size() || text[pos] != '[')
        return {};
    const NameIndex& ix = nameIndex();
    if (CharMatch m = findIn(ix.compact, text, pos))
        return m;
    return findIn(ix.padded, text, pos);
}

} // namespace statwright
