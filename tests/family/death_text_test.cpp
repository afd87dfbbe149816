#include "family/death_text.h"

#include "family/living_persons.h"
#include "support/death_words.h"

#include "kin_fixture.h"

#include <gtest/gtest.h>

namespace {

using family::DeathText;

QString q(const char* text) {
    return QString::fromUtf8(text);
}

TEST(DeathText, OnlyADateOrWordsOfDeathMakeAPersonDead) {
    const struct {
        const char* text;
        DeathText expected;
    } cases[] = {
        {"", DeathText::Empty},
        {"  ", DeathText::Empty},
        {"-", DeathText::Empty},
        {"－", DeathText::Empty},
        {"ー", DeathText::Empty},
        {"--", DeathText::Empty},
        {"健在", DeathText::Living},
        {"存命", DeathText::Living},
        {"存命中", DeathText::Living},
        {"生存中", DeathText::Living},
        {"在世", DeathText::Living},
        {"なし", DeathText::Living},
        {"2020年現在健在", DeathText::Living},
        {"1980/5/6", DeathText::Died},
        {"昭和20年8月15日", DeathText::Died},
        {"S20", DeathText::Died},
        {"1945頃", DeathText::Died},
        {"昭和40年代", DeathText::Died},
        {"3/12", DeathText::Unclear}, // no year: a day typed without saying when
        {"没", DeathText::Died},
        {"死亡", DeathText::Died},
        {"故", DeathText::Died},
        {"故人", DeathText::Died},
        {"逝去", DeathText::Died},
        {"他界", DeathText::Died},
        {"戦死", DeathText::Died},
        {"没年不詳", DeathText::Died},
        {"死亡日不明", DeathText::Died},
        {"1945年月日不詳", DeathText::Died},
        {"昭和20年 不明", DeathText::Died},
        {"不明", DeathText::Unclear},
        {"不詳", DeathText::Unclear},
        {"？", DeathText::Unclear},
        {"死亡?", DeathText::Unclear},
        {"1980?", DeathText::Unclear},
        {"生死不明", DeathText::Unclear},
        {"存命か不明", DeathText::Unclear},
        {"健在ではなく故人", DeathText::Unclear},
        {"平成", DeathText::Unclear},
        {"あとで調べる", DeathText::Unclear},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(family::readDeathText(q(c.text)), c.expected) << c.text;
    }
}

// A01 is the father of the subject A0101, whose wife is BA0101_010101.
std::vector<TempFamily::Row> family() {
    return {
        {q("A01"), q("山田"), q("一郎")},
        {q("A0101"), q("山田"), q("太郎"), {{q("BA0101_010101"), q("花子")}}},
        {q("BA0101_01"), q("先々代"), q("")},
        {q("BA0101_0101"), q("先代"), q("")},
        {q("BA0101_010101"), q("山田"), q("花子"), {{q("A0101"), q("太郎")}}},
    };
}

// Born in 1960 with a word in the death column that is no death: living, and protected.
TEST(DeathText, APersonWhoseDeathColumnSaysNoDeathIsProtected) {
    for (const char* text : kLivingDeathTexts) {
        SCOPED_TRACE(text);
        std::map<QString, family::PersonFacts> facts;
        facts[q("A0101")].birth = q("1960/4/5");
        facts[q("A0101")].death = q(text);
        const KinFixture fixture(family(), facts);
        const QDate today(2026, 12, 13);
        EXPECT_EQ(family::lifeStatus(fixture.kinship(), fixture.id(q("A0101")), {}, today),
                  family::LifeStatus::PresumedAlive);
        family::PrivacyOptions options;
        options.protectLiving = true;
        const family::PrivacyFilter filter(fixture.kinship(), options, today);
        EXPECT_TRUE(filter.isProtected(fixture.id(q("A0101"))));
    }
    // A word of death, and a date, make the same person dead.
    for (const char* text : {"故", "2001/2/3"}) {
        std::map<QString, family::PersonFacts> facts;
        facts[q("A0101")].birth = q("1960/4/5");
        facts[q("A0101")].death = q(text);
        const KinFixture fixture(family(), facts);
        EXPECT_EQ(
            family::lifeStatus(fixture.kinship(), fixture.id(q("A0101")), {}, QDate(2026, 12, 13)),
            family::LifeStatus::Died)
            << text;
    }
}

// A death column that says nothing sure leaves the person to the dates of the family: a man
// born 130 years ago is no living person whatever is written there.
TEST(DeathText, AnOldBirthStillMakesThePersonDead) {
    std::map<QString, family::PersonFacts> facts;
    facts[q("A01")].birth = q("1896/1/1");
    facts[q("A01")].death = q("不明");
    const KinFixture fixture(family(), facts);
    EXPECT_EQ(family::lifeStatus(fixture.kinship(), fixture.id(q("A01")), {}, QDate(2026, 12, 13)),
              family::LifeStatus::PresumedDead);
}

} // namespace
