#include "store/lineage_codes.h"

#include <gtest/gtest.h>

using namespace lineage;

namespace {
std::string str(const std::optional<QString>& value) {
    return value ? value->toStdString() : std::string("<none>");
}
} // namespace

TEST(LineageCodes, ParentCodeDropsOneGeneration) {
    const std::vector<std::pair<QString, std::string>> cases = {
        {QStringLiteral("A010302"), "A0103"},
        {QStringLiteral("A0101"), "A01"},
        {QStringLiteral("A01"), "<none>"}, // the top person hangs under the root
        {QStringLiteral("A1"), "<none>"},
        {QStringLiteral("BA0102_010101"), "BA0102_0101"},
        {QStringLiteral("BA0102_01"), "BA0102_"},
        {QStringLiteral("KBA0102_010101"), "KBA0102_0101"},
    };
    for (const auto& [code, parent] : cases) {
        EXPECT_EQ(str(parentCode(code)), parent) << code.toStdString();
    }
}

TEST(LineageCodes, FamilyPrefixIsThePartBeforeTheFirstUnderscore) {
    EXPECT_EQ(familyPrefix(QStringLiteral("BA0102_010101")), QStringLiteral("BA0102"));
    EXPECT_EQ(familyPrefix(QStringLiteral("CA01_01_02")), QStringLiteral("CA01"));
    EXPECT_EQ(familyPrefix(QStringLiteral("A0102")), QStringLiteral("A0102"));
    EXPECT_EQ(familyPrefix(QString()), QString());
}

TEST(LineageCodes, ChildCodeHasRoomForNinetyNineChildren) {
    const std::vector<std::pair<int, std::string>> cases = {
        {1, "A0101"}, {9, "A0109"}, {10, "A0110"}, {99, "A0199"}, {100, "<none>"}, {0, "<none>"},
    };
    for (const auto& [n, expected] : cases) {
        EXPECT_EQ(str(childCode(QStringLiteral("A01"), n)), expected) << n;
    }
}

TEST(LineageCodes, SpouseCodeUsesTheSlotLetter) {
    struct Case {
        int slot;
        bool sub;
        std::string expected;
    };
    const std::vector<Case> cases = {
        {1, false, "BA0102_010101"}, {2, false, "CA0102_010101"}, {9, false, "JA0102_010101"},
        {1, true, "KA0102"},         {3, true, "NA0102"},         {4, true, "MA0102"},
        {5, true, "PA0102"},         {9, true, "TA0102"},         {10, false, "<none>"},
        {10, true, "<none>"},        {0, false, "<none>"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(str(spouseCode(QStringLiteral("A0102"), c.slot, c.sub)), c.expected)
            << c.slot << (c.sub ? " sub" : " main");
    }
    // A spouse of a sub-lineage person: the letter goes in front of the whole code.
    EXPECT_EQ(str(spouseCode(QStringLiteral("BA0102_010101"), 1, true)), "KBA0102_010101");
}

TEST(LineageCodes, SpouseLetterTableHasNineteenLettersWithoutO) {
    const std::string letters(spouseLetters.begin() + 1, spouseLetters.end());
    EXPECT_EQ(letters, "ABCDEFGHIJKLNMPQRST");
}

TEST(LineageCodes, KindsOfRows) {
    EXPECT_TRUE(isMainLineage(QStringLiteral("A0102")));
    EXPECT_FALSE(isMainLineage(QStringLiteral("BA0102_010101")));
    EXPECT_FALSE(isMainLineage(QStringLiteral("A01_01")));
    EXPECT_TRUE(liesBelow(QStringLiteral("BA0102_010101"), QStringLiteral("A0102")));
    EXPECT_FALSE(liesBelow(QStringLiteral("A0103"), QStringLiteral("A0102")));
}
