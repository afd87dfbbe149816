#pragma once

#include "store/person_columns.h"

#include <array>
#include <optional>

// The rows of a person grid (details tables and the registration table): row 0 holds the
// column headers, rows 1 to 9 a person's fields, row 10 the family-tree cell, row 11 the
// lineage code, then the nine spouse links: their codes, then their given names. The person
// facts added later follow below all of these, so no row of the first program moves.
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
inline constexpr int kSex = 30;
inline constexpr int kSurnameReading = 31;
inline constexpr int kGivenNameReading = 32;
inline constexpr int kAdopted = 33;
inline constexpr int kAdoptionDate = 34;
inline constexpr int kDissolution = 35;
inline constexpr int kOtherParent = 36;
inline constexpr int kMarriage = 37;
inline constexpr int kDivorce = 38;
inline constexpr int kDisclosure = 39;
inline constexpr int kBuddhistName = 40;
inline constexpr int kGrave = 41;
inline constexpr int kFamilyTemple = 42;
inline constexpr int kSect = 43;
inline constexpr int kFirstFact = kSex;
inline constexpr int kLastFact = kSect;
// Rows of a grid, the header row included; everything sized by the grid's rows uses it.
inline constexpr int kRowCount = kLastFact + 1;
// The height of every row of a grid in twips, the header row's first.
using RowHeights = std::array<int, kRowCount>;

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
    case kSex:
        return Column::Sex;
    case kSurnameReading:
        return Column::SurnameReading;
    case kGivenNameReading:
        return Column::GivenNameReading;
    case kAdopted:
        return Column::Adopted;
    case kAdoptionDate:
        return Column::AdoptionDate;
    case kDissolution:
        return Column::DissolutionDate;
    case kOtherParent:
        return Column::OtherParentSlot;
    case kMarriage:
        return Column::MarriageDate;
    case kDivorce:
        return Column::DivorceDate;
    case kDisclosure:
        return Column::Disclosure;
    case kBuddhistName:
        return Column::BuddhistName;
    case kGrave:
        return Column::Grave;
    case kFamilyTemple:
        return Column::FamilyTemple;
    case kSect:
        return Column::Sect;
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

inline constexpr bool isFactRow(int row) {
    return row >= kFirstFact && row <= kLastFact;
}

// A row the user edits: one of the first program's fields, or a person fact.
inline constexpr bool isEditedField(int row) {
    return (row >= kFirstField && row <= kLastField) || isFactRow(row);
}

// The fact row of a person-fact column; the identifier has none (it is never edited).
inline constexpr std::optional<int> factRow(Column column) {
    for (int row = kFirstFact; row <= kLastFact; ++row) {
        if (columnOfRow(row) == column) {
            return row;
        }
    }
    return std::nullopt;
}

// The label of a fact row in the grids' label column.
inline const char* factLabel(int row) {
    constexpr const char* kLabels[] = {
        "　性　別",     "　姓よみ",     "　名よみ",     "　養　子",     "　縁組年月日",
        "　離縁年月日", "　親の配偶者", "　婚姻年月日", "　離婚年月日", "　公　開",
        "　戒　名",     "　墓　所",     "　菩提寺",     "　宗　派"};
    return isFactRow(row) ? kLabels[row - kFirstFact] : "";
}

// Details-table column of spouse slot n (column 1 is the principal).
inline constexpr int spouseColumn(int slot) {
    return slot + 1;
}

} // namespace grid_row
