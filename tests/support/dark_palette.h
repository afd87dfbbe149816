#pragma once

#include <QPalette>

// A dark desktop theme: light text on dark windows, fields, buttons and tooltips, as the
// screens are looked at and checked in it.
QPalette darkDesktopPalette();
