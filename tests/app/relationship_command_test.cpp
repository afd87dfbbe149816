/*
 * Runs the program's --relationship command with a family file and two person codes, and checks
 * the single line saying what the second person is to the first. The line holds the term, its
 * reading, the degree, the kind and the path, separated by tabs. The test fixes the sexes of some
 * people and leaves 一郎's unset, so it also covers a relative whose sex is unknown. It then checks
 * the command only read the file: same digest, same modification time, and no new files in the
 * folder. A second test checks refusals by exit code and message.
 */
#include "program_run.h"
#include "store/family_file.h"
#include "support/temp_family.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <gtest/gtest.h>

namespace {

QString q(const char* text) {
    return QString::fromUtf8(text);
}

ProgramRun relationship(const QStringList& operands) {
    return runProgram(QStringList{q("--relationship")} + operands);
}

QByteArray digestOf(const QString& path) {
    QFile file(path);
    EXPECT_TRUE(file.open(QIODevice::ReadOnly));
    return QCryptographicHash::hash(file.readAll(), QCryptographicHash::Sha256);
}

// 山田一郎 (A01) with sons 太郎 and 次郎; 太郎's son 健 married 花子, with her family's rows.
// 一郎's sex is not stored.
class RelationshipCommandTest : public ::testing::Test {
protected:
    void SetUp() override {
        // The fourth element links spouses by code, 健 to 花子 and back. The BA010101_ rows are 花子's
        // family line, two generations above her, with no given names.
        path = folder.writeRows(
            q("yamada.mdb"),
            {{q("A01"), q("山田"), q("一郎"), {}, q("1920/1/1")},
             {q("A0101"), q("山田"), q("太郎"), {}, q("1950/1/1")},
             {q("A0102"), q("山田"), q("次郎"), {}, q("1955/1/1")},
             {q("A010101"), q("山田"), q("健"), {{q("BA010101_010101"), q("花子")}}, q("1980")},
             {q("BA010101_01"), q("先々代"), {}},
             {q("BA010101_0101"), q("先代"), {}},
             {q("BA010101_010101"), q("佐藤"), q("花子"), {{q("A010101"), q("健")}}}});
        FamilyFile file = FamilyFile::open(path);
        // The sons and 健 are set to male and 花子 to female. 一郎's sex stays unset, which is why
        // paths through him read 親 or 祖父母 rather than 父.
        for (const char* man : {"A0101", "A0102", "A010101"}) {
            file.execute(q("UPDATE \"登録\" SET \"性別\" = '男' WHERE \"当事者\" = ?"), {q(man)});
        }
        file.execute(q("UPDATE \"登録\" SET \"性別\" = '女' WHERE \"当事者\" = 'BA010101_010101'"));
    }

    TempFamily folder;
    QString path;
};

TEST_F(RelationshipCommandTest, PrintsOneLineOfWhatTheSecondIsToTheFirst) {
    struct Case {
        const char* from;
        const char* to;
        const char* line;
    };
    // For example, from 次郎 to 健 the path runs through the sexless 一郎 as 親, then 兄, then 甥, at
    // degree 3. A person outside the kin gets only the kind 親族外, with every other field empty.
    const std::vector<Case> cases = {
        {"A010101", "A0102", "叔父\tおじ\t3\t血族\t本人 → 父 → 祖父母 → 叔父\n"},
        {"A0102", "A010101", "甥\tおい\t3\t血族\t本人 → 親 → 兄 → 甥\n"},
        {"A01", "BA010101_0101", "\t\t\t親族外\t\n"}, // the grandson's wife's parent
        {"A010101", "BA010101_010101", "妻\tつま\t\t配偶者\t本人 → 妻\n"},
        {"A0101", "BA010101_010101", "嫁\tよめ\t1\t姻族\t本人 → 息子 → 嫁\n"},
        {"A01", "A01", "本人\tほんにん\t\t本人\t本人\n"},
    };
    const QByteArray before = digestOf(path);
    // The modification time is checked as well, because rewriting the same bytes would keep the
    // digest but change the time.
    const QDateTime modified = QFileInfo(path).lastModified();
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.from) + " → " + c.to);
        const ProgramRun run = relationship({path, q(c.from), q(c.to)});
        EXPECT_EQ(run.exitCode, 0) << run.err.toStdString();
        EXPECT_EQ(run.out, q(c.line));
        EXPECT_TRUE(run.err.isEmpty()) << run.err.toStdString();
    }
    // Only read: the file, its time and its folder are as they were.
    EXPECT_EQ(digestOf(path), before);
    EXPECT_EQ(QFileInfo(path).lastModified(), modified);
    // Only yamada.mdb may remain, so the command left no lock or temporary file beside it.
    EXPECT_EQ(QDir(folder.folder()).entryList(QDir::Files), QStringList{q("yamada.mdb")});
}

TEST_F(RelationshipCommandTest, RefusesWhatItCannotAnswerWithAReason) {
    struct Case {
        QStringList operands;
        int exitCode;
        const char* says;
    };
    // An unknown code or a missing file exits with 1 and names it; fewer than two codes exits with
    // 2.
    const std::vector<Case> cases = {
        {{path, q("A01"), q("A0199")}, 1, "当事者コード A0199 の人は"},
        {{folder.folder() + q("none.mdb"), q("A01"), q("A0101")}, 1, "none.mdb"},
        {{path, q("A01")}, 2, "二人の当事者コード"},
        {{}, 2, "二人の当事者コード"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.operands.join(QLatin1Char(' ')).toStdString());
        const ProgramRun run = relationship(c.operands);
        EXPECT_EQ(run.exitCode, c.exitCode);
        EXPECT_TRUE(run.out.isEmpty());
        EXPECT_TRUE(run.err.contains(q(c.says))) << run.err.toStdString();
    }
}

} // namespace
