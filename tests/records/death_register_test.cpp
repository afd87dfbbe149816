/*
 * Tests the death register (過去帳) book: numbers written in kanji for vertical text, the day of the
 * month each deceased person is remembered on, how persons are laid out on one page per day with
 * continuation pages, and the printed PDF. Each test builds DeceasedPerson values with the dead
 * helper, or a MemorialFixture passed through its privacy filter for the printed book. The PDF is
 * then examined with the pdfinfo, pdffonts, pdftotext and pdftoppm tools, so they must be on the
 * path.
 */
#include "records/death_register.h"

#include "records/memorial_fixture.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QImage>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>

namespace {

// Reads the literal as UTF-8, so the Japanese text compares equal to what the register code
// produces.
QString q(const char* text) {
    return QString::fromUtf8(text);
}

// Builds a person with only a code and a death date. The date goes through
// family::parsePartialDate, so partial and era-dated forms are tested as the register receives
// them.
records::DeceasedPerson dead(const char* code, const char* death) {
    records::DeceasedPerson person;
    person.code = q(code);
    person.death = family::parsePartialDate(q(death));
    return person;
}

TEST(DeathRegister, KanjiNumeralsAsVerticalTextWritesThem) {
    // The pairs cover the cases the conversion must handle. These are a bare 十 and 百 with no
    // leading 一 (10, 100), a zero inside the number (101 gives 百一), a trailing zero (110 gives
    // 百十), four digits, and 0 written as 〇.
    const std::pair<int, const char*> numbers[] = {
        {1, "一"},      {10, "十"},  {12, "十二"},  {20, "二十"},  {45, "四十五"},
        {81, "八十一"}, {100, "百"}, {101, "百一"}, {110, "百十"}, {1989, "千九百八十九"},
        {0, "〇"}};
    for (const auto& [number, text] : numbers) {
        EXPECT_EQ(records::kanjiNumber(number), q(text)) << number;
    }
    // Each run of digits inside the text is converted and the rest is kept; 平成12年3月12日 has three
    // runs. A text with no digits comes back unchanged.
    EXPECT_EQ(records::withKanjiNumbers(q("平成12年3月12日")), q("平成十二年三月十二日"));
    EXPECT_EQ(records::withKanjiNumbers(q("享年")), q("享年"));
}

// A person is remembered on the day of the month the death is written with; before 1873 that
// is the old calendar's day (明治5年12月2日 was 31 December 1872).
TEST(DeathRegister, EachPersonOnTheDayOfTheDeath) {
    // A day of 0 stands for a death written without a day (year only, or era year and month). A
    // date marked 頃 still counts on its day, and a leap day keeps 29.
    const struct {
        const char* death;
        int day;
    } cases[] = {{"2024/2/29", 29},  {"平成12年3月12日", 12}, {"明治5年12月2日", 2},
                 {"1872/12/31", 2},  {"2023/1/31", 31},       {"1970", 0},
                 {"昭和45年3月", 0}, {"1970/3/12頃", 12}};
    for (const auto& test : cases) {
        SCOPED_TRACE(test.death);
        EXPECT_EQ(records::registerDay(dead("A01", test.death)), test.day);
    }
}

// One person more than a page holds dies on the 12th, so that day takes two pages and 31 day pages
// become 32. Every later day shifts one index up, which puts day 31 at index 31. A death with only
// a year (1970) lands on no page, and a day without deaths still gets an empty page.
TEST(DeathRegister, ThirtyOnePagesAndMoreForACrowdedDay) {
    std::vector<records::DeceasedPerson> persons;
    for (int i = 0; i < records::kPersonsPerPage + 1; ++i) {
        persons.push_back(dead("A01", "2020/5/12"));
        // The codes are distinct and zero padded, so the persons of the crowded day have a fixed
        // order. The test expects A0106 to be the one carried over to the continuation page.
        persons.back().code = QStringLiteral("A01%1").arg(i, 2, 10, QLatin1Char('0'));
    }
    persons.push_back(dead("B", "2021/6/1"));
    persons.push_back(dead("C", "1970"));
    const std::vector<records::RegisterPage> pages = records::registerPages(persons);
    ASSERT_EQ(pages.size(), 32U);
    EXPECT_EQ(pages[0].day, 1);
    ASSERT_EQ(pages[0].persons.size(), 1U);
    EXPECT_EQ(pages[0].persons[0]->code, q("B"));
    EXPECT_EQ(pages[11].day, 12);
    EXPECT_FALSE(pages[11].continued);
    EXPECT_EQ(pages[11].persons.size(), static_cast<size_t>(records::kPersonsPerPage));
    EXPECT_EQ(pages[12].day, 12);
    EXPECT_TRUE(pages[12].continued);
    ASSERT_EQ(pages[12].persons.size(), 1U);
    EXPECT_EQ(pages[12].persons[0]->code, q("A0106"));
    EXPECT_EQ(pages[31].day, 31);
    EXPECT_TRUE(pages[31].persons.empty());
}

// The book as a PDF: a page a day, in IPA Mincho, and rendered to PNG for looking at.
TEST(DeathRegister, PrintsABookInIpaMincho) {
    // Two persons die on the 12th, one by an era date and one by a western date. The third dies on
    // 明治5年12月2日, which is remembered on the 2nd.
    const MemorialFixture family({
        {"A01",
         "佐藤",
         "一郎",
         {{"性別", "男"},
          {"生年月日", "大正9年5月1日"},
          {"没年月日", "平成12年3月12日"},
          {"戒名", "釈一道"}}},
        {"A0101",
         "佐藤",
         "二郎",
         {{"性別", "男"},
          {"生年月日", "1950/3/1"},
          {"没年月日", "2020/3/12"},
          {"戒名", "慈光院釈浄願居士"}}},
        {"A0102",
         "佐藤",
         "花子",
         {{"性別", "女"}, {"生年月日", "天保5年12月20日"}, {"没年月日", "明治5年12月2日"}}},
    });
    const family::PrivacyFilter filter = family.filter(false);
    QTemporaryDir dir;
    const QString path = dir.filePath(q("過去帳.pdf"));
    // The persons come from deceasedPersons seen from A0101. The page text below expects 父 and 本人,
    // the relations as seen from that person.
    records::writeDeathRegister(path, records::deceasedPersons(filter, family.id("A0101")),
                                q("佐藤家 過去帳"));
    ASSERT_TRUE(QFile::exists(path));
    // Only the PDF is left in the directory: writing it leaves no temporary or hidden file beside
    // it.
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden), QStringList{q("過去帳.pdf")});

    QProcess info;
    info.start(q("pdfinfo"), {path});
    ASSERT_TRUE(info.waitForFinished(60000));
    // 31 pages means one per day of the month, since no day here needs a continuation page.
    EXPECT_TRUE(QString::fromUtf8(info.readAllStandardOutput())
                    .contains(QRegularExpression(q("Pages:\\s+31\\n"))));
    QProcess fonts;
    fonts.start(q("pdffonts"), {path});
    ASSERT_TRUE(fonts.waitForFinished(60000));
    EXPECT_TRUE(QString::fromUtf8(fonts.readAllStandardOutput()).contains(q("IPAMincho")));
    // Page 12 holds both 佐藤s; the text of the page has every character of their 戒名.
    QProcess text;
    // -f 12 -l 12 extracts page 12 alone, and - sends its text to standard output.
    text.start(q("pdftotext"), {q("-f"), q("12"), q("-l"), q("12"), path, q("-")});
    ASSERT_TRUE(text.waitForFinished(60000));
    const QString page = QString::fromUtf8(text.readAllStandardOutput());
    for (const QChar c : q("釈一道慈光院浄願居士十二日享年八十一父本人")) {
        EXPECT_TRUE(page.contains(c)) << QString(c).toStdString();
    }
    // 明 occurs only in the 明治 date of the person remembered on the 2nd. Its absence shows that
    // person is not on page 12.
    EXPECT_FALSE(page.contains(u'明'));

    // The build defines this macro as the folder where the rendered page is kept for viewing.
    const QString screenshots = QStringLiteral(KEIFUNA_SCREENSHOT_DIR);
    QDir().mkpath(screenshots);
    QProcess render;
    // Renders page 2 alone at 60 dpi. -singlefile writes death_register_day2.png with no
    // page-number suffix, which is the name read back below.
    render.start(q("pdftoppm"), {q("-png"), q("-r"), q("60"), q("-f"), q("2"), q("-l"), q("2"),
                                 q("-singlefile"), path, screenshots + q("/death_register_day2")});
    ASSERT_TRUE(render.waitForFinished(60000));
    const QImage image(screenshots + q("/death_register_day2.png"));
    ASSERT_FALSE(image.isNull());
    EXPECT_LT(image.width(), image.height()); // portrait
}

} // namespace
