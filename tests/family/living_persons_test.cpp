/*
 * Tests the living-person rules and the privacy filter built on them, over one small family
 * written to a scratch file through KinFixture. Each test gives births, deaths and disclosures by
 * person code, builds a fixture, and then asks family::lifeStatus for a status or a PrivacyFilter
 * what it protects, leaves out and shows for each column. The settings tests write a temporary
 * config file and read it back through PrivacySettings. They check that initialOptions shares the
 * years of life across outputs while each output keeps its own choices. The last test compares
 * protectionSummary against fixed sentences.
 */
#include "family/living_persons.h"

#include "family/privacy_choices.h"
#include "family/privacy_settings.h"

#include "kin_fixture.h"

#include <QSettings>
#include <QTemporaryDir>
#include <array>
#include <gtest/gtest.h>

namespace {

using family::LifeStatus;
using family::PersonFacts;
using family::PrivacyFilter;
using family::PrivacyOptions;
using family::ProtectedName;

// Turns a UTF-8 literal into a QString, so that the Japanese codes, names and dates here compare
// equal to the texts the fixture stores and the filter returns.
QString q(const char* text) {
    return QString::fromUtf8(text);
}

// A01 is the parent of the subject A0101 and of A0102; A010101 is the subject's child and
// BA0101_010101 the subject's wife, with her family's two placeholders.
std::vector<TempFamily::Row> subjectFamily() {
    // Each row gives a code, a surname and a given name. The fourth field links A0101 and
    // BA0101_010101 to each other by code and given name, so their marriage can be seen from
    // either side. The placeholders BA0101_01 and BA0101_0101 stand above the wife in her own
    // line.
    return {
        {q("A01"), q("山田"), q("一郎")},
        {q("A0101"), q("山田"), q("太郎"), {{q("BA0101_010101"), q("花子")}}},
        {q("A0102"), q("山田"), q("次郎")},
        {q("A010101"), q("山田"), q("健")},
        {q("BA0101_01"), q("先々代"), q("")},
        {q("BA0101_0101"), q("先代"), q("")},
        {q("BA0101_010101"), q("山田"), q("花子"), {{q("A0101"), q("太郎")}}},
    };
}

// Each case moves one birth at a time: the subject's own, the parent's, the child's, the sibling's
// or the wife's. A relative's case comes in pairs, one dead and one alive, which bounds that
// relative's margin from both sides without fixing it exactly.
TEST(LivingPersons, StatusFollowsTheDeathDateAndTheBirthsOfThePersonAndRelatives) {
    struct Case {
        const char* what;
        const char* birth;
        const char* death;
        const char* parentBirth;
        const char* childBirth;
        const char* siblingBirth;
        const char* spouseBirth;
        QDate today;
        LifeStatus expected;
    };
    // With the default 110 years: 2026/12/13 less 110 years is 1916/12/13, so a birth on
    // 1916/12/12 is a day past and counts as dead. The month 1916/12 may run to the 31st and is
    // not yet past. Likewise the exact year 1915 ends 1915/12/31, past since 2025/12/31, but 1915頃
    // may reach five years later.
    const QDate now(2026, 12, 13);
    // A day after a birth in the year T5 can at the latest reach 110 years, so the same text flips
    // from alive to dead between the two dates.
    const QDate newYear(2027, 1, 2);
    const std::vector<Case> cases = {
        {"no dates at all", "", "", "", "", "", "", now, LifeStatus::PresumedAlive},
        // "不明" says nothing of whether the person died: the dates decide.
        {"death unknown", "", "不明", "", "", "", "", now, LifeStatus::PresumedAlive},
        {"death unknown, born long ago", "1900/1/1", "不明", "", "", "", "", now,
         LifeStatus::PresumedDead},
        {"death only marked", "1990/1/1", "故", "", "", "", "", now, LifeStatus::Died},
        {"birth 126 years ago", "1900/1/1", "", "", "", "", "", now, LifeStatus::PresumedDead},
        {"birth 109 years ago", "1917/1/1", "", "", "", "", "", now, LifeStatus::PresumedAlive},
        {"a day past 110 years", "1916/12/12", "", "", "", "", "", now, LifeStatus::PresumedDead},
        {"a month reaches past the day", "1916/12", "", "", "", "", "", now,
         LifeStatus::PresumedAlive},
        {"an era year, not over", "T5", "", "", "", "", "", now, LifeStatus::PresumedAlive},
        {"an era year, over", "T5", "", "", "", "", "", newYear, LifeStatus::PresumedDead},
        {"about a year gives five more", "1915頃", "", "", "", "", "", now,
         LifeStatus::PresumedAlive},
        {"the same year exact", "1915", "", "", "", "", "", now, LifeStatus::PresumedDead},
        {"before a year", "1915以前", "", "", "", "", "", now, LifeStatus::PresumedDead},
        {"after a year is open", "1900以降", "", "", "", "", "", now, LifeStatus::PresumedAlive},
        {"words for a birth", "不明", "", "", "", "", "", now, LifeStatus::PresumedAlive},
        {"no year", "3/12", "", "", "", "", "", now, LifeStatus::PresumedAlive},
        {"a child born 101 years ago", "", "", "", "1925/5/1", "", "", now,
         LifeStatus::PresumedDead},
        {"a child born 91 years ago", "", "", "", "1935/5/1", "", "", now,
         LifeStatus::PresumedAlive},
        {"a parent born 156 years ago", "", "", "1870", "", "", "", now, LifeStatus::PresumedDead},
        {"a parent born 151 years ago", "", "", "1875", "", "", "", now, LifeStatus::PresumedAlive},
        {"a sibling born 131 years ago", "", "", "", "", "1895", "", now, LifeStatus::PresumedDead},
        {"a sibling born 121 years ago", "", "", "", "", "1905", "", now,
         LifeStatus::PresumedAlive},
        {"a wife born 151 years ago", "", "", "", "", "", "M8", now, LifeStatus::PresumedDead},
        {"a wife born 131 years ago", "", "", "", "", "", "1895", now, LifeStatus::PresumedAlive},
    };
    // The fixture copies the facts when it is built, so a new family is built for every case
    // instead of one being edited.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Codes left out of a case keep empty strings, which stand for no date at all.
        std::map<QString, PersonFacts> facts;
        facts[q("A0101")].birth = q(c.birth);
        facts[q("A0101")].death = q(c.death);
        facts[q("A01")].birth = q(c.parentBirth);
        facts[q("A010101")].birth = q(c.childBirth);
        facts[q("A0102")].birth = q(c.siblingBirth);
        facts[q("BA0101_010101")].birth = q(c.spouseBirth);
        const KinFixture family(subjectFamily(), facts);
        // The braced empty rule is the default LivingRule, whose boundary the cases above place at
        // 110 years.
        EXPECT_EQ(family::lifeStatus(family.kinship(), family.id(q("A0101")), {}, c.today),
                  c.expected);
    }
}

