#include "chart/chart_style.h"

#include "chart/chart_fonts.h"

// Names use a larger mincho font than dates; marks and relations use gothic.
ChartStyle::ChartStyle()
    : name(chart_fonts::mincho(36)), date(chart_fonts::mincho(22)), mark(chart_fonts::gothic(22)),
      relation(chart_fonts::gothic(26)) {}
