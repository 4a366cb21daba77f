#pragma once

#include "app/linkkind.h"

#include <QIcon>
#include <QPixmap>

// The link icon, window icon and lamp pictures, drawn once.
namespace LinkPictures {

using Link = LinkPicture;
QPixmap link(Link which);
QIcon windowIcon(Link which);
QPixmap lamp(bool on);

} // namespace LinkPictures
