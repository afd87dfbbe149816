/*
 * Turns a typed date column into a GEDCOM DATE value through family::parsePartialDate and
 * family::toGedcom. The typed text is also kept as a note whenever the value alone would not give
 * it back word for word.
 */
#include "exchange/gedcom_dates.h"

#include "family/partial_date.h"

namespace gedcom_dates {
namespace {

QString westernForm(const family::DatePoint& point) {
    switch (point.precision) {
    case family::DatePrecision::Day:
        return QStringLiteral("%1/%2/%3").arg(point.year).arg(point.month).arg(point.day);
    case family::DatePrecision::Month:
        return QStringLiteral("%1年%2月").arg(point.year).arg(point.month);
    case family::DatePrecision::Year:
        break;
    }
    return QStringLiteral("%1年").arg(point.year);
}

bool typedInWesternForm(const family::PartialDate& date) {
    // Only an exact single date with no era qualifies, and only when it was typed exactly as
    // westernForm writes it. "1970/3/12" needs no note, while "1970/03/12" does.
    return date.qualifier == family::DateQualifier::Exact && !date.end && !date.start.era &&
           date.text == westernForm(date.start);
}

} // namespace

std::optional<GedcomDate> fromTyped(QStringView typed) {
    if (typed.trimmed().isEmpty()) {
        return std::nullopt;
    }
    family::PartialDate date = family::parsePartialDate(typed);
    // An approximate range is written as a plain range, so that no phrase takes the place of its
    // dates.
    if (date.isDate() && date.qualifier == family::DateQualifier::About && date.end) {
        date.qualifier = family::DateQualifier::Exact;
    }
    GedcomDate written{family::toGedcom(date), {}};
    if (!date.isDate() || !typedInWesternForm(date)) {
        written.note = typed.toString();
    }
    return written;
}

} // namespace gedcom_dates
