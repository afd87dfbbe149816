#include "tree/sibling_birth_order.h"

#include <gtest/gtest.h>

namespace {

QString q(const char* text) {
    return QString::fromUtf8(text);
}

struct OrderCase {
    const char* name;
    QStringList births;
    std::vector<int> expected;
};

TEST(SiblingBirthOrder, DatedSiblingsMoveAmongTheirPlacesAndUndatedOnesStay) {
    const std::vector<OrderCase> cases = {
        {"already in order", {q("1950/1/1"), q("1952/3/4")}, {0, 1}},
        // 昭和30年 is 1955, H2 is 1990, 大正14年 is 1925.
        {"eras and western years",
         {q("H2.5.1"), q("昭和30年3月12日"), q("1960/1/1"), q("大正14年")},
         {3, 1, 2, 0}},
        {"undated keep their place",
         {q("S40/1/1"), QString(), q("不明"), q("1950年"), q("S20/8/15")},
         {4, 1, 2, 3, 0}},
        // A year alone comes before a day in it, as its first possible day is earlier.
        {"a year before a day of it", {q("1950/6/1"), q("1950年")}, {1, 0}},
        {"one date keeps the order of its siblings",
         {q("S25.1.1"), q("1950/1/1"), q("1949")},
         {2, 0, 1}},
        {"none dated", {QString(), q("3/12")}, {0, 1}},
    };
    for (const OrderCase& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(sibling_birth_order::order(c.births), c.expected);
    }
}

} // namespace
