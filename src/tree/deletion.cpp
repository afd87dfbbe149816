#include "tree/deletion.h"

#include "store/lineage_codes.h"
#include "store/records.h"
#include "store/source_tables.h"
#include "store/store_error.h"
#include "tree/code_rewriting.h"

#include <array>

namespace deletion {

namespace {

QString malformed(const QString& code) {
    return QStringLiteral("整理番号 [ %1 ] が正しい形ではないため、削除できません。").arg(code);
}

// A younger sibling moves up one number by the code grammar, which makes no code longer than
// lineage::kMaxCodeLength; a family from elsewhere may hold longer ones.
QString tooLong(const QString& code) {
    return QStringLiteral("整理番号 [ %1… ] が %2 文字を超えているため、削除できません。\r\n"
                          "家系チェックで確かめて、その上の人から削除してください。")
        .arg(code.left(24))
        .arg(lineage::kMaxCodeLength);
}

bool isNodeCode(const QString& code) {
    return lineage::isWellFormed(code) &&
           (lineage::isMainLineage(code) || lineage::familyPrefix(code) != code) &&
           code.front() < QLatin1Char('K');
}

// Spouse slot letter of a principal: "B".."J" in the main lineage, "K".."T" in a sub lineage.
QChar slotLetter(int slot, bool subLineage) {
    return QLatin1Char(
        lineage::spouseLetters[static_cast<size_t>(subLineage ? slot + 10 : slot + 1)]);
}

// The part of a spouse's code that names everything that goes or moves with the spouse:
// in the main lineage the family key (letter, principal, "_"), in a sub lineage the code.
QString spouseScope(const QString& spouse, bool subLineage) {
    return subLineage ? spouse : lineage::familyPrefix(spouse) + QLatin1Char('_');
}

bool inScope(const QString& code, const QString& scope, bool subLineage) {
    return subLineage ? code == scope : lineage::isInFamily(code, scope);
}

// Checks that the spouse in a link of `principal` belongs to it, so that deleting or
// renaming its family cannot reach anyone else's.
void checkSpouse(const QString& principal, const QString& spouse, bool subLineage) {
    const bool belongs =
        lineage::isWellFormed(spouse) && spouse.contains(QLatin1Char('_')) &&
        (subLineage ? spouse.mid(1) == principal && spouse.front() >= QLatin1Char('K')
                    : lineage::familyPrefix(spouse).mid(1) == principal &&
                          spouse.front() < QLatin1Char('K'));
    if (!belongs) {
        throw StoreError(malformed(spouse));
    }
}

} // namespace

CodeChanges deleteSubtree(Records& records, const QString& code, const ProgressStep& progress) {
    if (!isNodeCode(code) || !lineage::parentCode(code)) {
        throw StoreError(malformed(code));
    }
    const QString parent = code.left(code.size() - 2);
    const int own = QStringView(code).right(2).toInt();
    Records::Transaction transaction(records);
    // Every younger sibling moves up one number; numbers left out stay left out.
    QHash<QString, QString> moves;
    for (const auto& [number, sibling] : code_rewriting::childrenInFile(records, parent)) {
        if (number > own) {
            const auto moved = lineage::childCode(parent, number - 1);
            if (!moved) {
                throw StoreError(tooLong(sibling));
            }
            moves.insert(sibling, *moved);
        }
    }
    code_rewriting::Rewrite rewrite;
    // The deleted person's branch and the younger siblings' branches, which move into the gap.
    rewrite.within = QStringList(moves.keyBegin(), moves.keyEnd());
    rewrite.within.append(code);
    rewrite.removes = [&code](const QString& value) { return lineage::isInSubtree(value, code); };
    rewrite.renames = code_rewriting::renameSiblings(parent, std::move(moves));
    CodeChanges changes = code_rewriting::apply(records, rewrite, progress);
    // The 戸籍 that listed the deleted stay; only their entries go.
    source_tables::dropEntriesOfMissingPersons(records.file());
    transaction.commit();
    return changes;
}

CodeChanges deleteSpouse(Records& records, const QString& principal, int slot,
                         const ProgressStep& progress) {
    if (!isNodeCode(principal) || slot < 1 || slot > lineage::kSpouseSlots) {
        throw StoreError(malformed(principal));
    }
    const bool subLineage = !lineage::isMainLineage(principal);
    Records::Transaction transaction(records);
    records.openRecords(Records::kTableSource);
    if (!records.locateCode(principal)) {
        throw StoreError(QStringLiteral("整理番号 [ %1 ] の人が見つかりません。").arg(principal));
    }
    std::array<QString, lineage::kSpouseSlots + 1> links;
    for (int s = 1; s <= lineage::kSpouseSlots; ++s) {
        links[static_cast<size_t>(s)] = records.text(spouseCodeColumn(s));
    }
    const QString deleted = links[static_cast<size_t>(slot)];
    if (!deleted.isEmpty()) {
        checkSpouse(principal, deleted, subLineage);
    }
    // Old scope -> new scope of every spouse that moves one slot down.
    QHash<QString, QString> moves;
    for (int s = slot + 1; s <= lineage::kSpouseSlots; ++s) {
        const QString spouse = links[static_cast<size_t>(s)];
        if (spouse.isEmpty()) {
            continue;
        }
        checkSpouse(principal, spouse, subLineage);
        const QString scope = spouseScope(spouse, subLineage);
        moves.insert(scope, slotLetter(s - 1, subLineage) + scope.mid(1));
    }

    code_rewriting::Rewrite rewrite;
    const QString deletedScope = deleted.isEmpty() ? QString() : spouseScope(deleted, subLineage);
    // Every family that goes or moves, and the slots it moves into.
    for (auto it = moves.cbegin(); it != moves.cend(); ++it) {
        rewrite.within << it.key() << it.value();
    }
    if (!deletedScope.isEmpty()) {
        rewrite.within.append(deletedScope);
    }
    rewrite.removes = [&](const QString& code) {
        return !deletedScope.isEmpty() && inScope(code, deletedScope, subLineage);
    };
    rewrite.renames = [&](const QString& value) {
        for (auto it = moves.cbegin(); it != moves.cend(); ++it) {
            if (!inScope(value, it.key(), subLineage)) {
                continue;
            }
            const qsizetype at = value.indexOf(it.key());
            return value.left(at) + it.value() + value.mid(at + it.key().size());
        }
        return value;
    };
    CodeChanges changes = code_rewriting::apply(records, rewrite, progress);
    // The 戸籍 that listed the deleted stay; only their entries go.
    source_tables::dropEntriesOfMissingPersons(records.file());

    // The principal's links close the gap: every later link moves one slot down.
    if (!records.locateCode(principal)) {
        throw StoreError(malformed(principal));
    }
    std::array<QVariant, lineage::kSpouseSlots + 2> codes;
    std::array<QVariant, lineage::kSpouseSlots + 2> names;
    for (int s = 1; s <= lineage::kSpouseSlots; ++s) {
        codes[static_cast<size_t>(s)] = records.field(spouseCodeColumn(s));
        names[static_cast<size_t>(s)] = records.field(spouseNameColumn(s));
    }
    for (int s = slot; s <= lineage::kSpouseSlots; ++s) {
        records.setField(spouseCodeColumn(s), codes[static_cast<size_t>(s + 1)]);
        records.setField(spouseNameColumn(s), names[static_cast<size_t>(s + 1)]);
    }
    records.update();
    changes.recordRewrite(principal);
    transaction.commit();
    return changes;
}

} // namespace deletion
