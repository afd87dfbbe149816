/*
 * Keeps the family's persons in blocks keyed by numbered name folds, so that a new entry is
 * matched without folding the whole family again. add passes a person's written names and readings
 * through numberOf, which folds each distinct text once and gives equal folds one shared number.
 * blockOf packs two numbers and a reading flag into a single key. likely looks up the typed names
 * with knownNumber, which adds nothing. It then reads again only the persons in the matching
 * blocks and scores them with the same profile rules the scan uses.
 */
#include "duplicates/entry_check.h"

#include "duplicates/profile.h"

#include <QSet>
#include <algorithm>

namespace duplicates {

namespace {

using PersonId = FamilyGraph::PersonId;

// The sex is supplied by the caller, since profile::of takes it as given.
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
    // Every person is read in code order.
    read(graph, graph.personsInCodeOrder());
}

void EntryCheck::read(const FamilyGraph& graph, std::span<const PersonId> persons) {
    // Space is reserved only on the first read; later parts of a big family add to the same map.
    if (blocks_.empty()) {
        blocks_.reserve(static_cast<size_t>(graph.personCount()));
    }
    for (const PersonId person : persons) {
        if (graph.contains(person)) {
            add(graph, person);
        }
    }
}

quint64 EntryCheck::blockOf(bool reading, int first, int second) {
    // Bit 63 marks a reading key, the first number sits in bits 32 to 62 and the second in the low
    // 32 bits. For example, blockOf(false, 3, 5) is 3·2^32 + 5, and with reading set it differs
    // only in the top bit.
    return (quint64(reading) << 63) | (quint64(quint32(first)) << 32) | quint32(second);
}

int EntryCheck::numberOf(Folded& folded, QStringView written, QString (*fold)(QStringView)) {
    const auto found = folded.find(written);
    if (found != folded.end()) {
        return found->second;
    }
    const QString key = fold(written);
    int number = -1;
    if (!key.isEmpty()) {
        const auto known = numbers_.constFind(key);
        number = known != numbers_.cend() ? *known : static_cast<int>(numbers_.size());
        numbers_.insert(key, number);
    }
    // The map keeps a view of a stored copy rather than of written, which is only borrowed. A
    // deque does not move its elements when more are appended, so earlier views stay valid.
    written_.push_back(written.toString());
    folded.emplace(QStringView(written_.back()), number);
    return number;
}

int EntryCheck::knownNumber(const QString& key) const {
    // Never adds a number, so a typed name no person has yields -1 and its block is skipped.
    return key.isEmpty() ? -1 : numbers_.value(key, -1);
}

void EntryCheck::add(const FamilyGraph& graph, PersonId person) {
    if (graph.kind(person) == FamilyGraph::Kind::Placeholder) {
        return;
    }
    // Only the blocks are kept; dates are read again for the few persons a check judges. A
    // person is named by his given name with his surname or his 旧姓, and by his readings.
    const Records::RowView row = graph.row(person);
    const int given = numberOf(names_, row.text(Column::GivenName), &name_keys::name);
    // A person with no given name, or with neither a surname nor a former name, joins no block,
    // which matches what likely requires of an entry.
    if (given < 0) {
        return;
    }
    const int surname = numberOf(names_, row.text(Column::Surname), &name_keys::name);
    const int former = numberOf(names_, row.text(Column::FormerName), &name_keys::name);
    if (surname < 0 && former < 0) {
        return;
    }
    if (surname >= 0) {
        blocks_[blockOf(false, surname, given)].push_back(person);
    }
    // A former name that folds like the surname would only repeat the same block.
    if (former >= 0 && former != surname) {
        blocks_[blockOf(false, former, given)].push_back(person);
    }
    const int surnameReading =
        numberOf(readings_, row.text(Column::SurnameReading), &name_keys::reading);
    const int givenReading =
        numberOf(readings_, row.text(Column::GivenNameReading), &name_keys::reading);
    // A reading block needs both readings.
    if (surnameReading >= 0 && givenReading >= 0) {
        blocks_[blockOf(true, surnameReading, givenReading)].push_back(person);
    }
}

void EntryCheck::follow(const FamilyGraph& graph, const FamilyChanges& changes) {
    // A change to the code or to any of the five name columns adds the person again. He may then
    // sit twice in one block; likely skips the repeat.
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
    std::vector<quint64> keys;
    // The keys match the blocks add makes: the given name with the surname and with the former
    // name, plus the pair of readings.
    if (const int given = knownNumber(typed.given); given >= 0) {
        for (const QString& surname : {typed.surname, typed.former}) {
            if (const int number = knownNumber(surname); number >= 0) {
                keys.push_back(blockOf(false, number, given));
            }
        }
    }
    const int surnameReading = knownNumber(typed.surnameReading);
    const int givenReading = knownNumber(typed.givenReading);
    if (surnameReading >= 0 && givenReading >= 0) {
        keys.push_back(blockOf(true, surnameReading, givenReading));
    }
    QSet<PersonId> judged;
    for (const quint64 key : keys) {
        const auto block = blocks_.find(key);
        if (block == blocks_.end()) {
            continue;
        }
        for (const PersonId person : block->second) {
            // Entries left behind by removals, by persons who became placeholders, or by re-adding
            // are passed over here. The judged set scores each person once even when he sits in
            // several of the keyed blocks.
            if (judged.contains(person) || !graph.contains(person) ||
                graph.kind(person) == FamilyGraph::Kind::Placeholder) {
                continue;
            }
            judged.insert(person);
            const Records::RowView row = graph.row(person);
            // Dates and sex come from the current row, so a date changed since the person was
            // blocked still counts.
            const profile::Profile existing = profileOf(row, family::factsFromRow(row).sex);
            if (!profile::ruledOut(typed, existing).isEmpty()) {
                continue;
            }
            LikelyPerson likely{person, 0, {}};
            likely.score = profile::score(typed, existing, likely.reasons);
            // kThreshold is 60, so names alone can be enough here.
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
    // The list is cut after sorting, so the best scores remain; a limit of 0 returns nothing.
    if (found.size() > limit) {
        found.resize(limit);
    }
    return found;
}

} // namespace duplicates
