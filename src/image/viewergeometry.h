#pragma once

// The arithmetic of the picture viewers: fitting, screen ↔ picture conversion, the position
// text, the area and coordinate command texts and the note lines. No widgets here, so every
// rule can be checked with known numbers.

#include <QLine>
#include <QRect>
#include <QSize>
#include <QString>
#include <optional>

namespace viewer {

// Items of the Area and Coordinate menus, by their index in those menus.
enum AreaItem : int {
    NoteItem = 0, // "&Note of Image" / "&Paste"
    DecmodeItem = 2,
    CapmodeItem = 3,
    Ocr1Item = 5, // "OCR&1" … "OCR&4" are 5 … 8
    Ocr4Item = 8,
};
inline constexpr int kAreaItems = 9;
inline bool IsAreaItem(int i)
{
    return i == NoteItem || i == DecmodeItem || i == CapmodeItem || (i >= Ocr1Item && i <= Ocr4Item);
}

// Largest size with the picture's aspect ratio inside `area`: fitted to the height when the
// picture is relatively taller than the area, else to the width. Without a picture size, the
// full area width.
QSize FitSize(QSize picture, QSize area);

// Rounded, halves to even.
int Round(double v);

// The rectangle between two points on a viewer of size `viewer` (each clamped to the viewer),
// in picture pixels: left and top, width and height, each scaled and rounded.
QRect SelectionFromDrag(QPoint start, QPoint end, QSize viewer, QSize picture);

// "XY( x,y) (x2,y2 Pixels: w,h)", scaled by 2^sizeOption; with `fromCentre` the first pair is
// measured from the picture's centre with Y upwards.
QString PositionText(const QRect& selection, int sizeOption, bool fromCentre, QSize picture);

// "DECMODE=0,x,y,w,h", "CAPMODE=x,y,w,h", "OCRn=1500,x,y,w,h", or just "x,y,w,h" for Paste.
QString AreaCommand(int item, const QRect& selection);
// The command that gives the whole picture back: "DECMODE=0,0,0,W,H", "OCRn=0,0,0,W,H" …
QString ResetCommand(int item, QSize picture);

// A note line "(xxx,yyy,xxx,yyy)" or "(xxxx,yyyy,xxxx,yyyy)" (trimmed) as a line in picture
// pixels; other lines give nothing. A field that is not a number reads as 0.
std::optional<QLine> ParseNoteLine(const QString& line);

// A rectangle or a point in picture pixels on a viewer placed at `viewer` (screen units).
QRect AreaOnScreen(const QRect& viewer, QSize picture, const QRect& area);
QPoint PointOnScreen(const QRect& viewer, QSize picture, QPoint p);

} // namespace viewer
