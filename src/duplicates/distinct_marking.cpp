/*
 * Records that two persons are distinct by looking up both rows and taking each one's person
 * identifier. The identifier pair is then added through distinct_persons inside one Records
 * transaction, which is committed only after the add returns.
 */
#include "duplicates/distinct_marking.h"

#include "store/distinct_persons.h"
#include "store/records.h"
#include "store/store_error.h"

namespace duplicates {

void markDistinct(Records& records, FamilyGraph::PersonId a, FamilyGraph::PersonId b) {
    const std::optional<Records::RowView> first = records.rowWithId(a);
    const std::optional<Records::RowView> second = records.rowWithId(b);
    // A missing row or an empty identifier on either side throws before the transaction opens, so
    // nothing is written.
    if (!first || !second || first->text(Column::PersonUid).isEmpty() ||
        second->text(Column::PersonUid).isEmpty()) {
        throw StoreError(QStringLiteral("識別子のない人がいるため、別人として記録できません。"
                                        "家系図を開き直してからもう一度お試しください。"));
    }
    const QString firstUid = first->text(Column::PersonUid).toString();
    const QString secondUid = second->text(Column::PersonUid).toString();
    Records::Transaction transaction(records);
    distinct_persons::add(records.file(), firstUid, secondUid);
    transaction.commit();
}

} // namespace duplicates
