/*
 * Reads the settings file: the whole regular file, at most 1 MiB, is split into lines. Each line
 * is decoded, cut into key and value, unquoted, and dispatched on its exact key to one field with
 * that key's own conversion. Lines without '=' and unknown keys change nothing, and a value that
 * fails its conversion mostly leaves the field as it was. The code page is chosen line by line
 * from JapaneseSystem, so a Japanese line changes how every line after it is decoded.
 */
#include "app/programsettings.h"

#include "app/codepage.h"
#include "app/filehelpers.h"

#include <cmath>
#include <limits>

namespace {

// Leading number of a text as the settings file reads it ("7721abc" → 7721, "x" → 0):
// optional sign, digits, optional fraction.
double LeadingNumber(const QString& text)
{
    const QString t = text.trimmed();
    int i = 0;
    if (i < t.size() && (t[i] == u'+' || t[i] == u'-'))
        ++i;
    const int digitsStart = i;
    while (i < t.size() && t[i].isDigit() && t[i].unicode() < 128)
        ++i;
    if (i < t.size() && t[i] == u'.') {
        ++i;
        while (i < t.size() && t[i].isDigit() && t[i].unicode() < 128)
            ++i;
    }
    if (i == digitsStart)
        return 0.0;
    bool ok = false;
    const double v = t.left(i).toDouble(&ok);
    return ok ? v : 0.0;
}

int32_t NonNegative(int32_t v) { return v < 0 ? 0 : v; }

// Invalid text leaves `target` unchanged; "-5" stores 0 and "2.5" stores 2.
bool SetNonNegative(const QString& value, int32_t& target)
{
    int32_t v;
    if (!SettingsWholeNumber(value, v))
        return false;
    target = NonNegative(v);
    return true;
}

int32_t ModelFromText(const QString& value)
{
    // These are exact comparisons of the leading number: "77-S" gives 77 and family 2, and "7741"
    // gives family 3. "7720.5" matches nothing and gives 0.
    const double n = LeadingNumber(value);
    if (n == 9400)
        return 4;
    if (n == 77)
        return 2;
    if (n == 7720 || n == 7721 || n == 7722)
        return 1;
    if (n == 774 || n == 7741 || n == 7742)
        return 3;
    return 0;
}

int32_t FlowFromText(const QString& value)
{
    if (value == QLatin1String("RTSXonXoff"))
        return 3;
    if (value == QLatin1String("XonXoff"))
        return 1;
    if (value == QLatin1String("RTS"))
        return 2;
    if (value == QLatin1String("None"))
        return 0;
    // Names match only in this exact case. A number is rounded first, so "2.5" gives 2 but "3.5"
    // gives 4, which is out of range and becomes 0, as does any negative value.
    const double n = std::nearbyint(LeadingNumber(value)); // default rounding mode: half to even
    if (n < 0 || n >= 4)
        return 0;
    return static_cast<int32_t>(n);
}

} // namespace

bool SettingsWholeNumber(const QString& text, int32_t& out)
{
    const QString t = text.trimmed();
    if (t.isEmpty())
        return false;
    // Plain decimal text only: no hex, no exponents, no thousands separators.
    int i = 0;
    // A sign is allowed only in front. "1e3", "0x10", "1,000" and "1.2.3" all fail, while "-2.5"
    // passes and rounds to -2.
    if (t[0] == u'+' || t[0] == u'-')
        ++i;
    bool digits = false;
    bool point = false;
    for (; i < t.size(); ++i) {
        const QChar c = t[i];
        if (c >= u'0' && c <= u'9')
            digits = true;
        else if (c == u'.' && !point)
            point = true;
        else
            return false;
    }
    if (!digits)
        return false;
    bool ok = false;
    const double v = t.toDouble(&ok);
    if (!ok || !std::isfinite(v))
        return false;
    const double r = std::nearbyint(v);
    // 2147483647.4 rounds into range, while 2147483648 fails and leaves `out` untouched.
    if (r < std::numeric_limits<int32_t>::min() || r > std::numeric_limits<int32_t>::max())
        return false;
    out = static_cast<int32_t>(r);
    return true;
}

QString CutExeSuffix(const QString& name)
{
    // Only the final four characters go: "Statwright.exe" becomes "Statwright", and "a.exe.txt"
    // stays as it is.
    if (name.endsWith(QLatin1String(".EXE"), Qt::CaseInsensitive))
        return name.left(name.size() - 4);
    return name;
}

