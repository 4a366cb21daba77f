/*
 * Maps "COM n" numbers to Linux tty device paths and gathers driver details for a port from sysfs.
 * devicePath first looks for an entry COMn in the ports folder: a symlink gives the link's own
 * text, and a file gives its first line. Without a usable entry it falls back to the built-in
 * ttyS/ttyUSB/ttyACM ranges. driverInfoForDevice resolves a path to the kernel's tty name, follows
 * the sysfs device and driver links, and walks up to the USB device for its ids and strings.
 * Environment variables can point both the ports folder and the sysfs root elsewhere, so other
 * trees can stand in.
 */
#include "link/comports.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <unistd.h>

namespace ComPorts {

namespace {

// Gives empty when the file cannot be opened; otherwise it reads at most 4096 bytes of the first
// line, decoded as UTF-8 and trimmed, so the newline that ends sysfs attributes is gone.
QString readFirstLine(const QString& path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return {};
    return QString::fromUtf8(file.readLine(4096)).trimmed();
}

// sysfs attribute files end with a newline; unknown attributes simply do not exist.
QString readAttribute(const QDir& dir, const char* name)
{
    return readFirstLine(dir.filePath(QString::fromLatin1(name)));
}

// The last path element of a symlink's target: sysfs names drivers and modules this way.
QString linkTargetName(const QString& linkPath)
{
    // Anything that is not a symlink gives empty.
    const QFileInfo info(linkPath);
    if (!info.isSymLink())
        return {};
    // Only the last element of the target counts: a driver link ending in ".../drivers/ftdi_sio"
    // gives "ftdi_sio".
    return QFileInfo(info.symLinkTarget()).fileName();
}

} // namespace

QString portsFolder()
{
    // A set variable replaces the home-folder default outright; whether that folder exists is not
    // checked.
    const QString fromEnv = qEnvironmentVariable("VELTRIM_PORTS_DIR");
    if (!fromEnv.isEmpty())
        return fromEnv;
    return QDir::homePath() + QStringLiteral("/.config/Veltrim/ports");
}

QString defaultDevicePath(int comNumber)
{
    // Each range maps 32 numbers onto indexes 0-31: COM1 gives /dev/ttyS0, COM40 gives
    // /dev/ttyUSB7 and COM65 gives /dev/ttyACM0; 0, negatives and 97 upwards give empty.
    if (comNumber >= 1 && comNumber <= 32)
        return QStringLiteral("/dev/ttyS%1").arg(comNumber - 1);
    if (comNumber >= 33 && comNumber <= 64)
        return QStringLiteral("/dev/ttyUSB%1").arg(comNumber - 33);
    if (comNumber >= 65 && comNumber <= 96)
        return QStringLiteral("/dev/ttyACM%1").arg(comNumber - 65);
    return {};
}

int defaultComNumber(const QString& devicePath)
{
    struct Range {
        const char* prefix;
        int first;
    };
    static const Range ranges[] = {{"/dev/ttyS", 1}, {"/dev/ttyUSB", 33}, {"/dev/ttyACM", 65}};
    for (const Range& r : ranges) {
        const QString prefix = QString::fromLatin1(r.prefix);
        if (!devicePath.startsWith(prefix))
            continue;
        // The rest of the path after the prefix must be a whole number: "/dev/ttyUSB3" gives 33 +
        // 3 = 36, while "/dev/ttyUSB3a" fails to parse and "/dev/ttyS32" is out of range, both
        // giving 0.
        bool ok = false;
        const QString digits = devicePath.mid(prefix.size());
        const int index = digits.toInt(&ok);
        // toInt takes a leading '+', so "/dev/ttyUSB+3" is refused separately to keep the mapping
        // one-to-one.
        if (ok && !digits.startsWith(QLatin1Char('+')) && index >= 0 && index <= 31)
            return r.first + index;
    }
    return 0;
}

QString devicePath(int comNumber)
{
    // Numbers below 1 name nothing, even when a COM0 entry exists in the folder.
    if (comNumber < 1)
        return {};
    const QDir folder(portsFolder());
    const QString entry = folder.filePath(QStringLiteral("COM%1").arg(comNumber));
    const QFileInfo info(entry);
    if (info.isSymLink()) {
        // The link's own text: a link to a pseudo-terminal must name /dev/pts/N, not whatever
        // the target resolves to later. A relative link is relative to the folder.
        QString target = QFile::symLinkTarget(entry);
        const QByteArray raw = QFile::encodeName(entry);
        char buffer[4096];
        const ssize_t n = ::readlink(raw.constData(), buffer, sizeof buffer - 1);
        if (n > 0)
            target = QFile::decodeName(QByteArray(buffer, int(n)));
        // A relative target such as "../pts/3" is joined to the ports folder and cleaned
        // textually, without following any further links.
        if (QDir::isRelativePath(target))
            target = QDir::cleanPath(folder.absoluteFilePath(target));
        return target;
    }
    // An empty or unreadable file falls through to the built-in mapping, as does a missing entry
    // or a folder entry of any other type.
    if (info.isFile()) {
        const QString path = readFirstLine(entry);
        if (!path.isEmpty())
            return path;
    }
    return defaultDevicePath(comNumber);
}

QString sysfsRoot()
{
    const QString fromEnv = qEnvironmentVariable("PORTSCOUT_SYSFS_ROOT");
    return fromEnv.isEmpty() ? QStringLiteral("/sys") : fromEnv;
}

DriverInfo driverInfo(int comNumber)
{
    // Numbers that map to no path give a DriverInfo with every field empty.
    const QString path = devicePath(comNumber);
    if (path.isEmpty())
        return {};
    return driverInfoForDevice(path);
}

DriverInfo driverInfoForDevice(const QString& path)
{
    DriverInfo info;
    // /dev/serial/by-id/... and ports-folder links lead to the kernel's tty name.
    const QFileInfo deviceFile(path);
    // canonicalFilePath follows every link, so a /dev/serial/by-id/... path ends as, for example,
    // /dev/ttyUSB0, giving the tty name "ttyUSB0"; a path that does not exist is used as given.
    const QString resolved = deviceFile.exists() ? deviceFile.canonicalFilePath() : path;
    const QString ttyName = QFileInfo(resolved).fileName();
    if (ttyName.isEmpty())
        return info;

    const QString root = sysfsRoot();
    const QString classEntry = root + QStringLiteral("/class/tty/") + ttyName;
    const QString deviceLink = classEntry + QStringLiteral("/device");
    // The canonical path is empty when the class entry or its device link is missing.
    const QString deviceDir = QFileInfo(deviceLink).canonicalFilePath();
    if (deviceDir.isEmpty())
        return info; // virtual ttys (pseudo-terminals, consoles) have no device

    // The module version is looked up only when the driver has a module link; otherwise version
    // stays empty, and so does driver when the driver link is missing.
    info.driver = linkTargetName(deviceDir + QStringLiteral("/driver"));
    const QString module = linkTargetName(deviceDir + QStringLiteral("/driver/module"));
    if (!module.isEmpty())
        info.version = readFirstLine(root + QStringLiteral("/module/") + module + QStringLiteral("/version"));

    // Walk up from the port to the USB device that carries the vendor and product ids.
    const QString canonicalRoot = QFileInfo(root).canonicalFilePath();
    QDir dir(deviceDir);
    for (int depth = 0; depth < 8; ++depth) {
        if (dir.exists(QStringLiteral("idVendor")) && dir.exists(QStringLiteral("idProduct"))) {
            const QString vendor = readAttribute(dir, "idVendor");
            const QString product = readAttribute(dir, "idProduct");
            if (!vendor.isEmpty() && !product.isEmpty())
                info.hardwareId = vendor + QLatin1Char(':') + product;
            info.descriptor = readAttribute(dir, "product");
            info.provider = readAttribute(dir, "manufacturer");
            break;
        }
        if (!dir.cdUp() || dir.absolutePath() == canonicalRoot || dir.isRoot())
            break;
    }
    return info;
}

} // namespace ComPorts
