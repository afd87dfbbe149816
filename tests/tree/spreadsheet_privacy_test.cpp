#include "family/family_graph.h"
#include "family/kinship.h"
#include "family/living_persons.h"
#include "store/family_file.h"
#include "store/records.h"
#include "support/death_words.h"
#include "support/temp_family.h"
#include "support/xlsx_reader.h"
#include "tree/spreadsheet_export.h"

#include <gtest/gtest.h>

namespace {

QString q(const char* text) {
    return QString::fromUtf8(text);
}

// The grandfather died; his son and the son's wife live. Each has an address, a telephone
// number, a photo and remarks.
class SpreadsheetPrivacyTest : public ::testing::Test {
protected:
    void SetUp() override {
        path = family.writeRows(
            q("p.mdb"),
            {{q("A01"), q("山田"), q("一郎"), {}, q("1900/1/1")},
             {q("A0101"), q("山田"), q("太郎"), {{q("BA0101_010101"), q("花子")}}, q("1960/4/5")},
             {q("BA0101_01"), q("先々代")},
             {q("BA0101_0101"), q("先代")},
             {q("BA0101_010101"), q("佐藤"), q("花子"), {{q("A0101"), q("太郎")}}, q("1962/7/8")}});
        FamilyFile file = FamilyFile::open(path);
        const auto details = [&file](const char* code, const char* address, const char* phone,
                                     const char* death) {
            file.execute(q("UPDATE \"登録\" SET \"現住所\" = ?, \"電話\" = ?, \"ファイル名\" = ?, "
                           "\"備考\" = ?, \"没年月日\" = ? WHERE \"当事者\" = ?"),
                         {q(address), q(phone), q(code) + q(".jpg"), q(code) + q("の備考"),
                          death[0] != '\0' ? QVariant(q(death)) : QVariant(), q(code)});
        };
        details("A01", "京都市左京区", "075-000-0001", "1980/2/2");
        details("A0101", "東京都港区1-2-3", "03-1234-5678", "");
        details("BA0101_010101", "東京都港区1-2-3", "090-9999-0000", "");
    }

    // Every text the workbook shows.
    QStringList cellsOf(const spreadsheet_export::Outcome& outcome) const {
        const XlsxWorkbook book = readXlsx(outcome.path);
        EXPECT_TRUE(book.readable);
        QStringList texts;
        for (const auto& [reference, cell] : book.cells) {
            texts.append(cell.text);
        }
        return texts;
    }

    spreadsheet_export::Outcome exportWith(const family::PrivacyOptions& options) {
        FamilyFile file = FamilyFile::open(path);
        Records records(file);
        const FamilyGraph graph = FamilyGraph::build(records);
        const Kinship kinship(graph, family::factsFromRows(graph));
        const family::PrivacyFilter filter(kinship, options, QDate(2026, 12, 13));
        records.openRecords(Records::kTableSource);
        return spreadsheet_export::writeWorkbook(records, family.folder(), q("山田"), {}, &filter);
    }

