#pragma once

#include "family/living_persons.h"

#include <QString>

class PrivacySettings;

// What each output starts with and tells at its end about living-person protection.
namespace family {

// Each remembers its own choices: a sheet printed for the family may show what a file sent
// to a relative does not.
enum class PrivacyOutput {
    Printing,    // a tree or table sheet
    Gedcom,      // a file that goes to other people and programs
    Spreadsheet, // the family's rows for the user's spreadsheet
    Chart,       // the 家系図 shown, saved and printed
};

// What the user last chose for `output`; before any choice, protection on with names kept
// and the birth date left out (whatever leaves the program may reach others). The years are
// those of `settings`.
PrivacyOptions initialOptions(PrivacyOutput output, const PrivacySettings& settings);

// Keeps the choices made for `output` for its next time; false when they could not be kept
// (the output then starts protected again).
bool rememberChoices(PrivacyOutput output, const PrivacyOptions& options,
                     PrivacySettings& settings);

// How a protected person appears, for a choice list: "名前はそのまま", …
QString nameChoiceText(ProtectedName names);

// One line telling how many persons were protected and what was left out of them; empty
// when nobody was. `leftOut` counts everyone left out, descendants included.
QString protectionSummary(const PrivacyOptions& options, qsizetype protectedPersons,
                          qsizetype leftOut);

} // namespace family
