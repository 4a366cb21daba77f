#pragma once

#include <QList>
#include <QString>

// The PC's IPv4 addresses with their masks, as the IP search walks them.
struct AdapterAddress {
    QString address;
    QString mask;
};

namespace Adapters {

// The environment variable that replaces the adapter list ("address/mask;address/mask…").
// Tests, benchmarks and demos set it to loopback addresses so that nothing is ever broadcast on
// a real network.
inline constexpr const char* kOverrideVariable = "VELTRIM_ADAPTERS";

// "127.0.0.1/255.255.255.0;127.1.0.1/255.255.0.0" → the pairs; blanks around parts are
// ignored, a pair without a valid address or mask is skipped.
QList<AdapterAddress> parseList(const QString& text);

// The override when the variable is set, else every IPv4 address of every adapter that is up.
// 0.0.0.0 never appears.
QList<AdapterAddress> local();

// (address AND mask) OR (NOT mask), dotted decimal; empty when either is not an IPv4 address.
// Octets written with leading zeros ("192.168.001.010") are decimal.
QString directedBroadcast(const QString& address, const QString& mask);

// Dotted IPv4 text → 32-bit value, leading zeros decimal; false when it is not four octets.
bool parseIPv4(const QString& text, quint32& value);
QString formatIPv4(quint32 value);

} // namespace Adapters
