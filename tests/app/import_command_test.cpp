/*
 * Runs the built program's GEDCOM import in a temporary folder, first once with success and then
 * five times with invocations it must refuse. The first run imports a small two-person GEDCOM into
 * 山田家.mdb with @I2@ as the top person, and expects a report file beside it. The refused runs
 * depend on that order: the first of them targets the family file the successful import just
 * created. After every refusal, the folder's entries must be exactly as they were.
 */
#include "program_run.h"
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {

// Passes the temporary folder as the working directory, so relative names such as in.ged and
// 山田家.mdb resolve inside it.
ProgramRun keifuna(const QStringList& arguments, const QString& folder) {
    return runProgram(arguments, folder);
}

TEST(ImportCommand, WritesTheFamilyOnceAndSaysWhyNotOtherwise) {
    QTemporaryDir folder;
    QFile gedcom(folder.filePath(QStringLiteral("in.ged")));
    ASSERT_TRUE(gedcom.open(QIODevice::WriteOnly));
    // Two individuals joined by family F1: I1 is a spouse in it (FAMS) and its husband, and I2 is
    // its child (FAMC, CHIL).
    gedcom.write("0 HEAD\n0 @I1@ INDI\n1 NAME /山田/ 一郎\n1 FAMS @F1@\n"
                 "0 @I2@ INDI\n1 NAME /山田/ 太郎\n1 FAMC @F1@\n"
                 "0 @F1@ FAM\n1 HUSB @I1@\n1 CHIL @I2@\n0 TRLR\n");
    gedcom.close();

    const ProgramRun imported =
        keifuna({QStringLiteral("--import-gedcom"), QStringLiteral("in.ged"),
                 QStringLiteral("山田家.mdb"), QStringLiteral("--top"), QStringLiteral("@I2@")},
                folder.path());
    // On failure, prints the program's standard error so the reason is visible.
    EXPECT_EQ(imported.exitCode, 0) << imported.err.toStdString();
    EXPECT_TRUE(imported.out.contains(QStringLiteral("山田 太郎 (I2)（選択された人）")))
        << imported.out.toStdString();
    EXPECT_TRUE(QFile::exists(folder.filePath(QStringLiteral("山田家.mdb"))));
    EXPECT_TRUE(QFile::exists(folder.filePath(QStringLiteral("山田家_取込報告.txt"))));

    struct Case {
        const char* label;
        QStringList arguments;
        int exitCode;
        QString error;
    };
    // As the cases show, a missing operand or a name without .mdb exits with 2, while refusals
    // about the files or the person exit with 1.
    const std::vector<Case> refused = {
        {"over an existing family",
         {QStringLiteral("--import-gedcom"), QStringLiteral("in.ged"),
          QStringLiteral("山田家.mdb")},
         1,
         QStringLiteral("同名のファイル")},
        {"a person the file lacks",
         {QStringLiteral("--import-gedcom"), QStringLiteral("in.ged"), QStringLiteral("別家.mdb"),
          QStringLiteral("--top"), QStringLiteral("@I9@")},
         1,
         QStringLiteral("@I9@")},
        {"a file that is no GEDCOM",
         {QStringLiteral("--import-gedcom"), QStringLiteral("山田家.mdb"),
          QStringLiteral("別家.mdb")},
         1,
         QStringLiteral("GEDCOM ファイルではありません")},
        {"no family file named",
         {QStringLiteral("--import-gedcom"), QStringLiteral("in.ged")},
         2,
         QStringLiteral("指定してください")},
        {"not a family file's name",
         {QStringLiteral("--import-gedcom"), QStringLiteral("in.ged"), QStringLiteral("別家.txt")},
         2,
         QStringLiteral(".mdb")},
    };
    // Taken after the successful import and including hidden entries, so any file a refused run
    // leaves behind, even a partial 別家.mdb, changes the list compared at the end.
    const QStringList before = QDir(folder.path()).entryList(QDir::AllEntries | QDir::Hidden);
    for (const Case& c : refused) {
        SCOPED_TRACE(c.label);
        const ProgramRun run = keifuna(c.arguments, folder.path());
        EXPECT_EQ(run.exitCode, c.exitCode);
        EXPECT_TRUE(run.err.contains(c.error)) << run.err.toStdString();
    }
    EXPECT_EQ(QDir(folder.path()).entryList(QDir::AllEntries | QDir::Hidden), before);
}

} // namespace
