#pragma once

#include <QFont>

// Proportional IPA faces stand in for the MS P-fonts of the original design.
QFont gothicFont(int pointSize = 10, bool bold = false);
QFont minchoFont(int pointSize = 10, bool bold = false);
