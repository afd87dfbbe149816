#include "ui/photos/album_search.h"

#include "store/records.h"
#include "store/text_fold.h"

namespace album_search {

std::optional<Hit> findByPhoto(Records& records, const QString& pictureName) {
    const QString needle = text_fold::fold(pictureName);
    records.openRecords(Records::kTableSource);
    int row = 0;
    for (records.moveFirst(); !records.atEnd(); records.moveNext()) {
        ++row;
        const QVariant photo = records.field(Column::PhotoFile);
        if (!photo.isNull() && text_fold::fold(photo.toString()).contains(needle)) {
            return Hit{row, records.text(Column::Code), photo.toString()};
        }
    }
    return std::nullopt;
}

} // namespace album_search
