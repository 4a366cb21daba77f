#pragma once

#include <QIcon>
#include <QPixmap>
#include <QString>

// The command image list (`ilsCmds`): one small picture per icon index of the toolbar buttons,
// drawn here so the program ships no image files. Unused indexes get a neutral picture.
namespace CommandImages {

constexpr int kSize = 24;

// Short text drawn on the picture of `index`; tests and tooltips of automation can read it.
QString caption(int index);
QPixmap picture(int index);
QIcon icon(int index);
// The picture with the recording mark (a red dot in its corner) when `recording`.
QPixmap picture(int index, bool recording);
QIcon icon(int index, bool recording);

} // namespace CommandImages
