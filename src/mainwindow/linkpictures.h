#pragma once

#include <QIcon>
#include <QPixmap>

// The link icon, window icon and lamp pictures, drawn once.
namespace LinkPictures {

enum class Link { Down, Up, Opening, CtsLow };
QPixmap link(Link which);
QIcon windowIcon(Link which);
QPixmap lamp(bool on);

} // namespace LinkPictures
