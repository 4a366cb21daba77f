/*
 * Builds the IPFUNC command lines of the image tab from the filter-step lists the window shows.
 * FilterSteps supplies the list entries in English or Japanese. The window keeps the selected
 * entry of each of the five steps in a Slot, and IpFunc reduces each entry to its code and joins
 * the codes. SingleTxd sends slot 0 and SwingTxd sends slots 1 to 8.
 */
#include "settingseditor/imagecommands.h"

namespace ImageCommands {

namespace {

// One list entry in both languages; both texts of a pair start with the same code, so the command
// sent does not depend on the language chosen.
struct Step {
    const char* english;
    const char* japanese;
};

// Codes and texts as the reader documents them; the code is the text before the colon.
constexpr Step kFilterSteps[] = {
    {"0 :", "0 :"},
    {"1 :Erosion 2x2", "1 :黒膨張 2x2"},
    {"2 :Dilation 2x2", "2 :白膨張 2x2"},
    {"3 :Erosion 3x3", "3 :黒膨張 3x3"},
    {"4 :Dilation 3x3", "4 :白膨張 3x3"},
    {"5 :Erosion 5x5", "5 :黒膨張 5x5"},
    {"6 :Dilation 5x5", "6 :白膨張 5x5"},
    {"7 :Erosion 2x1", "7 :黒膨張 2x1"},
    {"8 :Dilation 2x1", "8 :白膨張 2x1"},
    {"9 :Erosion 1x2", "9 :黒膨張 1x2"},
    {"10:Dilation 1x2", "10:白膨張 1x2"},
    {"20:Reverse(White & Black)", "20:白黒反転"},
    {"21:Contrast(Low 12.5% cut)", "21:コントラスト強調(Low 12.5% cut)"},
    {"22:Contrast(Low 25% cut)", "22:コントラスト強調(Low 25% cut)"},
    {"23:Contrast(High 12.5% cut)", "23:コントラスト強調(High 12.5% cut)"},
    {"24:Contrast(high 25% cut)", "24:コントラスト強調(high 25% cut)"},
    {"25:Contrast(Low 12.5% , High 12.5% cut)", "25:コントラスト強調(Low 12.5% , High 12.5% cut)"},
    {"26:Contrast(Low 25% , High 25%cut)", "26:コントラスト強調(Low 25% , High 25%cut)"},
    {"27:Gamma correction(r = 0.5)", "27:ガンマ補正(r = 0.5)"},
    {"40:Smoothing", "40:平滑化フィルタ"},
    {"41:MEDIAN Filter", "41:メディアンフィルタ"},
    {"60:3x3 Filter", "60:3x3 フィルタ"},
    {"61:5x5 Filter", "61:5x5 フィルタ"},
    {"70:Small", "70:画像縮小(速度優先)"},
    {"71:Small", "71:画像縮小(画質優先)"},
};

// Takes the trimmed text before the first colon, or the whole trimmed entry if it has no colon,
// and turns an empty result into "0". Example: "10:Dilation 1x2" gives "10".
QString Code(const QString& entry)
{
    const int colon = entry.indexOf(QLatin1Char(':'));
    const QString code = (colon < 0 ? entry : entry.left(colon)).trimmed();
    return code.isEmpty() ? QStringLiteral("0") : code;
}

} // namespace

QStringList FilterSteps(bool japanese)
{
    QStringList out;
    for (const Step& s : kFilterSteps)
        out << QString::fromUtf8(japanese ? s.japanese : s.english);
    return out;
}

QString IpFunc(int slot, const Slot& steps)
{
    QStringList codes;
    for (const QString& s : steps)
        codes << Code(s);
    // Example: slot 3 with "1 :Erosion 2x2", "20:Reverse(White & Black)" and three entries "0 :"
    // gives "IPFUNC3=1,20,0,0,0".
    return QStringLiteral("IPFUNC%1=").arg(slot) + codes.join(QLatin1Char(','));
}

QStringList SingleTxd(const Slot& slot0) { return {IpFunc(0, slot0)}; }

QStringList SwingTxd(const std::array<Slot, 8>& rows)
{
    QStringList out;
    // rows[i] goes out as slot i+1, so rows[0] is IPFUNC1 and slot 0 never comes from here.
    for (int i = 0; i < 8; ++i)
        out << IpFunc(i + 1, rows[i]);
    return out;
}

} // namespace ImageCommands