// A birth on 1925/1/1 is 101 years before today: it is living under a 110-year rule and dead under
// a 100-year one. Only the rule passed in decides this.
TEST(LivingPersons, YearsOfLifeIsASetting) {
    std::map<QString, PersonFacts> facts;
    facts[q("A0101")].birth = q("1925/1/1");
    const KinFixture family(subjectFamily(), facts);
    const QDate today(2026, 12, 13);
    EXPECT_EQ(family::lifeStatus(family.kinship(), family.id(q("A0101")), {110}, today),
              LifeStatus::PresumedAlive);
    EXPECT_EQ(family::lifeStatus(family.kinship(), family.id(q("A0101")), {100}, today),
              LifeStatus::PresumedDead);
}

// A01 died; the rest live, A0102 marked public; the wife's placeholders have no dates and
// count as living.
class PrivacyFilterTest : public ::testing::Test {
protected:
    // The facts shared by the privacy tests. Each test copies them and may change one person
    // before building its fixture.
    std::map<QString, PersonFacts> facts() const {
        std::map<QString, PersonFacts> facts;
        facts[q("A01")].death = q("1990/4/1");
        facts[q("A01")].birth = q("1920/2/3");
        facts[q("A0101")].birth = q("昭和25年3月4日");
        facts[q("A0102")].disclosure = family::Disclosure::Public;
        facts[q("A010101")].birth = q("1980/7/8");
        return facts;
    }
    std::vector<TempFamily::Row> rows() const { return subjectFamily(); }
    // A fixed day, so that the ages and the statuses never depend on the clock.
    const QDate today{2026, 12, 13};
};

