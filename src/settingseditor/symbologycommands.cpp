/*
 * Translates each symbology frame into the lines its Txd button sends: a SET line for the enable
 * state and options, a DIGIT line and an EDIT line for the two digit ranges, then the symbology's
 * extra flags. Letter and Suffix name a symbology the way the commands need it; RSS and Composite
 * share EAN128's letter and are told apart only by their suffix. StartFrame gives the starting
 * values, and PageOrder gives the order in which frames are sent for a Separate Barcode choice.
 * The Barcode helpers cover the all-enable and all-disable commands.
 */
#include "settingseditor/symbologycommands.h"

#include "settingseditor/settingrules.h"

namespace SymbologyCommands {

namespace {

// Uppercase two-digit hexadecimal: 23 gives "17", 5 gives "05".
QString Hex2(int v) { return QStringLiteral("%1").arg(v, 2, 16, QLatin1Char('0')).toUpper(); }

// No check gives 1, check with transmit gives 2, and check without transmit gives 3.
int CheckDigitValue(bool check, bool transmit)
{
    if (!check)
        return 1;
    return transmit ? 2 : 3;
}

QString Flag(bool on) { return on ? QStringLiteral("1") : QStringLiteral("0"); }
// The JAN / EAN / UPC boxes are the other way round: ticked sends 0.
QString Inverted(bool on) { return on ? QStringLiteral("0") : QStringLiteral("1"); }

// Reparses the typed text so that only its leading number is sent: "12ab" gives "12" and an empty
// box gives "0".
QString Digits(const QString& text) { return QString::number(SettingRules::LeadingNumber(text)); }

QStringList Extras(const Frame& f)
{
    switch (f.symbology) {
    case Symbology::Code39: return {QStringLiteral("C39SS=") + Flag(f.transmitStSp)};
    case Symbology::EAN128: return {QStringLiteral("EAN128GSS=") + Flag(f.transmitGS)};
    case Symbology::Codabar:
        return {QStringLiteral("CODACS=") + Flag(f.stspCharCase), QStringLiteral("CODASS=") + Flag(f.transmitStSp)};
    case Symbology::JanEanUpc:
        return {
            QStringLiteral("JE13SUM=") + Inverted(f.jan.standardCD),
            QStringLiteral("JE8SUM=") + Inverted(f.jan.shortenedCD),
            QStringLiteral("UASUM=") + Inverted(f.jan.upcACD),
            QStringLiteral("UESUM=") + Inverted(f.jan.upcECD),
            QStringLiteral("UPCANS=") + Inverted(f.jan.upcANumberSystem),
            QStringLiteral("UPCENS=") + Inverted(f.jan.upcENumberSystem),
            QStringLiteral("UPCTX=") + QString::number(f.jan.upcOutputDigits == 1 ? 1 : 0),
            QStringLiteral("UPCE=") + Inverted(f.jan.upcEConversion),
        };
    default: return {};
    }
}

} // namespace

// Page 1 gets the first seven enumerators in declaration order; any other page number gets the
// last seven.
std::array<Symbology, 7> PageOrder(int page)
{
    if (page == 1)
        return {Symbology::Code39, Symbology::Code128, Symbology::EAN128,   Symbology::Codabar,
                Symbology::Code93, Symbology::ITF,     Symbology::JanEanUpc};
    return {Symbology::PDF417,    Symbology::MaxiCode, Symbology::RSS,   Symbology::DataMatrix,
            Symbology::Composite, Symbology::QRCode,   Symbology::Postal};
}

QChar Letter(Symbology s)
{
    switch (s) {
    case Symbology::Code39: return QLatin1Char('A');
    case Symbology::Code128: return QLatin1Char('C');
    case Symbology::EAN128:
    // RSS and Composite share 'e' with EAN128; Suffix keeps their commands apart.
    case Symbology::RSS:
    case Symbology::Composite: return QLatin1Char('e');
    case Symbology::Codabar: return QLatin1Char('F');
    case Symbology::Code93: return QLatin1Char('G');
    case Symbology::ITF: return QLatin1Char('I');
    case Symbology::JanEanUpc: return QLatin1Char('E');
    case Symbology::PDF417: return QLatin1Char('L');
    case Symbology::MaxiCode: return QLatin1Char('U');
    case Symbology::QRCode: return QLatin1Char('Q');
    case Symbology::DataMatrix: return QLatin1Char('d');
    case Symbology::Postal: return QLatin1Char('p');
    }
    return QLatin1Char('?');
}

QString Suffix(Symbology s)
{
    if (s == Symbology::RSS)
        return QStringLiteral("-RSS");
    if (s == Symbology::Composite)
        return QStringLiteral("-CC");
    return {};
}

Frame StartFrame(Symbology s)
{
    Frame f;
    f.symbology = s;
    if (s == Symbology::ITF)
        f.readMin = QStringLiteral("6");
    return f;
}

QString SetValue(const Frame& f)
{
    // RSS and Composite send a two-digit hexadecimal bit mask, "00" when disabled; all others send
    // a decimal value, "0" when disabled.
    if (f.symbology == Symbology::RSS || f.symbology == Symbology::Composite) {
        if (!f.enabled)
            return QStringLiteral("00");
        int sum = 0;
        if (f.symbology == Symbology::RSS) {
            // Bit i is set for each ticked RSS kind; all five ticked give 31, sent as "1F".
            for (int i = 0; i < 5; ++i)
                if (f.rssKinds[i])
                    sum += 1 << i;
        } else {
            // Example: all three kinds with Linear output give 1+2+4+16 = 23, sent as "17".
            sum += (f.upcComposite ? 1 : 0) + (f.rssComposite ? 2 : 0) + (f.code128Composite ? 4 : 0);
            if (f.output == CompositeOutput::Linear)
                sum += 16;
            else if (f.output == CompositeOutput::EAN128)
                sum += 32;
        }
        return Hex2(sum);
    }
    if (!f.enabled)
        return QStringLiteral("0");
    // Enabled symbologies without options of their own send 1.
    int v = 1;
    switch (f.symbology) {
    // Full ASCII adds 3, so Code39 sends 1 to 6; for example, check with transmit plus full ASCII
    // gives 5.
    case Symbology::Code39: v = CheckDigitValue(f.checkDigits, f.transmitCD) + (f.fullAscii ? 3 : 0); break;
    case Symbology::Codabar:
    case Symbology::ITF: v = CheckDigitValue(f.checkDigits, f.transmitCD); break;
    case Symbology::QRCode: v = f.darkLight + 1; break;
    // darkLight 0..2 becomes 1..3, and rectangle adds 4; for example, option 1 with rectangle
    // gives 6.
    case Symbology::DataMatrix: v = f.darkLight + 1 + (f.rectangle ? 4 : 0); break;
    // Postal sends the selected kind itself when enabled.
    case Symbology::Postal: v = f.postalKind; break;
    default: break;
    }
    return QString::number(v);
}

QStringList Txd(const Frame& f)
{
    const QChar l = Letter(f.symbology);
    const QString suffix = Suffix(f.symbology);
    // Example: an enabled StartFrame(Symbology::RSS) gives "SET=eM1F-RSS", "DIGIT=e1,2047-RSS" and
    // "EDIT=e1,2047-RSS".
    QStringList out{
        QStringLiteral("SET=") + l + QLatin1Char('M') + SetValue(f) + suffix,
        QStringLiteral("DIGIT=") + l + Digits(f.readMin) + QLatin1Char(',') + Digits(f.readMax) + suffix,
        QStringLiteral("EDIT=") + l + Digits(f.editMin) + QLatin1Char(',') + Digits(f.editMax) + suffix,
    };
    out << Extras(f);
    return out;
}

// Every tag other than 1, 2, 4 and 5 gives Separate, including out-of-range tags.
BarcodeChoice ChoiceFromTag(int tag)
{
    switch (tag) {
    case 1:
    case 4: return BarcodeChoice::AllEnable;
    case 2:
    case 5: return BarcodeChoice::AllDisable;
    default: return BarcodeChoice::Separate;
    }
}

QStringList BarcodeTxd(BarcodeChoice choice)
{
    switch (choice) {
    case BarcodeChoice::AllEnable: return {QStringLiteral("SET=#M1")};
    case BarcodeChoice::AllDisable: return {QStringLiteral("SET=#M0")};
    default: return {};
    }
}

// Any kind outside 1..4, including 5, 0 or a negative value, moves to 1.
int NextPostalKind(int kind) { return kind >= 1 && kind < 5 ? kind + 1 : 1; }

QString PostalCaption(int kind)
{
    switch (kind) {
    case 1: return QStringLiteral("POSTNET");
    case 2: return QStringLiteral("Japan Post");
    case 3: return QStringLiteral("Australia Post");
    case 4: return QStringLiteral("PLANET");
    case 5: return QStringLiteral("POSTNET && PLANET");
    default: return {};
    }
}

QString Caption(Symbology s)
{
    switch (s) {
    case Symbology::Code39: return QStringLiteral("Code39");
    case Symbology::Code128: return QStringLiteral("Code128");
    case Symbology::EAN128: return QStringLiteral("EAN128");
    case Symbology::Codabar: return QStringLiteral("Codabar (NW7)");
    case Symbology::Code93: return QStringLiteral("Code93");
    case Symbology::ITF: return QStringLiteral("ITF");
    case Symbology::JanEanUpc: return QStringLiteral("JAN / EAN / UPC");
    case Symbology::PDF417: return QStringLiteral("PDF417");
    case Symbology::MaxiCode: return QStringLiteral("MaxiCode");
    case Symbology::RSS: return QStringLiteral("RSS");
    case Symbology::DataMatrix: return QStringLiteral("DataMatrix (ECC200)");
    case Symbology::Composite: return QStringLiteral("Composite");
    case Symbology::QRCode: return QStringLiteral("QR Code");
    case Symbology::Postal: return QStringLiteral("Postal");
    }
    return {};
}

} // namespace SymbologyCommands
