/*
 * Finds the COM number of a USB barcode reader by walking a sysfs tree. listUsbTtys collects the
 * ttys under class/tty whose device sits below a directory holding idVendor and product.
 * PortsFolder turns each tty name into a COM number, from the ports folder or from the default
 * ranges. readFriendlyName builds "<product> (COM<n>)", and matchPattern reads n back out when the
 * product is one of the driver names. findReaderPort runs these steps in order and calls the Pacer
 * between them; each search rereads sysfs and the ports folder, keeping nothing between calls.
 */
#include "portscoutcore.h"

#include <algorithm>
#include <array>
#include <climits>
#include <cstdlib>
#include <fstream>
#include <system_error>
#include <thread>

#include <pwd.h>
#include <unistd.h>

namespace fs = std::filesystem;

namespace portscout {

namespace {

// Product strings and port entries are a line or two; anything bigger is not
// what we are looking for and must not be slurped.
constexpr std::size_t kSmallFileLimit = 4096;

// Unset and set-to-empty both give an empty string, and callers treat an empty string as unset.
std::string envOrEmpty(const char* name)
{
    const char* value = std::getenv(name);
    return value ? std::string(value) : std::string();
}

// An empty result means no home is known, which leaves the ports folder unset.
fs::path homeDirectory()
{
    std::string home = envOrEmpty("HOME");
    if (!home.empty())
        return home;
    // Services started without a login environment still have a passwd entry.
    if (const passwd* pw = getpwuid(getuid()); pw && pw->pw_dir)
        return pw->pw_dir;
    return {};
}

bool isBlank(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n' || c == '\f' || c == '\v'; }

// Strips ASCII whitespace from both ends, so a trailing newline in a sysfs product string does not
// end up inside the friendly name.
std::string trimmed(std::string_view text)
{
    while (!text.empty() && isBlank(text.front()))
        text.remove_prefix(1);
    while (!text.empty() && isBlank(text.back()))
        text.remove_suffix(1);
    return std::string(text);
}

// Reads at most kSmallFileLimit bytes, so a longer file is cut there rather than refused. A short
// read sets only the fail bit, so bad() alone marks a read error, and gcount() gives the bytes
// actually read. An empty file gives an empty string, not nullopt.
std::optional<std::string> readSmallFile(const fs::path& path)
{
    std::ifstream in(path, std::ios::binary);
    if (!in)
        return std::nullopt;
    std::string data(kSmallFileLimit, '\0');
    in.read(data.data(), static_cast<std::streamsize>(data.size()));
    if (in.bad())
        return std::nullopt;
    data.resize(static_cast<std::size_t>(in.gcount()));
    return data;
}

// Decimal digits only, no sign, no leading zero: "COM007" is never the name
// the serial layer builds for port 7, so it cannot be an entry for it.
std::optional<int> canonicalNumber(std::string_view digits)
{
    // At most six digits keeps n within 999999, so the multiplication below cannot overflow int.
    if (digits.empty() || digits.size() > 6 || digits.front() == '0')
        return std::nullopt;
    int n = 0;
    for (char c : digits) {
        if (c < '0' || c > '9')
            return std::nullopt;
        n = n * 10 + (c - '0');
    }
    return n;
}

// Reads the one to three digits after `stem`, with no leading zero except a lone "0". "ttyUSB0"
// gives 0 and "ttyUSB12" gives 12, while "ttyUSB012" and "ttyUSB1234" give nullopt. Only the start
// of `name` is compared: "ttyS" accepts "ttyS5" but not "ttyUSB5", whose fourth character differs.
std::optional<int> indexAfter(std::string_view name, std::string_view stem)
{
    if (name.substr(0, stem.size()) != stem)
        return std::nullopt;
    std::string_view digits = name.substr(stem.size());
    if (digits.empty() || digits.size() > 3)
        return std::nullopt;
    if (digits.size() > 1 && digits.front() == '0')
        return std::nullopt;
    int k = 0;
    for (char c : digits) {
        if (c < '0' || c > '9')
            return std::nullopt;
        k = k * 10 + (c - '0');
    }
    return k;
}

// Shift-JIS (CP932) bytes of "(株)Orvane USB仮想COMポート (COM".
constexpr char kJapaneseShiftJis[] = "(\x8a\x94)Orvane USB\x89\xbc\x91\x7a"
                                     "COM\x83\x7c\x81\x5b\x83\x67 (COM";
// The same name as text. findReaderPort tries it, with the byte form above, before the English
// name.
constexpr char kJapaneseUtf8[] = "(株)Orvane USB仮想COMポート (COM";
constexpr char kEnglish[] = "Orvane Virtual COM Port for USB (COM";

} // namespace

// Both variables count only when non-empty. portsDir stays empty when neither the variable nor a
// home folder is available, and PortsFolder then finds no entries.
Environment environmentFromProcess()
{
    Environment env;
    std::string root = envOrEmpty("PORTSCOUT_SYSFS_ROOT");
    env.sysfsRoot = root.empty() ? fs::path("/sys") : fs::path(root);
    std::string ports = envOrEmpty("VELTRIM_PORTS_DIR");
    if (!ports.empty()) {
        env.portsDir = ports;
    } else {
        fs::path home = homeDirectory();
        if (!home.empty())
            env.portsDir = home / ".config" / "Veltrim" / "ports";
    }
    return env;
}

// Worked numbers: "ttyS0" gives 1, "ttyUSB5" gives 38 and "ttyACM31" gives 96. "ttyS32" gives 0
// because index 32 falls outside 0..31, and so does any name that matches none of the three stems.
int defaultComNumber(std::string_view ttyName)
{
    struct Range {
        std::string_view stem;
        int firstCom;
    };
    static constexpr std::array<Range, 3> ranges{{{"ttyUSB", 33}, {"ttyACM", 65}, {"ttyS", 1}}};
    for (const Range& r : ranges) {
        if (std::optional<int> k = indexAfter(ttyName, r.stem); k && *k < 32)
            return r.firstCom + *k;
    }
    return 0;
}

// A missing or unreadable folder leaves no entries; an iteration error ends the scan but keeps the
// entries read so far. Only "COM" plus a canonical number counts, so "COM7" is read while "COM07",
// "COM0" and "com7" are skipped.
PortsFolder::PortsFolder(const fs::path& dir)
{
    std::error_code ec;
    if (dir.empty() || !fs::is_directory(dir, ec))
        return;
    for (fs::directory_iterator it(dir, ec), end; !ec && it != end; it.increment(ec)) {
        const std::string name = it->path().filename().string();
        if (name.rfind("COM", 0) != 0)
            continue;
        std::optional<int> n = canonicalNumber(std::string_view(name).substr(3));
        if (!n)
            continue;
        std::error_code lec;
        // Checked before is_regular_file, which follows links, so a link to a regular file still
        // contributes its link text.
        if (it->is_symlink(lec)) {
            fs::path target = fs::read_symlink(it->path(), lec);
            if (!lec)
                m_entries[*n] = target.string();
        } else if (it->is_regular_file(lec)) {
            // An unreadable file adds no entry. A readable one contributes its first line,
            // trimmed, even when that line is empty.
            if (std::optional<std::string> text = readSmallFile(it->path())) {
                std::string_view line = *text;
                line = line.substr(0, line.find('\n'));
                m_entries[*n] = trimmed(line);
            }
        }
    }
}

// Example: with entries {33: "/dev/ttyACM0"}, ttyACM0 gets 33. ttyUSB0 would default to 33, but
// that number is claimed, so it gets 0. ttyUSB1 gets its default, 34. The map is ordered, so the
// first matching entry is the smallest n.
int PortsFolder::comNumberFor(std::string_view ttyName) const
{
    const std::string device = "/dev/" + std::string(ttyName);
    for (const auto& [n, target] : m_entries) {
        if (target == device)
            return n;
    }
    const int fallback = defaultComNumber(ttyName);
    if (fallback != 0 && m_entries.count(fallback) == 0)
        return fallback;
    return 0;
}

// Climbs one parent at a time and tests each directory, `device` itself included. The walk ends at
// `stopAt` or at the filesystem root, where parent_path() returns the same path, so a device
// outside `stopAt` is searched up to the root. A failed check counts as absent.
std::optional<fs::path> findUsbDevice(const fs::path& device, const fs::path& stopAt)
{
    std::error_code ec;
    for (fs::path dir = device; !dir.empty(); dir = dir.parent_path()) {
        if (fs::is_regular_file(dir / "idVendor", ec) && fs::is_regular_file(dir / "product", ec))
            return dir;
        if (dir == stopAt || dir == dir.parent_path())
            break;
    }
    return std::nullopt;
}

std::optional<std::vector<UsbTty>> listUsbTtys(const fs::path& sysfsRoot)
{
    std::error_code ec;
    const fs::path classDir = sysfsRoot / "class" / "tty";
    if (!fs::is_directory(classDir, ec))
        return std::nullopt;
    // The kernel's tree is all symlinks into devices/; compare real paths so
    // the walk stops at the root of the tree it was given.
    fs::path stopAt = fs::weakly_canonical(sysfsRoot, ec);
    if (ec)
        return std::nullopt;

    std::vector<UsbTty> found;
    fs::directory_iterator it(classDir, ec);
    if (ec)
        return std::nullopt;
    // Any iteration error discards the whole list rather than returning part of it.
    for (fs::directory_iterator end; it != end; it.increment(ec)) {
        if (ec)
            return std::nullopt;
        std::error_code dec;
        // Virtual consoles and pseudo-terminals have no device entry.
        fs::path device = fs::canonical(it->path() / "device", dec);
        // A tty whose device link cannot be resolved is skipped, not treated as an error.
        if (dec)
            continue;
        if (std::optional<fs::path> usb = findUsbDevice(device, stopAt))
            found.push_back({it->path().filename().string(), *usb});
    }
    // Plain string order: "ttyACM0" comes before "ttyUSB0", and "ttyUSB10" comes before "ttyUSB2".
    std::sort(found.begin(), found.end(), [](const UsbTty& a, const UsbTty& b) { return a.name < b.name; });
    return found;
}

// Example: product "Reader\n" on ttyACM0 with no ports entry gives "Reader (COM65)". The size test
// keeps names to 255 characters, which leaves room for the NUL of a kFriendlyNameCapacity buffer.
std::optional<std::string> readFriendlyName(const UsbTty& tty, const PortsFolder& ports)
{
    std::optional<std::string> product = readSmallFile(tty.usbDevice / "product");
    if (!product)
        return std::nullopt;
    const int com = ports.comNumberFor(tty.name);
    if (com <= 0)
        return std::nullopt;
    std::string name = trimmed(*product) + " (COM" + std::to_string(com) + ")";
    if (name.size() + 1 > kFriendlyNameCapacity)
        return std::nullopt;
    return name;
}

std::vector<std::string_view> japanesePatternPrefixes()
{
    return {std::string_view(kJapaneseShiftJis), std::string_view(kJapaneseUtf8)};
}

std::string_view englishPatternPrefix() { return kEnglish; }

// Digits are read up to the first non-digit, so the closing ")" ends the number: "<prefix>12)"
// gives 12 and "<prefix>)" gives nullopt. Each step clamps at INT32_MAX before the next
// multiplication, so value times 10 plus 9 always fits in 64 bits.
std::optional<std::int64_t> matchPattern(std::string_view friendlyName, std::string_view prefix)
{
    if (friendlyName.substr(0, prefix.size()) != prefix)
        return std::nullopt;
    std::string_view rest = friendlyName.substr(prefix.size());
    std::size_t used = 0;
    std::int64_t value = 0;
    while (used < rest.size() && rest[used] >= '0' && rest[used] <= '9') {
        value = std::min<std::int64_t>(value * 10 + (rest[used] - '0'), INT32_MAX);
        ++used;
    }
    if (used == 0)
        return std::nullopt;
    return value;
}

// A missing clock falls back to the steady clock in milliseconds, and a missing sleep to a real
// thread sleep. The start time is read from whichever clock ends up in use, so the budget counts
// from construction.
DeadlinePacer::DeadlinePacer(Dispatch dispatch, Clock clock, Sleep sleep)
    : m_dispatch(std::move(dispatch)), m_clock(std::move(clock)), m_sleep(std::move(sleep))
{
    if (!m_clock) {
        m_clock = [] {
            return std::chrono::duration_cast<std::chrono::milliseconds>(
                std::chrono::steady_clock::now().time_since_epoch());
        };
    }
    if (!m_sleep)
        m_sleep = [](std::chrono::milliseconds ms) { std::this_thread::sleep_for(ms); };
    m_start = m_clock();
}

// Dispatches and then sleeps kRounds times, 25 ms with the defaults, and only after that compares
// the elapsed time with the budget. A call made after the budget has run out therefore still costs
// its full 25 ms before returning false.
bool DeadlinePacer::pump()
{
    for (int round = 0; round < kRounds; ++round) {
        if (m_dispatch)
            m_dispatch();
        m_sleep(kStep);
    }
    return m_clock() - m_start < kBudget;
}

// When no tty fills the candidate array, the pacer is pumped twice before the listing, twice per
// tty, once when the index passes the end and once after the loop. With three ttys that makes ten
// pumps, at least 250 ms with DeadlinePacer. A false pump before the listing returns 0; inside the
// loop it keeps the candidates gathered so far.
std::int32_t findReaderPort(std::int32_t after, const Environment& env, Pacer& pacer)
{
    std::array<std::int8_t, kCandidateCapacity> candidates{};
    std::size_t count = 0;

    if (!pacer.pump())
        return 0;
    std::error_code ec;
    if (!fs::is_directory(env.sysfsRoot / "class" / "tty", ec))
        return 0;
    if (!pacer.pump())
        return 0;
    std::optional<std::vector<UsbTty>> ttys = listUsbTtys(env.sysfsRoot);
    if (!ttys)
        return 0;
    const PortsFolder ports(env.portsDir);

    // A port outside 1..127 does not fit the signed byte a candidate is kept
    // in; storing it anyway would wrap COM300 into COM44, so it is dropped.
    auto append = [&](std::optional<std::int64_t> port) {
        // A nullopt or out-of-range port adds nothing but still reports whether room remains. The
        // result turns false once kCandidateCapacity entries are stored, which ends the loop
        // before another write.
        if (port && *port >= 1 && *port <= kHighestPort)
            candidates[count++] = static_cast<std::int8_t>(*port);
        return count < candidates.size();
    };

    for (std::size_t index = 0;; ++index) {
        if (!pacer.pump())
            break;
        if (index >= ttys->size())
            break;
        if (!pacer.pump())
            break;
        std::optional<std::string> name = readFriendlyName((*ttys)[index], ports);
        if (!name)
            continue;
        // The byte form is tried first, then the UTF-8 text; the first match is kept.
        std::optional<std::int64_t> japanese;
        for (std::string_view prefix : japanesePatternPrefixes()) {
            if ((japanese = matchPattern(*name, prefix)))
                break;
        }
        // Each tty adds at most two candidates: one from a Japanese name and one from the English
        // name.
        if (!append(japanese))
            break;
        if (!append(matchPattern(*name, englishPatternPrefix())))
            break;
    }
    pacer.pump();

    // 4096 marks "no candidate yet". Every stored port is at most kHighestPort, so 4096 can never
    // be a real result. Example: candidates {5, 3, 9} give 5 with after 3, and 0 with after 9.
    std::int32_t best = 4096;
    for (std::size_t i = 0; i < count; ++i) {
        const std::int32_t port = candidates[i];
        if (port > after && port != 0 && port < best)
            best = port;
    }
    return best == 4096 ? 0 : best;
}

} // namespace portscout
