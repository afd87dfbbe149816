/*
 * Builds the family file's column names once, indexed by Column. The eleven base names fill
 * positions 0 to 10 in order; the later columns and the spouse-slot columns are placed by their
 * enum value, so the order they are listed in does not matter.
 */
#include "store/person_columns.h"

namespace {
std::array<QString, kColumnCount> makeNames() {
    std::array<QString, kColumnCount> names = {
        QStringLiteral("当事者"),   QStringLiteral("氏名(姓)"),   QStringLiteral("名"),
        QStringLiteral("旧姓"),     QStringLiteral("生年月日"),   QStringLiteral("現住所"),
        QStringLiteral("電話"),     QStringLiteral("ファイル名"), QStringLiteral("備考"),
        QStringLiteral("没年月日"), QStringLiteral("ID"),
    };
    // Each added name lands at its own enum position, 29 to 43, after the eighteen spouse
    // positions; with the other two steps all 44 entries are set.
    const std::array<std::pair<Column, QString>, 15> added = {{
        {Column::Sex, QStringLiteral("性別")},
        {Column::SurnameReading, QStringLiteral("姓よみ")},
        {Column::GivenNameReading, QStringLiteral("名よみ")},
        {Column::Adopted, QStringLiteral("養子")},
        {Column::OtherParentSlot, QStringLiteral("親の配偶者")},
        {Column::MarriageDate, QStringLiteral("婚姻年月日")},
        {Column::DivorceDate, QStringLiteral("離婚年月日")},
        {Column::Disclosure, QStringLiteral("公開")},
        {Column::PersonUid, QStringLiteral("識別子")},
        {Column::AdoptionDate, QStringLiteral("養子縁組年月日")},
        {Column::DissolutionDate, QStringLiteral("離縁年月日")},
        {Column::BuddhistName, QStringLiteral("戒名")},
        {Column::Grave, QStringLiteral("墓所")},
        {Column::FamilyTemple, QStringLiteral("菩提寺")},
        {Column::Sect, QStringLiteral("宗派")},
    }};
    for (const auto& [column, name] : added) {
        names[static_cast<int>(column)] = name;
    }
    // Slot 3 puts "連帯者(3)" at SpouseCode1 + 2 and "連帯者(3)名" at SpouseName1 + 2.
    for (int slot = 1; slot <= 9; ++slot) {
        names[static_cast<int>(spouseCodeColumn(slot))] = QStringLiteral("連帯者(%1)").arg(slot);
        names[static_cast<int>(spouseNameColumn(slot))] = QStringLiteral("連帯者(%1)名").arg(slot);
    }
    return names;
}
} // namespace

// Built on the first call and shared by every later one.
const std::array<QString, kColumnCount>& columnNames() {
    static const std::array<QString, kColumnCount> names = makeNames();
    return names;
}

QString columnName(Column column) {
    return columnNames()[static_cast<int>(column)];
}
