/*
 * Tests the port search core directly against FakeSysfs trees. findReaderPort looks at the ttys
 * under the sysfs root and keeps those with a USB device whose friendly name (product plus "
 * (COMn)") starts with a known product prefix. It returns the smallest such COM number above
 * after, or 0 if there is none. COM numbers come from each tty's default range unless a
 * ports-folder entry claims them. The search pumps a Pacer throughout, and once the pacer reports
 * its budget spent, the search stops with what it has found.
 */
#include <cstdlib>
#include <iconv.h>
#include <optional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "fakesysfs.h"
#include "portscoutcore.h"

using namespace portscout;

namespace {

// Counts pumps and lets the budget run out after a chosen number of them.
class CountingPacer final : public Pacer {
public:
    // The default limit is large enough that a test never runs out.
    explicit CountingPacer(int pumpsWithinBudget = 1 << 30) : m_limit(pumpsWithinBudget) {}
    // The count goes up first, so the nth pump fails once n exceeds the limit, and a limit of 0
    // fails the very first pump.
    bool pump() override { return ++m_pumps <= m_limit; }
    int pumps() const { return m_pumps; }

private:
    int m_limit;
    int m_pumps = 0;
};

// Each call gets a fresh, unlimited pacer.
std::int32_t find(std::int32_t after, const FakeSysfs& fake)
{
    CountingPacer pacer;
    return findReaderPort(after, Environment{fake.root(), fake.portsDir()}, pacer);
}

// Every port the main program would try, by feeding each answer back in.
std::vector<int> walk(const FakeSysfs& fake)
{
    std::vector<int> ports;
    // Each answer is fed back in as after. A result not above after, including 0, ends the walk,
    // so the list comes out ascending.
    for (std::int32_t after = 0;;) {
        const std::int32_t port = find(after, fake);
        if (port <= after)
            break;
        ports.push_back(port);
        after = port;
    }
    return ports;
}

std::string toShiftJis(const std::string& utf8)
{
    // Any iconv failure gives an empty string, which the test that uses it reads as no CP932
    // support.
    iconv_t cd = iconv_open("CP932", "UTF-8");
    if (cd == reinterpret_cast<iconv_t>(-1))
        return {};
    std::string in = utf8;
    std::string out(in.size() * 2, '\0');
    char* src = in.data();
    char* dst = out.data();
    size_t srcLeft = in.size();
    size_t dstLeft = out.size();
    const size_t rc = iconv(cd, &src, &srcLeft, &dst, &dstLeft);
    iconv_close(cd);
    if (rc == static_cast<size_t>(-1))
        return {};
    // dstLeft is the space iconv did not use, so the result is cut to the bytes actually written.
    out.resize(out.size() - dstLeft);
    return out;
}

} // namespace

TEST(PortscoutSearch, ReaderPortsAreWalkedInAscendingOrder)
{
    FakeSysfs fake;
    fake.addUsbTty("ttyUSB1", kEnglishProduct);
    fake.addUsbTty("ttyACM0", kJapaneseProduct);
    fake.addPortSymlink("COM9", "/dev/ttyUSB1");
    fake.addPortSymlink("COM3", "/dev/ttyACM0");

    struct Case {
        int after;
        int expected;
    };
    // Each case returns the smallest reader port above after: 2 gives 3 and 4 gives 9. Anything at
    // or above the largest port, such as 9 or 127, gives 0, and a negative after acts like 0.
    for (const Case& c : std::vector<Case>{{0, 3}, {3, 9}, {9, 0}, {2, 3}, {4, 9}, {-5, 3}, {127, 0}})
        EXPECT_EQ(find(c.after, fake), c.expected) << "after " << c.after;
    EXPECT_EQ(walk(fake), (std::vector<int>{3, 9}));
}

TEST(PortscoutSearch, DefaultNumbersFollowTheDeviceNames)
{
    FakeSysfs fake;
    fake.addUsbTty("ttyACM2", kEnglishProduct);   // COM67
    fake.addUsbTty("ttyUSB0", kEnglishProduct);   // COM33
    fake.addUsbTty("ttyUSB10", kJapaneseProduct); // COM43
    fake.addUsbTty("ttyUSB40", kEnglishProduct);  // beyond the default ranges: no number
    // By default ttyUSBn is 33+n and ttyACMn is 65+n for n up to 31, so ttyUSB10 is 43 and ttyACM2
    // is 67. ttyUSB40 gets no number and drops out.
    EXPECT_EQ(walk(fake), (std::vector<int>{33, 43, 67}));
}

