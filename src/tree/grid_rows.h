#pragma once

#include "store/person_columns.h"

#include <optional>

// The rows of a person grid (details tables and the registration table): row 0 holds the
// column headers, rows 1 to 9 a person's fields, row 10 the family-tree cell, row 11 the
// lineage code, then the nine spouse links: their codes, then their given names.
namespace grid_row {

inline constexpr int kHeader = 0;
inline constexpr int kSurname = 1;
inline constexpr int kGivenName = 2;
inline constexpr int kFormerName = 3;
inline constexpr int kBirth = 4;
inline constexpr int kAddress = 5;
inline constexpr int kPhone = 6;
inline constexpr int kPhoto = 7;
inline constexpr int kRemarks = 8;
inline constexpr int kDeath = 9;
inline constexpr int kFamilyCell = 10;
inline constexpr int kCode = 11;
inline constexpr int kFirstField = kSurname;
inline constexpr int kLastField = kDeath;

// Rows of spouse link `slot` (1 to 9): the spouse's lineage code and given name.
inline constexpr int linkCode(int slot) {
    return kCode + slot;
}
inline constexpr int linkName(int slot) {
    return kCode + 9 + slot;
}

// The person-row column a field row (1 to 9, 11) or link row holds; none for the header and
// the family-tree cell.
inline constexpr std::optional<Column> columnOfRow(int row) {
    switch (row) {
    case kSurname:
        return Column::Surname;
    case kGivenName:
        return Column::GivenName;
    case kFormerName:
        return Column::FormerName;
    case kBirth:
        return Column::Birth;
    case kAddress:
        return Column::Address;
    case kPhone:
        return Column::Phone;
    case kPhoto:
        return Column::PhotoFile;
    case kRemarks:
        return Column::Remarks;
    case kDeath:
        return Column::Death;
    case kCode:
        return Column::Code;
    default:
        break;
    }
    if (row >= linkCode(1) && row <= linkCode(9)) {
        return spouseCodeColumn(row - kCode);
    }
    if (row >= linkName(1) && row <= linkName(9)) {
        return spouseNameColumn(row - kCode - 9);
    }
    return std::nullopt;
}

// Details-table column of spouse slot n (column 1 is the principal).
inline constexpr int spouseColumn(int slot) {
    return slot + 1;
}

} // namespace grid_row
