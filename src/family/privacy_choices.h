#pragma once

#include "family/living_persons.h"

#include <QString>

class PrivacySettings;

// What each output starts with and tells at its end about living-person protection.
namespace family {

enum class PrivacyOutput {
    Printing,    // a sheet printed at home
    Gedcom,      // a file that goes to other people and programs
    Spreadsheet, // the family's own rows for the user's spreadsheet
};

// Protection on for a GEDCOM file, off for printing and the workbook; names kept, the birth
// date left out; the years from `settings`.
PrivacyOptions initialOptions(PrivacyOutput output, const PrivacySettings& settings);

// How a protected person appears, for a choice list: "名前はそのまま", …
QString nameChoiceText(ProtectedName names);

// One line telling how many persons were protected and what was left out of them; empty
// when nobody was. `leftOut` counts everyone left out, descendants included.
QString protectionSummary(const PrivacyOptions& options, qsizetype protectedPersons,
                          qsizetype leftOut);

} // namespace family