// With protection on, A01 is protected only because he is marked private, and A0102 is open
// because he is marked public. The other five are living, so 1 + 5 = 6 protected persons. No one
// is left out, because the names option keeps its default.
TEST_F(PrivacyFilterTest, ProtectsTheLivingUnlessMarkedAndCountsThem) {
    std::map<QString, PersonFacts> given = facts();
    given[q("A01")].disclosure = family::Disclosure::Private;
    const KinFixture family(rows(), given);
    PrivacyOptions options;
    options.protectLiving = true;
    const PrivacyFilter filter(family.kinship(), options, today);
    EXPECT_TRUE(filter.isProtected(family.id(q("A01")))) << "marked private though dead";
    EXPECT_TRUE(filter.isProtected(family.id(q("A0101"))));
    EXPECT_FALSE(filter.isProtected(family.id(q("A0102")))) << "marked public though living";
    EXPECT_TRUE(filter.isProtected(family.id(q("BA0101_010101"))));
    EXPECT_EQ(filter.protectedCount(), 6);
    EXPECT_EQ(filter.leftOutCount(), 0);

    // With protection off, nobody is protected, not even A01 with his private mark: the disclosure
    // counts only while protection is on.
    options.protectLiving = false;
    const PrivacyFilter off(family.kinship(), options, today);
    EXPECT_FALSE(off.isProtected(family.id(q("A0101"))));
    EXPECT_EQ(off.protectedCount(), 0);
}

// The surname always shows. The given name follows the names option, and a birth is either dropped
// or cut to its year. The year keeps the stored era form, so 昭和25年3月4日 becomes 昭和25年.
TEST_F(PrivacyFilterTest, ShowsWhatTheOptionsAllowOfAProtectedPerson) {
    struct Case {
        const char* what;
        ProtectedName names;
        bool birthYearOnly;
        const char* givenName;
        const char* birth;
        const char* wifeLinkName; // the wife's name in the subject's link
    };
    const std::vector<Case> cases = {
        {"names kept, no birth", ProtectedName::Kept, false, "太郎", "", "花子"},
        {"surname only, birth year", ProtectedName::SurnameOnly, true, "○○", "昭和25年", "○○"},
    };
    const KinFixture family(rows(), facts());
    const auto subject = family.id(q("A0101"));
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        PrivacyOptions options;
        options.protectLiving = true;
        options.names = c.names;
        options.birthYearOnly = c.birthYearOnly;
        const PrivacyFilter filter(family.kinship(), options, today);
        EXPECT_EQ(filter.text(subject, Column::Surname), q("山田"));
        EXPECT_EQ(filter.text(subject, Column::GivenName), q(c.givenName));
        EXPECT_EQ(filter.text(subject, Column::Birth), q(c.birth));
        // The wife's name in the subject's spouse link follows her own protection, while the code
        // of the link stays so the marriage can still be traced.
        EXPECT_EQ(filter.text(subject, spouseNameColumn(1)), q(c.wifeLinkName));
        EXPECT_EQ(filter.text(subject, spouseCodeColumn(1)), q("BA0101_010101"));
        EXPECT_FALSE(filter.isLeftOut(subject));
    }
}

