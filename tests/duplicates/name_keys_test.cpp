/*
 * Checks the keys used to find duplicate persons. name_keys::name and name_keys::reading must give
 * equal keys for differently typed names and readings only where each table says so. DayRange::of
 * turns typed dates, western or era-based, into day ranges, and the test compares their overlaps
 * and contradicts answers case by case.
 */
#include "duplicates/name_keys.h"

#include <QDate>
#include <gtest/gtest.h>

namespace {

// Converts a UTF-8 literal, since every case is written as Japanese source text.
QString q(const char* text) {
    return QString::fromUtf8(text);
}

// Pairs of names entered by different hands that must fold to one key, and pairs that must
// not.
struct FoldCase {
    const char* a;
    const char* b;
    // True when both texts must give equal keys; the false pairs, such as 佐藤 and 左藤, guard against
    // folding too much.
    bool same;
};

TEST(NameKeysTest, NamesFoldAcrossWidthKanaAndVariantKanji) {
    const FoldCase cases[] = {
        {"髙橋", "高橋", true},   {"山﨑", "山崎", true},  {"齋藤", "斎藤", true},
        {"渡邊", "渡辺", true},   {"澤田", "沢田", true},  {"𠮷田", "吉田", true},
        {"櫻井", "桜井", true},   {"ハル", "はる", true},  {"ﾊﾙ", "はる", true},
        {"佐藤 ", " 佐藤", true}, {"佐藤", "左藤", false}, {"後藤", "后藤", false},
        {"-", "", true},
    };
    for (const FoldCase& c : cases) {
        // Only the equality of the two keys is checked, never a key's own text; the streamed texts
        // name the failing pair.
        EXPECT_EQ(name_keys::name(q(c.a)) == name_keys::name(q(c.b)), c.same) << c.a << " " << c.b;
    }
}

TEST(NameKeysTest, ReadingsFoldPastSlipsOfHearing) {
    const FoldCase cases[] = {
        {"おおの", "おーの", true},     {"おうの", "おの", true},
        {"ゆうこ", "ユーコ", true},     {"きょうこ", "きよこ", true},
        {"たかはし", "タカハシ", true}, {"たかはし", "たかばし", true},
        {"ｷﾖｼ", "きよし", true},        {"さっと", "さつと", true},
        {"ちぢみ", "ちじみ", true},     {"つづき", "つずき", true},
        {"たろう", "じろう", false},    {"はる", "はな", false},
    };
    for (const FoldCase& c : cases) {
        EXPECT_EQ(name_keys::reading(q(c.a)) == name_keys::reading(q(c.b)), c.same)
            << c.a << " " << c.b;
    }
}

struct DateCase {
    const char* a;
    const char* b;
    // Overlaps and contradicts are checked separately, because an undated side such as 不明 or an
    // empty text gives false for both.
    bool overlaps;
    bool contradicts;
};

TEST(NameKeysTest, DatesAreRangesOfDays) {
    const DateCase cases[] = {
        {"明治33年3月3日", "1900/3/3", true, false}, // one day in both calendars
        {"S45.3.12", "1970年3月12日", true, false},
        {"1900", "明治33年12月31日", true, false}, // a year fits any day of it
        {"1900", "1901/1/1", false, true},
        {"1900頃", "1903", true, false}, // 頃 a few years either side
        {"1900頃", "1905", false, true},
        {"1900以前", "1850", true, false},
        {"1970/3/12", "1970/3/13", false, true},
        {"不明", "1970", false, false}, // no date contradicts nothing
        {"", "1970", false, false},
    };
    for (const DateCase& c : cases) {
        const DayRange a = DayRange::of(q(c.a));
        const DayRange b = DayRange::of(q(c.b));
        EXPECT_EQ(a.overlaps(b), c.overlaps) << c.a << " " << c.b;
        EXPECT_EQ(a.contradicts(b), c.contradicts) << c.a << " " << c.b;
    }
    // Only a full date without 頃 is exact; a month-only date or an approximate day is not.
    EXPECT_TRUE(DayRange::of(q("明治33年3月3日")).exactDay);
    EXPECT_FALSE(DayRange::of(q("1900/3/3頃")).exactDay);
    EXPECT_FALSE(DayRange::of(q("1900/3")).exactDay);
}

} // namespace
