#include "family/life_dates.h"

#include <gtest/gtest.h>

namespace {

QString q(const char* text) {
    return QString::fromUtf8(text);
}

struct LifeCase {
    const char* birth;
    const char* death;
    const char* birthShown;
    const char* deathShown;
    const char* age;
    const char* birthProblem; // a part of the reason; "" for none
    const char* deathProblem;
};

// Today is 13 December 2026 throughout.
const LifeCase kCases[] = {
    // Each calendar shows the other one's year; the living have their age.
    {"1970/3/12", "", "1970/3/12（昭和45年）", "", "満56歳", "", ""},
    {"昭和45年3月12日", "", "昭和45年3月12日（1970）", "", "満56歳", "", ""},
    {"S45.12.14", "", "S45.12.14（1970）", "", "満55歳", "", ""},
    {"H1/1/8", "", "H1/1/8（1989）", "", "満37歳", "", ""},
    {"1989/1/7", "", "1989/1/7（昭和64年）", "", "満37歳", "", ""},
    {"1989/1/8", "", "1989/1/8（平成元年）", "", "満37歳", "", ""},
    {"2019/5/1", "", "2019/5/1（令和元年）", "", "満7歳", "", ""},
    // Before 1873 a western day is in the year of the old calendar it fell in.
    {"1850/3/12", "1900/1/1", "1850/3/12（嘉永3年）", "1900/1/1（明治33年）", "死亡時 満49歳", "",
     ""},
    {"1872/12/31", "", "1872/12/31（明治5年）", "", "満153歳", "", ""},
    // The old calendar's days, and its years that run into the next western year.
    {"安政7年3月3日", "明治45年7月30日", "安政7年3月3日（1860）", "明治45年7月30日（1912）",
     "死亡時 満52歳", "", ""},
    {"安政3年", "", "安政3年（1856～1857）", "", "満169～170歳", "", ""},
    {"明治5年12月3日", "", "明治5年12月3日", "", "", "暦にない", ""},
    // The dead: age at death, typed in either calendar.
    {"1920/4/1", "昭和60年3月31日", "1920/4/1（大正9年）", "昭和60年3月31日（1985）",
     "死亡時 満64歳", "", ""},
    // A year or a month gives the two ages it leaves possible; a decade or an approximate year
    // none.
    {"1970", "", "1970（昭和45年）", "", "満55～56歳", "", ""},
    {"昭和55年", "", "昭和55年（1980）", "", "満45～46歳", "", ""},
    {"1970/12", "", "1970/12（昭和45年）", "", "満55～56歳", "", ""},
    {"1970/3", "", "1970/3（昭和45年）", "", "満56歳", "", ""},
    {"1920", "1985", "1920（大正9年）", "1985（昭和60年）", "死亡時 満64～65歳", "", ""},
    {"昭和40年代", "", "昭和40年代（1965～1974）", "", "", "", ""},
    {"1970年頃", "", "1970年頃（昭和45年）", "", "", "", ""},
    // A death without a date: dead, age unknown.
    {"1900/1/1", "不明", "1900/1/1（明治33年）", "不明", "", "", "読めません"},
    // Texts that are no date, or cannot be one, keep their text and say why.
    {"昭和64年2月1日", "", "昭和64年2月1日", "", "", "元号の期間にない", ""},
    {"2月30日", "", "2月30日", "", "", "年が書かれていません", ""},
    {"1970/2/30", "", "1970/2/30", "", "", "暦にない", ""},
    {"70/3/12", "", "70/3/12", "", "", "2桁", ""},
    {"不明", "", "不明", "", "", "読めません", ""},
    {"1980/1/1", "1970/1/1", "1980/1/1（昭和55年）", "1970/1/1（昭和45年）", "", "",
     "生年月日より前"},
    {"", "", "", "", "", "", ""},
};

TEST(LifeDates, ShowsBothCalendarsTheAgeAndWhyATextIsNoDate) {
    const QDate today(2026, 12, 13);
    for (const LifeCase& c : kCases) {
        SCOPED_TRACE(std::string(c.birth) + " / " + c.death);
        const family::LifeDates life =
            family::describeLife(q(c.birth), q(c.death), family::LifeStatus::PresumedAlive, today);
        EXPECT_EQ(life.birthShown, q(c.birthShown));
        EXPECT_EQ(life.deathShown, q(c.deathShown));
        EXPECT_EQ(life.age, q(c.age));
        if (*c.birthProblem == '\0') {
            EXPECT_TRUE(life.birthProblem.isEmpty()) << life.birthProblem.toStdString();
        } else {
            EXPECT_TRUE(life.birthProblem.contains(q(c.birthProblem)))
                << life.birthProblem.toStdString();
        }
        if (*c.deathProblem == '\0') {
            EXPECT_TRUE(life.deathProblem.isEmpty()) << life.deathProblem.toStdString();
        } else {
            EXPECT_TRUE(life.deathProblem.contains(q(c.deathProblem)))
                << life.deathProblem.toStdString();
        }
    }
}

// The living rule takes a person born long ago for dead, and so does every output: no age
// today for them. Those with a death date keep their age at death.
TEST(LifeDates, NoAgeTodayForThoseTheLivingRulePresumesDead) {
    const QDate today(2026, 12, 13);
    struct Case {
        const char* birth;
        const char* death;
        family::LifeStatus status;
        const char* age;
    };
    const Case cases[] = {
        {"1900/1/1", "", family::LifeStatus::PresumedDead, ""},
        {"1900/1/1", "", family::LifeStatus::PresumedAlive, "満126歳"},
        {"1955/1/1", "", family::LifeStatus::PresumedDead, ""},
        {"1955/1/1", "", family::LifeStatus::PresumedAlive, "満71歳"},
        {"1900/1/1", "1970/1/1", family::LifeStatus::Died, "死亡時 満70歳"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.birth) + " / " + c.death);
        const family::LifeDates life =
            family::describeLife(q(c.birth), q(c.death), c.status, today);
        EXPECT_EQ(life.age, q(c.age));
        EXPECT_EQ(life.birthShown.isEmpty(), *c.birth == '\0');
    }
}

} // namespace
