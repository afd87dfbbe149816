#pragma once

#include "family/living_persons.h"
#include "records/memorial_dates.h"

#include <QDate>
#include <QString>
#include <optional>
#include <vector>

// The dead of a family as their rites and the 過去帳 list them, read through the privacy filter
// like every output: a person whose death it hides has no rites there.
namespace records {

struct DeceasedPerson {
    FamilyGraph::PersonId person = 0;
    QString code;
    QString uid;          // 識別子, lasting through renumbering
    QString name;         // 俗名: surname and given name, as the filter shows them
    QString buddhistName; // 戒名
    QString deathText;    // 没年月日 as typed
    family::PartialDate death;
    AgeAtDeath age;
    QString relation; // 続柄 from the base person; empty when none
};

// Every person whose death the filter shows as a date, in code order. The 続柄 are seen from
// `base` (none: no 続柄).
std::vector<DeceasedPerson> deceasedPersons(const family::PrivacyFilter& filter,
                                            std::optional<FamilyGraph::PersonId> base);

struct MemorialEntry {
    QDate date;
    Rite rite;
    DeceasedPerson person;
    QDate deathDay; // 命日, Gregorian
};

// The rites that fall in `year`, by date, then by rite, then by code. Persons whose death has
// no exact day are left out (their rites have no date).
std::vector<MemorialEntry> memorialsInYear(const std::vector<DeceasedPerson>& persons, int year);

// One tab-separated line per rite: date (YYYY-MM-DD), code, name, rite, day of death
// (YYYY-MM-DD), each line ending in a line feed.
QString memorialLines(const std::vector<MemorialEntry>& entries);

} // namespace records