TEST(PortscoutSearch, PortsFolderOverridesTheDefaultNumbers)
{
    FakeSysfs fake;
    fake.addUsbTty("ttyUSB0", kEnglishProduct); // default 33, entry says 5
    fake.addUsbTty("ttyUSB1", kEnglishProduct); // default 34, file entry says 7
    fake.addUsbTty("ttyUSB2", kEnglishProduct); // default 35, but COM35 belongs to another device
    fake.addUsbTty("ttyACM0", kEnglishProduct); // no entry: keeps 65
    fake.addPortSymlink("COM5", "/dev/ttyUSB0");
    fake.addPortFile("COM7", "/dev/ttyUSB1\r\n");
    fake.addPortSymlink("COM35", "/dev/ttyUSB9"); // target need not exist
    // An entry that names a device overrides that device's default, even a file whose text ends in
    // CR LF. An entry's number is also taken away from the tty whose default it would be, so
    // ttyUSB2 loses 35 to a device that does not exist and is skipped.
    EXPECT_EQ(walk(fake), (std::vector<int>{5, 7, 65}));
}

TEST(PortscoutSearch, NonReaderAndNonUsbTtysAreIgnored)
{
    FakeSysfs fake;
    fake.addPlatformTty("ttyS0");
    fake.addVirtualTty("tty0");
    fake.addVirtualTty("ptmx");
    fake.addUsbTty("ttyUSB1", "FT232R USB UART");
    fake.addUsbTty("ttyUSB2", "Orvane Virtual COM Port for USB2");
    fake.addUsbTty("ttyUSB3", kEnglishProduct);
    // An entry for the on-board port gives it a number but never a USB product.
    fake.addPortSymlink("COM1", "/dev/ttyS0");
    // Only ttyUSB3 counts, with its default 36. The platform and virtual ttys have no USB device,
    // and the other products are not the English name; a trailing 2 is enough to break the prefix
    // match.
    EXPECT_EQ(walk(fake), (std::vector<int>{36}));
}

TEST(PortscoutSearch, ProductWithoutDigitsAfterComIsIgnored)
{
    FakeSysfs fake;
    fake.addUsbTty("ttyUSB0", kEnglishProduct + " (COMx)");
    fake.addUsbTty("ttyUSB1", kEnglishProduct + " (COM)");
    fake.addUsbTty("ttyACM0", kJapaneseProduct + " (COM-1)");
    // The COM number appended to the friendly name does not help: the match needs digits directly
    // after the product's own " (COM", so these names fail.
    EXPECT_EQ(find(0, fake), 0);
}

TEST(PortscoutSearch, PortsAbove127AreNeverReturned)
{
    FakeSysfs fake;
    fake.addUsbTty("ttyUSB0", kEnglishProduct);
    fake.addUsbTty("ttyUSB1", kEnglishProduct);
    fake.addUsbTty("ttyUSB2", kEnglishProduct);
    fake.addUsbTty("ttyUSB3", kEnglishProduct);
    fake.addPortSymlink("COM150", "/dev/ttyUSB0"); // a signed byte would hold -106
    fake.addPortSymlink("COM300", "/dev/ttyUSB1"); // a byte would wrap to 44
    fake.addPortSymlink("COM256", "/dev/ttyUSB2"); // a byte would wrap to 0
    fake.addPortSymlink("COM127", "/dev/ttyUSB3");
    EXPECT_EQ(walk(fake), (std::vector<int>{127}));
    // A negative after still yields the only valid port.
    EXPECT_EQ(find(-1000, fake), 127);
    EXPECT_EQ(find(43, fake), 127);
}

TEST(PortscoutSearch, NoTtyDevicesGivesZero)
{
    FakeSysfs empty;
    EXPECT_EQ(find(0, empty), 0);

    FakeSysfs onlyVirtual;
    onlyVirtual.addVirtualTty("tty1");
    onlyVirtual.addPlatformTty("ttyS0");
    EXPECT_EQ(find(0, onlyVirtual), 0);

    CountingPacer pacer;
    // A root that does not exist and one with no class/tty folder both give 0 rather than failing.
    EXPECT_EQ(findReaderPort(0, Environment{empty.base() / "missing", empty.portsDir()}, pacer), 0);
    EXPECT_EQ(findReaderPort(0, Environment{empty.base(), empty.portsDir()}, pacer), 0);
}

