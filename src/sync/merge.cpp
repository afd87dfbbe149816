#include "sync/merge.h"

#include "store/change_history.h"
#include "store/family_file.h"
#include "store/lineage_codes.h"
#include "store/records.h"
#include "store/store_error.h"
#include "sync/distinct_changes.h"
#include "sync/person_state.h"
#include "sync/stored_changes.h"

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

// The family as the merge sees it. Every row's place is known by 識別子, but a person's state
// is built only when the merge needs him: the persons the batches name (with their facts), the
// persons their places hang on, and the branches of the persons whose code may change. Every
// other person keeps his row, code and links as they are; reading the whole family's states
// would cost more than the merge itself.
class Family {
public:
    Family(Records& records, const std::vector<Batch>& batches) : records_(records) {
        for (const Batch& batch : batches) {
            for (const Change& change : batch.changes) {
                named.insert(change.person);
            }
        }
        // The 識別子 is one of the facts the rows read only when asked: the file gives every
        // row's at once, without the other facts.
        std::vector<qsizetype> namedRows;
        records.query(QStringLiteral("SELECT rowid, \"識別子\", \"ID\" FROM \"登録\""), {},
                      [&](const FamilyFile::Statement& row) {
                          const QByteArrayView uid = row.columnUtf8(1);
                          if (uid.isEmpty()) {
                              return;
                          }
                          largestId = std::max(largestId, row.columnInt(2));
                          const QString key = QString::fromUtf8(uid);
                          rowIds_.insert(key, row.columnInt(0));
                          if (!named.contains(key)) {
                              return;
                          }
                          if (const auto kept = records.rowWithId(row.columnInt(0))) {
                              namedRows.push_back(kept->index());
                          }
                      });
        records.prefetchFacts(namedRows);
        for (const QString& uid : std::as_const(named)) {
            find(uid);
        }
    }

    // Built and still in the family, by 識別子.
    std::map<QString, State> persons;
    QSet<QString> named; // persons the batches name: their facts are read
    qint64 largestId = 0;

    // The person's state, built on first use; null for one not in the family (never there,
    // or removed by this merge).
    State* find(const QString& uid) {
        if (const auto found = persons.find(uid); found != persons.end()) {
            return &found->second;
        }
        const std::optional<Records::RowView> found = rowOfPerson(uid);
        if (uid.isEmpty() || rows_.contains(uid) || !found) {
            return nullptr;
        }
        const Records::RowView& row = *found;
        rowIndex_.insert(uid, row.index());
        const bool facts = named.contains(uid);
        person_state::Values values;
        for (int c = 0; c < kColumnCount; ++c) {
            if (facts || !Records::isFactColumn(static_cast<Column>(c))) {
                values[static_cast<size_t>(c)] = row.value(static_cast<Column>(c));
            }
        }
        const person_state::Values& kept = *rows_.insert(uid, values);
        return &persons.emplace(uid, person_state::stateOf(kept, uidOfCode())).first->second;
    }
    // The row the person had before the merge, once his state is built; null for another.
    const person_state::Values* row(const QString& uid) const {
        const auto found = rows_.constFind(uid);
        return found == rows_.constEnd() ? nullptr : &*found;
    }
    // The rows whose state was built: every row the merge may write or remove.
    const QHash<QString, person_state::Values>& builtRows() const { return rows_; }
    qsizetype rowIndexOf(const QString& uid) const { return rowIndex_.value(uid, -1); }
    // Whether the person's state was built (he may have been removed since).
    bool isBuilt(const QString& uid) const { return persons.contains(uid) || rows_.contains(uid); }

    // The code a person's row holds; empty for a person without a row.
    QString codeNow(const QString& uid) const {
        const std::optional<Records::RowView> row = rowOfPerson(uid);
        return row ? row->text(Column::Code).toString() : QString();
    }

    // Builds every person whose code or a link holds one of these persons' codes: the
    // branches that follow them when their code changes, and who links to them.
    void buildBranchesOf(const std::vector<QString>& uids) {
        QStringList codes;
        for (const QString& uid : uids) {
            if (const QString code = codeNow(uid); !code.isEmpty()) {
                codes.append(code);
            }
        }
        if (codes.isEmpty()) {
            return;
        }
        std::vector<QString> found;
        records_.forEachRowHolding(codes, [&](const Records::RowView& row) {
            found.push_back(row.text(Column::PersonUid).toString());
        });
        for (const QString& uid : found) {
            find(uid);
        }
    }
    // Builds the persons that may share a numbering with a person placed at `position`: the
    // children of his anchor, or the top persons.
    void buildSiblingsAt(const QString& position) {
        const QString anchor = person_state::anchorOf(position);
        const QString prefix = anchor.isEmpty() ? QStringLiteral("A") : codeNow(anchor);
        if (prefix.isEmpty()) {
            return;
        }
        const qsizetype size = anchor.isEmpty() ? 3 : prefix.size() + 2;
        std::vector<QString> found;
        records_.forEachRowWithCodePrefix(prefix, [&](const Records::RowView& row) {
            if (row.text(Column::Code).size() == size) {
                found.push_back(row.text(Column::PersonUid).toString());
            }
        });
        for (const QString& uid : found) {
            find(uid);
        }
    }
    // Builds the person every built person hangs on, up to the top: deriving a code needs them.
    void buildAnchors() {
        std::vector<QString> pending;
        for (const auto& [uid, state] : persons) {
            pending.push_back(person_state::anchorOf(state.value(person_state::kPosition)));
        }
        while (!pending.empty()) {
            const QString anchor = std::move(pending.back());
            pending.pop_back();
            if (anchor.isEmpty() || isBuilt(anchor)) {
                continue;
            }
            if (const State* state = find(anchor)) {
                pending.push_back(person_state::anchorOf(state->value(person_state::kPosition)));
            }
        }
    }
    // Whether a row whose state was not built holds `code`: such a row keeps it.
    bool heldByUnbuilt(const QString& code) const {
        bool held = false;
        records_.forEachRowWithCodePrefix(code, [&](const Records::RowView& row) {
            const QStringView uid = row.text(Column::PersonUid);
            held = held ||
                   (row.text(Column::Code) == code && !uid.isEmpty() && !isBuilt(uid.toString()));
        });
        return held;
    }

private:
    std::optional<Records::RowView> rowOfPerson(const QString& uid) const {
        const auto rowId = rowIds_.constFind(uid);
        return rowId == rowIds_.constEnd() ? std::nullopt : records_.rowWithId(*rowId);
    }
    person_state::UidOfCode uidOfCode() const {
        return [this](const QString& code) {
            const std::optional<Records::RowView> row = records_.rowWithCode(code);
            return row ? row->text(Column::PersonUid).toString() : QString();
        };
    }

