#pragma once

#include <QString>

// The text a date column gets from a GEDCOM date value, in the forms people type here: an
// exact day "12 MAR 1970" becomes "1970/3/12", "MAR 1970" "1970年3月", "1970" "1970年",
// "ABT 1970" "1970年頃", "BEF"/"AFT" "…以前"/"…以降", "BET 1965 AND 1974" "1965年～1974年",
// and a date phrase "(不明)" its words. Anything else (other calendars, FROM/TO periods,
// interpreted dates, values no reader understands) is kept as the file wrote it, so that
// nothing is read into it that it does not say.
namespace gedcom {

QString typedDate(const QString& gedcomDate);

} // namespace gedcom
