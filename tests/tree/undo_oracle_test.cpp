// Random sequences of every writing command on a small generated family, each run and
// followed up as the window does (one history step, the views shown again from what the
// history reports of it, by person), with undo and redo at random depths in between. After every
// step the rows in memory are the file's rows, rowid by rowid, and both trees and both tables show
// what a full build from those rows shows. Undoing a registration frees the largest rowids and the
// next one takes them again, so rowids are reused all along.
#include "family_generator.h"
#include "store/change_history.h"
#include "store/family_file.h"
#include "store/lineage_codes.h"
#include "store/records.h"
#include "support/generated_family.h"
#include "support/random_commands.h"
#include "support/temp_family.h"
#include "tree/app_state.h"
#include "tree/family_trees.h"
#include "tree/grid_rows.h"
#include "tree/open_family.h"
#include "tree/selection.h"

#include <functional>
#include <gtest/gtest.h>
#include <set>

namespace {

using Command = RandomCommands::Command;

QString q(const char* text) {
    return QString::fromUtf8(text);
}

// A node's name as both a build and a selection write it: the part before the spouses.
QString namePart(const QString& text) {
    return text.section(QLatin1Char('/'), 0, 0).trimmed();
}

void dump(const LineageTreeModel& tree, const QString& key, QStringList& out) {
    const QStringList children = tree.childKeys(key);
    out.append(QStringLiteral("%1|%2|%3").arg(key, namePart(tree.text(key))).arg(children.size()));
    for (const QString& child : children) {
        dump(tree, child, out);
    }
}

QStringList dump(const LineageTreeModel& tree, const QString& root) {
    QStringList out;
    if (tree.contains(root)) {
        dump(tree, root, out);
    }
    return out;
}

QString valueText(const QVariant& value) {
    return value.isNull() ? q("<null>") : value.toString();
}

class UndoOracle : public ::testing::TestWithParam<unsigned> {
protected:
    void SetUp() override {
        path = family.folder() + q("generated.mdb");
        writeGeneratedFamily(path, 160, GetParam(), GetParam() % 2 == 0);
        breakSomeLinks();
        open = std::make_unique<OpenFamily>(path);
        state.familyName = q("generated");
        trees.setRecords(&records());
        selection.setRecords(&records());
        trees.setUpDetailsTables();
        trees.buildMainTree();
        commands =
            std::make_unique<RandomCommands>(records(), history(), GetParam(), windowOptions());
    }

    // Faults the family check's repairs mend: a spouse's family without its placeholders,
    // links that go one way only.
    void breakSomeLinks() {
        FamilyFile file = FamilyFile::open(path);
        file.execute(q("DELETE FROM \"登録\" WHERE rowid IN (SELECT rowid FROM \"登録\" "
                       "WHERE \"当事者\" LIKE 'B%\\_01' ESCAPE '\\' LIMIT 2)"));
        file.execute(q("UPDATE \"登録\" SET \"連帯者(1)\" = NULL, \"連帯者(1)名\" = NULL "
                       "WHERE rowid IN (SELECT rowid FROM \"登録\" WHERE \"当事者\" LIKE "
                       "'B%\\_010101' ESCAPE '\\' LIMIT 2)"));
    }

    Records& records() { return open->records(); }
    ChangeHistory& history() { return open->history(); }
    QString field(const QString& code, Column column) { return commands->field(code, column); }

    // The commands as the window offers and follows them up: on the persons it shows, the
    // quick entry given the trees' graph, each step shown again from what the history reports
    // of it, by person, as the family's session announces it to the window.
    RandomCommands::Options windowOptions() {
        RandomCommands::Options options;
        options.offered = [this](Command command, std::vector<QString> found) {
            return offered(command, std::move(found));
        };
        options.deepestUndo = 4;
        options.graph = [this]() -> const FamilyGraph& { return trees.graph(); };
        options.followUp = [this](const RandomCommands::Step& step) { followUp(step); };
        return options;
    }

    std::vector<QString> offered(Command command, std::vector<QString> found) {
        switch (command) {
        case Command::Child:
            // 新規 under a node of either tree; 兄弟を登録 is the same below the sibling's parent.
            if (trees.subTreeShown() && commands->upTo(2) == 0) {
                return commands->codes([&](const QString& code) {
                    return trees.tree(1).contains(code) && code.size() < 20;
                });
            }
            return found;
        case Command::Edit: {
            // What the user typed into a table: a person it shows.
            std::vector<QString> shown;
            for (int t = 0; t < 2; ++t) {
                for (int column = 1; column < PersonGridModel::kColumns; ++column) {
                    const QString code = trees.details(t).text(grid_row::kCode, column);
                    if (!code.isEmpty() && records().rowWithCode(code)) {
                        shown.push_back(code);
                    }
                }
            }
            return shown;
        }
        case Command::SpouseDeletion:
            // A principal of either tree.
            std::erase_if(found, [&](const QString& code) {
                return !lineage::isMainLineage(code) && !trees.tree(1).contains(code);
            });
            return found;
        default:
            return found;
        }
    }

