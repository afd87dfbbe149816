#include "sync/distinct_changes.h"

#include "store/change_log_tables.h"
#include "store/distinct_persons.h"
#include "sync/person_state.h"

#include <QDateTime>
#include <QUuid>

namespace distinct_changes {

bool isMark(const family_sync::Change& change) {
    return change.column == person_state::kDistinct;
}

void log(FamilyFile& file, const QString& a, const QString& b) {
    if (!change_log_tables::present(file)) {
        return;
    }
    const distinct_persons::Pair pair = distinct_persons::pairOf(a, b);
    const family_sync::Author& author = family_sync::Author::current();
    family_sync::ChangeLog::write(
        file,
        family_sync::Batch{QUuid::createUuid().toString(QUuid::WithoutBraces),
                           author.name,
                           author.installation,
                           QDateTime::currentDateTimeUtc().toString(Qt::ISODateWithMs),
                           person_state::kDistinct,
                           {{pair.first, person_state::kDistinct, std::nullopt, pair.second}}},
        false);
}

void keep(FamilyFile& file, const std::vector<const family_sync::Batch*>& batches) {
    for (const family_sync::Batch* batch : batches) {
        for (const family_sync::Change& change : batch->changes) {
            if (isMark(change) && change.after) {
                distinct_persons::add(file, change.person, *change.after);
            }
        }
    }
}

} // namespace distinct_changes
