#pragma once

// The port finder without its exported entry point: the sysfs walk, the COM
// number mapping, the friendly-name patterns and the search itself. Kept free
// of Qt so the tests can drive every step with a fake sysfs tree and a fake
// clock, and so the library works in a process that has no Qt application.

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace portscout {

// Where the search looks. Both come from the environment in production and
// from a temporary tree in the tests.
struct Environment {
    std::filesystem::path sysfsRoot; // "/sys" or $PORTSCOUT_SYSFS_ROOT
    std::filesystem::path portsDir;  // ~/.config/Veltrim/ports or $VELTRIM_PORTS_DIR
};

// Reads $PORTSCOUT_SYSFS_ROOT and $VELTRIM_PORTS_DIR; an empty variable counts as unset.
Environment environmentFromProcess();

// ttyS k -> k+1, ttyUSB k -> k+33, ttyACM k -> k+65 for k in 0..31; 0 for any other name.
int defaultComNumber(std::string_view ttyName);

// The COMn entries of the ports folder: n -> the target text, as written.
// A symlink contributes its link text (never resolved: the target may not
// exist), a regular file its first line. Names other than "COM" followed by a
// canonical decimal number are not entries.
class PortsFolder {
public:
    PortsFolder() = default;
    explicit PortsFolder(const std::filesystem::path& dir);

    // The COM number of /dev/<ttyName>. An entry naming the device wins (the
    // smallest n when several do); otherwise the default number, but only when
    // no entry claims that number: the serial layer would open the entry's
    // device for it, not this one. 0 when the tty has no number.
    int comNumberFor(std::string_view ttyName) const;

    const std::map<int, std::string>& entries() const { return m_entries; }

private:
    std::map<int, std::string> m_entries;
};

// A tty that belongs to a USB device: its name and the USB device directory
// (the nearest ancestor of its device holding idVendor and product).
struct UsbTty {
    std::string name;
    std::filesystem::path usbDevice;
};

// Nearest directory at or above `device` that holds both idVendor and
// product, not climbing above `stopAt`.
std::optional<std::filesystem::path> findUsbDevice(const std::filesystem::path& device,
                                                   const std::filesystem::path& stopAt);

// The ttys of <root>/class/tty that belong to a USB device, in name order.
// nullopt when the tty class itself is missing or unreadable.
std::optional<std::vector<UsbTty>> listUsbTtys(const std::filesystem::path& sysfsRoot);

// Capacity of the friendly-name buffer, terminating NUL included.
inline constexpr std::size_t kFriendlyNameCapacity = 256;

// "<product> (COM<n>)" for the tty, or nullopt when it cannot be read: no
// readable product file, no COM number, or a name longer than the buffer.
std::optional<std::string> readFriendlyName(const UsbTty& tty, const PortsFolder& ports);

// The reader driver's names, each up to and including "(COM". The Japanese
// name is listed in UTF-8 (what sysfs hands out) and in Shift-JIS, so it
// matches as text whichever encoding the product string arrived in.
std::vector<std::string_view> japanesePatternPrefixes();
std::string_view englishPatternPrefix();

// The number that follows `prefix` at the start of `friendlyName`, when
// decimal digits follow directly. Oversized numbers saturate at INT32_MAX so
// they can never wrap into range.
std::optional<std::int64_t> matchPattern(std::string_view friendlyName, std::string_view prefix);

// Paces the search: each call lets the caller's events run and reports
// whether the time budget still holds.
class Pacer {
public:
    virtual ~Pacer() = default;
    virtual bool pump() = 0;
};

// Five rounds of { dispatch pending events; sleep 5 ms }, then whether fewer
// than 4000 ms have passed since construction. Clock, sleep and dispatch are
// replaceable so the tests need no real time.
class DeadlinePacer final : public Pacer {
public:
    using Clock = std::function<std::chrono::milliseconds()>;
    using Sleep = std::function<void(std::chrono::milliseconds)>;
    using Dispatch = std::function<void()>;

    static constexpr std::chrono::milliseconds kBudget{4000};
    static constexpr std::chrono::milliseconds kStep{5};
    static constexpr int kRounds = 5;

    explicit DeadlinePacer(Dispatch dispatch, Clock clock = {}, Sleep sleep = {});
    bool pump() override;

private:
    Dispatch m_dispatch;
    Clock m_clock;
    Sleep m_sleep;
    std::chrono::milliseconds m_start;
};

// Candidates are kept as the driver numbers them: one signed byte each.
inline constexpr std::size_t kCandidateCapacity = 256;
inline constexpr int kHighestPort = 127;

// The whole search: the smallest reader COM port above `after`, 0 for none
// or on any failure.
std::int32_t findReaderPort(std::int32_t after, const Environment& env, Pacer& pacer);

} // namespace portscout
