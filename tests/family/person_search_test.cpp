#include "family/person_search.h"

#include "store/family_file.h"
#include "store/records.h"
#include "support/qt_printers.h"
#include "support/temp_family.h"

#include <gtest/gtest.h>

namespace {

QString q(const char* text) {
    return QString::fromUtf8(text);
}

// Persons with readings, kanji in more than one form (𠮷 beyond U+FFFF among them), birth
// dates typed in either calendar, former surnames, addresses and remarks.
class PersonSearchTest : public ::testing::Test {
protected:
    struct Filled {
        const char* code;
        const char* surname;
        const char* given;
        const char* surnameReading;
        const char* givenReading;
        const char* birth;
        const char* more = ""; // "column=value"
    };

    void SetUp() override {
        const std::vector<Filled> rows = {
            {"A0101", "山田", "太郎", "やまだ", "たろう", "1970/3/12"},
            {"A0102", "高橋", "一郎", "たかはし", "いちろう", "昭和45年5月1日"},
            {"A0103", "髙橋", "花子", "タカハシ", "ハナコ", "S46.1.2"},
            {"A0104", "𠮷田", "健", "よしだ", "けん", "1969年"},
            {"A0105", "吉田", "明", "", "", "不明"},
            {"A0106", "渡邊", "進", "わたなべ", "すすむ", "1970年代"},
            {"A0107", "齋藤", "次郎", "さいとう", "じろう", "", "備考=太郎の弟\n養子"},
            {"A0108", "山﨑", "明美", "やまさき", "あけみ", "", "旧姓=澤田"},
            {"A0109", "斉藤", "三郎", "さいとう", "さぶろう", "", "現住所=東京都港区 1970番地"},
            {"A0110", "后藤", "四郎", "ごとう", "しろう", ""},
            {"A0111", "菅野", "純一", "かんの", "じゅんいち", ""},
            {"A0112", "都築", "透", "つづき", "とおる", ""},
            {"A0113", "大野", "京子", "おおの", "きょうこ", ""},
            {"A0114", "小田", "優子", "おだ", "ゆうこ", ""},
            {"A0115", "伊藤", "翔太", "いとう", "しょうた", "令和元年6月1日"},
            {"A0116", "太田", "誠", "おおた", "まこと", "R1/12/1"},
        };
        path = family.write(q("s.mdb"), {});
        FamilyFile file = FamilyFile::open(path);
        for (const Filled& row : rows) {
            file.execute(q("INSERT INTO \"登録\" (\"当事者\", \"氏名(姓)\", \"名\", \"姓よみ\", "
                           "\"名よみ\", \"生年月日\") VALUES (?,?,?,?,?,?)"),
                         {q(row.code), q(row.surname), q(row.given), q(row.surnameReading),
                          q(row.givenReading), q(row.birth)});
            const QString more = q(row.more);
            if (!more.isEmpty()) {
                const qsizetype equals = more.indexOf(QLatin1Char('='));
                file.execute(
                    q("UPDATE \"登録\" SET \"%1\" = ? WHERE \"当事者\" = ?").arg(more.left(equals)),
                    {more.mid(equals + 1), q(row.code)});
            }
        }
    }