TEST(PortscoutSearch, JapaneseNameMatchesInUtf8AndShiftJis)
{
    const std::string shiftJis = toShiftJis(kJapaneseProduct);
    ASSERT_FALSE(shiftJis.empty()) << "iconv has no CP932";
    // The two encodings must really differ, or the second device would test nothing new.
    ASSERT_NE(shiftJis, kJapaneseProduct);

    FakeSysfs fake;
    fake.addUsbTty("ttyUSB0", kJapaneseProduct);
    fake.addUsbTty("ttyUSB1", shiftJis);
    // Same letters with the full-width parentheses are a different name.
    fake.addUsbTty("ttyUSB2", "（株）Orvane USB仮想COMポート");
    // Both encodings match and give 33 and 34. ttyUSB2, with full-width parentheses, gives
    // nothing.
    EXPECT_EQ(walk(fake), (std::vector<int>{33, 34}));
}

TEST(PortscoutSearch, FriendlyNameMustFitItsBuffer)
{
    // " (COM33)" is 8 bytes; with the NUL a 247-byte product just fits.
    FakeSysfs fake;
    fake.addUsbTty("ttyUSB0", kEnglishProduct);
    fake.addUsbTty("ttyUSB1", kEnglishProduct + std::string(300, 'x'));
    const PortsFolder ports(fake.portsDir());

    // findUsbDevice climbs from ttyUSB0's resolved device link to its USB device, whose product
    // file the loop below rewrites.
    const std::filesystem::path usb =
        *findUsbDevice(std::filesystem::canonical(fake.root() / "class/tty/ttyUSB0/device"), fake.root());
    struct Case {
        std::size_t productLength;
        bool readable;
    };
    // The friendly name is the product plus " (COM33)" and must fit 256 bytes with its NUL.
    // 247+8+1 is exactly 256, so 248 is one byte too many.
    for (const Case& c : std::vector<Case>{{247, true}, {248, false}, {10, true}}) {
        FakeSysfs::write(usb / "product", std::string(c.productLength, 'a') + "\n");
        const std::optional<std::string> name = readFriendlyName({"ttyUSB0", usb}, ports);
        EXPECT_EQ(name.has_value(), c.readable) << c.productLength;
        if (name) {
            EXPECT_EQ(name->size(), c.productLength + 8);
        }
    }
    // Spaces and the newline around the product are trimmed before the suffix is added.
    FakeSysfs::write(usb / "product", "  " + kEnglishProduct + " \n");
    EXPECT_EQ(readFriendlyName({"ttyUSB0", usb}, ports), kEnglishProduct + " (COM33)");
    // A path with no product file yields nullopt.
    EXPECT_EQ(readFriendlyName({"ttyUSB0", usb / "missing"}, ports), std::nullopt);
    // ttyUSB1's product is too long to fit, so only ttyUSB0 is found.
    EXPECT_EQ(find(0, fake), 33);
}

TEST(PortscoutSearch, DeadlineEndsTheSearchWithThePortsFoundSoFar)
{
    FakeSysfs fake;
    fake.addUsbTty("ttyACM0", kEnglishProduct); // COM65, enumerated first
    fake.addUsbTty("ttyUSB0", kEnglishProduct); // COM33
    const Environment env{fake.root(), fake.portsDir()};

    // Pumps: start, before the device set, two per device, one past the
    // last device, one at the end.
    CountingPacer unlimited;
    EXPECT_EQ(findReaderPort(0, env, unlimited), 33);
    EXPECT_EQ(unlimited.pumps(), 2 + 2 * 2 + 1 + 1);

    struct Case {
        int pumpsWithinBudget;
        int expected;
    };
    // A device counts only once both of its pumps succeed. With a budget of 4, the fifth pump
    // fails after ttyACM0 is done, giving 65. With 6, both devices are in and 33 wins. With 3 or
    // less, the search ends before any device is complete.
    for (const Case& c : std::vector<Case>{{0, 0}, {1, 0}, {2, 0}, {3, 0}, {4, 65}, {5, 65}, {6, 33}}) {
        CountingPacer pacer(c.pumpsWithinBudget);
        EXPECT_EQ(findReaderPort(0, env, pacer), c.expected) << c.pumpsWithinBudget;
    }
}

