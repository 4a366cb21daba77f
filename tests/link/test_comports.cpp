/*
 * Tests how ComPorts turns COM numbers into device paths, and back. Built in, COM1–32 map to
 * ttyS0–31, COM33–64 to ttyUSB0–31 and COM65–96 to ttyACM0–31. Entries in a ports folder override
 * these: the folder is named by VELTRIM_PORTS_DIR or defaults under ~/.config. An entry's symlink
 * target, or a file's first line, names the device. Driver details come from a sysfs tree whose
 * root PORTSCOUT_SYSFS_ROOT points into a temporary folder, where FakeSysTree builds the kernel's
 * link layout for a USB serial adapter, a CDC ACM device, an on-board UART and a virtual tty.
 */
#include <filesystem>
#include <fstream>

#include <gtest/gtest.h>

#include "link/comports.h"
#include "tempfolder.h"

namespace fs = std::filesystem;

namespace {

struct MappingCase {
    int com;
    const char* path;
};

// Lets gtest show a parameter as "COM3" in failure output.
void PrintTo(const MappingCase& c, std::ostream* os) { *os << "COM" << c.com; }

class DefaultMapping : public ::testing::TestWithParam<MappingCase> {};

TEST_P(DefaultMapping, NumbersMapToTtyFamilies)
{
    // An empty folder keeps any real user entries out, so only the built-in mapping applies.
    ScopedEnvFolder ports("VELTRIM_PORTS_DIR"); // empty folder: only the built-in mapping
    const MappingCase& c = GetParam();
    EXPECT_EQ(ComPorts::devicePath(c.com), QString::fromLatin1(c.path)) << "COM" << c.com;
    EXPECT_EQ(ComPorts::defaultDevicePath(c.com), QString::fromLatin1(c.path));
    // An empty path means the number has no mapping, so there is nothing to reverse.
    if (*c.path) {
        EXPECT_EQ(ComPorts::defaultComNumber(QString::fromLatin1(c.path)), c.com);
    }
}

// The first and last number of each family, plus the values just outside the mapped range 1–96.
INSTANTIATE_TEST_SUITE_P(Table, DefaultMapping,
                         ::testing::Values(MappingCase{1, "/dev/ttyS0"}, MappingCase{3, "/dev/ttyS2"},
                                           MappingCase{32, "/dev/ttyS31"}, MappingCase{33, "/dev/ttyUSB0"},
                                           MappingCase{40, "/dev/ttyUSB7"}, MappingCase{64, "/dev/ttyUSB31"},
                                           MappingCase{65, "/dev/ttyACM0"}, MappingCase{96, "/dev/ttyACM31"},
                                           MappingCase{0, ""}, MappingCase{-1, ""}, MappingCase{97, ""},
                                           MappingCase{127, ""}, MappingCase{128, ""}));

TEST(ComPortsReverse, OtherPathsHaveNoNumber)
{
    // Out of range, missing digits, non-digits, other tty families and the empty path all give 0.
    for (const char* path : {"/dev/ttyS32", "/dev/ttyUSB", "/dev/ttyACMx", "/dev/pts/3", "/dev/ttyAMA0", ""})
        EXPECT_EQ(ComPorts::defaultComNumber(QString::fromLatin1(path)), 0) << path;
}

TEST(ComPortsFolder, EnvironmentNamesTheFolder)
{
    ScopedEnvFolder ports("VELTRIM_PORTS_DIR");
    EXPECT_EQ(ComPorts::portsFolder(), ports.path());
}

TEST(ComPortsFolder, DefaultsToUserConfig)
{
    // The variable is saved and restored only if it was set, so later tests in the same process
    // see it unchanged.
    const QByteArray old = qgetenv("VELTRIM_PORTS_DIR");
    const bool had = qEnvironmentVariableIsSet("VELTRIM_PORTS_DIR");
    qunsetenv("VELTRIM_PORTS_DIR");
    EXPECT_EQ(ComPorts::portsFolder(), QDir::homePath() + "/.config/Veltrim/ports");
    if (had)
        qputenv("VELTRIM_PORTS_DIR", old);
}

TEST(ComPortsFolder, EntriesWinOverTheDefaults)
{
    ScopedEnvFolder ports("VELTRIM_PORTS_DIR");
    ports.addSymlink("COM3", "/dev/pts/7");
    ports.addFile("COM40", "/dev/pts/9\nsecond line is ignored\n");
    ports.addFile("COM100", "  /tmp/sim-link  \n");
    ports.addSymlink("COM5", "relative/pty");
    // A file holding only a blank line names nothing, so COM6 keeps its default.
    ports.addFile("COM6", "\n"); // says nothing: the default stands

    // The link target need not exist.
    EXPECT_EQ(ComPorts::devicePath(3), "/dev/pts/7"); // dangling targets are fine
    // Only the first line of a file is read.
    EXPECT_EQ(ComPorts::devicePath(40), "/dev/pts/9");
    // Surrounding spaces are trimmed, and folder entries reach numbers beyond 96.
    EXPECT_EQ(ComPorts::devicePath(100), "/tmp/sim-link"); // beyond the built-in range
    // A relative link target is resolved against the ports folder.
    EXPECT_EQ(ComPorts::devicePath(5), ports.path() + "/relative/pty");
    EXPECT_EQ(ComPorts::devicePath(6), "/dev/ttyS5");
    EXPECT_EQ(ComPorts::devicePath(4), "/dev/ttyS3");
    // With no entry and no default, the result is the empty path.
    EXPECT_EQ(ComPorts::devicePath(101), "");
}

TEST(ComPortsFolder, SymlinkGivesItsOwnTextNotTheFinalTarget)
{
    ScopedEnvFolder ports("VELTRIM_PORTS_DIR");
    ports.addFile("real-device", "");
    ports.addSymlink("middle", ports.filePath("real-device"));
    ports.addSymlink("COM7", ports.filePath("middle"));
    // Only one level of link is read, so COM7 gives middle rather than real-device.
    EXPECT_EQ(ComPorts::devicePath(7), ports.filePath("middle"));
}

// A small sysfs tree as the kernel links it: class/tty/<tty> -> devices/.../<tty>, with a
// device link from there to the port or interface device.
class FakeSysTree {
public:
    // class/tty is created up front because every add method links its tty there.
    explicit FakeSysTree(const fs::path& root) : m_root(root) { fs::create_directories(m_root / "class" / "tty"); }

