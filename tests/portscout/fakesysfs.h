/*
 * Builds a fake sysfs tree in a fresh temporary folder for the port search tests, and deletes it
 * again on destruction. Each add method creates a tty's directory in one of the kernel's shapes
 * (USB serial, CDC-ACM, platform UART or virtual) and links it into class/tty. The ports folder
 * gets COMn entries, either as symlinks or as text files. The search is pointed at root() and
 * portsDir().
 */
#pragma once

// A throw-away sysfs tree laid out the way the kernel links it:
//   class/tty/<tty> -> ../../devices/<path>/<tty>
//   devices/<path>/<tty>/device -> the port, interface or platform device
// plus a ports folder for COMn entries.

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include <gtest/gtest.h>

class FakeSysfs {
public:
    FakeSysfs()
    {
        // mkdtemp replaces the XXXXXX in place, so pattern holds the real folder name afterwards.
        // A failure is recorded as a test failure, but the object is still built.
        std::string pattern = (std::filesystem::temp_directory_path() / "portscout-XXXXXX").string();
        if (!mkdtemp(pattern.data()))
            ADD_FAILURE() << "mkdtemp failed";
        m_base = pattern;
        std::filesystem::create_directories(root() / "class" / "tty");
        std::filesystem::create_directories(root() / "devices" / "virtual" / "tty");
        std::filesystem::create_directories(portsDir());
    }
    ~FakeSysfs()
    {
        // The error_code overload keeps the destructor from throwing when removal fails.
        std::error_code ec;
        std::filesystem::remove_all(m_base, ec);
    }
    // Copying is deleted because each copy's destructor would remove the same tree.
    FakeSysfs(const FakeSysfs&) = delete;
    FakeSysfs& operator=(const FakeSysfs&) = delete;

    std::filesystem::path base() const { return m_base; }
    std::filesystem::path root() const { return m_base / "sys"; }
    std::filesystem::path portsDir() const { return m_base / "ports"; }

    // A USB serial adapter (ttyUSB: usb-serial port device under the
    // interface) or a CDC-ACM device (ttyACM: tty directly under the interface).
    void addUsbTty(const std::string& tty, const std::string& product)
    {
        // Each USB tty gets its own device 1-N under one host path, with fixed vendor and product
        // IDs, the given product string and interface class ff.
        const int bus = ++m_usbCount;
        const std::string dev = "1-" + std::to_string(bus);
        const std::filesystem::path usb = root() / "devices" / "pci0000:00" / "0000:00:14.0" / "usb1" / dev;
        const std::filesystem::path iface = usb / (dev + ":1.0");
        std::filesystem::create_directories(iface);
        write(usb / "idVendor", "1a2b\n");
        write(usb / "idProduct", "0042\n");
        write(usb / "product", product + "\n");
        write(iface / "bInterfaceClass", "ff\n");

        std::filesystem::path ttyDir;
        std::string deviceLink;
        // A ttyUSB sits in a port directory under the interface, so its device link climbs three
        // levels from iface/ttyUSBn/tty/ttyUSBn and lands on iface/ttyUSBn. A ttyACM sits in
        // iface/tty, so the same climb reaches the USB device and then names the interface.
        if (tty.rfind("ttyUSB", 0) == 0) {
            std::filesystem::create_directories(iface / tty);
            ttyDir = iface / tty / "tty" / tty;
            deviceLink = "../../../" + tty;
        } else {
            ttyDir = iface / "tty" / tty;
            deviceLink = "../../../" + dev + ":1.0";
        }
        std::filesystem::create_directories(ttyDir);
        write(ttyDir / "dev", "188:0\n");
        std::filesystem::create_directory_symlink(deviceLink, ttyDir / "device");
        linkClass(tty, ttyDir);
    }

    // An on-board UART: has a device, but no USB device above it.
    void addPlatformTty(const std::string& tty)
    {
        const std::filesystem::path parent = root() / "devices" / "platform" / "serial8250";
        const std::filesystem::path ttyDir = parent / "tty" / tty;
        std::filesystem::create_directories(ttyDir);
        // Three levels up from parent/tty/ttyS0 is devices/platform, so the link resolves back to
        // parent, which has no USB device above it.
        std::filesystem::create_directory_symlink("../../../serial8250", ttyDir / "device");
        linkClass(tty, ttyDir);
    }

    // A virtual console or pseudo-terminal: no device entry at all.
    void addVirtualTty(const std::string& tty)
    {
        const std::filesystem::path ttyDir = root() / "devices" / "virtual" / "tty" / tty;
        std::filesystem::create_directories(ttyDir);
        linkClass(tty, ttyDir);
    }

    void addPortSymlink(const std::string& entry, const std::string& target)
    {
        // The target is stored as given and need not exist.
        std::filesystem::create_symlink(target, portsDir() / entry);
    }

    void addPortFile(const std::string& entry, const std::string& text) { write(portsDir() / entry, text); }

    // Truncates the file and writes the bytes unchanged, so non-UTF-8 text such as Shift JIS
    // reaches the file as it is.
    static void write(const std::filesystem::path& path, const std::string& text)
    {
        std::ofstream out(path, std::ios::binary | std::ios::trunc);
        out << text;
    }

private:
    void linkClass(const std::string& tty, const std::filesystem::path& ttyDir)
    {
        // A relative link such as ../../devices/virtual/tty/tty0 keeps resolving wherever the
        // temporary folder lies.
        const std::filesystem::path rel = std::filesystem::relative(ttyDir, root() / "class" / "tty");
        std::filesystem::create_directory_symlink(rel, root() / "class" / "tty" / tty);
    }

    std::filesystem::path m_base;
    // Numbers the USB devices so that each tty gets a distinct one.
    int m_usbCount = 0;
};

// The two product names the search accepts. Tests append text to them or re-encode them to build
// near misses.
inline const std::string kEnglishProduct = "Orvane Virtual COM Port for USB";
inline const std::string kJapaneseProduct = "(株)Orvane USB仮想COMポート";
