// Random sequences of every writing command, with undo and redo, on copy A of a generated
// family, carried to copy B by a change file: B then equals A person by person, every column
// and every link.
#include "family_generator.h"
#include "store/change_log_tables.h"
#include "store/records.h"
#include "support/generated_family.h"
#include "support/qt_printers.h"
#include "support/random_commands.h"
#include "support/temp_family.h"
#include "sync/change_file.h"
#include "sync/merge.h"
#include "tree/open_family.h"

#include <QFile>
#include <gtest/gtest.h>
#include <map>

namespace {

QString q(const char* text) {
    return QString::fromUtf8(text);
}

// Every person by 識別子: every column but the row number, links and code as the file holds them.
std::map<QString, QStringList> byPerson(Records& records) {
    std::map<QString, QStringList> persons;
    records.forEachRow([&](const Records::RowView& row) {
        QStringList values;
        for (int c = 0; c < kColumnCount; ++c) {
            const auto column = static_cast<Column>(c);
            if (column != Column::Id) {
                values.append(row.isNull(column) ? q("<null>") : row.text(column).toString());
            }
        }
        persons[row.text(Column::PersonUid).toString()] = values;
    });
    return persons;
}

using Command = RandomCommands::Command;

// Every writing command, edits the most.
const std::vector<Command> kCommands = RandomCommands::weighted({
    {Command::Child, 2},
    {Command::Spouse, 2},
    {Command::Edit, 4},
    {Command::QuickEntry, 2},
    {Command::SubtreeDeletion, 2},
    {Command::SpouseDeletion, 2},
    {Command::Reorder, 2},
    {Command::ParentAbove, 2},
    {Command::Repair, 2},
    {Command::Undo, 1},
    {Command::Redo, 1},
});

class ReplayOracle : public ::testing::TestWithParam<unsigned> {
protected:
    void SetUp() override {
        const QString a = family.folder() + q("a.mdb");
        writeGeneratedFamily(a, 140, GetParam(), GetParam() % 2 == 0);
        // Opened once, so that both copies have every person's 識別子 from the same opening.
        OpenFamily(a).records();
        ASSERT_TRUE(QFile::copy(a, family.folder() + q("b.mdb")));
        copyA = std::make_unique<OpenFamily>(a);
        copyB = std::make_unique<OpenFamily>(family.folder() + q("b.mdb"));
        commands = std::make_unique<RandomCommands>(copyA->records(), copyA->history(), GetParam());
    }

    Records& records() { return copyA->records(); }

    // One random command on copy A.
    void step() {
        const RandomCommands::Step step = commands->step(kCommands);
        ASSERT_NE(step.outcome, RandomCommands::Outcome::Fault)
            << "seed " << GetParam() << " command " << commands->log().size() << ": "
            << step.text();
    }

    // A's batches since the last exchange, through a change file, into B.
    merge::Outcome exchange() {
        const QString file = family.folder() + QStringLiteral("changes%1.jsonl").arg(++exchanges);
        change_file::exportTo(records().file(), file, {q("B"), false});
        const QString id = change_log_tables::familyId(copyB->records().file());
        return merge::apply(copyB->records(), *copyB->changeLog(), change_file::readFile(file, id));
    }

    void expectBFollowsA(const merge::Outcome& outcome) {
        for (const merge::Conflict& conflict : outcome.conflicts) {
            ADD_FAILURE() << "conflict " << conflict.person.toStdString() << " "
                          << conflict.column.toStdString() << " base "
                          << conflict.base.value_or(q("∅")).toStdString() << " ours "
                          << conflict.ours.value_or(q("∅")).toStdString() << " theirs "
                          << conflict.theirs.value_or(q("∅")).toStdString();
        }
        const auto a = byPerson(copyA->records());
        const auto b = byPerson(copyB->records());
        ASSERT_EQ(a.size(), b.size());
        for (const auto& [uid, values] : a) {
            const auto found = b.find(uid);
            ASSERT_NE(found, b.end()) << uid.toStdString();
            EXPECT_EQ(found->second, values) << uid.toStdString();
        }
    }

    // The seed and the commands carried by the next exchange, for a failure message.
    std::string commandsSinceExchange() {
        std::string text = "seed " + std::to_string(GetParam()) + ", commands since the last file:";
        const QStringList& log = commands->log();
        for (qsizetype n = carried; n < log.size(); ++n) {
            text += "\n  " + std::to_string(n) + " " + log[n].toStdString();
        }
        carried = log.size();
        return text;
    }

    TempFamily family;
    std::unique_ptr<OpenFamily> copyA;
    std::unique_ptr<OpenFamily> copyB;
    std::unique_ptr<RandomCommands> commands;
    qsizetype carried = 0;
    int exchanges = 0;
};

TEST_P(ReplayOracle, CopyBFollowsCopyAThroughChangeFiles) {
    for (int round = 0; round < 3; ++round) {
        for (int n = 0; n < 25; ++n) {
            ASSERT_NO_FATAL_FAILURE(step());
        }
        SCOPED_TRACE(commandsSinceExchange());
        expectBFollowsA(exchange());
    }
}

// One command a file: the merge then reads only the few persons each file names and the
// branches around them, so every other person must come out as A has him all the same.
TEST_P(ReplayOracle, CopyBFollowsCopyAOneCommandAtATime) {
    for (int n = 0; n < 40; ++n) {
        ASSERT_NO_FATAL_FAILURE(step());
        SCOPED_TRACE(commandsSinceExchange());
        expectBFollowsA(exchange());
        if (HasFatalFailure()) {
            return;
        }
    }
}

INSTANTIATE_TEST_SUITE_P(Seeds, ReplayOracle, ::testing::Values(1U, 2U, 3U, 4U, 5U, 6U, 7U));

} // namespace