void ApplySettingsLine(const QByteArray& rawLine, ProgramSettings& s)
{
    const QString line = CodePage::forSystem(s.JapaneseSystem).toText(rawLine);
    // The first '=' splits the line, so a value may itself hold '='.
    const int eq = line.indexOf(u'=');
    if (eq < 0)
        return;
    const QString key = line.left(eq).trimmed();

    // A ';' in the first column is not a comment mark; one before the '=' makes the line unusable.
    const int semi = line.indexOf(u';', 1);
    if (semi >= 0 && semi < eq)
        return;
    QString value = (semi >= 0 ? line.mid(eq + 1, semi - eq - 1) : line.mid(eq + 1)).trimmed();

    // A quoted value must open with the quote and have a closing one. Text after the closing quote
    // is dropped and spaces inside it are kept; a value like x"y", or one with an unclosed quote,
    // leaves the line unused.
    if (value.contains(u'"')) {
        if (!value.startsWith(u'"'))
            return;
        const int close = value.indexOf(u'"', 1);
        if (close < 0)
            return;
        value = value.mid(1, close - 1);
    }

    int32_t n;
    if (key == QLatin1String("CONNECT"))
        SetNonNegative(value, s.SaveConfigOnConnect);
    else if (key == QLatin1String("TransSet"))
        s.ConverterName = value;
    else if (key == QLatin1String("fenwright"))
        SetNonNegative(value, s.FenwrightMode);
    else if (key == QLatin1String("develop"))
        SetNonNegative(value, s.DevelopMode);
    else if (key == QLatin1String("quoddlex"))
        SetNonNegative(value, s.QuoddlexMode);
    else if (key == QLatin1String("MODEL"))
        s.ModelFamily = ModelFromText(value);
    else if (key == QLatin1String("Interface")) {
        // Kind 2 and every other number are refused, leaving the current link kind in place.
        if (SettingsWholeNumber(value, n) && (n == 0 || n == 1 || n == 3 || n == 4 || n == 5))
            s.InterfaceKind = n;
    } else if (key == QLatin1String("COM"))
        SetNonNegative(value, s.ComPortNumber);
    else if (key == QLatin1String("Frame"))
        s.SerialSettings = value;
    else if (key == QLatin1String("Flow"))
        s.FlowControl = FlowFromText(value);
    else if (key == QLatin1String("USBcompat")) {
        // Only a zero turns the small blocks off; any other value, words and an empty value
        // included, asks for them.
        const bool zero = SettingsWholeNumber(value, n) && n == 0;
        s.ImageBlockSize = zero ? 1280 : 128;
    } else if (key == QLatin1String("TCPADDR"))
        s.TcpRemoteAddress = value;
    else if (key == QLatin1String("TCPPORT"))
        SetNonNegative(value, s.TcpRemotePort);
    else if (key == QLatin1String("UDPADDR"))
        s.UdpRemoteAddress = value;
    else if (key == QLatin1String("BARPORT"))
        SetNonNegative(value, s.BarcodeServerPort);
    else if (key == QLatin1String("BMPPORT"))
        SetNonNegative(value, s.ImageServerPort);
    else if (key == QLatin1String("SERVERADDR"))
        s.ServerListenAddress = value.trimmed();
    else if (key == QLatin1String("DevelopPassword"))
        s.DevelopPassword = value;
    else if (key == QLatin1String("QuoddlexPassword"))
        s.QuoddlexPassword = value;
    else if (key == QLatin1String("MacSuffix"))
        s.MacCommandSuffix = value;
    else if (key == QLatin1String("Japanese")) {
        // Any non-zero number forces 1. A non-number leaves the current setting, which is -1 by
        // default.
        if (SettingsWholeNumber(value, n))
            s.JapaneseSystem = n ? 1 : 0;
    } else if (key == QLatin1String("TimeStamps")) {
        if (SettingsWholeNumber(value, n))
            s.TimeStamps = n != 0;
    } else if (key == QLatin1String("USBReconnect")) {
        if (SettingsWholeNumber(value, n))
            s.UsbReconnect = n != 0;
    }
}

void LoadSettingsFile(const QString& path, ProgramSettings& s)
{
    // A settings file is a few hundred bytes. Anything that is not a plain file of sane size
    // (a device, a pipe, something huge) is passed over like a missing file; reading it
    // whole could keep the program from ever starting.
    constexpr qint64 kMaxSettingsFileBytes = 1024 * 1024;
    const std::optional<QByteArray> content = ReadRegularFile(path, kMaxSettingsFileBytes);
    if (!content)
        return;
    const QByteArray& all = *content;
    // Lines end in CR LF, LF or a lone CR.
    qsizetype start = 0;
    for (qsizetype i = 0; i <= all.size(); ++i) {
        if (i == all.size() || all[i] == '\n' || all[i] == '\r') {
            // i runs one past the end, so a last line with no line break is still applied; i >
            // start skips empty lines.
            if (i > start)
                ApplySettingsLine(all.mid(start, i - start), s);
            // CR LF counts as one break, so "A=1\r\nB=2" gives the lines "A=1" and "B=2".
            if (i + 1 < all.size() && all[i] == '\r' && all[i + 1] == '\n')
                ++i;
            start = i + 1;
        }
    }
}
