/*
 * Merges one person's row into another's inside a single Records transaction, working from a
 * FamilyGraph built at the start. First it checks the pair: an ancestor link or a marriage between
 * them stops the merge. It then collects every change into a per-row map without touching the
 * table. Values fill the kept row's blanks, and conflicting values go to its 備考. Spouse links move
 * into free slots, children get new codes after the kept person's own, and a spouse's empty
 * forebear rows are marked for removal. Only after all refusals have passed does it write the
 * rows, delete the merged row, rewrite codes through code_rewriting::apply and commit.
 */
#include "duplicates/person_merge.h"

#include "duplicates/duplicate_candidates.h"
#include "store/lineage_codes.h"
#include "store/records.h"
#include "store/store_error.h"
#include "tree/code_rewriting.h"

#include <QHash>
#include <QStringList>
#include <map>

namespace person_merge {

namespace {

using PersonId = FamilyGraph::PersonId;

// Every reason passed in is a clause ending in "ため、" or a sentence, so the message reads as the
// reason followed by "まとめていません。". Each call comes before records.openRecords, so no row has been
// changed when it throws.
[[noreturn]] void refuse(const QString& why) {
    throw StoreError(why + QStringLiteral("まとめていません。"));
}

// Surname and given name joined by one space and trimmed, so a missing half leaves no stray blank:
// surname "佐藤" with an empty given name gives "佐藤".
QString shownName(const Records::RowView& row) {
    return (row.text(Column::Surname).toString() + QLatin1Char(' ') +
            row.text(Column::GivenName).toString())
        .trimmed();
}

// The columns whose values a merge keeps; the code, the ID and the links are positions,
// decided by the merge itself.
const Column kValueColumns[] = {
    Column::Surname,
    Column::GivenName,
    Column::FormerName,
    Column::Birth,
    Column::Address,
    Column::Phone,
    Column::PhotoFile,
    Column::Death,
    Column::Sex,
    Column::SurnameReading,
    Column::GivenNameReading,
    Column::Adopted,
    Column::MarriageDate,
    Column::DivorceDate,
    Column::Disclosure,
    Column::AdoptionDate,
    Column::DissolutionDate,
    Column::BuddhistName,
    Column::Grave,
    Column::FamilyTemple,
    Column::Sect,
};

// A name that is blank or only "-" counts as no name. Such a name on the merged row is never noted
// as a conflict, and on the kept row it is replaced by the merged value.
bool isPlaceholderName(QStringView text) {
    return text.trimmed().isEmpty() || text.trimmed() == QStringLiteral("-");
}

// Where a spouse letter stands in the table, for the lineage the principal is in.
QChar spouseLetter(bool mainLineage, int slot) {
    // The index into lineage::spouseLetters is slot + 1 in the main lineage and slot + 10 outside
    // it. Slot 2, for example, reads entry 3 or entry 12.
    return QLatin1Char(lineage::spouseLetters[static_cast<size_t>(slot + (mainLineage ? 1 : 10))]);
}

} // namespace

QString stepLabel(const Records::RowView& kept) {
    return QStringLiteral("まとめる ") + shownName(kept);
}

// The transaction is opened before the graph is built, so the reads, the writes and the code
// rewrite all happen under it. It is committed only on the last step, after the rewrite.
CodeChanges merge(Records& records, PersonId keptId, PersonId mergedId) {
    Records::Transaction transaction(records);
    const FamilyGraph graph = FamilyGraph::build(records);
    // The same person twice, or a person missing from the graph, is refused before any row is
    // read.
    if (keptId == mergedId || !graph.contains(keptId) || !graph.contains(mergedId)) {
        refuse(QStringLiteral("まとめる二人が家系図にありません。"));
    }
    const Records::RowView kept = graph.row(keptId);
    const Records::RowView merged = graph.row(mergedId);
    const QString keptCode = kept.text(Column::Code).toString();
    const QString mergedCode = merged.text(Column::Code).toString();
    // linkedApart gives a reason string. "一方が他方の先祖" is reported as an ancestor link, and any other
    // non-empty reason is reported as a marriage between the two.
    const QString apart = duplicates::linkedApart(graph, keptId, mergedId);
    if (apart == QStringLiteral("一方が他方の先祖")) {
        refuse(QStringLiteral("一方がもう一方の先祖にあたるため、"));
    }
    if (!apart.isEmpty()) {
        refuse(QStringLiteral("二人は夫婦として登録されているため、"));
    }
    // The lineage of each code is used further down: children and a spouse's family may move only
    // between rows of the same lineage.
    const bool keptMain = lineage::isMainLineage(keptCode);
    const bool mergedMain = lineage::isMainLineage(mergedCode);

    // The values: every one is kept, those that differ noted in 備考.
    std::map<qsizetype, std::map<Column, QVariant>> writes; // by row index
    // writes is keyed by row index. Because it is a std::map, rows are later updated in ascending
    // order, each exactly once. keptWrites stays a valid reference while other rows are added,
    // because std::map nodes never move.
    std::map<Column, QVariant>& keptWrites = writes[kept.index()];
    QStringList differing;
    // For each value column, four cases. If the merged value is empty, the same, or a placeholder
    // name, nothing happens. If the kept value is empty or a placeholder name, the merged value is
    // copied. Otherwise the merged text is noted as differing. Example: kept Birth "1950/1/2",
    // merged Birth "昭和25年1月2日" adds columnName(Birth) + ": 昭和25年1月2日".
    for (const Column column : kValueColumns) {
        const QStringView ours = kept.text(column);
        const QStringView theirs = merged.text(column);
        if (theirs.isEmpty() || ours == theirs ||
            ((column == Column::Surname || column == Column::GivenName) &&
             isPlaceholderName(theirs))) {
            continue;
        }
        if (ours.isEmpty() || ((column == Column::Surname || column == Column::GivenName) &&
                               isPlaceholderName(ours))) {
            keptWrites[column] = merged.value(column);
        } else {
            differing.append(columnName(column) + QStringLiteral(": ") + theirs.toString());
        }
    }
    // Remarks are not compared as a value. Any non-empty remark of the merged row goes into the
    // note in full, even if the kept row has the same text.
    if (!merged.text(Column::Remarks).isEmpty()) {
        differing.append(columnName(Column::Remarks) + QStringLiteral(": ") +
                         merged.text(Column::Remarks).toString());
    }
    if (!differing.isEmpty()) {
        // The note reads "【まとめた記録 CODE 識別子 UID】a / b", with the 識別子 part only when the merged row
        // has one. It starts the remarks when they are empty, or is appended on a new CRLF line.
        QString note = QStringLiteral("【まとめた記録 %1").arg(mergedCode);
        if (!merged.text(Column::PersonUid).isEmpty()) {
            note += QStringLiteral(" 識別子 ") + merged.text(Column::PersonUid).toString();
        }
        note += QStringLiteral("】") + differing.join(QStringLiteral(" / "));
        const QString remarks = kept.text(Column::Remarks).toString();
        keptWrites[Column::Remarks] =
            remarks.isEmpty() ? note : remarks + QStringLiteral("\r\n") + note;
    }

    // The links: each spouse of the other row becomes the kept person's, once.
    std::vector<int> freeSlots;
    QHash<PersonId, int> keptSlots; // spouse -> slot in the kept row
    // Free slots are gathered in ascending order, so moved spouses fill the lowest empty slots
    // first.
    for (int slot = 1; slot <= lineage::kSpouseSlots; ++slot) {
        if (kept.text(spouseCodeColumn(slot)).isEmpty()) {
            freeSlots.push_back(slot);
        }
    }
    // This maps each spouse the kept person already has to that person's slot in the kept row. It
    // is how a spouse linked to both rows is recognised below.
    for (const FamilyGraph::Couple& couple : graph.couples(keptId)) {
        keptSlots.insert(couple.spouse, couple.slot);
    }
    QHash<int, int> movedSlots;         // slot in the other row -> slot in the kept row
    QHash<QString, QString> familyKeys; // spouse families that move: old key -> new key
    for (const FamilyGraph::Couple& couple : graph.couples(mergedId)) {
        const Records::RowView spouse = graph.row(couple.spouse);
        const QString spouseCode = spouse.text(Column::Code).toString();
        if (const auto known = keptSlots.constFind(couple.spouse); known != keptSlots.cend()) {
            // Linked to both: the spouse's link to the other row goes, and her children
            // by that link are the kept person's.
            movedSlots.insert(couple.slot, known.value());
            for (int slot = 1; slot <= lineage::kSpouseSlots; ++slot) {
                if (spouse.text(spouseCodeColumn(slot)) == mergedCode) {
                    writes[spouse.index()][spouseCodeColumn(slot)] = QVariant();
                    writes[spouse.index()][spouseNameColumn(slot)] = QVariant();
                    // This finds the slot where the shared spouse's row names the kept person. It
                    // gives 0 when no slot holds keptCode.
                    const int keptSlot = [&] {
                        for (int s = 1; s <= lineage::kSpouseSlots; ++s) {
                            if (spouse.text(spouseCodeColumn(s)) == keptCode) {
                                return s;
                            }
                        }
                        return 0;
                    }();
                    // The spouse's children whose other parent was the merged row now point at the
                    // kept person's slot. Example: the spouse holds the kept person in slot 1 and
                    // the merged one in slot 2. A child with OtherParentSlot "2" becomes "1".
                    for (const PersonId child : graph.children(couple.spouse)) {
                        const Records::RowView childRow = graph.row(child);
                        if (childRow.text(Column::OtherParentSlot) == QString::number(slot)) {
                            writes[childRow.index()][Column::OtherParentSlot] =
                                QString::number(keptSlot);
                        }
                    }
                }
            }
            continue;
        }
        // A spouse who is not already the kept person's needs a free slot. When none is left, the
        // whole merge is refused.
        if (freeSlots.empty()) {
            refuse(QStringLiteral("%1 に配偶者を登録する欄が足りないため、").arg(keptCode));
        }
        // Taking the front and erasing it hands the next moved spouse the next free slot.
        const int slot = freeSlots.front();
        freeSlots.erase(freeSlots.begin());
        movedSlots.insert(couple.slot, slot);
        keptWrites[spouseCodeColumn(slot)] = spouseCode; // renamed below when her family moves
        keptWrites[spouseNameColumn(slot)] = spouse.value(Column::GivenName);
        // A positive offset means the spouse's code is her family's prefix followed by mergedCode.
        // The family key is spouseCode.left(offset) + mergedCode. The new key drops that prefix's
        // last character and puts in the letter for the new slot, followed by keptCode.
        if (const auto offset = lineage::subtreeOffset(spouseCode, mergedCode);
            offset && *offset > 0) {
            // Only a spouse who brings a family is refused on differing lineages. A spouse without
            // one moves either way.
            if (keptMain != mergedMain) {
                refuse(QStringLiteral("二人の系統（本家と配偶者の家）が違い、配偶者の家族を"
                                      "移せないため、"));
            }
            familyKeys.insert(spouseCode.left(*offset) + mergedCode,
                              spouseCode.left(*offset - 1) + spouseLetter(keptMain, slot) +
                                  keptCode);
        }
    }

    // The children move under the kept person, after his own.
    QHash<QString, QString> childCodes;
    const QList<std::pair<int, QString>> keptChildren =
        code_rewriting::childrenInFile(records, keptCode);
    // New numbers start after the last child listed in the file under keptCode. If that child is
    // number 4 the first moved child gets 5, and with no children it gets 1.
    int next = keptChildren.isEmpty() ? 1 : keptChildren.back().first + 1;
    for (const PersonId child : graph.children(mergedId)) {
        const QString childCode = graph.code(child).toString();
        // The lineage check is inside the loop, so a merged person without children passes even
        // across lineages.
        if (keptMain != mergedMain) {
            refuse(QStringLiteral("二人の系統（本家と配偶者の家）が違い、子を移せないため、"));
        }
        const std::optional<QString> moved = lineage::childCode(keptCode, next++);
        // childCode gives none when the number no longer fits a child code, and the merge is
        // refused.
        if (!moved) {
            refuse(QStringLiteral("%1 の子の番号が足りないため、").arg(keptCode));
        }
        childCodes.insert(childCode, *moved);
        const Records::RowView childRow = graph.row(child);
        // A moved child's other-parent slot follows its parent into the kept row through
        // movedSlots. A slot of 0, or one that did not move, is left as it is.
        const int otherSlot = childRow.text(Column::OtherParentSlot).toInt();
        if (otherSlot > 0 && movedSlots.contains(otherSlot)) {
            writes[childRow.index()][Column::OtherParentSlot] =
                QString::number(movedSlots.value(otherSlot));
        }
    }

    // The other row's own family (a spouse's "先々代" and "先代") goes with it when it holds
    // nobody else.
    QStringList removedCodes;
    // This applies only when the merged row is a spouse with a family of its own. Every other
    // member outside the merged row's subtree must be a placeholder row with placeholder names,
    // otherwise the merge is refused. Their codes are collected for removal.
    if (const auto family = graph.familyOf(mergedId);
        family && graph.kind(mergedId) == FamilyGraph::Kind::Spouse) {
        for (const PersonId member : family->members) {
            if (member == mergedId ||
                lineage::isInSubtree(graph.code(member).toString(), mergedCode)) {
                continue;
            }
            const Records::RowView row = graph.row(member);
            if (graph.kind(member) != FamilyGraph::Kind::Placeholder ||
                !isPlaceholderName(row.text(Column::Surname)) ||
                !isPlaceholderName(row.text(Column::GivenName))) {
                refuse(QStringLiteral("%1 の家族（%2）が登録されているため、")
                           .arg(mergedCode, shownName(row)));
            }
            removedCodes.append(row.text(Column::Code).toString());
        }
    }

    // Write the values and links, remove the other row, then rename every code and link
    // that named it or lay below it.
    records.openRecords(Records::kTableSource);
    // Each row with changes is visited once, all its columns are set, and then it is updated.
    for (const auto& [index, values] : writes) {
        records.moveToRow(index);
        for (const auto& [column, value] : values) {
            records.setField(column, value);
        }
        records.update();
    }
    // The merged row is deleted only after every write, and all the writes addressed rows by
    // indices read from the graph.
    records.moveToRow(merged.index());
    records.deleteCurrent();

    code_rewriting::Rewrite rewrite;
    // The placeholder forebears gathered above are the only codes the rewrite removes.
    rewrite.removes = [removedCodes](const QString& code) { return removedCodes.contains(code); };
    // Renaming rules, first match wins. The merged code becomes the kept code. A value equal to a
    // family key, or lying inside that family (key followed by '_'), gets the key replaced.
    // Otherwise a code below a moved child takes the child's new code in place of the old one.
    rewrite.renames = [=](const QString& value) -> QString {
        if (value == mergedCode) {
            return keptCode;
        }
        // A spouse who moves, her family's members and their spouses.
        for (auto family = familyKeys.cbegin(); family != familyKeys.cend(); ++family) {
            if (value == family.key()) {
                return family.value();
            }
            const QString key = family.key() + QLatin1Char('_');
            if (lineage::isInFamily(value, key)) {
                // Only the key is swapped and the text around it stays: "x" + key + "_y" becomes
                // "x" + newKey + "_y".
                const qsizetype at = value.indexOf(key);
                return value.left(at) + family.value() + value.mid(at + family.key().size());
            }
        }
        for (auto child = childCodes.cbegin(); child != childCodes.cend(); ++child) {
            // The offset is where the child's old code sits inside the value. The text before and
            // after it is kept around the new code.
            if (const auto offset = lineage::subtreeOffset(value, child.key())) {
                return value.left(*offset) + child.value() +
                       value.mid(*offset + child.key().size());
            }
        }
        return value;
    };
    // The changes are reported with the merged code marked removed and the kept code marked
    // rewritten, besides whatever the rewrite itself changed.
    CodeChanges changes = code_rewriting::apply(records, rewrite);
    changes.recordRemoval(mergedCode);
    changes.recordRewrite(keptCode);
    transaction.commit();
    return changes;
}

} // namespace person_merge
