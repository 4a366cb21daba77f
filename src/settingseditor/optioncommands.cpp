/*
 * Turns the Sort frame into reader commands: one OUTFORM line for the order, then three SET lines
 * for each of the four labels, thirteen lines in all.
 */
#include "settingseditor/optioncommands.h"

namespace OptionCommands {

QStringList SymbologyEntries()
{
    return {"?:any symbol",  "A:Code39",       "C:Code128", "d:DataMatrix(ECC200)",
            "E:JAN/EAN/UPC", "F:Codabar(NW7)", "I:ITF",     "L:PDF417",
            "U:MaxiCode",    "Q:QR-Code",      "e:EAN128",  "G:Code93"};
}

QStringList OrderCaptions() { return {"Read oder", "by digit", "char. order", "by symbol"}; }

QStringList Txd(const Sort& s)
{
    // A negative order (no option chosen) is sent as 0; other values pass unchanged.
    QStringList out{QStringLiteral("OUTFORM=%1").arg(s.order < 0 ? 0 : s.order)};
    for (int j = 0; j < 4; ++j) {
        const Label& l = s.labels[j];
        const QString n = QString::number(j + 1);
        out << QStringLiteral("SET=$N") + n + QLatin1Char('-') + l.digits;
        // The two code boxes are joined as they are, so the defaults give "SET=$C1-3F3F".
        out << QStringLiteral("SET=$C") + n + QLatin1Char('-') + l.code1 + l.code2;
        // Only the first character of the chosen entry goes out: "d:DataMatrix(ECC200)" gives
        // "SET=$S1-d".
        out << QStringLiteral("SET=$S") + n + QLatin1Char('-') + l.symbology.left(1);
    }
    return out;
}

} // namespace OptionCommands
