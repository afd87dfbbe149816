#include "ui/photos/album_search.h"

#include "store/records.h"
#include "store/text_fold.h"

namespace album_search {

std::optional<Hit> findByPhoto(Records& records, const QString& pictureName) {
    const QString needle = text_fold::fold(pictureName);
    // The rows in file order, as the table shows them; the cursor stays where it is.
    std::optional<Hit> hit;
    int row = 0;
    records.forEachRow([&](const Records::RowView& person) {
        ++row;
        if (hit || person.isNull(Column::PhotoFile)) {
            return;
        }
        const QString photo = person.text(Column::PhotoFile).toString();
        if (text_fold::fold(photo).contains(needle)) {
            hit = Hit{row, person.text(Column::Code).toString(), photo};
        }
    });
    return hit;
}

} // namespace album_search
