// `keifuna --export-changes … --to NAME`: each copy named gets the changes it was not sent yet.
#include "program_run.h"
#include "support/temp_family.h"
#include "tree/command_step.h"
#include "tree/open_family.h"
#include "tree/overwrite_save.h"

#include <gtest/gtest.h>

namespace {

QString q(const char* text) {
    return QString::fromUtf8(text);
}

// Each run below goes against the same family and the same output file, so a case's expected count
// depends on what the cases before it already sent.
TEST(ChangeCommands, EachCopyNamedGetsWhatItWasNotSentYet) {
    TempFamily family;
    // The family starts with a single person, and one edit is saved inside a named step, so
    // exactly one change exists to be exported.
    const QString path = family.writeRows(q("sato.mdb"), {{q("A01"), q("佐藤"), q("太郎")}});
    {
        OpenFamily open(path);
        runAsStep(open.records(), StepName{q("上書登録"), {}, {}}, [&] {
            saveEdits(open.records(), {PersonEdit{q("A01"), {{Column::Remarks, q("大工")}}}});
        });
    }
    struct Case {
        QStringList options;
        int exitCode;
        const char* printed;
    };
    // In order: 花子 gets the 1 change; 次郎, never sent anything, also gets 1; 花子 again gets 0; with
    // --all she gets the 1 again; a run with no name gets 1 and a second such run gets 0.
    const Case cases[] = {
        {{q("--to"), q("花子")}, 0, "変更 1 件を書き出しました。"},
        {{q("--to"), q("次郎")}, 0, "変更 1 件を書き出しました。"},
        {{q("--to"), q("花子")}, 0, "変更 0 件を書き出しました。"},
        {{q("--to"), q("花子"), q("--all")}, 0, "変更 1 件を書き出しました。"},
        {{}, 0, "変更 1 件を書き出しました。"},
        {{}, 0, "変更 0 件を書き出しました。"},
    };
    const QString out = family.folder() + q("changes.jsonl");
    for (const Case& test : cases) {
        // Labels any failure with the options of the case, since the cases share one loop.
        SCOPED_TRACE(test.options.join(u' ').toStdString());
        const ProgramRun run =
            runProgram(QStringList{q("--export-changes"), path, out} + test.options);
        EXPECT_EQ(run.exitCode, test.exitCode) << run.err.toStdString();
        EXPECT_EQ(run.out.trimmed(), q(test.printed));
    }
    // A name goes with writing only.
    const ProgramRun refused = runProgram({q("--apply-changes"), path, out, q("--to"), q("花子")});
    EXPECT_EQ(refused.exitCode, 2);
    EXPECT_TRUE(refused.err.contains(q("--apply-changes には"))) << refused.err.toStdString();
}

} // namespace
