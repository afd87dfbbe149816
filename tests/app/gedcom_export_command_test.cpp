/*
 * Runs the --export-gedcom command on a family file and checks what it writes and what it leaves
 * alone. The first test makes the family look like an older program wrote it, exports with
 * --protect-living, and then checks the GEDCOM header and name line, that the living child's birth
 * is missing, that the family file's hash is unchanged, and that the only new entry in the folder
 * is the output. The second test gives bad operands and checks the exit code, the message on
 * standard error, an empty standard output, and that no output file was made.
 */
#include "program_run.h"
#include "support/temp_family.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {

// Runs the program in the family's folder, so the relative file names in the arguments are found
// there.
ProgramRun keifuna(const QStringList& arguments, const QString& folder) {
    return runProgram(arguments, folder);
}

// A SHA-256 of the whole file, enough to show it was not rewritten.
QByteArray digest(const QString& path) {
    QFile file(path);
    EXPECT_TRUE(file.open(QIODevice::ReadOnly));
    return QCryptographicHash::hash(file.readAll(), QCryptographicHash::Sha256);
}

TEST(GedcomExportCommandTest, ExportsAnOlderFamilyWithoutChangingAnythingBesideIt) {
    TempFamily family;
    const QString path =
        family.writeRows(QStringLiteral("佐藤家.mdb"),
                         {{QStringLiteral("A01"), QStringLiteral("佐藤"), QStringLiteral("一郎")},
                          {QStringLiteral("A0101"),
                           QStringLiteral("佐藤"),
                           QStringLiteral("健太"),
                           {},
                           QStringLiteral("1990/4/1")}});
    // Written by an older program: reading it must not migrate it.
    TempFamily::makeOlder(path);
    const QByteArray before = digest(path);
    // Listed with hidden entries included, so a journal or other leftover beside the family would
    // show up in the later comparison.
    const QStringList entriesBefore =
        QDir(family.folder()).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot);

    const ProgramRun run = keifuna({QStringLiteral("--export-gedcom"), QStringLiteral("佐藤家.mdb"),
                                    QStringLiteral("出力.ged"), QStringLiteral("--protect-living")},
                                   family.folder());
    EXPECT_EQ(run.exitCode, 0) << run.err.toStdString();
    EXPECT_TRUE(run.out.contains(QStringLiteral("人物 2 人"))) << run.out.toStdString();
    QFile ged(family.folder() + QStringLiteral("出力.ged"));
    ASSERT_TRUE(ged.open(QIODevice::ReadOnly));
    const QByteArray written = ged.readAll();
    EXPECT_TRUE(written.startsWith("0 HEAD\n1 SOUR KEIFUNA\n"));
    EXPECT_TRUE(written.contains("1 NAME /佐藤/ 健太"));
    // --protect-living leaves out the birth of the child born in 1990.
    EXPECT_FALSE(written.contains("1 APR 1990")) << "the living child's birth is protected";

    EXPECT_EQ(digest(path), before);
    // The folder gains exactly one entry, the output file.
    EXPECT_EQ(
        QDir(family.folder()).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot),
        entriesBefore + QStringList{QStringLiteral("出力.ged")});
}

TEST(GedcomExportCommandTest, FailuresAreToldInJapaneseWithTheirExitStatus) {
    TempFamily family;
    family.writeRows(QStringLiteral("佐藤家.mdb"),
                     {{QStringLiteral("A01"), QStringLiteral("佐藤"), QStringLiteral("一郎")}});
    struct Case {
        QStringList arguments;
        int exitCode;
        QString message;
    };
    // A missing input or output folder exits with 1; a missing output name or an unknown option
    // exits with 2.
    const std::vector<Case> cases = {
        {{QStringLiteral("無い.mdb"), QStringLiteral("a.ged")},
         1,
         QStringLiteral("ファイルが見つかりません")},
        {{QStringLiteral("佐藤家.mdb"), QStringLiteral("無いフォルダー/a.ged")},
         1,
         QStringLiteral("フォルダーが見つかりません")},
        {{QStringLiteral("佐藤家.mdb")}, 2, QStringLiteral("指定してください")},
        {{QStringLiteral("佐藤家.mdb"), QStringLiteral("a.ged"), QStringLiteral("--frobnicate")},
         2,
         QStringLiteral("frobnicate")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.arguments.join(QLatin1Char(' ')).toStdString());
        const ProgramRun run =
            keifuna(QStringList{QStringLiteral("--export-gedcom")} + c.arguments, family.folder());
        EXPECT_EQ(run.exitCode, c.exitCode);
        EXPECT_TRUE(run.err.contains(c.message)) << run.err.toStdString();
        EXPECT_TRUE(run.out.isEmpty());
    }
    // No case leaves an a.ged behind.
    EXPECT_FALSE(QFile::exists(family.folder() + QStringLiteral("a.ged")));
}

} // namespace
