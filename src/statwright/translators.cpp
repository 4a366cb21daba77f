// The translators of the general pass: each knows one item of the reader's
// status listing, where its value sits and which neighbouring items belong
// to it. They read the normalised text, where runs of spaces are single
// spaces and no space stands next to "," or "=".
#include "translators.h"

#include <array>
#include <climits>
#include <cstdio>
#include <string>
#include <vector>

namespace statwright {

// The memo holds only the last query for each needle. For example, if "SWS" was searched from 100
// and found at 500, a later search from 300 answers 500 without searching, while a search from 600
// searches again and replaces the memo.
std::size_t Finder::find(std::string_view needle, std::size_t from)
{
    auto it = memo_.find(needle);
    // No occurrence lies between the remembered start and the remembered hit
    // (or the end of the text when there was none), so any start inside that
    // stretch has the same answer.
    if (it != memo_.end() && from >= it->second.from && from <= it->second.at)
        return it->second.at;
    // A start past the end records npos, so every later start at or beyond it answers npos at
    // once.
    const std::size_t at = from > text_.size() ? npos : text_.find(needle, from);
    memo_[needle] = Memo{from, at};
    return at;
}

namespace {

// Where a run that starts at `pos` ends: the first character out of `stops`,
// or the end of the text.
std::size_t scanTo(std::string_view t, std::size_t pos, std::string_view stops)
{
    // A start at or past the end gives the text size, so callers get an empty run instead of an
    // out-of-range substr.
    if (pos >= t.size())
        return t.size();
    const std::size_t e = t.find_first_of(stops, pos);
    return e == npos ? t.size() : e;
}

bool startsAt(std::string_view t, std::size_t pos, std::string_view s)
{
    return pos <= t.size() && t.substr(pos).starts_with(s);
}

// The line without its LF; a last line with no LF runs to the text's end.
std::string_view lineAt(std::string_view t, std::size_t line) { return t.substr(line, scanTo(t, line, "\n") - line); }

// Words stop at the line end as well: a value never runs on into the next
// line's item, and no command line ever holds an LF.
constexpr std::string_view kWordStops = " (\n";

std::string_view wordAt(std::string_view t, std::size_t pos) { return t.substr(pos, scanTo(t, pos, kWordStops) - pos); }

std::size_t wordEnd(std::string_view t, std::size_t pos) { return scanTo(t, pos, kWordStops); }

// An empty translation with nothing consumed: the line gives no command, and the walk moves on to
// the next line.
Translation ignored(Ctx&, std::size_t, const Item&) { return {}; }

// Reads the one character after "AGC_ENABLE:". "1", "2" and "3" choose a letter; anything else,
// including the text's end, gives "AGC=D".
std::string gainEnableCommand(std::string_view t, std::size_t pos)
{
    const char c = pos < t.size() ? t[pos] : '\0';
    switch (c) {
    case '1': return "AGC=E";
    case '2': return "AGC=S";
    case '3': return "AGC=T";
    default: return "AGC=D";
    }
}

constexpr std::string_view kGainEnable = "AGC_ENABLE:";

// Copies the item's word as a command, then adds the command for the first "AGC_ENABLE:" anywhere
// after it, even lines later. Nothing is consumed, so the AGC_ENABLE line is also translated on
// its own by gainEnable when the walk reaches it.
Translation gain(Ctx& c, std::size_t line, const Item&)
{
    const std::size_t we = wordEnd(c.t, line);
    Translation r{std::string(c.t.substr(line, we - line))};
    const std::size_t at = c.finder.find(kGainEnable, we);
    if (at != npos)
        r.out += "\n" + gainEnableCommand(c.t, at + kGainEnable.size());
    return r;
}

Translation gainEnable(Ctx& c, std::size_t line, const Item&)
{
    return {gainEnableCommand(c.t, line + kGainEnable.size())};
}

// "LIGHT=1" followed somewhere later by "LABELTX=0 (x)" gives "LIGHT=1\nLABELTX=0". The partner's
// word stops at a space, "(" or LF.
Translation pair(Ctx& c, std::size_t line, const Item& item)
{
    const std::size_t we = wordEnd(c.t, line);
    Translation r{std::string(c.t.substr(line, we - line))};
    const std::size_t at = c.finder.find(item.partner, we);
    if (at != npos)
        r.out += "\n" + std::string(wordAt(c.t, at));
    return r;
}

// SWS is searched for after the SWA word, and SWL after the SWS word when one was found; a missing
// key is skipped and the search start stays where it was.
Translation triple(Ctx& c, std::size_t line, const Item&)
{
    std::size_t from = wordEnd(c.t, line);
    Translation r{std::string(c.t.substr(line, from - line))};
    for (std::string_view key : {std::string_view("SWS"), std::string_view("SWL")}) {
        const std::size_t at = c.finder.find(key, from);
        if (at == npos)
            continue;
        const std::size_t e = wordEnd(c.t, at);
        r.out += "\n" + std::string(c.t.substr(at, e - at));
        from = e;
    }
    return r;
}

// Only the character right after the prefix counts: '1' gives "continue", and anything else, a
// space or the text's end included, gives "stop".
Translation continuousDecoding(Ctx& c, std::size_t line, const Item& item)
{
    const std::size_t p = line + item.prefix.size();
    return {p < c.t.size() && c.t[p] == '1' ? "continue" : "stop"};
}

// Appends ",<command form>" for the character name at the first "[" after the word, which may lie
// on a later line; an unknown name adds nothing.
Translation oneCharacter(Ctx& c, std::size_t line, const Item&)
{
    const std::size_t we = wordEnd(c.t, line);
    Translation r{std::string(c.t.substr(line, we - line))};
    const std::size_t at = c.finder.find("[", we);
    if (at != npos)
        if (const CharMatch m = lookupCharName(c.t, at))
            r.out += "," + charTable()[m.row].commandForm;
    return r;
}

// Two forms. When a "1:" comes before any "1-", only the name at the first "[" is added, in
// command form after a comma. Otherwise every name that follows directly from the first "[" is
// added as its hex code, after a single "-".
Translation prefixOrSuffix(Ctx& c, std::size_t line, const Item&)
{
    const std::size_t we = wordEnd(c.t, line);
    Translation r{std::string(c.t.substr(line, we - line))};
    const std::size_t colon = c.finder.find("1:", we);
    const std::size_t dash = c.finder.find("1-", we);
    const std::size_t bracket = c.finder.find("[", we);
    if (colon != npos && (dash == npos || dash > colon)) {
        if (bracket != npos)
            if (const CharMatch m = lookupCharName(c.t, bracket))
                r.out += "," + charTable()[m.row].commandForm;
        return r;
    }
    if (bracket == npos)
        return r;
    std::size_t p = bracket;
    bool first = true;
    // The loop stops at the first place where no name begins, so only names written back to back
    // are taken.
    while (const CharMatch m = lookupCharName(c.t, p)) {
        if (first)
            r.out += "-";
        first = false;
        r.out += charTable()[m.row].hexCode;
        p += m.length;
    }
    return r;
}

// Several characters are converted one after the other, whatever their byte
// order, in the way the code form of the prefix translator walks them.
Translation viewHeaderFooter(Ctx& c, std::size_t line, const Item&)
{
    // Unlike the other translators, the word also stops at ':', so "viHead=1:..." keeps only
    // "viHead=1".
    const std::size_t we = scanTo(c.t, line, " (:\n");
    Translation r{std::string(c.t.substr(line, we - line))};
    std::size_t p = c.finder.find("[", we);
    if (p == npos)
        return r;
    while (const CharMatch m = lookupCharName(c.t, p)) {
        r.out += "," + charTable()[m.row].commandForm;
        p += m.length;
    }
    return r;
}

// The letter and suffix go into every command line for a symbology; RSS and Composite share
// EAN-128's letter and differ from it only by their suffix.
struct Symbology {
    std::string_view name;
    std::string_view letter;
    std::string_view suffix;
};

constexpr std::array<Symbology, 16> kSymbologies = {{
    {"Code39", "A", ""},
    {"Code128", "C", ""},
    {"DataMatrix", "d", ""},
    {"JAN/UPC", "E", ""},
    {"CODABAR", "F", ""},
    {"Codabar", "F", ""},
    {"ITF", "I", ""},
    {"PDF417", "L", ""},
    {"MaxiCode", "U", ""},
    {"PostalCode", "p", ""},
    {"QR-Code", "Q", ""},
    {"EAN-128", "e", ""},
    {"RSS", "e", "-RSS"},
    {"Code93", "G", ""},
    {"Composite", "e", "-CC"},
    {"AztecCode", "z", ""},
}};

bool isDigit(char ch) { return ch >= '0' && ch <= '9'; }

// "0:[STX]" -> flag "0", character "[STX]" in command form.
bool splitFlagAndChar(std::string_view field, std::string& flag, std::string& character)
{
    if (field.size() < 3 || field.size() > 7)
        return false;
    flag.assign(1, field[0]);
    const std::string_view name = field.substr(2);
    const CharMatch m = lookupCharName(name, 0);
    character = m ? charTable()[m.row].commandForm : std::string(name);
    return true;
}

// A line of the form that the listing does not produce gives nothing: every
// field must end where the next one begins, within the line, and fit its
// place (name 16, numbers 8, head and foot 7 characters).
Translation symbology(Ctx& c, std::size_t line, const Item&)
{
    // For example, "Code39 1 2 30 4 50 1:[STX],0:[ETX]" traces to the fields Code39, 1, 2, 30, 4,
    // 50, a head of "1:[STX]" and a foot of "0:[ETX]". This gives "SET=AM1", "DIGIT=A2,30",
    // "EDIT=A4,50", "SYMHEAD=A1,…" and "SYMFOOT=A0,…" with the command form of each name.
    const std::string_view l = lineAt(c.t, line);
    if (line + l.size() >= c.t.size())
        return {};                     // the foot has to end the line, so an LF must follow
    std::array<std::string_view, 6> f; // name, on, dmin, dmax, emin, emax
    std::size_t p = 0;
    for (std::size_t i = 0; i < f.size(); ++i) {
        if (i > 0)
            ++p; // the space before the field
        // Each field must be followed by a space, so emax needs one too; the head and foot are
        // whatever comes after it.
        const std::size_t e = l.find(' ', p);
        if (e == npos || e - p > (i == 0 ? 16u : 8u))
            return {};
        f[i] = l.substr(p, e - p);
        p = e;
    }
    for (std::size_t i = 2; i < 6; ++i)
        if (f[i].empty() || !isDigit(f[i][0]))
            return {};
    const std::string_view rest = l.substr(p + 1);
    const std::size_t comma = rest.find("],");
    if (comma == npos || rest.empty() || rest.back() != ']')
        return {};
    std::string headFlag, headChar, footFlag, footChar;
    if (!splitFlagAndChar(rest.substr(0, comma + 1), headFlag, headChar) ||
        !splitFlagAndChar(rest.substr(comma + 2), footFlag, footChar))
        return {};
    const Symbology* sym = nullptr;
    // The name field must equal a table name exactly, letter case included.
    for (const Symbology& s : kSymbologies)
        if (s.name == f[0])
            sym = &s;
    if (!sym)
        return {};
    const std::string L(sym->letter), X(sym->suffix);
    Translation r;
    r.out = "SET=" + L + "M" + std::string(f[1]) + X + "\n";
    r.out += "DIGIT=" + L + std::string(f[2]) + "," + std::string(f[3]) + X + "\n";
    r.out += "EDIT=" + L + std::string(f[4]) + "," + std::string(f[5]) + X + "\n";
    r.out += "SYMHEAD=" + L + headFlag + "," + headChar + X + "\n";
    r.out += "SYMFOOT=" + L + footFlag + "," + footChar + X;
    return r;
}

// "check[1]: 10 3F-3F A": slot, digit count, two character codes, symbology.
Translation outputOrderCheck(Ctx& c, std::size_t line, const Item&)
{
    // The slot is the character at index 6, the one after "check[". "check[1]: 10 3F-3F A" gives
    // "SET=$N1-10", "SET=$C1-3F3F" and "SET=$S1-A". The character between the two codes is skipped
    // unchecked.
    const std::string_view l = lineAt(c.t, line);
    if (l.size() < 7)
        return {};
    const char k = l[6];
    const std::size_t colon = l.find(':');
    if (colon == npos)
        return {};
    std::size_t p = colon + 1;
    if (p < l.size() && l[p] == ' ')
        ++p;
    const std::size_t e = l.find(' ', p);
    if (e == npos || e - p > 7)
        return {};
    const std::string n(l.substr(p, e - p));
    p = e + 1;
    if (p + 5 > l.size())
        return {};
    const std::string codes{l[p], l[p + 1], l[p + 3], l[p + 4]};
    std::string s;
    // With nothing after the codes, s stays empty and the last line reads "SET=$S1-".
    if (p + 5 < l.size() && l[p + 5] == ' ') {
        s = l.substr(p + 6);
        if (s.size() > 7)
            return {};
    }
    Translation r;
    r.out = "SET=$N" + std::string(1, k) + "-" + n + "\n";
    r.out += "SET=$C" + std::string(1, k) + "-" + codes + "\n";
    r.out += "SET=$S" + std::string(1, k) + "-" + s;
    return r;
}

// "IPFUNC=1 IPSX=10,IPSY=20,IPWX=30,IPWY=40" gives "IPFUNC=1", then "IPSX=10", "IPSY=20",
// "IPWX=30" and "IPWY=40". A key that is not found leaves pos unchanged, so the next key's value
// is read from the same place.
Translation imageArea(Ctx& c, std::size_t line, const Item&)
{
    const std::string_view t = c.t;
    std::size_t pos = scanTo(t, line, " \n");
    Translation r{std::string(t.substr(line, pos - line))};
    for (std::string_view key : {"IPSX", "IPSY", "IPWX", "IPWY"}) {
        if (c.finder.find(key, pos) == npos)
            continue;
        // The value is copied from the current position, not from where the
        // key was found: the keys follow one another on the line.
        const std::size_t b = pos + 1 < t.size() ? pos + 1 : t.size();
        const std::size_t e = scanTo(t, b, key == "IPWY" ? std::string_view(" (\n") : ",\n");
        r.out += "\n" + std::string(t.substr(b, e - b));
        pos = e;
    }
    r.consumed = pos - line;
    return r;
}

// "IMODE=2 10,20,300,200"
Translation imageMode(Ctx& c, std::size_t line, const Item&)
{
    // "IMODE=2 10,20,300,200" gives "IMODE=2" and then one line for each of the four numbers. A
    // line without a space is copied whole, and an empty field gives nothing.
    const std::string_view l = lineAt(c.t, line);
    const std::size_t sp = l.find(' ');
    if (sp == npos)
        return {std::string(l)};
    Translation r{std::string(l.substr(0, sp))};
    std::size_t p = sp + 1;
    for (int i = 0; i < 4; ++i) {
        std::size_t e = l.find_first_of(i < 3 ? " ," : " (", p);
        if (e == npos) {
            if (i < 3)
                return {}; // fewer than five fields
            e = l.size();
        }
        if (e == p)
            return {};
        r.out += "\n" + std::string(l.substr(p, e - p));
        p = e + 1;
    }
    return r;
}

Translation filter(Ctx& c, std::size_t line, const Item& item)
{
    const std::string_view t = c.t;
    // The search starts at the heading line itself, so the partner word may lie on a later line.
    const std::size_t at = c.finder.find(item.partner, line);
    if (at == npos)
        return {};
    const std::size_t we = scanTo(t, at, " \n");
    if (we >= t.size())
        return {};
    Translation r{std::string(t.substr(at, we - at))};
    // Every partner other than FILTER33DM gets the five-by-five form.
    const int n = item.partner == "FILTER33DM" ? 3 : 5;
    const std::string prefix = n == 3 ? "FILTER33[" : "FILTER55[";
    std::size_t p = we + 1;
    // Cell k goes to row k / n and column k % n; with n = 3, k = 4 gives "[1][1]". Values end at
    // "," or LF, so they may continue over several lines.
    for (int k = 0; k < n * n; ++k) {
        const std::size_t e = scanTo(t, p, ",\n");
        // Only the last value may run to the end of the text.
        if (e >= t.size() && k < n * n - 1)
            return {}; // fewer values than the filter has cells
        r.out += "\n" + prefix + std::to_string(k / n) + "][" + std::to_string(k % n) +
                 "]=" + std::string(t.substr(p, e - p));
        p = e + 1;
    }
    // Consumed reaches past the last value, so the general pass skips the value lines instead of
    // reading them again.
    r.consumed = (p < t.size() ? p : t.size()) - line;
    return r;
}

Translation presetLength(Ctx& c, std::size_t line, const Item& item)
{
    // The value starts right after the colon and ends at a space, "(" or LF.
    const std::size_t b = line + item.prefix.size();
    const std::size_t e = scanTo(c.t, b, " (\n");
    return {"SET=PREN" + std::string(c.t.substr(b, e - b))};
}

// strtol(text + pos, nullptr, 16), bounded by the text.
long hexNumber(std::string_view t, std::size_t pos)
{
    auto at = [&](std::size_t i) { return i < t.size() ? t[i] : '\0'; };
    auto hexDigit = [](char ch) -> int {
        if (ch >= '0' && ch <= '9')
            return ch - '0';
        if (ch >= 'a' && ch <= 'f')
            return ch - 'a' + 10;
        if (ch >= 'A' && ch <= 'F')
            return ch - 'A' + 10;
        return -1;
    };
    std::size_t i = pos;
    while (at(i) == ' ' || (at(i) >= '\t' && at(i) <= '\r'))
        ++i;
    bool negative = false;
    if (at(i) == '+' || at(i) == '-') {
        negative = at(i) == '-';
        ++i;
    }
    // "0x" is skipped only when a hex digit follows it, so "0xZ" reads as 0.
    if (at(i) == '0' && (at(i + 1) == 'x' || at(i + 1) == 'X') && hexDigit(at(i + 2)) >= 0)
        i += 2;
    unsigned long value = 0;
    bool overflow = false;
    for (int d; (d = hexDigit(at(i))) >= 0; ++i) {
        // The test keeps value * 16 + d within unsigned long; digits after an overflow are still
        // read, and the result saturates at LONG_MAX or LONG_MIN.
        if (value > (ULONG_MAX - d) / 16)
            overflow = true;
        else
            value = value * 16 + d;
    }
    // The negative limit is one more than LONG_MAX, so LONG_MIN itself can be returned; it is
    // returned directly, because negating that value as a long would overflow.
    const unsigned long limit = negative ? static_cast<unsigned long>(LONG_MAX) + 1 : LONG_MAX;
    if (overflow || value > limit)
        return negative ? LONG_MIN : LONG_MAX;
    if (negative)
        return value == limit ? LONG_MIN : -static_cast<long>(value);
    return static_cast<long>(value);
}

constexpr std::string_view kDataAscii = "DATA(ASCII):";

// "DATA(HEX): 41 42 DATA(ASCII): AB" gives "SET=PREDAB". Each hex word adds one byte, up to 100
// bytes. The data ends at "DATA(ASCII):" or at a byte of 00, 0A or 0D, which is never added.
Translation presetData(Ctx& c, std::size_t line, const Item& item)
{
    const std::string_view t = c.t;
    Translation r{"SET=PRED"};
    std::size_t p = line + item.prefix.size();
    for (int i = 0; i < 100; ++i) {
        p = scanTo(t, p, " \n");
        if (startsAt(t, p + 1, kDataAscii))
            break;
        const auto byte = static_cast<unsigned char>(hexNumber(t, p + 1) & 0xFF);
        if (byte == 0x00 || byte == 0x0A || byte == 0x0D)
            break;
        r.out.push_back(static_cast<char>(byte));
        ++p;
    }
    // After the hex words, the walk is moved past the ASCII rendering to the end of its line, so
    // that line is not translated again.
    p = scanTo(t, p, " \n");
    p = p < t.size() ? p + 1 : t.size();
    const std::size_t ascii = c.finder.find(kDataAscii, p);
    if (ascii != npos)
        p = ascii + kDataAscii.size() + 1 < t.size() ? ascii + kDataAscii.size() + 1 : t.size();
    p = scanTo(t, p, "\n");
    r.consumed = p - line;
    return r;
}

constexpr std::string_view kMarker = "[>> ";
constexpr std::string_view kSubnetLine = "Sub net mask";

// "255.255.255.000" -> "/24" for the thirty masks of one to thirty bits.
std::string subnetSuffix(std::string_view mask)
{
    static const std::vector<std::string> masks = [] {
        std::vector<std::string> m;
        for (int bits = 1; bits <= 30; ++bits) {
            const unsigned long v = (0xFFFFFFFFul << (32 - bits)) & 0xFFFFFFFFul;
            char buf[20];
            std::snprintf(buf, sizeof buf, "%03lu.%03lu.%03lu.%03lu", (v >> 24) & 0xFF, (v >> 16) & 0xFF,
                          (v >> 8) & 0xFF, v & 0xFF);
            m.emplace_back(buf);
        }
        return m;
    }();
    for (std::size_t i = 0; i < masks.size(); ++i)
        if (masks[i] == mask)
            return "/" + std::to_string(i + 1);
    return {};
}

// The address is taken from the first "[>> " after the line, up to "]" or LF. When the next line
// starts with "Sub net mask", the prefix length of the mask in that line's marker is appended, as
// in "IPADR=<address>/24". An unknown mask appends nothing.
Translation ipAddress(Ctx& c, std::size_t line, const Item&)
{
    const std::string_view t = c.t;
    const std::size_t m = c.finder.find(kMarker, line);
    if (m == npos)
        return {};
    const std::size_t b = m + kMarker.size();
    const std::size_t e = scanTo(t, b, "]\n");
    Translation r{"IPADR=" + std::string(t.substr(b, e - b))};
    if (startsAt(t, e, "]\n") && startsAt(t, e + 2, kSubnetLine)) {
        const std::size_t s = c.finder.find(kSubnetLine, e);
        const std::size_t m2 = s == npos ? npos : c.finder.find(kMarker, s + kSubnetLine.size());
        // A mask needs all 15 characters of "nnn.nnn.nnn.nnn" present before it is compared.
        if (m2 != npos && m2 + kMarker.size() + 15 <= t.size())
            r.out += subnetSuffix(t.substr(m2 + kMarker.size(), 15));
    }
    return r;
}

Translation markedValue(Ctx& c, std::size_t line, const Item& item)
{
    const std::size_t m = c.finder.find(kMarker, line);
    if (m == npos)
        return {};
    const std::size_t b = m + kMarker.size();
    const std::size_t e = scanTo(c.t, b, "]\n");
    // Here the partner is the command prefix itself, such as "GWADR=", and the bracketed value is
    // appended to it.
    return {std::string(item.partner) + std::string(c.t.substr(b, e - b))};
}

Translation valueAfterKey(Ctx& c, std::size_t p, std::string_view key)
{
    const std::string_view t = c.t;
    if (p < t.size() && t[p] == ')')
        ++p;
    // The longer separators are tried first; if ":" were tried before ": ", the remaining space
    // would end the value at once and leave it empty.
    for (std::string_view sep : {" : ", ": ", " :", ":"})
        if (startsAt(t, p, sep)) {
            p += sep.size();
            break;
        }
    const std::size_t e = scanTo(t, p, " (\n");
    return {std::string(key) + "=" + std::string(t.substr(p, e - p))};
}

// "connection-retry(RTIME): 30" finds "RTIME" inside the parentheses, skips the ")" and ": " and
// gives "RTIME=30".
Translation keyedValue(Ctx& c, std::size_t line, const Item& item)
{
    const std::size_t k = c.finder.find(item.partner, line);
    if (k == npos)
        return {};
    return valueAfterKey(c, k + item.partner.size(), item.partner);
}

Translation keyedValueAtStart(Ctx& c, std::size_t line, const Item& item)
{
    return valueAfterKey(c, line + item.prefix.size(), item.prefix);
}

// The first entry whose prefix begins the line wins. Partner holds either the related key to
// search for or, for marked values, the command prefix. The filter prefixes are matched literally.
constexpr Item kItems[] = {
    {"******** STATUS ********", ignored, ""},
    {"********* END **********", ignored, ""},
    {"System version", ignored, ""},
    {"Decode version", ignored, ""},
    {"?", ignored, ""},
    {"(", ignored, ""},
    {"image-out", ignored, ""},
    {"Sub net mask", ignored, ""},
    {"AGC=", gain, ""},
    {"AGC_ENABLE:", gainEnable, ""},
    {"GCV=", gain, ""},
    {"LIGHT=", pair, "LABELTX"},
    {"keep decoding:", continuousDecoding, ""},
    {"GOOUT=", pair, "NGOUT"},
    {"RSCS=", pair, "C39SS"},
    {"CODASS=", pair, "CODACS"},
    {"PREFIX=", prefixOrSuffix, ""},
    {"SUFFIX=", prefixOrSuffix, ""},
    {"E128GS=", oneCharacter, ""},
    {"DMGS=", oneCharacter, ""},
    {"Code39 ", symbology, ""},
    {"Code128 ", symbology, ""},
    {"DataMatrix ", symbology, ""},
    {"JAN/UPC ", symbology, ""},
    {"CODABAR ", symbology, ""},
    {"Codabar ", symbology, ""},
    {"ITF ", symbology, ""},
    {"PDF417 ", symbology, ""},
    {"MaxiCode ", symbology, ""},
    {"QR-Code ", symbology, ""},
    {"PostalCode ", symbology, ""},
    {"EAN-128 ", symbology, ""},
    {"RSS ", symbology, ""},
    {"Code93 ", symbology, ""},
    {"Composite ", symbology, ""},
    {"AztecCode ", symbology, ""},
    {"check", outputOrderCheck, ""},
    {"LENTX=", pair, "BCCTX"},
    {"UPCANS=", pair, "UPCENS"},
    {"UASUM=", pair, "UESUM"},
    {"JE13SUM=", pair, "JE8SUM"},
    {"MAXIMG=", pair, "WAITIMG"},
    {"SWA", triple, ""},
    {"IPFUNC", imageArea, ""},
    {"FILTER33[i][j]=n", filter, "FILTER33DM"},
    {"FILTER55[i][j]=n", filter, "FILTER55DM"},
    // With words ending at the line end anyway, the line-end variant of the
    // pair is the plain pair.
    {"VERIFY=", pair, "VWAIT"},
    {"LFVERIFY=", pair, "LFVWAIT"},
    {"IMODE=", imageMode, ""},
    {"buz=", pair, "vibrate"},
    {"PRESET LENGTH:", presetLength, ""},
    {"DATA(HEX):", presetData, ""},
    {"IP address", ipAddress, ""},
    {"Default gateway", markedValue, "GWADR="},
    {"Service port", markedValue, "IPPORT="},
    {"Send Barcode", keyedValue, "IPBAR"},
    {"Send Image", keyedValue, "IPIMG"},
    {"USBCOMPAT", keyedValueAtStart, ""},
    {"connection-retry(RTIME)", keyedValue, "RTIME"},
    {"session-timeout (STOUT)", keyedValue, "STOUT"},
    {"viHead=", viewHeaderFooter, ""},
    {"viFoot=", viewHeaderFooter, ""},
    {"TAGDFORM=", oneCharacter, ""},
    {"TAGVFORM=", oneCharacter, ""},
};

} // namespace

const Item* findItem(std::string_view t, std::size_t line)
{
    const std::string_view rest = t.substr(line);
    for (const Item& item : kItems)
        if (rest.starts_with(item.prefix))
            return &item;
    return nullptr;
}

// The key line is copied up to a space, "(", "[" or LF, and that length is reported as consumed;
// "ABC=1 (x)" gives "ABC=1" with 5 consumed, and the walk still moves on at least to the next
// line.
Translation copyKey(std::string_view t, std::size_t line)
{
    const std::size_t e = scanTo(t, line, " ([\n");
    return {std::string(t.substr(line, e - line)), e - line};
}

} // namespace statwright