    void addUsbSerial(const std::string& tty, bool withStrings)
    {
        // The vendor and product ids sit on the USB device 1-2, while the tty sits under port
        // directory <tty> inside interface 1-2:1.0.
        const fs::path usb = m_root / "devices" / "pci0000:00" / "usb1" / "1-2";
        const fs::path iface = usb / "1-2:1.0";
        const fs::path port = iface / tty;
        fs::create_directories(port / "tty" / tty);
        write(usb / "idVendor", "0403\n");
        write(usb / "idProduct", "6001\n");
        if (withStrings) {
            write(usb / "manufacturer", "Orvane Ltd.\n");
            write(usb / "product", "Orvane Virtual COM Port for USB\n");
        }
        fs::create_directories(m_root / "bus" / "usb-serial" / "drivers" / "ftdi_sio");
        fs::create_directories(m_root / "module" / "usbserial");
        write(m_root / "module" / "usbserial" / "version", "v2.0\n");
        // The driver link goes from the port to ftdi_sio, whose module link reaches usbserial and
        // its version file.
        fs::create_directory_symlink(
            fs::relative(m_root / "module" / "usbserial", m_root / "bus" / "usb-serial" / "drivers" / "ftdi_sio"),
            m_root / "bus" / "usb-serial" / "drivers" / "ftdi_sio" / "module");
        fs::create_directory_symlink(fs::relative(m_root / "bus" / "usb-serial" / "drivers" / "ftdi_sio", port),
                                     port / "driver");
        // From port/tty/<tty>, three levels up is the interface, and <tty> there is the port
        // directory itself.
        fs::create_directory_symlink("../../../" + tty, port / "tty" / tty / "device");
        linkClass(tty, port / "tty" / tty);
    }

    void addAcm(const std::string& tty)
    {
        // For ACM the tty hangs off the interface, which holds the driver link. There are no
        // manufacturer or module links, so provider and version stay empty.
        const fs::path usb = m_root / "devices" / "pci0000:00" / "usb1" / "1-3";
        const fs::path iface = usb / "1-3:1.0";
        fs::create_directories(iface / "tty" / tty);
        write(usb / "idVendor", "1a2b\n");
        write(usb / "idProduct", "0042\n");
        // A non-ASCII product string checks that the text is decoded as UTF-8.
        write(usb / "product", "(株)Orvane USB仮想COMポート\n");
        fs::create_directories(m_root / "bus" / "usb" / "drivers" / "cdc_acm");
        fs::create_directory_symlink(fs::relative(m_root / "bus" / "usb" / "drivers" / "cdc_acm", iface),
                                     iface / "driver");
        // Three levels up from iface/tty/<tty> is the USB device, and 1-3:1.0 there leads back to
        // the interface.
        fs::create_directory_symlink("../../../1-3:1.0", iface / "tty" / tty / "device");
        linkClass(tty, iface / "tty" / tty);
    }

    void addPlatform(const std::string& tty)
    {
        const fs::path dev = m_root / "devices" / "platform" / "serial8250";
        fs::create_directories(dev / "tty" / tty);
        fs::create_directories(m_root / "bus" / "platform" / "drivers" / "serial8250");
        fs::create_directory_symlink(fs::relative(m_root / "bus" / "platform" / "drivers" / "serial8250", dev),
                                     dev / "driver");
        // Three levels up reaches devices/platform, whose serial8250 is the device holding the
        // driver link and nothing else.
        fs::create_directory_symlink("../../../serial8250", dev / "tty" / tty / "device");
        linkClass(tty, dev / "tty" / tty);
    }