TEST(PortscoutPacer, FiveDispatchesAndSleepsThenTheBudget)
{
    std::chrono::milliseconds now{1'000'000};
    int dispatched = 0;
    std::vector<std::chrono::milliseconds> sleeps;
    // Dispatching, the clock and sleeping are all injected, so the test drives time itself.
    DeadlinePacer pacer([&] { ++dispatched; }, [&] { return now; },
                        [&](std::chrono::milliseconds ms) { sleeps.push_back(ms); });

    // One pump dispatches events and sleeps 5 ms, five times over.
    EXPECT_TRUE(pacer.pump());
    EXPECT_EQ(dispatched, 5);
    EXPECT_EQ(sleeps, std::vector<std::chrono::milliseconds>(5, std::chrono::milliseconds(5)));

    // The budget is 4000 ms on the injected clock: 3999 ms later a pump still succeeds, and at
    // 4000 it fails. Even that failing pump runs its five dispatches, which makes 15.
    now += std::chrono::milliseconds(3999);
    EXPECT_TRUE(pacer.pump());
    now += std::chrono::milliseconds(1);
    EXPECT_FALSE(pacer.pump());
    EXPECT_EQ(dispatched, 15);
}

TEST(PortscoutPatterns, NumberMustFollowTheFixedText)
{
    struct Case {
        std::string name;
        std::optional<std::int64_t> english;
    };
    const std::string e = kEnglishProduct + " (COM";
    // The digits must follow the prefix at once and are read as far as they go, capped at
    // INT32_MAX. No sign or space is accepted, and the prefix is matched with case and only at the
    // start of the name.
    const std::vector<Case> cases{
        {e + "12)", 12},
        {e + "12", 12}, // the closing parenthesis is not checked
        {e + "7) spare", 7},
        {e + "0)", 0},
        {e + "99999999999)", INT32_MAX},
        {e + ")", std::nullopt},
        {e + " 5)", std::nullopt},
        {e + "-5)", std::nullopt},
        {e + "+5)", std::nullopt},
        {"orvane Virtual COM Port for USB (COM5)", std::nullopt},
        {"Orvane Virtual COM Port for USB(COM5)", std::nullopt},
        {"X Orvane Virtual COM Port for USB (COM5)", std::nullopt},
        {"", std::nullopt},
    };
    for (const Case& c : cases)
        EXPECT_EQ(matchPattern(c.name, englishPatternPrefix()), c.english) << c.name;

    for (std::string_view prefix : japanesePatternPrefixes())
        EXPECT_EQ(matchPattern(std::string(prefix) + "4)", prefix), 4);
    // The Shift JIS prefix comes first and the UTF-8 one second, and both end in " (COM".
    EXPECT_EQ(japanesePatternPrefixes().at(0), toShiftJis(kJapaneseProduct) + " (COM");
    EXPECT_EQ(japanesePatternPrefixes().at(1), kJapaneseProduct + " (COM");
}

TEST(PortscoutNumbers, DefaultMapping)
{
    struct Case {
        const char* tty;
        int com;
    };
    // ttySn, ttyUSBn and ttyACMn map to 1+n, 33+n and 65+n for n from 0 to 31. A number that is
    // out of range, has a leading zero, is missing or is followed by other characters gives 0, and
    // so does any other name.
    for (const Case& c : std::vector<Case>{{"ttyS0", 1},
                                           {"ttyS31", 32},
                                           {"ttyS32", 0},
                                           {"ttyUSB0", 33},
                                           {"ttyUSB31", 64},
                                           {"ttyUSB32", 0},
                                           {"ttyACM0", 65},
                                           {"ttyACM31", 96},
                                           {"ttyACM32", 0},
                                           {"ttyUSB01", 0},
                                           {"ttyUSB", 0},
                                           {"ttyAMA0", 0},
                                           {"tty0", 0},
                                           {"ttyUSB1x", 0}})
        EXPECT_EQ(defaultComNumber(c.tty), c.com) << c.tty;
}

