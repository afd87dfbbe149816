#include "duplicates/entry_check.h"

#include "duplicates/profile.h"

#include <QSet>
#include <algorithm>

namespace duplicates {

namespace {

using PersonId = FamilyGraph::PersonId;

// The blocks a person falls in: his name with his surname, with his 旧姓, and his readings.
QStringList blockKeys(const profile::Profile& profile) {
    const QChar separator(0x1F);
    QStringList keys;
    for (const QString& surname : {profile.surname, profile.former}) {
        if (!surname.isEmpty()) {
            keys.append(QLatin1Char('n') + surname + separator + profile.given);
        }
    }
    if (!profile.surnameReading.isEmpty() && !profile.givenReading.isEmpty()) {
        keys.append(QLatin1Char('r') + profile.surnameReading + separator + profile.givenReading);
    }
    return keys;
}

profile::Profile profileOf(const Records::RowView& row, family::Sex sex) {
    return profile::of(row.text(Column::Surname), row.text(Column::FormerName),
                       row.text(Column::GivenName), row.text(Column::SurnameReading),
                       row.text(Column::GivenNameReading), row.text(Column::Birth),
                       row.text(Column::Death), sex);
}

} // namespace

QString LikelyPerson::reasonText() const {
    return reasons.join(QStringLiteral("・"));
}

EntryCheck::EntryCheck(const FamilyGraph& graph) {
    blocks_.reserve(graph.personCount());
    for (const PersonId person : graph.personsInCodeOrder()) {
        add(graph, person);
    }
}

void EntryCheck::add(const FamilyGraph& graph, PersonId person) {
    if (graph.kind(person) == FamilyGraph::Kind::Placeholder) {
        return;
    }
    const Records::RowView row = graph.row(person);
    // Only the keys are kept; dates are read again for the few persons a check judges.
    const profile::Profile profile = profile::namesOf(
        row.text(Column::Surname), row.text(Column::FormerName), row.text(Column::GivenName),
        row.text(Column::SurnameReading), row.text(Column::GivenNameReading));
    if (!profile.compared) {
        return;
    }
    for (const QString& key : blockKeys(profile)) {
        blocks_[key].push_back(person);
    }
}

void EntryCheck::follow(const FamilyGraph& graph, const FamilyChanges& changes) {
    FamilyChanges::Columns named;
    for (const Column column :
         {Column::Code, Column::Surname, Column::FormerName, Column::GivenName,
          Column::SurnameReading, Column::GivenNameReading}) {
        named.set(static_cast<size_t>(column));
    }
    for (const PersonId person : changes.added) {
        if (graph.contains(person)) {
            add(graph, person);
        }
    }
    for (auto it = changes.changed.cbegin(); it != changes.changed.cend(); ++it) {
        if ((it.value() & named).any() && graph.contains(it.key())) {
            add(graph, it.key());
        }
    }
}

std::vector<LikelyPerson> EntryCheck::likely(const FamilyGraph& graph, const Entry& entry,
                                             size_t limit) const {
    const profile::Profile typed =
        profile::of(entry.surname, entry.formerName, entry.givenName, entry.surnameReading,
                    entry.givenNameReading, entry.birth, entry.death, family::sexOf(entry.sex));
    std::vector<LikelyPerson> found;
    if (!typed.compared) {
        return found;
    }
    QSet<PersonId> judged;
    for (const QString& key : blockKeys(typed)) {
        const auto block = blocks_.constFind(key);
        if (block == blocks_.cend()) {
            continue;
        }
        for (const PersonId person : *block) {
            if (judged.contains(person) || !graph.contains(person) ||
                graph.kind(person) == FamilyGraph::Kind::Placeholder) {
                continue;
            }
            judged.insert(person);
            const Records::RowView row = graph.row(person);
            const profile::Profile existing = profileOf(row, family::factsFromRow(row).sex);
            if (!profile::ruledOut(typed, existing).isEmpty()) {
                continue;
            }
            LikelyPerson likely{person, 0, {}};
            likely.score = profile::score(typed, existing, likely.reasons);
            if (likely.score >= kThreshold) {
                found.push_back(std::move(likely));
            }
        }
    }
    std::sort(found.begin(), found.end(), [&graph](const LikelyPerson& l, const LikelyPerson& r) {
        if (l.score != r.score) {
            return l.score > r.score;
        }
        return graph.code(l.person) < graph.code(r.person);
    });
    if (found.size() > limit) {
        found.resize(limit);
    }
    return found;
}

} // namespace duplicates