    void followUp(const RandomCommands::Step& step) {
        selection.follow(history().takeChanges());
        // The lower tree's title names its spouse as the upper table shows her: renamed (by an
        // edit, or by an undo or redo of one), by her new name; no longer shown, as it was.
        for (int slot = 1; slot <= 9 && trees.subTreeShown(); ++slot) {
            const QString spouse = state.spouseFamilyCode;
            if (trees.details(0).text(grid_row::kCode, grid_row::spouseColumn(slot)) == spouse) {
                subTreeTitle = field(spouse, Column::FormerName) + q("[") +
                               field(spouse, Column::Surname) + field(spouse, Column::GivenName) +
                               q("]の家系");
            }
        }
        switch (step.command) {
        case Command::Child: {
            // The window adds the node the registration screen describes and selects it.
            const int tree = lineage::isMainLineage(step.parent) ? 0 : 1;
            const QString text = q("佐藤_") + step.givenName + q("/") + step.wifeGivenName + q("/");
            trees.tree(tree).addNode(step.parent, step.code, text, 4);
            state.currentTree = treeSideOf(tree);
            state.currentCode = step.code;
            state.currentNodeText = text;
            selection.refreshSelection();
            return;
        }
        case Command::Undo:
        case Command::Redo:
            lineNamesSelected = true;
            if (trees.tree(0).contains(step.taken.focusCode)) {
                select(0, step.taken.focusCode);
            } else if (trees.tree(1).contains(step.taken.focusCode)) {
                select(1, step.taken.focusCode);
            }
            return;
        default:
            return;
        }
    }

    void select(int tree, const QString& code) {
        if (!trees.tree(tree).contains(code)) {
            return;
        }
        state.currentTree = treeSideOf(tree);
        state.currentCode = code;
        state.currentNodeText = trees.tree(tree).text(code);
        selection.refreshSelection();
        lineNamesSelected = true;
    }

    // ---- the window's own steps: what it shows ----

    void showSubTree() {
        std::vector<QString> married;
        for (const QString& code :
             commands->codes([](const QString& code) { return lineage::isMainLineage(code); })) {
            if (!field(code, spouseCodeColumn(1)).isEmpty()) {
                married.push_back(code);
            }
        }
        if (married.empty()) {
            return;
        }
        select(0, commands->pick(married));
        const PersonGridModel& main = trees.details(0);
        for (int slot = 1; slot <= 2; ++slot) {
            const int column = grid_row::spouseColumn(slot);
            const QString spouse = main.text(grid_row::kCode, column);
            if (!spouse.isEmpty()) {
                state.spouseFamilyCode = spouse;
                state.subTreeColumn = column;
                state.currentTree = kSubTree;
                selection.showSubTree(spouse);
                // The line keeps naming the principal, as the window always has.
                lineNamesSelected = false;
                subTreePerson = field(spouse, Column::PersonUid);
                subTreeTitle = trees.tree(1).text(lineage::kSubRootKey);
                return;
            }
        }
    }

    void selectSomeone() {
        const int tree = trees.subTreeShown() ? commands->upTo(1) : 0;
        const std::vector<QString> shown =
            commands->codes([&](const QString& code) { return trees.tree(tree).contains(code); });
        if (!shown.empty()) {
            select(tree, commands->pick(shown));
        }
    }

    // ---- the comparison ----

