/*
 * Turns a link's port information into the port panel's fields and the window caption. Serial
 * settings are split by character position, counted from the end of the text, and a parity letter
 * is given its name. The caption is then built from those split fields.
 */
#include "link/portinfo.h"

#include <algorithm>

QString ParityName(QChar letter)
{
    switch (letter.toUpper().unicode()) {
    case 'E': return QStringLiteral("Even");
    case 'M': return QStringLiteral("Mark");
    case 'N': return QStringLiteral("None");
    case 'O': return QStringLiteral("Odd");
    case 'S': return QStringLiteral("Space");
    // Any other letter gives an empty name, and the caption's frame then has no parity letter.
    default: return QString();
    }
}

void SplitSettingsForPanel(const QString& settings, PortInfo& info)
{
    const int L = static_cast<int>(settings.size());
    // k covers the two extra characters of a "1.5" stop-bit field; any dot in the text is taken to
    // mean one.
    const int k = settings.contains(u'.') ? 2 : 0;
    auto charAt = [&](int pos1) { return (pos1 >= 1 && pos1 <= L) ? settings.mid(pos1 - 1, 1) : QString(); };
    // "9600,N,8,1.5": L=12, k=2, so speed is the first 4 characters, position 6 gives N, position
    // 8 gives 8, and the last 3 give 1.5.
    info.speed = settings.left(std::max(0, L - k - 6));
    const QString parity = charAt(L - k - 4);
    info.parity = parity.isEmpty() ? QString() : ParityName(parity[0]);
    info.dataBits = charAt(L - k - 2);
    info.stopBits = settings.right(std::min(L, k + 1));
}

QString LinkCaption(const PortInfo& info)
{
    if (info.portName.isEmpty())
        return {};
    const QString state = QStringLiteral(" (") + info.state + u')';
    if (info.serialFramesVisible) {
        // "8N1" as terminals write a frame; the parity's name starts with its letter.
        const QString frame = info.dataBits + info.parity.left(1) + info.stopBits;
        return QStringLiteral(" - ") + info.portName + u' ' + info.speed + u' ' + frame + state;
    }
    if (info.portName == QLatin1String("TCP Server"))
        return QStringLiteral(" - ") + info.portName + u' ' + info.address + state;
    return state;
}
