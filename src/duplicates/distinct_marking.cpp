#include "duplicates/distinct_marking.h"

#include "store/distinct_persons.h"
#include "store/records.h"
#include "store/store_error.h"

namespace duplicates {

void markDistinct(Records& records, FamilyGraph::PersonId a, FamilyGraph::PersonId b) {
    const std::optional<Records::RowView> first = records.rowWithId(a);
    const std::optional<Records::RowView> second = records.rowWithId(b);
    if (!first || !second || first->text(Column::PersonUid).isEmpty() ||
        second->text(Column::PersonUid).isEmpty()) {
        throw StoreError(QStringLiteral("識別子のない人がいるため、別人として記録できません。"
                                        "家系図を開き直してからもう一度お試しください。"));
    }
    Records::Transaction transaction(records);
    distinct_persons::add(records.file(), first->text(Column::PersonUid).toString(),
                          second->text(Column::PersonUid).toString());
    transaction.commit();
}

} // namespace duplicates
