#pragma once

#include <QString>
#include <QStringList>
#include <array>

// Tabs "Symbology (Page&1)" and "Symbology (Page&2)": each symbology frame as plain values and
// the commands its "Txd" sends. No widgets here. Defaults are the window's start state.
namespace SymbologyCommands {

enum class Symbology {
    Code39,
    Code128,
    EAN128,
    Codabar,
    Code93,
    ITF,
    JanEanUpc, // page 1
    PDF417,
    MaxiCode,
    RSS,
    DataMatrix,
    Composite,
    QRCode,
    Postal, // page 2
};
inline constexpr int kSymbologyCount = 14;

// The order the "Separate" choice of a Barcode frame presses the "Txd" buttons in.
std::array<Symbology, 7> PageOrder(int page);

// The letter and suffix the reader knows the symbology by ("e" and "-RSS" for RSS).
QChar Letter(Symbology s);
QString Suffix(Symbology s);

// "UPC Output Digits" and the Composite "Output" options.
enum class CompositeOutput { Normal = 0, Linear = 1, EAN128 = 2 };

struct JanEanUpc {
    bool standardCD = true;  // "JAN/EAN Standard CD"
    bool shortenedCD = true; // "JAN/EAN Shortened CD"
    bool upcACD = true;
    bool upcECD = true;
    bool upcANumberSystem = true;
    bool upcENumberSystem = true;
    int upcOutputDigits = 0;    // 0 "12 digits", 1 "13 digits"
    bool upcEConversion = true; // "UPC-E format conversion"
};

struct Frame {
    Symbology symbology = Symbology::Code39;
    // The Enable pair: true "Enable"; false "Disable" or, for Postal at start, neither.
    bool enabled = false;
    QString readMin = QStringLiteral("1");
    QString readMax = QStringLiteral("2047");
    QString editMin = QStringLiteral("1");
    QString editMax = QStringLiteral("2047");

    bool checkDigits = false;  // Code39, Codabar, ITF
    bool transmitCD = true;    // Code39, Codabar, ITF
    bool fullAscii = false;    // Code39
    bool transmitStSp = false; // Code39, Codabar
    bool stspCharCase = false; // Codabar
    bool transmitGS = true;    // EAN128
    int darkLight = 0;         // QR Code, DataMatrix: option 0..2
    bool rectangle = false;    // DataMatrix
    bool upcComposite = true;  // Composite kinds
    bool rssComposite = true;
    bool code128Composite = true;
    CompositeOutput output = CompositeOutput::Normal;
    // RSS kinds: Expanded, Expanded Stacked, Limited, RSS14 (Standard/Truncated), RSS14 Stacked.
    std::array<bool, 5> rssKinds{true, true, true, true, true};
    int postalKind = 2; // 1 POSTNET ... 5 POSTNET && PLANET
    JanEanUpc jan;
};

// The frame as the window starts it: ITF reads from 6 digits.
Frame StartFrame(Symbology s);

// The "v" of "SET=" L "M" v, as sent (hexadecimal pairs for RSS and Composite).
QString SetValue(const Frame& f);
QStringList Txd(const Frame& f);

// Frames "&Barcode (Page1)" / "Barcode (Page2)" with "ALL Enable" or "ALL Disable" chosen:
// tag 1/4 and 2/5. For "Separate" (0/3) the window presses the page's frames instead.
enum class BarcodeChoice { Separate, AllEnable, AllDisable };
BarcodeChoice ChoiceFromTag(int tag);
QStringList BarcodeTxd(BarcodeChoice choice);

// Postal kind button: the kind after `kind` (1 → 2 → ... → 5 → 1) and the captions.
int NextPostalKind(int kind);
QString PostalCaption(int kind);

// The window's frame captions.
QString Caption(Symbology s);

} // namespace SymbologyCommands
