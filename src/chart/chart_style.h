#pragma once

#include "chart/chart_text.h"

// The measures of a chart, in its own unit: a tenth of a millimetre on paper at full size.
namespace chart_units {
inline constexpr double kPerMillimetre = 10.0;
} // namespace chart_units

// The fonts and measures every chart shares; the layout measures with them and the painter
// draws with them.
struct ChartStyle {
    ChartStyle();

    ChartText name;     // names, about 10 points at full size
    ChartText date;     // birth and death dates
    ChartText mark;     // references to a spouse's own family
    ChartText relation; // the 続柄 under a name, smaller than the name

    double padding = 12;      // between a box's edge and its text
    double columnGap = 6;     // between the name column and the date columns
    double relationGap = 10;  // between a name and the 続柄 under it
    double spouseGap = 60;    // between the boxes of one couple
    double siblingGap = 40;   // between the families of brothers and sisters
    double cousinGap = 110;   // between the families of cousins and anyone further
    double firstLine = 30;    // from a box's top to the marriage lines
    double doubleLineGap = 6; // between the two strokes of a marriage line
    double markGap = 8;       // between a spouse's box and the reference under it
    double barSpace = 70;     // under the boxes (and references) for the lines to children
    double barStep = 12;      // between the child lines of one person's several couples
    double photoWidth = 120;  // the frame a photo is fitted in, at the top of its box
    double photoHeight = 160;
    double photoGap = 10; // between the photo and the text under it
};
