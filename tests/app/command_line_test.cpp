/*
 * Tests parseCommandLine and chooseDataFolder directly, then runs the real program for --help,
 * --version and bad options. parseCommandLine takes the whole argument list with the program name
 * first, plus a start folder that relative paths are resolved against. It returns the action, the
 * family file as a clean absolute path, whether the start came from the desktop menu, and an error
 * that is set only when the action is Fail. chooseDataFolder takes that parsed result with the
 * start and documents folders and picks where the family data lives.
 */
#include "app/command_line.h"
#include "app/data_folder_choice.h"
#include "program_run.h"

#include <QProcess>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {

QString q(const char* text) {
    return QString::fromUtf8(text);
}

// One case: the arguments, and the action, family file and desktop-menu flag expected back.
struct ParseCase {
    QStringList arguments; // after the program name
    CommandLine::Action action;
    QString familyFile; // expected, relative to /start
    bool fromDesktopMenu;
};

TEST(CommandLineTest, ArgumentsGiveTheActionTheFileAndTheStartKind) {
    // Relative files are joined to /start and cleaned, so "../x/./佐藤家.mdb" becomes /x/佐藤家.mdb.
    // "--" makes what follows a file even when it looks like an option, and a second file is a
    // failure.
    const std::vector<ParseCase> cases = {
        {{}, CommandLine::Action::Run, {}, false},
        {{q("佐藤家.mdb")}, CommandLine::Action::Run, q("/start/佐藤家.mdb"), false},
        {{q("../x/./佐藤家.mdb")}, CommandLine::Action::Run, q("/x/佐藤家.mdb"), false},
        {{q("/data/DataBase/SATO.mdb")},
         CommandLine::Action::Run,
         q("/data/DataBase/SATO.mdb"),
         false},
        {{q("--from-desktop-menu")}, CommandLine::Action::Run, {}, true},
        {{q("--from-desktop-menu"), q("a.mdb")}, CommandLine::Action::Run, q("/start/a.mdb"), true},
        {{q("--"), q("--odd.mdb")}, CommandLine::Action::Run, q("/start/--odd.mdb"), false},
        {{q("--help")}, CommandLine::Action::ShowHelp, {}, false},
        {{q("-h")}, CommandLine::Action::ShowHelp, {}, false},
        {{q("--version")}, CommandLine::Action::ShowVersion, {}, false},
        {{q("-v")}, CommandLine::Action::ShowVersion, {}, false},
        {{q("--colour")}, CommandLine::Action::Fail, {}, false},
        {{q("-x")}, CommandLine::Action::Fail, {}, false},
        {{q("a.mdb"), q("b.mdb")}, CommandLine::Action::Fail, {}, false},
        // Qt's own options, with their values, are left to Qt and never taken for files.
        {{q("-style"), q("fusion")}, CommandLine::Action::Run, {}, false},
        {{q("--style"), q("fusion"), q("a.mdb")},
         CommandLine::Action::Run,
         q("/start/a.mdb"),
         false},
        {{q("-platform=offscreen"), q("-reverse"), q("a.mdb")},
         CommandLine::Action::Run,
         q("/start/a.mdb"),
         false},
        {{q("--"), q("-style")}, CommandLine::Action::Run, q("/start/-style"), false},
    };
    for (const ParseCase& c : cases) {
        SCOPED_TRACE(c.arguments.join(QLatin1Char(' ')).toStdString());
        const CommandLine line =
            parseCommandLine(QStringList{q("keifuna")} + c.arguments, q("/start"));
        EXPECT_EQ(line.action, c.action);
        EXPECT_EQ(line.familyFile, c.familyFile);
        EXPECT_EQ(line.fromDesktopMenu, c.fromDesktopMenu);
        // The error is empty exactly when the action is not Fail, and it is never more than one
        // line.
        EXPECT_EQ(line.error.isEmpty(), c.action != CommandLine::Action::Fail);
        EXPECT_FALSE(line.error.contains(QLatin1Char('\n')));
    }
}

