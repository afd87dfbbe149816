#include "sync/merge.h"

#include "store/change_history.h"
#include "store/family_file.h"
#include "store/lineage_codes.h"
#include "store/records.h"
#include "store/store_error.h"
#include "sync/distinct_changes.h"
#include "sync/person_state.h"

#include <QHash>
#include <QSet>
#include <algorithm>
#include <functional>
#include <map>
#include <set>

namespace merge {

using family_sync::Batch;
using family_sync::Change;
using person_state::State;

namespace {

using Value = std::optional<QString>;

Value valueIn(const State* state, const QString& column) {
    if (state == nullptr) {
        return std::nullopt;
    }
    if (column == person_state::kPresence) {
        return person_state::kPresent;
    }
    const auto found = state->constFind(column);
    return found == state->constEnd() ? std::nullopt : Value(*found);
}

void setValue(State& state, const QString& column, const Value& value) {
    if (value) {
        state.insert(column, *value);
    } else {
        state.remove(column);
    }
}

QVariant variantOf(const Value& value) {
    return value ? QVariant(*value) : QVariant();
}

QString lineText(const Change& change) {
    return change.line > 0 ? QStringLiteral("%1 行目: ").arg(change.line) : QString();
}

// The two digits of a child's place under his anchor ("*03"); none for another position.
std::optional<int> childNumber(const QString& position) {
    const QString pattern = position.section(QLatin1Char('|'), 1);
    if (person_state::anchorOf(position).isEmpty() || pattern.size() != 3 ||
        pattern[0] != QLatin1Char('*') || !pattern[1].isDigit() || !pattern[2].isDigit()) {
        return std::nullopt;
    }
    return pattern.mid(1).toInt();
}

// The spouse slot (1..9) a link column or its name column stands for; none for other columns.
struct SlotColumn {
    int slot;
    bool link;
};
std::optional<SlotColumn> slotColumnOf(const QString& name) {
    const std::optional<Column> column = person_state::columnNamed(name);
    if (!column) {
        return std::nullopt;
    }
    const int c = static_cast<int>(*column);
    const int links = static_cast<int>(Column::SpouseCode1);
    const int names = static_cast<int>(Column::SpouseName1);
    if (c >= links && c < links + lineage::kSpouseSlots) {
        return SlotColumn{c - links + 1, true};
    }
    if (c >= names && c < names + lineage::kSpouseSlots) {
        return SlotColumn{c - names + 1, false};
    }
    return std::nullopt;
}

// The slot whose spouse letter heads a position's pattern ("B*_01", "K*"): 1..9, whether
// the principal is in a sub lineage; none for another position.
struct SpouseSlot {
    int slot;
    bool subLineage;
};
std::optional<SpouseSlot> spouseSlotOf(const QString& position) {
    const QString pattern = position.section(QLatin1Char('|'), 1);
    if (person_state::anchorOf(position).isEmpty() || pattern.size() < 2 ||
        pattern[1] != QLatin1Char('*') || (pattern.size() > 2 && pattern[2] != QLatin1Char('_'))) {
        return std::nullopt;
    }
    for (int slot = 1; slot <= lineage::kSpouseSlots; ++slot) {
        if (pattern[0] == QLatin1Char(lineage::spouseLetters[slot + 1])) {
            return SpouseSlot{slot, false};
        }
        if (pattern[0] == QLatin1Char(lineage::spouseLetters[slot + 10])) {
            return SpouseSlot{slot, true};
        }
    }
    return std::nullopt;
}

// The number of a top person's code ("|A02"); none for another position.
std::optional<int> topNumber(const QString& position) {
    if (position.size() != 4 || position[0] != QLatin1Char('|') ||
        position[1] != QLatin1Char('A') || !position[2].isDigit() || !position[3].isDigit()) {
        return std::nullopt;
    }
    return position.mid(2).toInt();
}

// The family as the merge sees it: every person's state, and where his row is. Only the
// persons the batches name have their facts read (`named`); the others are compared and
// written by their codes, names and links alone.
struct Family {
    std::map<QString, State> persons;
    QHash<QString, qsizetype> rowIndex;
    QHash<QString, person_state::Values> rows;
    QSet<QString> named;
    qint64 largestId = 0;
};

Family readFamily(Records& records, const std::vector<Batch>& batches) {
    Family family;
    for (const Batch& batch : batches) {
        for (const Change& change : batch.changes) {
            family.named.insert(change.person);
        }
    }
    std::vector<qsizetype> namedRows;
    records.forEachRow([&](const Records::RowView& row) {
        const QString uid = row.text(Column::PersonUid).toString();
        if (uid.isEmpty()) {
            return;
        }
        person_state::Values values;
        for (int c = 0; c < kColumnCount; ++c) {
            if (!Records::isFactColumn(static_cast<Column>(c))) {
                values[static_cast<size_t>(c)] = row.value(static_cast<Column>(c));
            }
        }
        family.largestId =
            std::max(family.largestId, values[static_cast<size_t>(Column::Id)].toLongLong());
        family.rowIndex.insert(uid, row.index());
        family.rows.insert(uid, values);
        if (family.named.contains(uid)) {
            namedRows.push_back(row.index());
        }
    });
    records.prefetchFacts(namedRows);
    for (const qsizetype index : namedRows) {
        const Records::RowView row = records.row(index);
        person_state::Values& values = family.rows[row.text(Column::PersonUid).toString()];
        for (int c = 0; c < kColumnCount; ++c) {
            if (Records::isFactColumn(static_cast<Column>(c))) {
                values[static_cast<size_t>(c)] = row.value(static_cast<Column>(c));
            }
        }
    }
    const person_state::UidOfCode uidOf = [&records](const QString& code) {
        const std::optional<Records::RowView> row = records.rowWithCode(code);
        return row ? row->text(Column::PersonUid).toString() : QString();
    };
    for (auto it = family.rows.cbegin(); it != family.rows.cend(); ++it) {
        family.persons[it.key()] = person_state::stateOf(it.value(), uidOf);
    }
    return family;
}

std::vector<Change> storedChanges(FamilyFile& file, const QString& batch) {
    FamilyFile::Statement select(
        file, QStringLiteral("SELECT \"人\", \"項目\", \"前\", \"後\" FROM \"変更\" WHERE "
                             "\"バッチ\" = (SELECT \"連番\" FROM \"変更バッチ\" WHERE \"識別子\" "
                             "= ?) ORDER BY \"順\""));
    select.bind(1, batch);
    std::vector<Change> changes;
    const auto side = [&](int column) {
        const QVariant value = select.column(column);
        return value.isNull() ? Value() : Value(value.toString());
    };
    while (select.step()) {
        changes.push_back(
            Change{select.column(0).toString(), select.column(1).toString(), side(2), side(3)});
    }
    return changes;
}

bool sameChanges(const std::vector<Change>& a, const std::vector<Change>& b) {
    return std::equal(a.begin(), a.end(), b.begin(), b.end(), [](const Change& x, const Change& y) {
        return x.person == y.person && x.column == y.column && x.before == y.before &&
               x.after == y.after;
    });
}

} // namespace

Outcome apply(Records& records, family_sync::ChangeLog& log, const std::vector<Batch>& batches) {
    FamilyFile& file = records.file();
    Outcome outcome;

    QSet<QString> known;
    {
        FamilyFile::Statement select(file, QStringLiteral("SELECT \"識別子\" FROM \"変更バッチ\""));
        while (select.step()) {
            known.insert(select.column(0).toString());
        }
    }
    // A batch held under its id must be the one held: anything else was written over.
    const auto checkHeld = [&](const Batch& batch) {
        if (!sameChanges(storedChanges(file, batch.id), batch.changes)) {
            throw StoreError(lineText(batch.changes.front()) +
                             QStringLiteral("変更 %1 は、この家系図にある同じ識別子の変更と内容が"
                                            "違います。ファイルが書き換えられた可能性があります。")
                                 .arg(batch.id));
        }
    };
    // Nothing new (a file taken again, a copy's own batches coming back from the server):
    // the family need not be read.
    if (std::all_of(batches.begin(), batches.end(),
                    [&](const Batch& batch) { return known.contains(batch.id); })) {
        for (const Batch& batch : batches) {
            checkHeld(batch);
            ++outcome.batchesKnown;
        }
        return outcome;
    }
    Family family = readFamily(records, batches);
    FamilyFile::Statement mentioned(
        file, QStringLiteral("SELECT 1 FROM \"変更\" WHERE \"人\" = ? LIMIT 1"));
    QSet<QString> seen; // persons the file itself brought or named
    const auto everKnown = [&](const QString& uid) {
        if (seen.contains(uid)) {
            return true;
        }
        mentioned.reset();
        mentioned.bind(1, uid);
        return mentioned.step();
    };

    std::map<QString, State> removedPersons; // as they were before this merge removed them
    // A place names the person it hangs on; a place written where that person was not yet
    // there names the code instead. Both are the same place when they give the same code.
    std::function<std::optional<QString>(const QString&, int)> codeAt =
        [&](const QString& position, int depth) -> std::optional<QString> {
        const QString anchor = person_state::anchorOf(position);
        if (anchor.isEmpty()) {
            return person_state::codeAt(position, QString());
        }
        // One removed in the same batch still has his place while the batch is compared.
        const auto found = family.persons.find(anchor);
        const auto removed = removedPersons.find(anchor);
        const State* state = found != family.persons.end()     ? &found->second
                             : removed != removedPersons.end() ? &removed->second
                                                               : nullptr;
        if (state == nullptr || depth > lineage::kMaxCodeLength) {
            return std::nullopt;
        }
        const std::optional<QString> anchorCode =
            codeAt(state->value(person_state::kPosition), depth + 1);
        return anchorCode ? person_state::codeAt(position, *anchorCode) : std::nullopt;
    };
    const auto sameValue = [&](const QString& column, const Value& a, const Value& b) {
        if (a == b) {
            return true;
        }
        if (column != person_state::kPosition || !a || !b) {
            return false;
        }
        const std::optional<QString> codeA = codeAt(*a, 0);
        return codeA && codeA == codeAt(*b, 0);
    };
    const auto sameState = [&](const State& a, const State& b) {
        if (a.size() != b.size()) {
            return false;
        }
        for (auto it = a.cbegin(); it != a.cend(); ++it) {
            if (!sameValue(it.key(), it.value(), valueIn(&b, it.key()))) {
                return false;
            }
        }
        return true;
    };

    struct SlotClash {
        QString person;
        int slot;
        const Batch* batch;
        const Change* link;
        const Change* name;
    };
    std::vector<SlotClash> slotClashes;
    std::vector<const Batch*> taken;
    std::set<QString> placed; // persons whose place this merge set
    std::map<QString, const Batch*> removedBy;
    for (const Batch& batch : batches) {
        if (known.contains(batch.id)) {
            checkHeld(batch);
            ++outcome.batchesKnown;
            continue;
        }
        known.insert(batch.id);
        taken.push_back(&batch);
        ++outcome.batchesApplied;
        std::vector<QString> order;
        QHash<QString, std::vector<const Change*>> groups;
        for (const Change& change : batch.changes) {
            if (distinct_changes::isMark(change)) {
                continue; // kept with the batches below
            }
            auto& group = groups[change.person];
            if (group.empty()) {
                order.push_back(change.person);
            }
            group.push_back(&change);
        }
        const auto conflict = [&](const QString& person, const QString& column, const Value& base,
                                  const Value& ours, const Value& theirs) {
            outcome.conflicts.push_back(
                Conflict{person, column, base, ours, theirs, batch.author, batch.time, batch.id});
        };
        for (const QString& uid : order) {
            const std::vector<const Change*>& group = groups[uid];
            const auto found = family.persons.find(uid);
            State* current = found == family.persons.end() ? nullptr : &found->second;
            const bool adds = std::any_of(group.begin(), group.end(), [](const Change* change) {
                return change->column == person_state::kPresence && !change->before;
            });
            const bool removes = std::any_of(group.begin(), group.end(), [](const Change* change) {
                return change->column == person_state::kPresence && !change->after;
            });
            if (current == nullptr && !adds && !everKnown(uid)) {
                throw StoreError(lineText(*group.front()) +
                                 QStringLiteral("人物 %1 はこの家系図にいません。").arg(uid));
            }
            seen.insert(uid);
            if (current == nullptr && !adds) {
                // Deleted here, changed there: the other copy's values wait for the user.
                for (const Change* change : group) {
                    if (change->column != person_state::kPresence) {
                        conflict(uid, change->column, change->before, std::nullopt, change->after);
                    }
                }
                continue;
            }
            std::vector<const Change*> clean;
            std::vector<const Change*> clashing;
            for (const Change* change : group) {
                const Value now = valueIn(current, change->column);
                if (sameValue(change->column, now, change->after)) {
                    continue;
                }
                (sameValue(change->column, now, change->before) ? clean : clashing)
                    .push_back(change);
            }
            if (removes && current != nullptr) {
                // Deleted there: only when nothing here changed since, column by column.
                State base;
                for (const Change* change : group) {
                    setValue(base, change->column, change->before);
                }
                base.insert(person_state::kPresence, person_state::kPresent);
                if (!clashing.empty() || !sameState(base, *current)) {
                    conflict(uid, person_state::kPresence, person_state::kPresent,
                             person_state::kPresent, std::nullopt);
                    continue;
                }
                removedPersons[uid] = *current;
                removedBy[uid] = &batch;
                family.persons.erase(found);
                outcome.changesApplied += static_cast<int>(clean.size());
                continue;
            }
            // A spouse both copies put into one empty slot: the other copy's spouse gets the
            // next free slot once the codes are derived, not a conflict.
            std::map<int, SlotClash> bySlot;
            for (const Change* change : clashing) {
                const std::optional<SlotColumn> slot = slotColumnOf(change->column);
                if (slot && slot->link && !change->before && change->after &&
                    !change->after->startsWith(QLatin1Char('#'))) {
                    bySlot[slot->slot] = SlotClash{uid, slot->slot, &batch, change, nullptr};
                }
            }
            for (const Change* change : clashing) {
                const std::optional<SlotColumn> slot = slotColumnOf(change->column);
                const auto clash = slot ? bySlot.find(slot->slot) : bySlot.end();
                if (clash != bySlot.end()) {
                    if (!slot->link && !change->before) {
                        clash->second.name = change;
                        continue;
                    }
                    if (slot->link) {
                        continue;
                    }
                }
                conflict(uid, change->column, change->before, valueIn(current, change->column),
                         change->after);
            }
            for (const auto& [slot, clash] : bySlot) {
                slotClashes.push_back(clash);
            }
            if (current == nullptr) {
                // Added there: the person comes with every column the other copy gave him.
                current = &family.persons[uid];
                // Back after an earlier batch removed him (an undo): the persons hanging on
                // him follow him again instead of keeping their codes as orphans.
                removedPersons.erase(uid);
                removedBy.erase(uid);
                current->insert(person_state::kPresence, person_state::kPresent);
                placed.insert(uid);
            }
            for (const Change* change : clean) {
                if (change->column == person_state::kPresence) {
                    continue;
                }
                setValue(*current, change->column, change->after);
                if (change->column == person_state::kPosition) {
                    placed.insert(uid);
                }
            }
            outcome.changesApplied += static_cast<int>(clean.size());
        }
    }

    // A person deleted there stays while a person added here hangs on him: the other copy
    // could not know of that one. A person both copies had keeps his code when the one he
    // hung on goes, as he does on the other copy.
    FamilyFile::Statement addedHere(
        file, QStringLiteral("SELECT 1 FROM \"変更\" c JOIN \"変更バッチ\" b ON c.\"バッチ\" = "
                             "b.\"連番\" WHERE c.\"人\" = ? AND c.\"項目\" = ? AND c.\"前\" IS "
                             "NULL AND b.\"取込\" = 0 LIMIT 1"));
    QSet<QString> orphans;
    for (bool restored = true; restored;) {
        restored = false;
        for (const auto& [uid, state] : family.persons) {
            const QString anchor = person_state::anchorOf(state.value(person_state::kPosition));
            const auto removed = removedPersons.find(anchor);
            if (removed == removedPersons.end() || orphans.contains(uid)) {
                continue;
            }
            addedHere.reset();
            addedHere.bind(1, uid);
            addedHere.bind(2, person_state::kPresence);
            if (!addedHere.step()) {
                orphans.insert(uid);
                continue;
            }
            family.persons[anchor] = removed->second;
            const Batch& batch = *removedBy[anchor];
            outcome.conflicts.push_back(Conflict{anchor, person_state::kPresence,
                                                 person_state::kPresent, person_state::kPresent,
                                                 std::nullopt, batch.author, batch.time, batch.id});
            removedPersons.erase(removed);
            restored = true;
            break;
        }
    }

    // Every code derived again from the places: a renumbering there moves the branch here.
    QHash<QString, QString> codes;
    for (int round = 0;; ++round) {
        codes.clear();
        QSet<QString> visiting;
        QSet<QString> unplaced;
        std::function<std::optional<QString>(const QString&)> codeOf =
            [&](const QString& uid) -> std::optional<QString> {
            if (const auto found = codes.constFind(uid); found != codes.constEnd()) {
                return *found;
            }
            const auto person = family.persons.find(uid);
            if (person == family.persons.end() || visiting.contains(uid)) {
                return std::nullopt;
            }
            const QString position = person->second.value(person_state::kPosition);
            if (position.isEmpty()) {
                codes.insert(uid, QString());
                return QString();
            }
            if (orphans.contains(uid) && family.rows.contains(uid)) {
                const QString code = family.rows[uid][static_cast<size_t>(Column::Code)].toString();
                codes.insert(uid, code);
                return code;
            }
            visiting.insert(uid);
            const QString anchor = person_state::anchorOf(position);
            std::optional<QString> anchorCode;
            if (!anchor.isEmpty()) {
                anchorCode = codeOf(anchor);
            }
            visiting.remove(uid);
            if (!anchor.isEmpty() && (!anchorCode || anchorCode->isEmpty())) {
                return std::nullopt;
            }
            const std::optional<QString> code =
                person_state::codeAt(position, anchorCode.value_or(QString()));
            if (code) {
                codes.insert(uid, *code);
            }
            return code;
        };
        for (const auto& [uid, state] : family.persons) {
            if (!codeOf(uid)) {
                unplaced.insert(uid);
            }
        }
        QHash<QString, std::vector<QString>> holders;
        for (auto it = codes.cbegin(); it != codes.cend(); ++it) {
            if (!it.value().isEmpty()) {
                holders[it.value()].push_back(it.key());
            }
        }
        bool again = false;
        QSet<QString> newCodes; // codes taken by persons moved in this round
        std::vector<QString> yielding;
        QSet<QString> yieldingSet;
        for (auto it = holders.cbegin(); it != holders.cend(); ++it) {
            std::vector<QString> persons = it.value();
            if (persons.size() < 2) {
                continue;
            }
            // The person who holds the code here keeps it; who came or moved there yields.
            std::stable_sort(persons.begin(), persons.end(),
                             [&](const QString& a, const QString& b) {
                                 return !placed.contains(a) && placed.contains(b);
                             });
            for (size_t i = 1; i < persons.size(); ++i) {
                // Two rows that shared a code before the merge (a file may have them; the
                // family check reports them) keep it: the merge moves nobody it did not place.
                if (placed.contains(persons[i])) {
                    yielding.push_back(persons[i]);
                    yieldingSet.insert(persons[i]);
                }
            }
        }
        // Whether a person hangs on another that yields now: he follows him next round.
        const auto follows = [&](const QString& uid) {
            QString anchor =
                person_state::anchorOf(family.persons[uid].value(person_state::kPosition));
            for (int depth = 0; !anchor.isEmpty() && depth <= lineage::kMaxCodeLength; ++depth) {
                if (yieldingSet.contains(anchor)) {
                    return true;
                }
                const auto found = family.persons.find(anchor);
                if (found == family.persons.end()) {
                    return false;
                }
                anchor = person_state::anchorOf(found->second.value(person_state::kPosition));
            }
            return false;
        };
        std::sort(yielding.begin(), yielding.end());
        for (const QString& uid : yielding) {
            again = true;
            if (follows(uid)) {
                continue;
            }
            State& state = family.persons[uid];
            const QString position = state.value(person_state::kPosition);
            const QString anchor = person_state::anchorOf(position);
            if (const std::optional<SpouseSlot> spouse = spouseSlotOf(position)) {
                // A spouse (or the head of a spouse's family) takes the principal's next
                // free slot; the family hanging on him follows.
                const auto principal = family.persons.find(anchor);
                const QString rest = position.section(QLatin1Char('|'), 1).mid(2);
                bool moved = false;
                for (int slot = 1; slot <= lineage::kSpouseSlots && !moved; ++slot) {
                    const QChar letter =
                        QLatin1Char(lineage::spouseLetters[slot + (spouse->subLineage ? 10 : 1)]);
                    const QString free =
                        anchor + QLatin1Char('|') + letter + QLatin1Char('*') + rest;
                    const std::optional<QString> code = codeAt(free, 0);
                    if (!code || holders.contains(*code) || newCodes.contains(*code) ||
                        principal == family.persons.end() ||
                        principal->second.contains(columnName(spouseCodeColumn(slot)))) {
                        continue;
                    }
                    state.insert(person_state::kPosition, free);
                    newCodes.insert(*code);
                    moved = true;
                }
                if (!moved) {
                    unplaced.insert(uid);
                }
                continue;
            }
            const std::optional<int> top = topNumber(position);
            int next = 0;
            if (childNumber(position) || top) {
                for (const auto& [other, otherState] : family.persons) {
                    const QString otherPosition = otherState.value(person_state::kPosition);
                    if (top) {
                        next = std::max(next, topNumber(otherPosition).value_or(0));
                    } else if (person_state::anchorOf(otherPosition) == anchor) {
                        next = std::max(next, childNumber(otherPosition).value_or(0));
                    }
                }
                ++next;
            }
            if (next >= 1 && next <= lineage::kMaxChildren) {
                state.insert(person_state::kPosition,
                             top ? QStringLiteral("|A%1").arg(next, 2, 10, QLatin1Char('0'))
                                 : anchor +
                                       QStringLiteral("|*%1").arg(next, 2, 10, QLatin1Char('0')));
            } else {
                unplaced.insert(uid);
            }
        }
        for (const QString& uid : std::as_const(unplaced)) {
            const State& state = family.persons[uid];
            const Value position = valueIn(&state, person_state::kPosition);
            outcome.conflicts.push_back(Conflict{uid, person_state::kPosition, std::nullopt,
                                                 std::nullopt, position, QString(), QString(),
                                                 QString()});
            family.persons.erase(uid);
            again = true;
        }
        if (!again || round > 16) {
            break;
        }
    }

    // A spouse both copies put into one slot now holds the code of another slot: the
    // principal's link follows him there.
    for (const SlotClash& clash : slotClashes) {
        const auto principal = family.persons.find(clash.person);
        const QString spouse = *clash.link->after;
        const QString principalCode = codes.value(clash.person);
        const QString spouseCode = codes.value(spouse);
        bool linked = false;
        for (int slot = 1;
             slot <= lineage::kSpouseSlots && !linked && principal != family.persons.end() &&
             !principalCode.isEmpty() && !spouseCode.isEmpty();
             ++slot) {
            const QString link = columnName(spouseCodeColumn(slot));
            if (slot == clash.slot || principal->second.contains(link) ||
                lineage::spouseCode(principalCode, slot, !lineage::isMainLineage(principalCode)) !=
                    spouseCode) {
                continue;
            }
            principal->second.insert(link, spouse);
            ++outcome.changesApplied;
            if (clash.name != nullptr) {
                setValue(principal->second, columnName(spouseNameColumn(slot)), clash.name->after);
                ++outcome.changesApplied;
            }
            linked = true;
        }
        if (linked) {
            continue;
        }
        for (const Change* change : {clash.link, clash.name}) {
            if (change != nullptr) {
                const State* state =
                    principal == family.persons.end() ? nullptr : &principal->second;
                outcome.conflicts.push_back(Conflict{
                    clash.person, change->column, change->before, valueIn(state, change->column),
                    change->after, clash.batch->author, clash.batch->time, clash.batch->id});
            }
        }
    }

    // The rows as the family now has them.
    const auto rowOf = [&](const QString& uid, const State& state) {
        person_state::Values values;
        for (int c = 0; c < kColumnCount; ++c) {
            const auto column = static_cast<Column>(c);
            if (!person_state::travels(column)) {
                continue;
            }
            Value value = valueIn(&state, columnName(column));
            if (value && c >= static_cast<int>(Column::SpouseCode1) &&
                c < static_cast<int>(Column::SpouseName1)) {
                if (value->startsWith(QLatin1Char('#'))) {
                    value = value->mid(1);
                } else if (const QString code = codes.value(*value); !code.isEmpty()) {
                    value = code;
                } else {
                    // The linked person is gone: the link stays as this copy holds it, as
                    // it stays on the copy that removed him.
                    const auto row = family.rows.constFind(uid);
                    value = row == family.rows.constEnd() || (*row)[static_cast<size_t>(c)].isNull()
                                ? Value()
                                : Value((*row)[static_cast<size_t>(c)].toString());
                }
            }
            values[static_cast<size_t>(c)] = variantOf(value);
        }
        const QString code = codes.value(uid);
        values[static_cast<size_t>(Column::Code)] = code.isEmpty() ? QVariant() : QVariant(code);
        values[static_cast<size_t>(Column::PersonUid)] = uid;
        return values;
    };
    const auto same = [](const QVariant& a, const QVariant& b) {
        return a.isNull() == b.isNull() && a.toString() == b.toString();
    };

    const HistoryStep step(records, QStringLiteral("変更の取り込み"), QString());
    Records::Transaction transaction(records);
    struct Quiet {
        family_sync::ChangeLog& log;
        explicit Quiet(family_sync::ChangeLog& l) : log(l) { log.setQuiet(true); }
        ~Quiet() { log.setQuiet(false); }
    } quiet(log);
    records.openRecords(Records::kTableSource);
    for (auto it = family.rowIndex.cbegin(); it != family.rowIndex.cend(); ++it) {
        if (!family.persons.contains(it.key())) {
            records.moveToRow(it.value());
            records.deleteCurrent();
        }
    }
    std::vector<QString> added;
    for (const auto& [uid, state] : family.persons) {
        const auto index = family.rowIndex.constFind(uid);
        if (index == family.rowIndex.constEnd()) {
            added.push_back(uid);
            continue;
        }
        const person_state::Values wanted = rowOf(uid, state);
        const person_state::Values& now = family.rows[uid];
        bool moved = false;
        const bool factsRead = family.named.contains(uid);
        for (int c = 0; c < kColumnCount; ++c) {
            const auto column = static_cast<Column>(c);
            if (column == Column::Id || (!factsRead && Records::isFactColumn(column)) ||
                same(wanted[static_cast<size_t>(c)], now[static_cast<size_t>(c)])) {
                continue;
            }
            if (!moved) {
                records.moveToRow(*index);
                moved = true;
            }
            records.setField(column, wanted[static_cast<size_t>(c)]);
        }
        if (moved) {
            records.update();
        }
    }
    for (const QString& uid : added) {
        person_state::Values wanted = rowOf(uid, family.persons[uid]);
        wanted[static_cast<size_t>(Column::Id)] = ++family.largestId;
        records.addNew();
        for (int c = 0; c < kColumnCount; ++c) {
            if (!wanted[static_cast<size_t>(c)].isNull()) {
                records.setField(static_cast<Column>(c), wanted[static_cast<size_t>(c)]);
            }
        }
        records.update();
    }
    for (const Batch* batch : taken) {
        family_sync::ChangeLog::write(file, *batch, true);
    }
    distinct_changes::keep(file, taken);
    FamilyFile::Statement keep(
        file, QStringLiteral("INSERT INTO \"食い違い\" (\"人\", \"項目\", \"元\", \"こちら\", "
                             "\"あちら\", \"作成者\", \"日時\", \"バッチ\") VALUES (?, ?, ?, ?, ?, "
                             "?, ?, ?)"));
    for (const Conflict& conflict : outcome.conflicts) {
        keep.reset();
        keep.bind(1, conflict.person);
        keep.bind(2, conflict.column);
        keep.bind(3, variantOf(conflict.base));
        keep.bind(4, variantOf(conflict.ours));
        keep.bind(5, variantOf(conflict.theirs));
        keep.bind(6, conflict.author);
        keep.bind(7, conflict.time);
        keep.bind(8, conflict.batch);
        keep.step();
    }
    transaction.commit();
    return outcome;
}

std::vector<Conflict> openConflicts(Records& records) {
    FamilyFile::Statement select(
        records.file(), QStringLiteral("SELECT \"人\", \"項目\", \"元\", \"こちら\", \"あちら\", "
                                       "\"作成者\", \"日時\", \"バッチ\" FROM \"食い違い\" WHERE "
                                       "\"解決\" = 0 ORDER BY \"連番\""));
    std::vector<Conflict> conflicts;
    const auto side = [&](int column) {
        const QVariant value = select.column(column);
        return value.isNull() ? Value() : Value(value.toString());
    };
    while (select.step()) {
        conflicts.push_back(Conflict{select.column(0).toString(), select.column(1).toString(),
                                     side(2), side(3), side(4), select.column(5).toString(),
                                     select.column(6).toString(), select.column(7).toString()});
    }
    return conflicts;
}

} // namespace merge
