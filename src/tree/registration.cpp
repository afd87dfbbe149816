/*
 * Adds person rows: either a new person with the spouses prepared with her, or one spouse of an
 * existing person. Every code is checked before the transaction opens, so a refusal throws before
 * any row is written. addPersonRow is the one row writer; for a main-lineage person each spouse's
 * family also gets two placeholder rows derived from the spouse's family prefix. Errors are
 * StoreError messages naming the offending code.
 */
#include "tree/registration.h"

#include "store/lineage_codes.h"
#include "store/records.h"
#include "store/store_error.h"
#include "tree/name_placeholders.h"
#include "tree/person_identifiers.h"

namespace registration {

namespace {

const QString kGrandparents = QStringLiteral("先々代");
const QString kParents = QStringLiteral("先代");

StoreError taken(const QString& code) {
    return StoreError(
        QStringLiteral("整理番号 [ %1 ] はすでに使われているため、登録できません。").arg(code));
}

StoreError malformed(const QString& code) {
    return StoreError(
        QStringLiteral("整理番号 [ %1 ] が正しい形ではないため、登録できません。").arg(code));
}

StoreError tooLong(const QString& code) {
    return StoreError(
        QStringLiteral("整理番号が %1 文字を超えてしまうため、登録できません（%2…）。")
            .arg(lineage::kMaxCodeLength)
            .arg(code.left(24)));
}

QString codeOf(const RowValues& row) {
    return row[static_cast<size_t>(Column::Code)].toString();
}

// The placeholders of a main-lineage spouse's family, grandparents first.
std::vector<std::pair<QString, QString>> placeholdersOf(const QString& spouse) {
    const QString family = lineage::familyPrefix(spouse);
    // For a family prefix F the codes are F_01 for 先々代 and F_0101 for 先代.
    return {{family + QStringLiteral("_01"), kGrandparents},
            {family + QStringLiteral("_0101"), kParents}};
}

void addPlaceholder(Records& records, const QString& code, const QString& surname) {
    RowValues row;
    row[static_cast<size_t>(Column::Code)] = code;
    row[static_cast<size_t>(Column::Surname)] = surname;
    addPersonRow(records, row);
}

} // namespace

void addPersonRow(Records& records, RowValues values) {
    name_placeholders::fill(values);
    // Every row added here is a new person, whatever the form was filled from.
    values[static_cast<size_t>(Column::PersonUid)] = person_identifiers::create();
    records.addNew();
    // Every column of values is written in table order, nulls included.
    for (int c = 0; c < kColumnCount; ++c) {
        records.setField(static_cast<Column>(c), values[static_cast<size_t>(c)]);
    }
    records.update();
}

void registerPersons(Records& records, const RowValues& person,
                     const std::vector<RowValues>& spouses) {
    const QString personCode = codeOf(person);
    // Placeholder codes join the list so that they are checked like the persons' own codes.
    const bool withPlaceholders = lineage::isMainLineage(personCode);
    QStringList codes = {personCode};
    for (const RowValues& spouse : spouses) {
        codes.append(codeOf(spouse));
        if (withPlaceholders) {
            for (const auto& [placeholder, surname] : placeholdersOf(codeOf(spouse))) {
                codes.append(placeholder);
            }
        }
    }
    records.openRecords(Records::kTableSource);
    // Length is checked first, then form, then whether the code is taken. The indexOf test catches
    // a code repeated within this call: when two spouses carry the same code, the second one
    // throws taken.
    for (int i = 0; i < codes.size(); ++i) {
        if (!lineage::fitsLength(codes[i])) {
            throw tooLong(codes[i]);
        }
        if (!lineage::isWellFormed(codes[i])) {
            throw malformed(codes[i]);
        }
        if (records.locateCode(codes[i]) || codes.indexOf(codes[i]) != i) {
            throw taken(codes[i]);
        }
    }
    Records::Transaction transaction(records);
    addPersonRow(records, person);
    for (const RowValues& spouse : spouses) {
        addPersonRow(records, spouse);
        if (withPlaceholders) {
            for (const auto& [placeholder, surname] : placeholdersOf(codeOf(spouse))) {
                addPlaceholder(records, placeholder, surname);
            }
        }
    }
    transaction.commit();
}

int addMissingPlaceholders(Records& records, const QString& familyKey) {
    // Placeholders left by an earlier registration keep what was written into them.
    int added = 0;
    for (const auto& [placeholder, surname] : placeholdersOf(familyKey)) {
        if (!records.locateCode(placeholder)) {
            addPlaceholder(records, placeholder, surname);
            ++added;
        }
    }
    return added;
}

QString registerSpouse(Records& records, const QString& principal, int slot,
                       const RowValues& fields) {
    const bool subLineage = !lineage::isMainLineage(principal);
    const auto spouse = lineage::spouseCode(principal, slot, subLineage);
    // The spouse code is worked out first but used only after these checks. A principal whose code
    // starts at 'K' or later is refused, and so is a slot outside 1 to kSpouseSlots.
    if (!lineage::isWellFormed(principal) || principal.front() >= QLatin1Char('K') || slot < 1 ||
        slot > lineage::kSpouseSlots) {
        throw malformed(principal);
    }
    // An empty result from spouseCode means the spouse's code would grow too long.
    if (!spouse) {
        throw tooLong(principal);
    }
    records.openRecords(Records::kTableSource);
    if (!records.locateCode(principal)) {
        throw StoreError(QStringLiteral("整理番号 [ %1 ] の人が見つからないため、登録できません。")
                             .arg(principal));
    }
    // Read while the cursor still sits on the principal, before the later locateCode calls move
    // it.
    const QString principalGivenName = records.text(Column::GivenName);
    // A slot whose link names an existing row is refused; a link naming no row is overwritten.
    if (const QString linked = records.text(spouseCodeColumn(slot));
        !linked.isEmpty() && records.locateCode(linked)) {
        throw taken(linked);
    }
    if (records.locateCode(*spouse)) {
        throw taken(*spouse);
    }

    Records::Transaction transaction(records);
    if (!subLineage) {
        addMissingPlaceholders(records, lineage::familyPrefix(*spouse));
    }
    // The copy's links are all cleared and its Id is nulled, so the new row links only to the
    // principal, in slot 1.
    RowValues row = fields;
    row[static_cast<size_t>(Column::Code)] = *spouse;
    row[static_cast<size_t>(Column::Id)] = QVariant();
    for (int s = 1; s <= lineage::kSpouseSlots; ++s) {
        row[static_cast<size_t>(spouseCodeColumn(s))] = QVariant();
        row[static_cast<size_t>(spouseNameColumn(s))] = QVariant();
    }
    row[static_cast<size_t>(spouseCodeColumn(1))] = principal;
    row[static_cast<size_t>(spouseNameColumn(1))] =
        principalGivenName.isEmpty() ? QVariant() : QVariant(principalGivenName);
    addPersonRow(records, row);

    // Moves the cursor back to the principal, away from the rows written above, before her link of
    // this slot is set.
    records.locateCode(principal);
    records.setField(spouseCodeColumn(slot), *spouse);
    // The principal's link name is the spouse's given name as given in fields, null when that was
    // null.
    records.setField(spouseNameColumn(slot), row[static_cast<size_t>(Column::GivenName)]);
    records.update();
    transaction.commit();
    return *spouse;
}

} // namespace registration
