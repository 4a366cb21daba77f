#pragma once

#include <QString>

// What the port panel shows about the driver behind a port. On Linux there is no driver
// registry; the fields come from sysfs for the tty behind the port and stay empty where the
// kernel does not tell.
struct DriverInfo {
    QString date;       // no driver date exists on Linux: always empty
    QString descriptor; // USB product string
    QString version;    // version of the driver's kernel module, when it declares one
    QString hardwareId; // USB "idVendor:idProduct", e.g. "1a2b:0042"
    QString provider;   // USB manufacturer string
    QString driver;     // kernel driver bound to the device (ftdi_sio, cdc_acm, serial8250 ...)
};

// Port numbers as settings and dialogs know them ("COM n") mapped onto Linux tty devices.
// An entry COMn in the ports folder (a symlink, or a file whose first line is the path) wins;
// otherwise COM1-32 are /dev/ttyS0-31, COM33-64 /dev/ttyUSB0-31, COM65-96 /dev/ttyACM0-31.
namespace ComPorts {

// Port lists in dialogs run to this number.
inline constexpr int kMaxPortNumber = 127;

// $VELTRIM_PORTS_DIR, else ~/.config/Veltrim/ports.
QString portsFolder();

// The device path for the port, or empty when the number maps to nothing.
QString devicePath(int comNumber);

// The built-in mapping alone (no ports folder); empty outside 1-96.
QString defaultDevicePath(int comNumber);

// The reverse of the built-in mapping: /dev/ttyUSB3 -> 36; 0 for any other path.
int defaultComNumber(const QString& devicePath);

// $PORTSCOUT_SYSFS_ROOT, else /sys.
QString sysfsRoot();

// Driver information of the device behind the port number / device path.
DriverInfo driverInfo(int comNumber);
DriverInfo driverInfoForDevice(const QString& devicePath);

} // namespace ComPorts
