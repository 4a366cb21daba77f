/*
 * Converts dotted IPv4 text to 32-bit values and back, and builds the adapter list either from the
 * override environment variable or from the interfaces that are up. parseList and
 * directedBroadcast both go through parseIPv4, so parseList stores its addresses and
 * directedBroadcast returns its result in plain dotted form.
 */
#include "network/adapters.h"

#include <QNetworkInterface>
#include <QStringList>

namespace Adapters {

bool parseIPv4(const QString& text, quint32& value)
{
    const QStringList parts = text.trimmed().split(QLatin1Char('.'));
    if (parts.size() != 4)
        return false;
    quint32 v = 0;
    for (const QString& part : parts) {
        bool ok = false;
        const uint octet = part.trimmed().toUInt(&ok, 10);
        if (!ok || octet > 255 || part.trimmed().isEmpty())
            return false;
        v = (v << 8) | octet;
    }
    value = v;
    return true;
}

QString formatIPv4(quint32 value)
{
    return QStringLiteral("%1.%2.%3.%4")
        .arg((value >> 24) & 0xFF)
        .arg((value >> 16) & 0xFF)
        .arg((value >> 8) & 0xFF)
        .arg(value & 0xFF);
}

QString directedBroadcast(const QString& address, const QString& mask)
{
    quint32 a = 0, m = 0;
    if (!parseIPv4(address, a) || !parseIPv4(mask, m))
        return {};
    return formatIPv4((a & m) | ~m);
}

QList<AdapterAddress> parseList(const QString& text)
{
    QList<AdapterAddress> list;
    const QStringList pairs = text.split(QLatin1Char(';'), Qt::SkipEmptyParts);
    for (const QString& pair : pairs) {
        const QStringList parts = pair.split(QLatin1Char('/'));
        if (parts.size() != 2)
            continue;
        quint32 a = 0, m = 0;
        // An address of 0 is dropped, as local() drops it; any mask that parses is kept, zero
        // included.
        if (!parseIPv4(parts[0], a) || !parseIPv4(parts[1], m) || a == 0)
            continue;
        list.append({formatIPv4(a), formatIPv4(m)});
    }
    return list;
}

QList<AdapterAddress> local()
{
    if (qEnvironmentVariableIsSet(kOverrideVariable))
        return parseList(qEnvironmentVariable(kOverrideVariable));
    QList<AdapterAddress> list;
    const QList<QNetworkInterface> interfaces = QNetworkInterface::allInterfaces();
    for (const QNetworkInterface& nic : interfaces) {
        if (!nic.flags().testFlag(QNetworkInterface::IsUp))
            continue;
        for (const QNetworkAddressEntry& entry : nic.addressEntries()) {
            const QHostAddress ip = entry.ip();
            if (ip.protocol() != QAbstractSocket::IPv4Protocol || ip.toIPv4Address() == 0)
                continue;
            list.append({ip.toString(), entry.netmask().toString()});
        }
    }
    return list;
}

} // namespace Adapters
