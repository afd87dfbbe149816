#pragma once

#include <QFont>

// The faces a chart is drawn in: the proportional IPA Mincho for names, with Noto CJK behind
// it for the characters the IPA face lacks (𠮷, 髙, 﨑, …). Sizes are pixels of the chart's
// own unit (a tenth of a millimetre), so that a chart measures the same on every device.
namespace chart_fonts {

QFont mincho(int pixelSize);
QFont gothic(int pixelSize);

} // namespace chart_fonts
