#pragma once

#include <QString>
#include <array>

// The columns of a person row, in the table's own order.
enum class Column {
    Code,       // 当事者: the lineage code, the row's key
    Surname,    // 氏名(姓)
    GivenName,  // 名
    FormerName, // 旧姓
    Birth,      // 生年月日
    Address,    // 現住所
    Phone,      // 電話
    PhotoFile,  // ファイル名
    Remarks,    // 備考
    Death,      // 没年月日
    Id,         // ID
    SpouseCode1,
    SpouseName1 = SpouseCode1 + 9,
    Count = SpouseName1 + 9,
};

inline constexpr int kColumnCount = static_cast<int>(Column::Count);

// Column of spouse slot n (1..9): its lineage code, its given name.
inline constexpr Column spouseCodeColumn(int slot) {
    return static_cast<Column>(static_cast<int>(Column::SpouseCode1) + slot - 1);
}
inline constexpr Column spouseNameColumn(int slot) {
    return static_cast<Column>(static_cast<int>(Column::SpouseName1) + slot - 1);
}

// The column's name in the family file.
QString columnName(Column column);

// All column names in table order.
const std::array<QString, kColumnCount>& columnNames();
