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

// No code is made longer than the longest a code may be: the deepest child, the spouse of the
// deepest person and her family's members stop there.
TEST(LineageCodes, NoCodeIsMadeLongerThanTheLimit) {
    ASSERT_EQ(kMaxCodeLength, 255);
    const auto mainCode = [](int length) {
        return QStringLiteral("A01") + QStringLiteral("01").repeated((length - 3) / 2);
    };
    EXPECT_EQ(str(childCode(mainCode(253), 7)),
              (mainCode(253) + QStringLiteral("07")).toStdString());
    EXPECT_EQ(str(childCode(mainCode(255), 1)), "<none>");
    EXPECT_EQ(str(childCode(mainCode(1001), 1)), "<none>");
    // Main lineage: letter, code, "_010101".
    EXPECT_TRUE(spouseCode(mainCode(247), 1, false));
    EXPECT_EQ(str(spouseCode(mainCode(249), 1, false)), "<none>");
    // A member's spouse: a letter in front.
    const QString member = QStringLiteral("B") + mainCode(245) + QStringLiteral("_0101");
    ASSERT_EQ(member.size(), 251);
    EXPECT_EQ(str(childCode(member, 1)), (member + QStringLiteral("01")).toStdString());
    EXPECT_EQ(str(spouseCode(member + QStringLiteral("01"), 2, true)),
              (QStringLiteral("L") + member + QStringLiteral("01")).toStdString());
    EXPECT_EQ(str(spouseCode(member + QStringLiteral("0101"), 2, true)), "<none>");
    EXPECT_TRUE(fitsLength(mainCode(255)));
    EXPECT_FALSE(fitsLength(mainCode(257)));
}

TEST(LineageCodes, SpouseLetterTableHasNineteenLettersWithoutO) {
    const std::string letters(spouseLetters.begin() + 1, spouseLetters.end());
    EXPECT_EQ(letters, "ABCDEFGHIJKLNMPQRST");
}

TEST(LineageCodes, KindsOfRows) {
    EXPECT_TRUE(isMainLineage(QStringLiteral("A0102")));
    EXPECT_FALSE(isMainLineage(QStringLiteral("BA0102_010101")));
    EXPECT_FALSE(isMainLineage(QStringLiteral("A01_01")));
}

TEST(LineageCodes, WellFormedCodes) {
    const struct {
        const char* code;
        bool wellFormed;
    } cases[] = {
        {"A01", true},
        {"A1", true},
        {"A0102", true},
        {"A010", false},
        {"BA0102_010101", true},
        {"BA0102_01", true},
        {"KBA0102_010101", true},
        {"LBA01_0101", true},
        {"BA0102", false},
        {"B_01", false},
        {"BA0102_0101x", false},
        {"KA0102", false},
        {"OBA01_01", false},
        {"chekA0102", false},
        {"", false},
        {"BA0102_", false},
        {"ZA01_01", false},
        {"a0102", false},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(isWellFormed(QString::fromLatin1(c.code)), c.wellFormed) << c.code;
    }
}

TEST(LineageCodes, WhatLiesBelowAPersonStopsAtTheCodeBoundary) {
    const struct {
        const char* code;
        const char* person;
        bool below;
    } cases[] = {
        {"A0102", "A0102", true},
        {"A010201", "A0102", true},
        {"BA0102_010101", "A0102", true},   // spouse
        {"BA0102_01", "A0102", true},       // the spouse's family
        {"KBA0102_010102", "A0102", true},  // a spouse of a member of that family
        {"CA010201_010101", "A0102", true}, // spouse of a grandchild
        {"A0103", "A0102", false},
        {"A01", "A0102", false},
        {"BA0101_010201", "A0102", false}, // "A0102" stands after the "_" here
        {"BA01_01010201", "BA01_010102", true},
        {"KBA01_010102", "BA01_010102", true},
        {"KBA01_010102", "BA01_0101", true}, // spouse of a child of the placeholder
        // A spouse of a sub-lineage person has nothing below it: the same text with two
        // more digits is the spouse of someone else.
        {"KBA0101_0101", "KBA0101_0101", true},
        {"KBA0101_010102", "KBA0101_0101", false},
        {"LBA0101_010101", "LBA0101_0101", false},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(isInSubtree(QString::fromLatin1(c.code), QString::fromLatin1(c.person)), c.below)
            << c.code << " below " << c.person;
    }
}

TEST(LineageCodes, FamilyMembership) {
    const QString key = QStringLiteral("BA0102_");
    EXPECT_TRUE(isInFamily(QStringLiteral("BA0102_010101"), key));
    EXPECT_TRUE(isInFamily(QStringLiteral("BA0102_01"), key));
    EXPECT_TRUE(isInFamily(QStringLiteral("KBA0102_010102"), key));
    EXPECT_FALSE(isInFamily(QStringLiteral("BA010201_010101"), key));
    EXPECT_FALSE(isInFamily(QStringLiteral("CA0102_010101"), key));
    EXPECT_FALSE(isInFamily(QStringLiteral("A0102"), key));
    // Without its "_" a key would name every family of the person's descendants too.
    EXPECT_FALSE(isInFamily(QStringLiteral("BA0102_010101"), QStringLiteral("BA0102")));
}