    TempFamily family;
    QString path;
};

TEST_F(PersonSearchTest, FindsByReadingNameVariantAndDate) {
    const std::vector<std::pair<const char*, QStringList>> cases = {
        // The reading, stored in hiragana or katakana, typed in either, in half width or in
        // romaji (Hepburn or kunrei, either case, or only its start while it is typed).
        {"たかはし", {"A0102", "A0103"}},
        {"タカハシ", {"A0102", "A0103"}},
        {"ﾀｶﾊｼ", {"A0102", "A0103"}},
        {"takahashi", {"A0102", "A0103"}},
        {"TAKAHASHI", {"A0102", "A0103"}},
        {"takah", {"A0102", "A0103"}},
        {"kanno", {"A0111"}},
        {"jun'ichi", {"A0111"}},
        {"tsuzuki", {"A0112"}}, // "zu" is read "ず", and "づ" is looked for as "ず"
        {"つずき", {"A0112"}},
        {"yamada tarou", {"A0101"}},
        {"はなこ", {"A0103"}},
        // Readings past the slips the duplicate finder forgives: a long vowel written "ー" or
        // not at all, a small kana, a voiced mark.
        {"サイトー", {"A0107", "A0109"}},
        {"きょーこ", {"A0113"}},
        {"おーた", {"A0114", "A0116"}},
        // The full name with or without a blank, in either order; a word must be found in the
        // same person as the others.
        {"山田太郎", {"A0101"}},
        {"山田 太郎", {"A0101"}},
        {"山田　太郎", {"A0101"}},
        {"太郎 山田", {"A0101"}},
        {"太郎", {"A0101", "A0107"}}, // the remarks of A0107 name him
        {"太郎 さいとう", {"A0107"}},
        {"山田花子", {}},
        // Other forms of a kanji, beyond U+FFFF too; different characters stay apart.
        {"高橋", {"A0102", "A0103"}},
        {"髙橋", {"A0102", "A0103"}},
        {"吉田", {"A0104", "A0105"}},
        {"𠮷田", {"A0104", "A0105"}},
        {"渡辺", {"A0106"}},
        {"渡邉", {"A0106"}},
        {"斎藤", {"A0107"}},
        {"斉藤", {"A0109"}},
        {"山崎", {"A0108"}},
        {"山嵜", {"A0108"}},
        {"後藤", {}},
        // The former surname with the given name.
        {"沢田明美", {"A0108"}},
        // A birth year or date in either calendar: 1970 is 昭和45. A date that is not held
        // within the year ("1970年代") is not found by it; "1970" in an address is.
        {"1970", {"A0101", "A0102", "A0109"}},
        {"昭和45", {"A0101", "A0102"}},
        {"S45", {"A0101", "A0102"}},
        {"s45", {"A0101", "A0102"}},
        {"昭和46年", {"A0103"}},
        {"1970/3", {"A0101"}},
        {"1969 よしだ", {"A0104"}},
        {"1965", {}},
        // Nothing to look for, and a word split by a line break in the remarks.
        {"", {}},
        {"  　", {}},
        {"弟養子", {}},
    };
    FamilyFile file = FamilyFile::open(path);
    Records records(file);
    const PersonSearch search = PersonSearch::build(records);
    for (const auto& [query, expected] : cases) {
        SCOPED_TRACE(query);
        QStringList codes;
        for (const PersonSearch::Found& found : search.find(q(query))) {
            codes.append(records.row(found.row).text(Column::Code).toString());
            EXPECT_EQ(records.row(found.row).rowId(), found.person);
        }
        EXPECT_EQ(codes, expected);
    }
}

// Names spelt as passports spell them (Hepburn, long vowels left out or written "oh" or "ō",
// "n" before a vowel without its "'"), and a Latin word that stops reading as romaji is no
// reading: "ohno" is not "お" and whatever follows.
TEST_F(PersonSearchTest, FindsPassportSpellingsAndNoReadingOfAWordThatIsNoRomaji) {
    const std::vector<std::pair<const char*, QStringList>> cases = {
        {"kyoko", {"A0113"}},
        {"KYOKO", {"A0113"}},
        {"yuko", {"A0114"}},
        {"shota", {"A0115"}},
        {"syouta", {"A0115"}}, // kunrei, long vowel spelt
        {"shouta", {"A0115"}},
        {"junichi", {"A0111"}},
        {"jun'ichi", {"A0111"}},
        {"Ōno", {"A0113"}},
        {"ōno kyōko", {"A0113"}},
        {"ohno", {"A0113"}},
        {"oono", {"A0113"}},
        {"itoh shota", {"A0115"}},
        {"ohta makoto", {"A0116"}},
        {"homma", {}},
        // the keyboard's spellings still read
        {"kyouko", {"A0113"}},
        // "おだ" read loosely is "おおた" read loosely: 太田 comes with 小田
        {"oda", {"A0114", "A0116"}},
        // a word that is not romaji to its end reads as nothing
        {"ohnx", {}},
        {"xq", {}},
    };
    FamilyFile file = FamilyFile::open(path);
    Records records(file);
    const PersonSearch search = PersonSearch::build(records);
    for (const auto& [query, expected] : cases) {
        SCOPED_TRACE(query);
        QStringList codes;
        for (const PersonSearch::Found& found : search.find(q(query))) {
            codes.append(records.row(found.row).text(Column::Code).toString());
        }
        EXPECT_EQ(codes, expected);
    }
}

// "令和元" is 令和元年 as "令和1" is, and every step of typing a date on finds what it names so
// far: the list does not empty and fill again.
TEST_F(PersonSearchTest, AnEraDateFindsWhileItIsTyped) {
    const std::vector<std::pair<const char*, QStringList>> cases = {
        {"令和元", {"A0115", "A0116"}},
        {"令和元年", {"A0115", "A0116"}},
        {"令和1", {"A0115", "A0116"}},
        {"R1", {"A0115", "A0116"}},
        {"R元", {"A0115", "A0116"}},
        {"令和元年6", {"A0115"}},
        {"令和元年6月", {"A0115"}},
        {"令和元年6月1", {"A0115"}},
        {"令和元年6月1日", {"A0115"}},
        {"R1/", {"A0115", "A0116"}},
        {"R1/12", {"A0116"}},
        {"R1/12/", {"A0116"}},
        {"令和2", {}},
    };
    FamilyFile file = FamilyFile::open(path);
    Records records(file);
    const PersonSearch search = PersonSearch::build(records);
    for (const auto& [query, expected] : cases) {
        SCOPED_TRACE(query);
        QStringList codes;
        for (const PersonSearch::Found& found : search.find(q(query))) {
            codes.append(records.row(found.row).text(Column::Code).toString());
        }
        EXPECT_EQ(codes, expected);
    }
}

TEST_F(PersonSearchTest, AChangedRowIsFoundOnlyByAnIndexBuiltAfterIt) {
    FamilyFile file = FamilyFile::open(path);
    Records records(file);
    records.openRecords(Records::kTableSource);
    const PersonSearch before = PersonSearch::build(records);
    EXPECT_TRUE(before.isCurrentFor(records));
    ASSERT_TRUE(records.locateCode(q("A0105")));
    records.setField(Column::SurnameReading, q("よしだ"));
    records.update();
    EXPECT_FALSE(before.isCurrentFor(records));
    const std::vector<PersonSearch::Found> found = PersonSearch::build(records).find(q("yoshida"));
    ASSERT_EQ(found.size(), 2U);
    EXPECT_EQ(records.row(found[1].row).text(Column::Code), q("A0105"));
}

// Built a few rows at a time, as while the window waits for the user, the index finds what one
// built at once finds; a row written between two slices is found as it is now, also when the
// slices had already passed it.
TEST_F(PersonSearchTest, AnIndexBuiltInSlicesFindsTheRowsAsTheyAreWhenItEnds) {
    FamilyFile file = FamilyFile::open(path);
    Records records(file);
    records.openRecords(Records::kTableSource);
    const auto codes = [&records](const std::vector<PersonSearch::Found>& found) {
        QStringList listed;
        for (const PersonSearch::Found& f : found) {
            listed.append(records.row(f.row).text(Column::Code).toString());
        }
        return listed;
    };
    const QStringList queries = {q("たかはし"), q("1970"),      q("澤田"),     q("港区"),
                                 q("よしだ"),   q("ヨシダ 𠮷"), q("さいとう"), q("ugo")};
    for (const qsizetype slice : {1, 3, 16, 17, 18}) {
        SCOPED_TRACE(slice);
        PersonSearch sliced = PersonSearch::start(records);
        EXPECT_FALSE(sliced.isCurrentFor(records));
        int slices = 0;
        while (!sliced.buildMore(slice)) {
            ++slices;
            ASSERT_LT(slices, 100);
        }
        EXPECT_EQ(slices, records.rowCount() / slice);
        EXPECT_TRUE(sliced.isCurrentFor(records));
        const PersonSearch whole = PersonSearch::build(records);
        EXPECT_EQ(sliced.personCount(), whole.personCount());
        for (const QString& query : queries) {
            EXPECT_EQ(codes(sliced.find(query)), codes(whole.find(query))) << query.toStdString();
        }
    }

    // A0102 is read by the first slices, A0115 by the last; both are written meanwhile.
    PersonSearch sliced = PersonSearch::start(records);
    ASSERT_FALSE(sliced.buildMore(4));
    for (const auto& [code, surname] : {std::pair{"A0102", "後藤"}, std::pair{"A0115", "宇佐美"}}) {
        ASSERT_TRUE(records.locateCode(q(code)));
        records.setField(Column::Surname, q(surname));
        records.update();
    }
    sliced.follow(records, {});
    while (!sliced.buildMore(4)) {
    }
    EXPECT_TRUE(sliced.isCurrentFor(records));
    EXPECT_EQ(codes(sliced.find(q("後藤"))), QStringList{q("A0102")});
    EXPECT_EQ(codes(sliced.find(q("宇佐美"))), QStringList{q("A0115")});
    EXPECT_EQ(codes(sliced.find(q("高橋"))), QStringList{q("A0103")});
    EXPECT_EQ(codes(sliced.find(q("一郎"))), QStringList{q("A0102")});
    EXPECT_EQ(sliced.personCount(), records.rowCount());
}

} // namespace