    void addVirtual(const std::string& tty)
    {
        // A virtual tty gets no device or driver link.
        const fs::path dir = m_root / "devices" / "virtual" / "tty" / tty;
        fs::create_directories(dir);
        linkClass(tty, dir);
    }

private:
    static void write(const fs::path& path, const std::string& text)
    {
        // The text is written as given, trailing newline included, and the tests expect that
        // newline stripped from the results.
        std::ofstream(path, std::ios::binary | std::ios::trunc) << text;
    }
    void linkClass(const std::string& tty, const fs::path& dir)
    {
        // A relative link keeps the tree working wherever the temporary folder lives.
        fs::create_directory_symlink(fs::relative(dir, m_root / "class" / "tty"), m_root / "class" / "tty" / tty);
    }
    fs::path m_root;
};

class DriverInfoTest : public ::testing::Test {
protected:
    ScopedEnvFolder sys{"PORTSCOUT_SYSFS_ROOT"};
    ScopedEnvFolder ports{"VELTRIM_PORTS_DIR"};
    // Members initialise in declaration order, so sys exists before tree reads its path.
    FakeSysTree tree{fs::path(sys.path().toStdString())};
};

TEST_F(DriverInfoTest, UsbSerialAdapterGivesEveryField)
{
    tree.addUsbSerial("ttyUSB0", true);
    // COM33 is ttyUSB0 by the default mapping.
    const DriverInfo info = ComPorts::driverInfo(33);
    EXPECT_EQ(info.hardwareId, "0403:6001");
    EXPECT_EQ(info.descriptor, "Orvane Virtual COM Port for USB");
    EXPECT_EQ(info.provider, "Orvane Ltd.");
    EXPECT_EQ(info.driver, "ftdi_sio");
    EXPECT_EQ(info.version, "v2.0");
    EXPECT_EQ(info.date, "");
}

TEST_F(DriverInfoTest, MissingStringsStayEmpty)
{
    tree.addUsbSerial("ttyUSB0", false);
    const DriverInfo info = ComPorts::driverInfoForDevice("/dev/ttyUSB0");
    EXPECT_EQ(info.hardwareId, "0403:6001");
    EXPECT_EQ(info.descriptor, "");
    EXPECT_EQ(info.provider, "");
}

TEST_F(DriverInfoTest, CdcAcmReaderKeepsUtf8ProductString)
{
    tree.addAcm("ttyACM2");
    // COM67 is ttyACM2.
    const DriverInfo info = ComPorts::driverInfo(67);
    EXPECT_EQ(info.hardwareId, "1a2b:0042");
    EXPECT_EQ(info.descriptor, QString::fromUtf8("(株)Orvane USB仮想COMポート"));
    EXPECT_EQ(info.driver, "cdc_acm");
    EXPECT_EQ(info.version, "");
}

TEST_F(DriverInfoTest, OnBoardUartHasOnlyItsDriver)
{
    tree.addPlatform("ttyS0");
    const DriverInfo info = ComPorts::driverInfo(1);
    EXPECT_EQ(info.driver, "serial8250");
    EXPECT_EQ(info.hardwareId, "");
    EXPECT_EQ(info.descriptor, "");
    EXPECT_EQ(info.provider, "");
}

TEST_F(DriverInfoTest, PortsFolderEntryLeadsToTheDevice)
{
    tree.addUsbSerial("ttyUSB0", true);
    // The folder maps COM9 to ttyUSB0, and the sysfs lookup follows that path.
    ports.addFile("COM9", "/dev/ttyUSB0\n");
    EXPECT_EQ(ComPorts::driverInfo(9).hardwareId, "0403:6001");
}

TEST_F(DriverInfoTest, VirtualAbsentAndUnmappedPortsAreAllEmpty)
{
    tree.addVirtual("ptmx");
    // COM2 (ttyS1) and COM34 (ttyUSB1) are absent from the tree, and 0 and 120 map to no path.
    for (int com : {2, 34, 0, 120}) { // ttyS1 and ttyUSB1 are absent from the tree
        const DriverInfo info = ComPorts::driverInfo(com);
        EXPECT_TRUE(info.driver.isEmpty() && info.hardwareId.isEmpty() && info.descriptor.isEmpty() &&
                    info.provider.isEmpty() && info.version.isEmpty() && info.date.isEmpty())
            << "COM" << com;
    }
    // ptmx exists in the tree but, being virtual, has no device link to read.
    const DriverInfo pty = ComPorts::driverInfoForDevice("/dev/ptmx");
    EXPECT_TRUE(pty.driver.isEmpty() && pty.hardwareId.isEmpty());
}

} // namespace