// In LeftOut mode, a protected person takes with him all who hang below him, dead or not: his son
// and his wife's line. That makes five left out, of whom only A0101 and his wife are living and
// protected. A01, who is dead, and the public A0102 stay.
TEST_F(PrivacyFilterTest, LeavingOutTakesTheBranchBelowAndTheLinksToIt) {
    std::map<QString, PersonFacts> given = facts();
    // The son died young and the wife's forebears are dead, yet all hang on the living
    // A0101 and go with him.
    given[q("A010101")].death = q("2010/1/1");
    given[q("BA0101_01")].death = q("故");
    given[q("BA0101_0101")].death = q("故");
    const KinFixture family(rows(), given);
    PrivacyOptions options;
    options.protectLiving = true;
    options.names = ProtectedName::LeftOut;
    const PrivacyFilter filter(family.kinship(), options, today);
    for (const char* code : {"A0101", "A010101", "BA0101_01", "BA0101_0101", "BA0101_010101"}) {
        EXPECT_TRUE(filter.isLeftOut(family.id(q(code)))) << code;
        EXPECT_EQ(filter.text(family.id(q(code)), Column::Surname), QString()) << code;
    }
    for (const char* code : {"A01", "A0102"}) {
        EXPECT_FALSE(filter.isLeftOut(family.id(q(code)))) << code;
    }
    EXPECT_EQ(filter.protectedCount(), 2) << "A0101 and his wife";
    EXPECT_EQ(filter.leftOutCount(), 5);
}

// Forebears are older than their descendants by a generation each: an undated grandparent of
// someone born a century ago is no living person.
TEST(LivingPersons, ADescendantBornLongAgoTellsTheForebearsDied) {
    // A grandson born in 1920 makes the undated grandparent A01 dead. A0102 is no forebear of the
    // grandson, so the grandson's birth says nothing of him.
    std::map<QString, PersonFacts> facts;
    facts[q("A010101")].birth = q("1920/1/1");
    facts[q("A010101")].death = q("1990/1/1");
    const KinFixture family(subjectFamily(), facts);
    const family::LivingRule rule;
    const QDate today(2026, 12, 13);
    EXPECT_EQ(family::lifeStatus(family.kinship(), family.id(q("A01")), rule, today),
              LifeStatus::PresumedDead);
    EXPECT_EQ(family::lifeStatus(family.kinship(), family.id(q("A0102")), rule, today),
              LifeStatus::PresumedAlive);
    // Each generation up, the descendant's birth may be 13 years nearer: a great-grandchild
    // born in 1950 tells of the great-grandparent, not yet of the grandparent.
    facts[q("A010101")].birth = q("1950/1/1");
    // Four generations with only a code and a surname each. Only the youngest, A01010101, gets
    // facts.
    const KinFixture younger({{q("A01"), q("山田")},
                              {q("A0101"), q("山田")},
                              {q("A010101"), q("山田")},
                              {q("A01010101"), q("山田")}},
                             {{q("A01010101"), facts[q("A010101")]}});
    // From a great-grandchild born in 1950, the great-grandparent A01 counts as dead, but the
    // grandparent A0101 does not yet.
    EXPECT_EQ(family::lifeStatus(younger.kinship(), younger.id(q("A01")), rule, today),
              LifeStatus::PresumedDead);
    EXPECT_EQ(family::lifeStatus(younger.kinship(), younger.id(q("A0101")), rule, today),
              LifeStatus::PresumedAlive);
}

// A table's unsaved edit goes through the same rules as the stored text; a hidden given name
// takes its reading along; a marriage's dates go when either partner is protected.
TEST_F(PrivacyFilterTest, ShownTextsReadingsAndMarriageDatesFollowTheProtection) {
    // Every text here is passed in as an edit, so the filter's output comes from the given text
    // and not from the stored row. The uncle is marked public and keeps every text.
    const KinFixture family(rows(), facts());
    const auto subject = family.id(q("A0101"));
    const auto uncle = family.id(q("A0102"));
    PrivacyOptions options;
    options.protectLiving = true;
    options.names = ProtectedName::SurnameOnly;
    options.birthYearOnly = true;
    const PrivacyFilter filter(family.kinship(), options, today);
    // With birthYearOnly, the edited birth 1951/6/7 is cut to its year, 1951.
    EXPECT_EQ(filter.text(subject, Column::Birth, q("1951/6/7")), q("1951"));
    EXPECT_EQ(filter.text(subject, Column::Address, q("東京都")), QString());
    EXPECT_EQ(filter.text(subject, Column::GivenName, q("太")), q("○○"));
    // The given name becomes ○○, and its reading goes with it. The surname and its reading stay.
    EXPECT_EQ(filter.text(subject, Column::GivenNameReading, q("たろう")), QString());
    EXPECT_EQ(filter.text(subject, Column::SurnameReading, q("やまだ")), q("やまだ"));
    EXPECT_EQ(filter.text(uncle, Column::Address, q("大阪府")), q("大阪府")) << "public";
    // The Buddhist facts (a 生前戒名, the grave bought) are the living person's own.
    for (const Column column :
         {Column::BuddhistName, Column::Grave, Column::FamilyTemple, Column::Sect}) {
        EXPECT_EQ(filter.text(subject, column, q("西光寺")), QString())
            << columnName(column).toStdString();
        EXPECT_EQ(filter.text(uncle, column, q("西光寺")), q("西光寺")) << "public";
    }
    // The wife is protected: the marriage she holds the dates of is hers and his.
    const auto wife = family.id(q("BA0101_010101"));
    // The marriage date on the wife's row is dropped because she is protected. The same date on
    // the public uncle's row shows.
    EXPECT_EQ(filter.text(wife, Column::MarriageDate, q("1975/5/5")), QString());
    EXPECT_EQ(filter.text(uncle, Column::MarriageDate, q("1975/5/5")), q("1975/5/5"));
}

