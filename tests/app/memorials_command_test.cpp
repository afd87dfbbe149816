/*
 * Runs the program's --memorials command against a four-person family whose death dates are stored
 * in different forms: a Japanese era date, a slash date, a year alone, and none at all. For each
 * requested year, it checks the tab-separated rite lines printed in date order, an empty standard
 * error, and an unchanged SHA-256 digest of the file. A second test checks refusals by exit code
 * and message, and a third checks the help text.
 */
#include "program_run.h"
#include "store/family_file.h"
#include "support/temp_family.h"

#include <QCryptographicHash>
#include <QFile>
#include <gtest/gtest.h>

namespace {

QString q(const char* text) {
    return QString::fromUtf8(text);
}

// Uses EXPECT rather than ASSERT, so an unreadable file is reported and the hash of empty data is
// returned.
QByteArray digestOf(const QString& path) {
    QFile file(path);
    EXPECT_TRUE(file.open(QIODevice::ReadOnly));
    return QCryptographicHash::hash(file.readAll(), QCryptographicHash::Sha256);
}

// 一郎 died in 平成12年, his son 太郎 on 29 February 2024, 次郎's year alone is known, 花子 lives.
class MemorialsCommandTest : public ::testing::Test {
protected:
    void SetUp() override {
        path = folder.writeRows(q("yamada.mdb"), {{q("A01"), q("山田"), q("一郎")},
                                                  {q("A0101"), q("山田"), q("太郎")},
                                                  {q("A0102"), q("山田"), q("次郎")},
                                                  {q("A0103"), q("山田"), q("花子")}});
        FamilyFile file = FamilyFile::open(path);
        const std::pair<const char*, const char*> deaths[] = {
            {"A01", "平成12年3月12日"}, {"A0101", "2024/2/29"}, {"A0102", "2026"}};
        for (const auto& [code, death] : deaths) {
            file.execute(q("UPDATE \"登録\" SET \"没年月日\" = ? WHERE \"当事者\" = ?"),
                         {q(death), q(code)});
        }
    }

    TempFamily folder;
    QString path;
};

TEST_F(MemorialsCommandTest, PrintsTheYearsRitesByDate) {
    const QByteArray before = digestOf(path);
    struct Case {
        const char* year;
        const char* lines;
    };
    // Traced from the cases: 2024-02-29 plus 6 days is 2024-03-06 for 初七日, and plus 48 days is
    // 2024-04-17 for 四十九日. In 2026, which has no 29 February, 三回忌 falls on 2026-02-28. 平成12年 is
    // 2000, so 二十七回忌 falls in 2026. 次郎, with a year alone, and 花子, with no death date, yield no
    // lines, and 2028 yields none at all.
    const Case cases[] = {
        {"2024", "2024-03-06\tA0101\t山田 太郎\t初七日\t2024-02-29\n"
                 "2024-04-17\tA0101\t山田 太郎\t四十九日\t2024-02-29\n"},
        {"2026", "2026-02-28\tA0101\t山田 太郎\t三回忌\t2024-02-29\n"
                 "2026-03-12\tA01\t山田 一郎\t二十七回忌\t2000-03-12\n"},
        {"2028", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.year);
        const ProgramRun run = runProgram({q("--memorials"), path, q(c.year)});
        EXPECT_EQ(run.exitCode, 0) << run.err.toStdString();
        EXPECT_EQ(run.out, q(c.lines));
        EXPECT_TRUE(run.err.isEmpty()) << run.err.toStdString();
    }
    EXPECT_EQ(digestOf(path), before);
}

TEST_F(MemorialsCommandTest, RefusesAMissingFamilyOrABadYearWithAReason) {
    struct Case {
        QStringList operands;
        int exitCode;
        const char* says;
    };
    const std::vector<Case> cases = {
        {{folder.folder() + q("none.mdb"), q("2026")}, 1, "none.mdb"},
        {{path, q("令和8年")}, 2, "西暦の4桁"},
        {{path, q("26")}, 2, "西暦の4桁"},
        {{path, q("0999")}, 2, "西暦の4桁"},
        {{path}, 2, "年（西暦）を指定"},
        {{}, 2, "年（西暦）を指定"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.operands.join(QLatin1Char(' ')).toStdString());
        const ProgramRun run = runProgram(QStringList{q("--memorials")} + c.operands);
        EXPECT_EQ(run.exitCode, c.exitCode);
        EXPECT_TRUE(run.out.isEmpty());
        EXPECT_TRUE(run.err.contains(q(c.says))) << run.err.toStdString();
    }
}

TEST_F(MemorialsCommandTest, HelpNamesTheCommand) {
    const ProgramRun run = runProgram({q("--help")});
    EXPECT_EQ(run.exitCode, 0);
    // The help output must contain the command's usage line.
    EXPECT_TRUE(run.out.contains(q("--memorials 家系図ファイル 年")));
}

} // namespace
