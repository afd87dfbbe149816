#pragma once

#include <QFont>

// Proportional IPA faces stand in for the MS P-fonts of the original design. The point sizes
// are the design's, grown in proportion on a desktop set to text larger than 10 points.
QFont gothicFont(int pointSize = 10, bool bold = false);
QFont minchoFont(int pointSize = 10, bool bold = false);
