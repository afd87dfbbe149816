#include "tree/parent_registration.h"

#include "store/lineage_codes.h"
#include "store/records.h"
#include "store/store_error.h"
#include "tree/code_rewriting.h"
#include "tree/new_codes.h"
#include "tree/registration.h"

namespace parent_registration {

namespace {

StoreError refusal(const QString& text) {
    return StoreError(text + QStringLiteral("\r\n上に親を登録できません。"));
}

QString codeOf(const RowValues& row) {
    return row[static_cast<size_t>(Column::Code)].toString();
}

// The value one generation further down: the top code inside it (after its spouse letters,
// and after the marker of an interrupted reorder) gains the first child's number. Values
// outside the family of `top` stay as they are.
QString movedDown(const QString& value, const QString& top, const QString& firstChild) {
    const bool marked = value.startsWith(lineage::kReorderMarker);
    const QString code = marked ? value.mid(lineage::kReorderMarker.size()) : value;
    const auto at = lineage::subtreeOffset(code, top);
    if (!at) {
        return value;
    }
    return (marked ? lineage::kReorderMarker : QString()) + code.left(*at) + firstChild +
           code.mid(*at + top.size());
}

// Looks at every code and link before anything is written: the top person must be the only
// one, and no code may outgrow what a code can hold.
void checkFamily(const Records& records, const QString& top, const QString& firstChild) {
    QStringList tops;
    QString longest;
    const auto measure = [&](QStringView value) {
        if (value.size() + firstChild.size() - top.size() > longest.size()) {
            const QString moved = movedDown(value.toString(), top, firstChild);
            if (moved.size() > longest.size()) {
                longest = moved;
            }
        }
    };
    records.forEachRow([&](const Records::RowView& row) {
        const QStringView code = row.text(Column::Code);
        if (code.size() <= 3 && isTopCode(code.toString())) {
            tops.append(code.toString());
        }
        measure(code);
        for (int slot = 1; slot <= lineage::kSpouseSlots; ++slot) {
            measure(row.text(spouseCodeColumn(slot)));
        }
    });
    if (!tops.contains(top)) {
        throw refusal(
            QStringLiteral("整理番号 [ %1 ] の人は家系の最上位の人ではありません。").arg(top));
    }
    if (tops.size() > 1) {
        tops.sort();
        throw refusal(QStringLiteral("家系の最上位の人が %1 人います（整理番号 %2）。\r\n"
                                     "家系チェックで確かめて、最上位の人を一人にしてください。")
                          .arg(tops.size())
                          .arg(tops.join(QStringLiteral("、"))));
    }
    if (!lineage::fitsLength(longest)) {
        throw refusal(
            QStringLiteral("整理番号が %1 文字を超える人が出てしまいます（%2 文字: %3…）。")
                .arg(lineage::kMaxCodeLength)
                .arg(longest.size())
                .arg(longest.left(24)));
    }
}

// The spouses must be the parent's own: spouse n carries the code of slot n of the top code.
void checkSpouses(const QString& top, const std::vector<RowValues>& spouses) {
    for (const RowValues& spouse : spouses) {
        bool own = false;
        for (int slot = 1; slot <= lineage::kSpouseSlots; ++slot) {
            own = own || lineage::spouseCode(top, slot, false) == codeOf(spouse);
        }
        if (!own) {
            throw refusal(QStringLiteral("整理番号 [ %1 ] は新しい親の配偶者の番号ではありません。")
                              .arg(codeOf(spouse)));
        }
    }
}

void addPerson(Records& records, RowValues values) {
    const QString code = codeOf(values);
    if (records.locateCode(code)) {
        throw refusal(QStringLiteral("整理番号 [ %1 ] はすでに使われています。").arg(code));
    }
    values[static_cast<size_t>(Column::Id)] = QVariant();
    registration::addPersonRow(records, std::move(values));
}

} // namespace

bool isTopCode(const QString& code) {
    return lineage::isMainLineage(code) && code.size() <= 3;
}

void checkRoomAbove(const Records& records, const QString& top) {
    const auto firstChild = lineage::childCode(top, 1);
    if (!isTopCode(top) || !firstChild || !lineage::isWellFormed(*firstChild)) {
        throw refusal(
            QStringLiteral("整理番号 [ %1 ] は家系の最上位の人の番号ではありません。").arg(top));
    }
    checkFamily(records, top, *firstChild);
}

CodeChanges registerParentAbove(Records& records, const QString& top, const RowValues& parent,
                                const std::vector<RowValues>& spouses,
                                const ProgressStep& progress) {
    checkRoomAbove(records, top);
    checkSpouses(top, spouses);
    const auto firstChild = lineage::childCode(top, 1);

    Records::Transaction transaction(records);
    code_rewriting::Rewrite rewrite;
    // Every code of the family holds the top code, the new ones too.
    rewrite.within = QStringList{top};
    rewrite.renames = [&top, &firstChild](const QString& value) {
        return movedDown(value, top, *firstChild);
    };
    // The new rows are not among the changes: the top person moved, so whatever shows the
    // main tree builds it again in full.
    CodeChanges changes = code_rewriting::apply(records, rewrite, progress);

    // The top code is free now: the parent takes it, its spouses take the codes of their
    // slots, which the top person's spouses have just left.
    records.openRecords(Records::kTableSource);
    RowValues parentRow = parent;
    parentRow[static_cast<size_t>(Column::Code)] = top;
    addPerson(records, parentRow);
    for (const RowValues& spouse : spouses) {
        addPerson(records, spouse);
        registration::addMissingPlaceholders(records, lineage::familyPrefix(codeOf(spouse)));
    }
    transaction.commit();
    return changes;
}

} // namespace parent_registration