    void compare(const std::string& after) {
        SCOPED_TRACE(after);
        // The rows in memory are the file's, rowid by rowid.
        QStringList inFile;
        FamilyFile::Statement select(records().file(),
                                     QStringLiteral("SELECT rowid, %1 FROM \"登録\" ORDER BY rowid")
                                         .arg(records().file().selectColumnList()));
        while (select.step()) {
            QStringList values{select.column(0).toString()};
            for (int c = 0; c < kColumnCount; ++c) {
                values.append(valueText(select.column(c + 1)));
            }
            inFile.append(values.join(QLatin1Char('|')));
        }
        QStringList inMemory;
        records().forEachRow([&](const Records::RowView& row) {
            QStringList values{QString::number(row.rowId())};
            for (int c = 0; c < kColumnCount; ++c) {
                values.append(valueText(row.value(static_cast<Column>(c))));
            }
            inMemory.append(values.join(QLatin1Char('|')));
        });
        ASSERT_EQ(inMemory, inFile);
        std::set<qint64> held;
        for (const QString& row : std::as_const(inFile)) {
            held.insert(row.section(QLatin1Char('|'), 0, 0).toLongLong());
        }
        if (after.rfind("registration", 0) == 0 || after.rfind("spouse registration", 0) == 0) {
            for (const qint64 rowId : held) {
                reusedRowIds += heldBefore.count(rowId) == 0 && everHeld.count(rowId) > 0;
            }
        }
        everHeld.insert(held.begin(), held.end());
        heldBefore = held;
        ASSERT_EQ(records().rowCount(), inFile.size());

        // Both trees are what a full build from the rows shows.
        AppState freshState;
        freshState.familyName = state.familyName;
        KinshipCache freshKinship;
        FamilyTrees fresh(freshState, freshKinship);
        fresh.setRecords(&records());
        fresh.buildMainTree();
        ASSERT_EQ(dump(trees.tree(0), lineage::kMainRootKey),
                  dump(fresh.tree(0), lineage::kMainRootKey));
        if (trees.subTreeShown()) {
            // The lower tree shows the family of the person it was opened for, under her name.
            const QString spouse = state.spouseFamilyCode;
            ASSERT_EQ(field(spouse, Column::PersonUid), subTreePerson) << spouse.toStdString();
            const QString title = trees.tree(1).text(lineage::kSubRootKey);
            EXPECT_EQ(title, subTreeTitle) << spouse.toStdString();
            fresh.buildSubTree(spouse, title);
            ASSERT_EQ(dump(trees.tree(1), lineage::kSubRootKey),
                      dump(fresh.tree(1), lineage::kSubRootKey));
        }
        // Each table shows the person its code cell names, as the rows hold him.
        for (int t = 0; t < 2; ++t) {
            const PersonGridModel& table = trees.details(t);
            const QString code = table.text(grid_row::kCode, 1);
            if (code.isEmpty()) {
                continue;
            }
            ASSERT_TRUE(records().rowWithCode(code).has_value()) << t << " " << code.toStdString();
            EXPECT_EQ(table.text(grid_row::kSurname, 1), field(code, Column::Surname)) << t;
            EXPECT_EQ(table.text(grid_row::kGivenName, 1), field(code, Column::GivenName)) << t;
        }
        // The selection line names the person a step selected.
        if (!state.currentCode.isEmpty() && lineNamesSelected) {
            ASSERT_TRUE(trees.tree(state.currentTree).contains(state.currentCode));
            EXPECT_EQ(trees.details(state.currentTree).text(grid_row::kCode, 1), state.currentCode);
            QString line = trees.selectionLine();
            for (const QString& prefix : {FamilyTrees::kMainLinePrefix, FamilyTrees::kSubLinePrefix,
                                          FamilyTrees::kSelectingPrefix}) {
                if (line.startsWith(prefix)) {
                    line = line.mid(prefix.size());
                }
            }
            const QString name = field(state.currentCode, Column::Surname) + q(" ") +
                                 field(state.currentCode, Column::GivenName);
            // A person just registered is named as the registration screen wrote him.
            EXPECT_EQ(namePart(line).replace(QLatin1Char('_'), QLatin1Char(' ')), name.trimmed())
                << state.currentCode.toStdString();
        }
        ++comparisons;
    }

    TempFamily family;
    QString path;
    std::unique_ptr<OpenFamily> open;
    AppState state;
    KinshipCache kinship;
    FamilyTrees trees{state, kinship};
    Selection selection{state, trees};
    QString subTreePerson;
    QString subTreeTitle;
    bool lineNamesSelected = false;
    std::set<qint64> everHeld;
    std::set<qint64> heldBefore;
    int reusedRowIds = 0;
    int comparisons = 0;
    std::unique_ptr<RandomCommands> commands;
};

TEST_P(UndoOracle, EveryStepLeavesTheRowsAndTheViewsAsAFullBuildFromTheFile) {
    const auto command = [this](Command command) {
        return [this, command] {
            const RandomCommands::Step step = commands->run(command);
            EXPECT_NE(step.outcome, RandomCommands::Outcome::Fault)
                << "seed " << GetParam() << ": " << step.text();
            return step.text();
        };
    };
    const std::vector<std::pair<const char*, std::function<std::string()>>> steps = {
        {"registration", command(Command::Child)},
        {"spouse registration", command(Command::Spouse)},
        {"edit", command(Command::Edit)},
        {"quick entry", command(Command::QuickEntry)},
        {"subtree deletion", command(Command::SubtreeDeletion)},
        {"spouse deletion", command(Command::SpouseDeletion)},
        {"reorder", command(Command::Reorder)},
        {"parent above", command(Command::ParentAbove)},
        {"repair", command(Command::Repair)},
        {"sub tree",
         [this] {
             showSubTree();
             return std::string();
         }},
        {"selection",
         [this] {
             selectSomeone();
             return std::string();
         }},
        {"undo", command(Command::Undo)},
        {"undo", command(Command::Undo)},
        {"redo", command(Command::Redo)},
    };
    compare("opening");
    for (int step = 0; step < 100; ++step) {
        const auto& [name, run] = commands->pick(steps);
        lineNamesSelected = false;
        const std::string what = run();
        if (!trees.subTreeShown()) {
            subTreePerson.clear();
        }
        compare(std::string(name) + " at step " + std::to_string(step) + " of seed " +
                std::to_string(GetParam()) + ": " + what);
        if (HasFatalFailure()) {
            return;
        }
    }
    std::cout << "[ oracle ] seed " << GetParam() << ": " << comparisons << " steps compared, "
              << reusedRowIds << " rowids taken again\n";
    // Undoing a registration frees its rowids; a later one takes them again.
    EXPECT_GT(reusedRowIds, 0);
}

INSTANTIATE_TEST_SUITE_P(GeneratedFamilies, UndoOracle, ::testing::Values(1U, 2U, 3U, 4U));

} // namespace
