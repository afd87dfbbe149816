#pragma once

#include "family/partial_date.h"

#include <QDate>
#include <QString>
#include <optional>
#include <vector>

// The Buddhist reckoning of a death: the age at death (享年, 行年) and the 年忌 calendar of the
// rites that follow it.
namespace records {

// 享年 counts the calendar years the life touched (数え年: the year of birth is one, each New
// Year adds one); before 1873 the years are those of the old calendar, whose New Year fell in
// January or February. 行年 here is the age in full years (満年齢) at death. Either is none
// when the dates leave it open: no date, an approximate one, or a month or year that could
// fall in two counting years.
struct AgeAtDeath {
    std::optional<int> counted; // 享年 (数え年)
    std::optional<int> full;    // 行年 (満年齢)
};
AgeAtDeath ageAtDeath(const family::PartialDate& birth, const family::PartialDate& death);
// "享年73（数え）・行年72（満）", the parts known; empty when neither is.
QString ageAtDeathText(const AgeAtDeath& age);

// The rites after a death, in their order.
enum class Rite {
    FirstSeventhDay, // 初七日: the seventh day, the day of death counting as the first
    FortyNinthDay,   // 四十九日
    FirstYear,       // 一周忌: one year after
    Third,           // 三回忌: two years after, the year of death counting as the first
    Seventh,
    Thirteenth,
    Seventeenth,
    TwentyThird,
    TwentySeventh,
    ThirtyThird,
    Fiftieth,
};
inline constexpr int kRiteCount = static_cast<int>(Rite::Fiftieth) + 1;

// "初七日", "四十九日", "一周忌", "三回忌" … "五十回忌".
QString riteName(Rite rite);

struct Memorial {
    Rite rite;
    QDate date;
};

// The day of death when the text gives one exactly (a full date, no "頃", no range), as a
// Gregorian day: a day of the old calendar is the Gregorian day it was. None for a year or
// month only: such a death has no calendar.
std::optional<QDate> deathDay(const family::PartialDate& death);

// Every rite of a death on `day`. The anniversaries fall on the day of death's month and day;
// a death on 29 February has them on 28 February in a common year, so that a rite stays in
// the month of death and is never held after the anniversary, as custom wants.
std::vector<Memorial> memorialsOf(const QDate& day);

} // namespace records