TEST(CommandLineTest, AnUnknownOptionIsNamedAsTypedAndPointsToHelp) {
    for (const char* typed : {"--frobnicate", "-x", "--colour=red"}) {
        SCOPED_TRACE(typed);
        const CommandLine line = parseCommandLine({q("keifuna"), q(typed)}, q("/start"));
        ASSERT_EQ(line.action, CommandLine::Action::Fail);
        // Only the part before '=' is looked for, so "--colour=red" must show up in the error as
        // "--colour（".
        EXPECT_TRUE(line.error.contains(q(typed).section(QLatin1Char('='), 0, 0) + q("（")))
            << line.error.toStdString();
        EXPECT_TRUE(line.error.contains(q("--help"))) << line.error.toStdString();
    }
}

TEST(CommandLineTest, DataFolderFollowsTheFileTheLauncherOrTheStartFolder) {
    const QString documents = q("/home/u/ドキュメント");
    // Parses the arguments, then chooses the folder, with the same start folder for both.
    const auto choose = [&](const QStringList& arguments, const QString& start) {
        return chooseDataFolder(parseCommandLine(QStringList{q("keifuna")} + arguments, start),
                                start, documents);
    };
    // From a terminal: DataBase under the start folder, as always.
    EXPECT_EQ(choose({}, q("/home/u")), q("/home/u/DataBase"));
    // A start folder of "/" gives "/DataBase", with no doubled slash.
    EXPECT_EQ(choose({}, q("/")), q("/DataBase"));
    // From the desktop menu, wherever the launcher runs it.
    EXPECT_EQ(choose({q("--from-desktop-menu")}, q("/")), q("/home/u/ドキュメント/ケイフナ"));
    // A family file names its own folder, also when the launcher passes one.
    EXPECT_EQ(choose({q("kakei/佐藤家.mdb")}, q("/home/u")), q("/home/u/kakei"));
    // The file's own folder wins even over the desktop-menu start.
    EXPECT_EQ(choose({q("--from-desktop-menu"), q("/m/DataBase/佐藤家.mdb")}, q("/")),
              q("/m/DataBase"));
}

TEST(CommandLineTest, HelpVersionAndBadOptionsFromTheRealProgram) {
    const ProgramRun help = runProgram({q("--help")});
    EXPECT_EQ(help.exitCode, 0);
    EXPECT_TRUE(help.out.contains(q("使い方: keifuna [家系図ファイル]"))) << help.out.toStdString();
    EXPECT_TRUE(help.out.contains(q("--version")));
    EXPECT_TRUE(help.err.isEmpty());

    const ProgramRun version = runProgram({q("--version")});
    EXPECT_EQ(version.exitCode, 0);
    EXPECT_TRUE(version.out.startsWith(q("ケイフナ (keifuna) "))) << version.out.toStdString();
    // The licence, as GNU programs print it under the version (and a man page takes it from).
    EXPECT_TRUE(version.out.contains(q("\nCopyright (C) ")));
    EXPECT_TRUE(version.out.contains(q("GPL-3.0-or-later")));
    EXPECT_TRUE(version.err.isEmpty());

    for (const QStringList& bad :
         {QStringList{q("--nonsense")}, QStringList{q("a.mdb"), q("b.mdb")}}) {
        const ProgramRun run = runProgram(bad);
        EXPECT_EQ(run.exitCode, 2);
        EXPECT_TRUE(run.out.isEmpty());
        // A bad command prints nothing on standard output, and on standard error one line starting
        // with "keifuna: ".
        EXPECT_EQ(run.err.count(QLatin1Char('\n')), 1) << run.err.toStdString();
        EXPECT_TRUE(run.err.startsWith(q("keifuna: "))) << run.err.toStdString();
    }
    // The message names the option that was typed.
    EXPECT_TRUE(runProgram({q("--nonsense")}).err.contains(q("nonsense")));
}

} // namespace
