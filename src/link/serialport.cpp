/*
 * Turns a settings text such as "9600,N,8,1" into a SerialFrame by checking its four
 * comma-separated fields in turn; `out` is written only after all four pass, so a failed parse
 * leaves it unchanged.
 */
#include "link/serialport.h"

#include <QStringList>

bool SerialFrame::parse(const QString& text, SerialFrame& out)
{
    const QStringList fields = text.split(QLatin1Char(','));
    if (fields.size() != 4)
        return false;

    bool ok = false;
    const QString speedText = fields[0].trimmed();
    const qint32 speed = speedText.toInt(&ok);
    if (!ok || speed <= 0)
        return false;

    const QString parityText = fields[1].trimmed().toUpper();
    if (parityText.size() != 1 || !QStringLiteral("NEOMS").contains(parityText[0]))
        return false;

    const QString dataText = fields[2].trimmed();
    const int dataBits = dataText.toInt(&ok);
    if (!ok || dataText.size() != 1 || dataBits < 5 || dataBits > 8)
        return false;

    // Stop bits must match one of three exact texts after trimming, so "1.0" or "2.5" fails; 1.5
    // is stored as 15 so the value stays an integer.
    const QString stopText = fields[3].trimmed();
    int stopBits10 = 0;
    if (stopText == QLatin1String("1"))
        stopBits10 = 10;
    else if (stopText == QLatin1String("1.5"))
        stopBits10 = 15;
    else if (stopText == QLatin1String("2"))
        stopBits10 = 20;
    else
        return false;

    out.speed = speed;
    out.parity = parityText[0].toLatin1();
    out.dataBits = dataBits;
    out.stopBits10 = stopBits10;
    return true;
}
