/*
 * Checks that backup_name::folderName builds a backup folder name from "DataBase", the Japanese
 * era year, a two-digit month and day, 午前 or 午後 with a 12-hour hour, two-digit minutes and 現在, and
 * drops the seconds. The cases straddle era boundaries: 1989-01-07 is 昭和64 and 1989-01-08 is 平成1;
 * 2019-04-30 is 平成31 and 2019-05-01 is 令和1. Noon becomes 午後0時, and 23:59:30 becomes 午後11時59.
 */
#include "store/backup_name.h"

#include <gtest/gtest.h>
#include <vector>

namespace {

TEST(BackupName, EraDateAmPmTimeAndNowWithoutSpacesOrColons) {
    const std::vector<std::pair<QDateTime, QString>> cases = {
        {QDateTime(QDate(2026, 12, 13), QTime(0, 10)),
         QStringLiteral("DataBase令和8年12月13日午前0時10現在")},
        // The first year of an era is a number, never 元.
        {QDateTime(QDate(2019, 5, 1), QTime(9, 5)),
         QStringLiteral("DataBase令和1年05月01日午前9時05現在")},
        {QDateTime(QDate(2019, 4, 30), QTime(12, 0)),
         QStringLiteral("DataBase平成31年04月30日午後0時00現在")},
        {QDateTime(QDate(1989, 1, 8), QTime(11, 59, 59)),
         QStringLiteral("DataBase平成1年01月08日午前11時59現在")},
        {QDateTime(QDate(1989, 1, 7), QTime(13, 7)),
         QStringLiteral("DataBase昭和64年01月07日午後1時07現在")},
        {QDateTime(QDate(2026, 12, 13), QTime(23, 59, 30)),
         QStringLiteral("DataBase令和8年12月13日午後11時59現在")},
    };
    for (const auto& [when, expected] : cases) {
        EXPECT_EQ(backup_name::folderName(when), expected)
            << when.toString(Qt::ISODate).toStdString();
    }
}

} // namespace