TEST(PortscoutNumbers, PortsFolderEntries)
{
    FakeSysfs fake;
    fake.addPortSymlink("COM4", "/dev/ttyUSB0");
    fake.addPortSymlink("COM2", "/dev/ttyUSB0"); // two names for one device: the smaller
    fake.addPortFile("COM12", "/dev/ttyACM3\nignored\n");
    fake.addPortSymlink("COM40", "../dev/ttyUSB6"); // compared as text, not resolved
    fake.addPortSymlink("COM007", "/dev/ttyUSB5");  // not a name the serial layer builds
    fake.addPortSymlink("com8", "/dev/ttyUSB5");
    fake.addPortSymlink("COM9x", "/dev/ttyUSB5");
    fake.addPortSymlink("COM33", "/dev/ttyS4"); // takes COM33 away from ttyUSB0's default
    std::filesystem::create_directory(fake.portsDir() / "COM11");

    const PortsFolder ports(fake.portsDir());
    // Five entries are kept. COM007, com8 and COM9x are not plain COMn names, and the COM11
    // directory is skipped.
    EXPECT_EQ(ports.entries().size(), 5u);
    struct Case {
        const char* tty;
        int com;
    };
    // ttyUSB0 takes the smaller of COM2 and COM4, and a file entry uses only its first line.
    // ttyUSB5's entries are all rejected and ttyUSB6's relative target does not match as text, so
    // they keep their defaults of 38 and 39. ttyS4 gets COM33 from its entry, and ttyUSB1 keeps
    // 34.
    for (const Case& c : std::vector<Case>{{"ttyUSB0", 2},
                                           {"ttyACM3", 12},
                                           {"ttyUSB5", 38},
                                           {"ttyUSB6", 39},
                                           {"ttyS4", 33},
                                           {"ttyUSB1", 34},
                                           {"ttyAMA0", 0}})
        EXPECT_EQ(ports.comNumberFor(c.tty), c.com) << c.tty;

    // A missing folder leaves only the defaults.
    const PortsFolder none(fake.base() / "nowhere");
    EXPECT_TRUE(none.entries().empty());
    EXPECT_EQ(none.comNumberFor("ttyUSB0"), 33);
}

TEST(PortscoutEnvironment, VariablesOverrideTheDefaults)
{
    const char* savedRoot = std::getenv("PORTSCOUT_SYSFS_ROOT");
    const char* savedPorts = std::getenv("VELTRIM_PORTS_DIR");
    const char* savedHome = std::getenv("HOME");
    // The values are copied out because a later setenv may change the storage that getenv's
    // pointers refer to.
    const std::string root = savedRoot ? savedRoot : "";
    const std::string ports = savedPorts ? savedPorts : "";
    const std::string home = savedHome ? savedHome : "";

    setenv("HOME", "/home/tester", 1);
    unsetenv("PORTSCOUT_SYSFS_ROOT");
    unsetenv("VELTRIM_PORTS_DIR");
    Environment env = environmentFromProcess();
    EXPECT_EQ(env.sysfsRoot, "/sys");
    EXPECT_EQ(env.portsDir, "/home/tester/.config/Veltrim/ports");

    // A variable that is set but empty is treated as unset.
    setenv("PORTSCOUT_SYSFS_ROOT", "", 1);
    setenv("VELTRIM_PORTS_DIR", "", 1);
    env = environmentFromProcess();
    EXPECT_EQ(env.sysfsRoot, "/sys");
    EXPECT_EQ(env.portsDir, "/home/tester/.config/Veltrim/ports");

    setenv("PORTSCOUT_SYSFS_ROOT", "/tmp/fake-sys", 1);
    setenv("VELTRIM_PORTS_DIR", "/tmp/fake-ports", 1);
    env = environmentFromProcess();
    EXPECT_EQ(env.sysfsRoot, "/tmp/fake-sys");
    EXPECT_EQ(env.portsDir, "/tmp/fake-ports");

    // Each variable is put back as it was, or unset if it had no value before, so later tests see
    // the original environment.
    auto restore = [](const char* name, const char* saved, const std::string& value) {
        if (saved)
            setenv(name, value.c_str(), 1);
        else
            unsetenv(name);
    };
    restore("PORTSCOUT_SYSFS_ROOT", savedRoot, root);
    restore("VELTRIM_PORTS_DIR", savedPorts, ports);
    restore("HOME", savedHome, home);
}
