/*
 * Builds the yearly memorial list. deceasedPersons gathers everyone the privacy filter keeps whose
 * death text parses as a date, with their ages and, given a base person, their relationship.
 * memorialsInYear expands each exact day of death into its rites, keeps those falling in the year,
 * and sorts them. memorialLines writes the result as tab-separated text.
 */
#include "records/memorial_list.h"

#include "family/relationship.h"

#include <algorithm>

namespace records {

std::vector<DeceasedPerson> deceasedPersons(const family::PrivacyFilter& filter,
                                            std::optional<FamilyGraph::PersonId> base) {
    const Kinship& kinship = filter.kinship();
    const FamilyGraph& graph = kinship.graph();
    std::vector<DeceasedPerson> persons;
    for (const FamilyGraph::PersonId person : graph.personsInCodeOrder()) {
        // Left-out persons never appear, and every text below except code and uid is read through
        // the filter rather than from the row.
        if (filter.isLeftOut(person)) {
            continue;
        }
        const QString deathText = filter.text(person, Column::Death);
        family::PartialDate death = family::parsePartialDate(deathText);
        // Any parsed date is kept, even an approximate or year-only one. Such a person is listed
        // but gets no rites, because deathDay refuses the date later.
        if (!death.isDate()) {
            continue;
        }
        DeceasedPerson dead;
        dead.person = person;
        dead.code = graph.code(person).toString();
        dead.uid = graph.row(person).text(Column::PersonUid).toString();
        // Trimmed so that a missing surname or given name leaves no stray space.
        dead.name =
            (filter.text(person, Column::Surname) + u' ' + filter.text(person, Column::GivenName))
                .trimmed();
        dead.buddhistName = filter.text(person, Column::BuddhistName).trimmed();
        dead.deathText = deathText.trimmed();
        dead.age = ageAtDeath(family::parsePartialDate(filter.text(person, Column::Birth)), death);
        dead.death = std::move(death);
        // relation stays empty unless a base person is given.
        if (base) {
            dead.relation = family::relationship(kinship, *base, person).term;
        }
        persons.push_back(std::move(dead));
    }
    return persons;
}

std::vector<MemorialEntry> memorialsInYear(const std::vector<DeceasedPerson>& persons, int year) {
    std::vector<MemorialEntry> entries;
    for (const DeceasedPerson& person : persons) {
        const std::optional<QDate> day = deathDay(person.death);
        if (!day) {
            continue;
        }
        for (const Memorial& memorial : memorialsOf(*day)) {
            // Only rites dated in `year` are kept. Example: a death in 2020 gives its 三回忌 in 2022,
            // at two years.
            if (memorial.date.year() == year) {
                entries.push_back({memorial.date, memorial.rite, person, *day});
            }
        }
    }
    // Persons come in code order, so a stable sort keeps it among equals.
    std::stable_sort(entries.begin(), entries.end(),
                     [](const MemorialEntry& a, const MemorialEntry& b) {
                         // Ordered by date, then by Rite order for rites on the same day.
                         if (a.date != b.date) {
                             return a.date < b.date;
                         }
                         return a.rite < b.rite;
                     });
    return entries;
}

QString memorialLines(const std::vector<MemorialEntry>& entries) {
    QString lines;
    for (const MemorialEntry& entry : entries) {
        // One line per entry: the rite's date, the code, the name, the rite and the day of death,
        // tab-separated, with ISO dates.
        lines += QStringList{entry.date.toString(Qt::ISODate), entry.person.code, entry.person.name,
                             riteName(entry.rite), entry.deathDay.toString(Qt::ISODate)}
                     .join(u'\t') +
                 u'\n';
    }
    return lines;
}

} // namespace records
