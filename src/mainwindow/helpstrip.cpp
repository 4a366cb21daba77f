/*
 * Shows a two-line function-key help label in a fixed-pitch font on a pale background. It starts
 * hidden, and follow() shows or hides it from the modifiers currently held.
 */
#include "mainwindow/helpstrip.h"

namespace {

const char* const kHelpLine1 =
    "[F1]version   [F3]        [F5]sync    [F8]exec macro [F9]capture  [F11]save image [F12]save log";
const char* const kHelpLine2 =
    "[F1]property  [F3]cheese  [F5]nocam   [F8]send file  [F9]capture  [F11]save image [F12]clear log";

} // namespace

HelpStrip::HelpStrip(QWidget* parent)
    : QLabel(QString::fromLatin1(kHelpLine1) + u'\n' + QString::fromLatin1(kHelpLine2), parent)
{
    setObjectName(QStringLiteral("picHelp"));
    QFont mono(QStringLiteral("Monospace"));
    mono.setStyleHint(QFont::TypeWriter);
    setFont(mono);
    setStyleSheet(QStringLiteral("background: #ffffe0; border: 1px solid gray;"));
    // Hidden until follow() sees Shift and Ctrl held together.
    hide();
}

void HelpStrip::follow(Qt::KeyboardModifiers mods)
{
    // An Alt combination leaves the strip as it is rather than hiding it.
    if (mods & Qt::AltModifier)
        return;
    // Only Shift and Ctrl are tested, so an extra Meta does not hide the strip.
    setVisible((mods & Qt::ShiftModifier) && (mods & Qt::ControlModifier));
}