// The years are the user's setting, read by every output through its first options.
TEST(PrivacySettings, TheYearsSetAreTheRuleEveryOutputStartsWith) {
    // Each PrivacySettings here is opened anew on the same file, so every check reads what is
    // actually stored.
    QTemporaryDir folder;
    const QString file = folder.filePath(q("keifuna.conf"));
    {
        const PrivacySettings fresh(file);
        // A file with no setting gives 110 years.
        EXPECT_EQ(fresh.yearsOfLife(), 110);
    }
    // A text, a value too small and a value too large are each written straight into the file.
    // Each one falls back to 110 rather than being used.
    for (const QVariant& stored : {QVariant(q("abc")), QVariant(20), QVariant(500)}) {
        QSettings(file, QSettings::IniFormat).setValue(q("privacy/yearsOfLife"), stored);
        EXPECT_EQ(PrivacySettings(file).yearsOfLife(), 110) << stored.toString().toStdString();
    }
    // The 95 written here must come back from a new reader of the same file.
    ASSERT_TRUE(PrivacySettings(file).setYearsOfLife(95));
    const PrivacySettings settings(file);
    EXPECT_EQ(settings.yearsOfLife(), 95);

    using family::PrivacyOutput;

    // Born 100 years ago: living by the default rule, not by 95 years.
    std::map<QString, PersonFacts> facts;
    // A birth on 1926/6/1 is about 100 years ago: past a 95-year rule, but within the default one.
    facts[q("A0102")].birth = q("1926/6/1");
    const KinFixture family(subjectFamily(), facts);
    for (const PrivacyOutput output : {PrivacyOutput::Gedcom, PrivacyOutput::Printing}) {
        // Both outputs start with the stored 95 years, so A0102 counts as dead and is not
        // protected.
        PrivacyOptions options = family::initialOptions(output, settings);
        EXPECT_EQ(options.rule.yearsOfLife, 95);
        options.protectLiving = true;
        const PrivacyFilter filter(family.kinship(), options, QDate(2026, 12, 13));
        EXPECT_FALSE(filter.isProtected(family.id(q("A0102"))));
    }
    // Default options keep the default years, under which the same person is living and protected.
    PrivacyOptions byDefault;
    byDefault.protectLiving = true;
    EXPECT_TRUE(PrivacyFilter(family.kinship(), byDefault, QDate(2026, 12, 13))
                    .isProtected(family.id(q("A0102"))));
}