    TempFamily family;
    QString path;
};

TEST_F(SpreadsheetPrivacyTest, NoDetailOfALivingPersonReachesTheWorkbook) {
    family::PrivacyOptions options;
    options.protectLiving = true;
    const spreadsheet_export::Outcome outcome = exportWith(options);
    const QStringList cells = cellsOf(outcome);
    for (const char* hidden : {"東京都港区1-2-3", "03-1234-5678", "090-9999-0000", "A0101.jpg",
                               "A0101の備考", "1960/4/5", "1962/7/8", "BA0101_010101.jpg"}) {
        EXPECT_FALSE(cells.contains(q(hidden))) << hidden;
    }
    // The dead keep everything; the living their names.
    for (const char* shown :
         {"京都市左京区", "075-000-0001", "A01.jpg", "1900/1/1", "1980/2/2", "太郎", "花子"}) {
        EXPECT_TRUE(cells.contains(q(shown))) << shown;
    }
    EXPECT_EQ(outcome.rows, 5);
    // The son, his wife and her family's two placeholders, who have no dates at all.
    EXPECT_EQ(outcome.protectedPersons, 4);
}

// Cut to the surname, a protected person is "○○" in the own row and in the spouse's link;
// the birth year stays when asked for.
// A word in the death column that is no death leaves the son living: nothing of his shows.
TEST_F(SpreadsheetPrivacyTest, AWordThatIsNoDeathKeepsThePersonProtected) {
    for (const char* text : kLivingDeathTexts) {
        SCOPED_TRACE(text);
        {
            FamilyFile file = FamilyFile::open(path);
            file.execute(q("UPDATE \"登録\" SET \"没年月日\" = ? WHERE \"当事者\" = 'A0101'"),
                         {q(text)});
        }
        family::PrivacyOptions options;
        options.protectLiving = true;
        const QStringList cells = cellsOf(exportWith(options));
        for (const char* hidden :
             {"東京都港区1-2-3", "03-1234-5678", "A0101.jpg", "A0101の備考", "1960/4/5"}) {
            EXPECT_FALSE(cells.contains(q(hidden))) << hidden;
        }
        EXPECT_TRUE(cells.contains(q("太郎")));
    }
}

TEST_F(SpreadsheetPrivacyTest, SurnameOnlyAndTheBirthYearAsChosen) {
    family::PrivacyOptions options;
    options.protectLiving = true;
    options.names = family::ProtectedName::SurnameOnly;
    options.birthYearOnly = true;
    const QStringList cells = cellsOf(exportWith(options));
    for (const char* hidden : {"太郎", "花子", "1960/4/5", "1962/7/8", "東京都港区1-2-3"}) {
        EXPECT_FALSE(cells.contains(q(hidden))) << hidden;
    }
    for (const char* shown : {"○○", "1960", "1962", "山田", "佐藤", "一郎"}) {
        EXPECT_TRUE(cells.contains(q(shown))) << shown;
    }
    // Two given names and the two links naming them; the placeholders have none to hide.
    EXPECT_EQ(cells.count(q("○○")), 4);
}

TEST_F(SpreadsheetPrivacyTest, LeavingOutDropsTheRowsAndTheLinksToThem) {
    family::PrivacyOptions options;
    options.protectLiving = true;
    options.names = family::ProtectedName::LeftOut;
    const spreadsheet_export::Outcome outcome = exportWith(options);
    const QStringList cells = cellsOf(outcome);
    for (const char* hidden : {"太郎", "花子", "A0101", "BA0101_010101", "先代"}) {
        EXPECT_FALSE(cells.contains(q(hidden))) << hidden;
    }
    EXPECT_TRUE(cells.contains(q("一郎")));
    EXPECT_EQ(outcome.rows, 1);
    EXPECT_EQ(outcome.leftOutRows, 4);
}

// The marriage of 太郎 and 花子 belongs to both: its dates are shown only when neither of them is
// protected. A hidden given name takes its reading along; sex and readings of shown names stay.
TEST_F(SpreadsheetPrivacyTest, MarriageDatesAndReadingsFollowTheProtectionOfBothPartners) {
    {
        FamilyFile file = FamilyFile::open(path);
        file.execute(
            q("UPDATE \"登録\" SET \"婚姻年月日\" = '1985/5/5', \"離婚年月日\" = '1990/6/6', "
              "\"性別\" = '女', \"名よみ\" = 'はなこ' WHERE \"当事者\" = 'BA0101_010101'"));
        file.execute(q("UPDATE \"登録\" SET \"姓よみ\" = 'やまだ', \"名よみ\" = 'たろう' "
                       "WHERE \"当事者\" = 'A0101'"));
    }
    const auto disclose = [this](const char* code, const char* disclosure) {
        FamilyFile file = FamilyFile::open(path);
        file.execute(q("UPDATE \"登録\" SET \"公開\" = ? WHERE \"当事者\" = ?"),
                     {q(disclosure), q(code)});
    };
    struct Case {
        const char* wife;
        const char* husband;
        family::ProtectedName names;
        bool datesShown;
        bool givenReadingsShown;
    };
    const Case cases[] = {
        {"", "", family::ProtectedName::Kept, false, true},
        {"", "", family::ProtectedName::SurnameOnly, false, false},
        // Her own marking does not tell his marriage.
        {"公開", "", family::ProtectedName::Kept, false, true},
        {"公開", "公開", family::ProtectedName::SurnameOnly, true, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.wife) + "/" + c.husband + "/" +
                     std::to_string(static_cast<int>(c.names)));
        disclose("BA0101_010101", c.wife);
        disclose("A0101", c.husband);
        family::PrivacyOptions options;
        options.protectLiving = true;
        options.names = c.names;
        const QStringList cells = cellsOf(exportWith(options));
        EXPECT_EQ(cells.contains(q("1985/5/5")), c.datesShown);
        EXPECT_EQ(cells.contains(q("1990/6/6")), c.datesShown);
        EXPECT_EQ(cells.contains(q("はなこ")), c.givenReadingsShown);
        EXPECT_EQ(cells.contains(q("たろう")), c.givenReadingsShown);
        EXPECT_TRUE(cells.contains(q("やまだ")));
        EXPECT_TRUE(cells.contains(q("女")));
    }
}

TEST_F(SpreadsheetPrivacyTest, WithProtectionOffEverythingIsWritten) {
    const spreadsheet_export::Outcome outcome = exportWith({});
    const QStringList cells = cellsOf(outcome);
    for (const char* shown : {"東京都港区1-2-3", "03-1234-5678", "1960/4/5", "A0101の備考"}) {
        EXPECT_TRUE(cells.contains(q(shown))) << shown;
    }
    EXPECT_EQ(outcome.protectedPersons, 0);
}

} // namespace