    Records& records_;
    QHash<QString, qint64> rowIds_;             // every row with a 識別子
    QHash<QString, qsizetype> rowIndex_;        // the rows whose state was built
    QHash<QString, person_state::Values> rows_; // as they were before the merge
};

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
        stored_changes::expandInto(changes, Change{select.column(0).toString(),
                                                   select.column(1).toString(), side(2), side(3)});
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
    Family family(records, batches);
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
        const State* found = family.find(anchor);
        const auto removed = removedPersons.find(anchor);
        const State* state = found != nullptr                  ? found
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
            State* current = family.find(uid);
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
                family.persons.erase(uid);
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
                             "b.\"連番\" WHERE c.\"人\" = ? AND c.\"項目\" IN (?, ?) AND "
                             "c.\"前\" IS NULL AND b.\"取込\" = 0 LIMIT 1"));
    // Only the persons hanging on one removed or placed here may get another code, and only
    // the children beside a placed one share his numbering: their states are built, the rest
    // of the family keeps its rows.
    {
        std::vector<QString> moving(placed.begin(), placed.end());
        for (const auto& [uid, state] : removedPersons) {
            moving.push_back(uid);
        }
        family.buildBranchesOf(moving);
        for (const QString& uid : placed) {
            if (const State* state = family.find(uid)) {
                family.buildSiblingsAt(state->value(person_state::kPosition));
            }
        }
        family.buildAnchors();
    }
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
            addedHere.bind(3, stored_changes::kWhole); // his arrival with his values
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

    family.buildAnchors(); // of the persons put back

    // Every code derived again from the places: a renumbering there moves the branch here.
    // A person whose state was not built keeps his code.
    const auto codeOfPerson = [&](const QHash<QString, QString>& codes, const QString& uid) {
        const auto found = codes.constFind(uid);
        if (found != codes.constEnd()) {
            return *found;
        }
        return family.isBuilt(uid) ? QString() : family.codeNow(uid);
    };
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
            const person_state::Values* row = family.row(uid);
            if (orphans.contains(uid) && row != nullptr) {
                const QString code = (*row)[static_cast<size_t>(Column::Code)].toString();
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
            // A row not built keeps its code: it holds it here (an empty name, never placed).
            if (std::any_of(persons.begin(), persons.end(),
                            [&](const QString& uid) { return placed.contains(uid); }) &&
                family.heldByUnbuilt(it.key())) {
                persons.push_back(QString());
            }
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
                        family.heldByUnbuilt(*code) || principal == family.persons.end() ||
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
        const QString spouseCode = codeOfPerson(codes, spouse);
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
                } else if (const QString code = codeOfPerson(codes, *value); !code.isEmpty()) {
                    value = code;
                } else {
                    // The linked person is gone: the link stays as this copy holds it, as
                    // it stays on the copy that removed him.
                    const person_state::Values* row = family.row(uid);
                    value = row == nullptr || (*row)[static_cast<size_t>(c)].isNull()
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
    for (auto it = family.builtRows().cbegin(); it != family.builtRows().cend(); ++it) {
        if (!family.persons.contains(it.key())) {
            records.moveToRow(family.rowIndexOf(it.key()));
            records.deleteCurrent();
        }
    }
    std::vector<QString> added;
    for (const auto& [uid, state] : family.persons) {
        const person_state::Values* row = family.row(uid);
        if (row == nullptr) {
            added.push_back(uid);
            continue;
        }
        const person_state::Values wanted = rowOf(uid, state);
        const person_state::Values& now = *row;
        bool moved = false;
        const bool factsRead = family.named.contains(uid);
        for (int c = 0; c < kColumnCount; ++c) {
            const auto column = static_cast<Column>(c);
            if (column == Column::Id || (!factsRead && Records::isFactColumn(column)) ||
                same(wanted[static_cast<size_t>(c)], now[static_cast<size_t>(c)])) {
                continue;
            }
            if (!moved) {
                records.moveToRow(family.rowIndexOf(uid));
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