// Every output starts protected; a choice made for one output is its own next time, in this
// program and the next, and no other output's.
TEST(PrivacyChoices, EachOutputStartsProtectedAndThenAsLastChosenThere) {
    using family::PrivacyOutput;
    // Each output is chosen in turn, and the other three must keep their fresh defaults.
    const std::array outputs = {PrivacyOutput::Printing, PrivacyOutput::Gedcom,
                                PrivacyOutput::Spreadsheet, PrivacyOutput::Chart};
    for (const PrivacyOutput chosen : outputs) {
        // A new folder for each turn, so one turn's stored choices never reach the next.
        QTemporaryDir folder;
        const QString file = folder.filePath(q("keifuna.conf"));
        {
            // This block's scope closes before the file is read again, as it would when the
            // program ends.
            PrivacySettings settings(file);
            ASSERT_TRUE(settings.setYearsOfLife(120));
            for (const PrivacyOutput output : outputs) {
                const PrivacyOptions first = family::initialOptions(output, settings);
                EXPECT_TRUE(first.protectLiving) << static_cast<int>(output);
                EXPECT_EQ(first.names, ProtectedName::Kept);
                EXPECT_FALSE(first.birthYearOnly);
            }
            PrivacyOptions shown;
            shown.protectLiving = false;
            shown.names = ProtectedName::SurnameOnly;
            shown.birthYearOnly = true;
            // One choice with protection off, SurnameOnly and birthYearOnly, stored for the chosen
            // output only.
            ASSERT_TRUE(family::rememberChoices(chosen, shown, settings));
        }
        const PrivacySettings later(file); // the program started again
        for (const PrivacyOutput output : outputs) {
            const PrivacyOptions options = family::initialOptions(output, later);
            EXPECT_EQ(options.protectLiving, output != chosen) << static_cast<int>(output);
            EXPECT_EQ(options.names == ProtectedName::SurnameOnly, output == chosen);
            EXPECT_EQ(options.birthYearOnly, output == chosen);
            // The 120 years set before any choice is read back by every output, not only the
            // chosen one.
            EXPECT_EQ(options.rule.yearsOfLife, 120) << "the years are every output's";
        }
    }

    // A choice that cannot be read is no choice: that output starts protected.
    QTemporaryDir folder;
    const QString file = folder.filePath(q("keifuna.conf"));
    // Three broken printing choices: names stored as a text, names stored as 7, and birthYearOnly
    // missing. Each is written over a stored choice that turns protection off, yet printing must
    // start protected.
    for (const auto& [key, value] : {std::pair{"privacy/printing/names", QVariant(q("abc"))},
                                     std::pair{"privacy/printing/names", QVariant(7)},
                                     std::pair{"privacy/printing/birthYearOnly", QVariant()}}) {
        {
            QSettings raw(file, QSettings::IniFormat);
            raw.setValue(q("privacy/printing/protectLiving"), false);
            // The other keys hold plain values, so the one key changed below decides the outcome.
            raw.setValue(q("privacy/printing/names"), 0);
            raw.setValue(q("privacy/printing/birthYearOnly"), false);
            if (value.isValid()) {
                raw.setValue(q(key), value);
            } else {
                raw.remove(q(key));
            }
        }
        EXPECT_TRUE(
            family::initialOptions(PrivacyOutput::Printing, PrivacySettings(file)).protectLiving)
            << key << " " << value.toString().toStdString();
    }
}

// No sentence when protection is off or nobody was protected. Otherwise the sentence gives the
// count of protected persons and what was removed. The LeftOut case also gives the total left out,
// which includes the descendants.
TEST(PrivacyChoices, TheSummarySaysHowManyAndWhatWasLeftOut) {
    struct Case {
        bool protect;
        ProtectedName names;
        bool birthYear;
        qsizetype protectedPersons;
        qsizetype leftOut;
        const char* expected;
    };
    const std::vector<Case> cases = {
        {false, ProtectedName::Kept, false, 3, 0, ""},
        {true, ProtectedName::Kept, false, 0, 0, ""},
        {true, ProtectedName::Kept, false, 3, 0,
         "存命者として保護した 3 人は、生年月日・住所・電話・写真・備考を除きました。"},
        {true, ProtectedName::SurnameOnly, true, 2, 0,
         "存命者として保護した 2 人は、生年だけを残し、住所・電話・写真・備考を除き、名を「○○」"
         "としました。"},
        {true, ProtectedName::LeftOut, false, 2, 7,
         "存命者として保護した 2 人を、その子孫などとともに省きました（省いたのは計 7 人）。"},
    };
    for (const Case& c : cases) {
        PrivacyOptions options;
        options.protectLiving = c.protect;
        options.names = c.names;
        options.birthYearOnly = c.birthYear;
        EXPECT_EQ(family::protectionSummary(options, c.protectedPersons, c.leftOut), q(c.expected));
    }
}

} // namespace
