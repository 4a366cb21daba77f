/*
 * Draws every toolbar picture in code as a 24-pixel rounded square, coloured by the command's
 * group, with short white text naming the state. lookOf maps an icon index to that text and
 * colour. caption, picture and icon all go through lookOf, so the text a test reads is the text
 * that is drawn. The two-argument overloads paint a red recording dot over the plain picture.
 */
#include "commands/commandimages.h"

#include "commands/commandbuttons.h"

#include <QFont>
#include <QPainter>

namespace CommandImages {

namespace {

// What one picture shows; an empty text draws a bare coloured square.
struct Look {
    QString text;
    QColor fill;
};

// Groups share a colour so a changed mode is seen at a glance; the text names the state.
Look lookOf(int index)
{
    using namespace CommandImage;
    const QColor trigger(40, 120, 200), mode(90, 150, 60), link(120, 90, 160), log(170, 110, 40), speed(60, 140, 140),
        area(150, 60, 60), plain(110, 110, 110);
    // Eight consecutive indexes from Speed1200; for example Speed1200 + 3 picks "9.6k" from the
    // table.
    if (index >= Speed1200 && index <= Speed1200 + 7) {
        static const char* s[] = {"1.2k", "2.4k", "4.8k", "9.6k", "19k", "38k", "57k", "115k"};
        return {QString::fromLatin1(s[index - Speed1200]), speed};
    }
    // Four sync modes drawn as S0 to S3.
    if (index >= SyncMode0 && index <= SyncMode0 + 3)
        return {QStringLiteral("S%1").arg(index - SyncMode0), mode};
    // Only the three indexes after ComFromSerial are covered here; ComFromSerial itself goes on to
    // the switch.
    if (index >= ComFromSerial + 1 && index <= ComFromSerial + 3) {
        static const char* s[] = {"232", "USB", "2+U"};
        return {QString::fromLatin1(s[index - ComFromSerial - 1]), link};
    }
    if (index >= ComFromNet + 1 && index <= ComFromNet + 3) {
        static const char* s[] = {"232", "NET", "2+N"};
        return {QString::fromLatin1(s[index - ComFromNet - 1]), link};
    }
    // Worked tags: 6 gives w 4 and h 4, so "44"; 24 gives "11". Tags 1 to 4 give h 5, and
    // multiples of 5 have no width, so both fall through to the switch.
    if (index > DecodeArea && index < DecodeArea + 25) {
        // Tag = width index (1..4, 4/4 first) + 5 × height index (1..4).
        const int tag = index - DecodeArea;
        const int w = 5 - tag % 5, h = 5 - tag / 5;
        if (tag % 5 != 0 && h >= 1 && h <= 4)
            return {QStringLiteral("%1%2").arg(w).arg(h), area};
    }
    switch (index) {
    case SyncOn: return {QStringLiteral("g"), trigger};
    case SetupMode: return {QStringLiteral("SET"), trigger};
    case SetupCancel: return {QStringLiteral("STP"), trigger};
    case SnapGray: return {QStringLiteral("iG"), trigger};
    case SnapColor: return {QStringLiteral("iC"), trigger};
    case LogOff: return {QStringLiteral("LOG"), log};
    case LogOn: return {QStringLiteral("REC"), QColor(200, 40, 40)};
    case LogClear: return {QStringLiteral("CLR"), log};
    case LinkRs232c: return {QStringLiteral("232"), link};
    case LinkUsb: return {QStringLiteral("USB"), link};
    case LinkMulti: return {QStringLiteral("MUL"), link};
    case LinkTcp: return {QStringLiteral("TCP"), link};
    case LinkUdp: return {QStringLiteral("UDP"), link};
    case Close: return {QStringLiteral("X"), plain};
    case ContinueRunning: return {QStringLiteral("■"), mode};
    case ContinueStopped: return {QStringLiteral("▶"), mode};
    case TestSetting: return {QStringLiteral("T1"), mode};
    case TestDefault: return {QStringLiteral("T0"), mode};
    case CameraOn: return {QStringLiteral("C+"), mode};
    case CameraOff: return {QStringLiteral("C-"), mode};
    case ClipOn: return {QStringLiteral("[+]"), area};
    case ClipOff: return {QStringLiteral("[ ]"), area};
    case SensingOff: return {QStringLiteral("LF0"), mode};
    case SensingOn: return {QStringLiteral("LF1"), mode};
    case SetupImager: return {QStringLiteral("CFG"), plain};
    case LoadConfig: return {QStringLiteral("LD"), plain};
    case SaveConfig: return {QStringLiteral("SV"), plain};
    // Any index not matched above gets the neutral grey square with no text.
    default: return {QString(), plain};
    }
}

} // namespace

// Only the text is needed here, so nothing is drawn.
QString caption(int index) { return lookOf(index).text; }

QPixmap picture(int index)
{
    const Look look = lookOf(index);
    QPixmap pm(kSize, kSize);
    // Transparent fill so the corners outside the rounded square show what lies behind the button.
    pm.fill(Qt::transparent);
    QPainter p(&pm);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(look.fill.darker(140));
    p.setBrush(look.fill);
    // The 1.5-pixel inset keeps the outline stroke inside the 24-pixel pixmap; the square is 21
    // pixels wide with 4-pixel corner radii.
    p.drawRoundedRect(QRectF(1.5, 1.5, kSize - 3, kSize - 3), 4, 4);
    if (!look.text.isEmpty()) {
        QFont f = p.font();
        f.setBold(true);
        // Texts of up to two characters get 11 pixels; longer ones such as "115k" or "REC" get 8
        // so they fit the square.
        f.setPixelSize(look.text.size() <= 2 ? 11 : 8);
        p.setFont(f);
        p.setPen(Qt::white);
        p.drawText(QRect(0, 0, kSize, kSize), Qt::AlignCenter, look.text);
    }
    // Painting ends before the pixmap is returned, not when the painter goes out of scope after
    // the return.
    p.end();
    return pm;
}

QIcon icon(int index) { return QIcon(picture(index)); }

QPixmap picture(int index, bool recording)
{
    // Builds on the plain picture, so without recording both overloads give the same image.
    QPixmap pm = picture(index);
    if (!recording)
        return pm;
    QPainter p(&pm);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(QPen(Qt::white, 1.5));
    p.setBrush(QColor(220, 20, 20));
    // The dot spans x 13.5 to 23, inside the top-right corner of the 24-pixel square.
    p.drawEllipse(QRectF(kSize - 10.5, 0.75, 9.5, 9.5));
    p.end();
    return pm;
}

QIcon icon(int index, bool recording) { return QIcon(picture(index, recording)); }

} // namespace CommandImages
