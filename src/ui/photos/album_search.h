#pragma once

#include <QString>
#include <optional>

class Records;

// Finding the person whose photo is a chosen picture.
namespace album_search {

struct Hit {
    int rowNumber = 0; // 1-based position of the row in table order
    QString code;      // the row's lineage code; empty when the row has none
    QString photoName; // the row's photo name as stored
};

// The first row, in table order, whose photo name contains `pictureName` once both are
// folded (width, kana and letter case ignored); rows without a photo name are skipped.
std::optional<Hit> findByPhoto(Records& records, const QString& pictureName);

} // namespace album_search
