#pragma once

#include <QString>
#include <QStringView>
#include <optional>

// A typed birth, death, marriage or divorce date as a GEDCOM DATE value and the note the
// event keeps beside it.
namespace gedcom_dates {

struct GedcomDate {
    QString value; // "12 MAR 1970", "ABT 1970", "BET 1965 AND 1974", "(不明)"
    QString note;  // the text as typed; empty when the value gives it back exactly
};

// The western form that a reader of the file writes back for a date without a note:
// "1970/3/12", "1970年3月", "1970年". A text typed in that form needs no note; every other
// text keeps its exact wording in the note (和暦, "1970/03/12", "昭和45年頃", ranges, words).
// A text that is no date becomes a date phrase. An approximate range is written as the plain
// range: INT, the one GEDCOM form for it, needs a phrase that readers show instead of the
// dates. No day or month the text does not name is ever written. None for an empty text.
std::optional<GedcomDate> fromTyped(QStringView typed);

} // namespace gedcom_dates
