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
    // Added by a recorded migration when an older family is opened for editing; a file
    // without them reads them as empty.
    Sex = SpouseName1 + 9, // 性別: "男", "女" or empty
    SurnameReading,        // 姓よみ (hiragana)
    GivenNameReading,      // 名よみ (hiragana)
    Adopted,               // 養子: "1" on an adopted child's row
    OtherParentSlot, // 親の配偶者: "1".."9", the parent's spouse slot of the other parent
    MarriageDate,    // 婚姻年月日, on a spouse's row, for the marriage with the linking person
    DivorceDate,     // 離婚年月日, likewise
    Disclosure,      // 公開: "自動" or empty, "公開", "非公開"
    PersonUid,       // 識別子: a random UUID, lower case with hyphens
    AdoptionDate,    // 養子縁組年月日, on an adopted child's row
    DissolutionDate, // 離縁年月日: the adoption was dissolved (a date, or words when unknown)
    BuddhistName,    // 戒名 (法名・法号), as on the 位牌
    Grave,           // 墓所: where the grave is
    FamilyTemple,    // 菩提寺: the temple that holds the family's rites
    Sect,            // 宗派
    Count,
};

inline constexpr int kColumnCount = static_cast<int>(Column::Count);
// The columns every family file holds, from the first program on; the rest came later.
inline constexpr int kBaseColumnCount = static_cast<int>(Column::Sex);
inline constexpr bool isAddedColumn(Column column) {
    return static_cast<int>(column) >= kBaseColumnCount;
}

// The values of the columns with fixed choices.
namespace column_values {
inline const QString kMale = QStringLiteral("男");
inline const QString kFemale = QStringLiteral("女");
inline const QString kAdopted = QStringLiteral("1");
inline const QString kDisclosureAuto = QStringLiteral("自動");
inline const QString kDisclosurePublic = QStringLiteral("公開");
inline const QString kDisclosurePrivate = QStringLiteral("非公開");
} // namespace column_values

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
