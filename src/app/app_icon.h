#pragma once

#include <QIcon>
#include <QImage>

// The program's icon, a small family tree: the same drawing as desktop/keifuna.svg, painted
// at any size (for the window icon and the PNG sizes the desktop's menus use).
QImage paintAppIcon(int size);

// The icon at the sizes window managers ask for.
QIcon appIcon();
