/*
 * Checks that refreshing the main tree branch by branch from a command's CodeChanges gives the
 * same tree as a full rebuild. Each parameter seeds both a generated family of 3000 persons and
 * the random picks, so a run repeats exactly. Twelve steps cycle through deleting a branch,
 * reversing siblings and deleting a first spouse; after each command, its undo and its redo the
 * shown tree is refreshed, dumped and compared with a fresh FamilyTrees built on the same records.
 * KeptIndexes holds persistent indexes across each refresh to show that nodes left in place still
 * carry their own keys.
 */
#include "family_generator.h"
#include "store/change_history.h"
#include "store/family_file.h"
#include "store/lineage_codes.h"
#include "store/records.h"
#include "support/temp_family.h"
#include "tree/app_state.h"
#include "tree/deletion.h"
#include "tree/family_trees.h"
#include "tree/history_changes.h"
#include "tree/sibling_reorder.h"

#include <QAbstractItemModelTester>
#include <QPersistentModelIndex>
#include <functional>
#include <gtest/gtest.h>
#include <random>
#include <string>
#include <utility>
#include <vector>

namespace {

// Every node under `key`, depth first in display order: key, text, and its children's count.
void dump(const LineageTreeModel& tree, const QString& key, QStringList& out) {
    const QStringList children = tree.childKeys(key);
    // Each line holds the child count as well as key and text, so a node that gained or lost
    // children differs in the dump.
    out.append(QStringLiteral("%1|%2|%3").arg(key, tree.text(key)).arg(children.size()));
    for (const QString& child : children) {
        dump(tree, child, out);
    }
}

QStringList dump(const LineageTreeModel& tree) {
    QStringList out;
    // Starts at the main root key, so only the nodes under it are compared.
    dump(tree, lineage::kMainRootKey, out);
    return out;
}

// A kept index on every node, with the key it was taken on, as a view keeps its open nodes.
struct KeptIndexes {
    explicit KeptIndexes(const LineageTreeModel& tree) {
        QStringList keys;
        // dump is used only to list every key under the main root; each key is the part of a line
        // before the first '|'.
        dump(tree, lineage::kMainRootKey, keys);
        for (const QString& line : std::as_const(keys)) {
            const QString key = line.section(QLatin1Char('|'), 0, 0);
            kept.emplace_back(QPersistentModelIndex(tree.indexOf(key)), key);
        }
    }
    // Every kept index still valid names the node it was taken on, at that node's place.
    void expectOnTheirNodes(const LineageTreeModel& tree, const std::string& when) const {
        for (const auto& [index, key] : kept) {
            // Indexes of removed nodes become invalid and are skipped; only the ones that survived
            // must still point right.
            if (!index.isValid()) {
                continue;
            }
            ASSERT_EQ(tree.keyAt(index), key) << when;
            ASSERT_EQ(QModelIndex(index), tree.indexOf(key)) << when << ", " << key.toStdString();
        }
    }
    std::vector<std::pair<QPersistentModelIndex, QString>> kept;
};

// A command picked at random among those that move branches, on a person of the rows.
using Command = std::function<CodeChanges(Records&, std::mt19937&, const QStringList&)>;

QString pick(std::mt19937& random, const QStringList& codes) {
    // Uniform over every position, both ends included, so codes must not be empty.
    return codes[std::uniform_int_distribution<qsizetype>(0, codes.size() - 1)(random)];
}

CodeChanges deleteABranch(Records& records, std::mt19937& random, const QStringList& main) {
    QString code;
    do {
        code = pick(random, main);
    } while (code.size() <= 3);
    return deletion::deleteSubtree(records, code);
}

CodeChanges reverseChildren(Records& records, std::mt19937& random, const QStringList& main) {
    for (;;) {
        const QString parent = pick(random, main);
        QStringList children;
        for (const QString& code : main) {
            if (lineage::parentCode(code) == parent) {
                // Prepending each child reverses main's code order: children A0101, A0102 become
                // the order A0102, A0101.
                children.prepend(code);
            }
        }
        // A parent with fewer than two children is picked again, since reversing one child changes
        // nothing.
        if (children.size() > 1) {
            return sibling_reorder::reorder(records, parent, children);
        }
    }
}

CodeChanges deleteFirstSpouse(Records& records, std::mt19937& random, const QStringList& main) {
    for (;;) {
        const QString principal = pick(random, main);
        bool married = false;
        records.forEachRowWithCodePrefix(principal, [&](const Records::RowView& row) {
            // The prefix scan also visits descendants, so only the principal's own row with a
            // spouse code in slot 1 counts.
            married = married ||
                      (row.text(Column::Code) == principal && !row.isNull(spouseCodeColumn(1)));
        });
        if (married) {
            return deletion::deleteSpouse(records, principal, 1);
        }
    }
}

class MainTreeRefresh : public ::testing::TestWithParam<unsigned> {};

// After each command, and after its undo and redo, the tree shown again branch by branch is
// the tree a full build gives, node for node, text for text, in the same order; the indexes a
// view keeps on the nodes that stayed still name them.
TEST_P(MainTreeRefresh, EqualsAFullBuildAfterEveryCommandUndoAndRedo) {
    TempFamily family;
    const QString path = family.folder() + QStringLiteral("generated.mdb");
    // The same parameter seeds the picks below, so a failure repeats with the same seed.
    writeRealisticFamily(path, 3000, GetParam());
    FamilyFile file = FamilyFile::open(path);
    Records records(file);
    ChangeHistory history(records);
    AppState state;
    state.familyName = QStringLiteral("generated");
    KinshipCache kinship;
    FamilyTrees shown(state, kinship);
    shown.setRecords(&records);
    // Warning mode reports broken model contracts as warnings instead of fatal failures.
    QAbstractItemModelTester tester(&shown.tree(0),
                                    QAbstractItemModelTester::FailureReportingMode::Warning);
    shown.buildMainTree();

    const std::vector<std::pair<const char*, Command>> commands = {
        {"delete a branch", deleteABranch},
        {"reverse siblings", reverseChildren},
        {"delete a spouse", deleteFirstSpouse},
    };
    std::mt19937 random(GetParam());
    for (int step = 0; step < 12; ++step) {
        QStringList main;
        // Gathered again at each step, since the previous command and its redo changed the codes.
        records.forEachRowInCodeOrder([&](const Records::RowView& row) {
            if (lineage::isMainLineage(row.text(Column::Code).toString())) {
                main.append(row.text(Column::Code).toString());
            }
        });
        // The three commands come in turn, so each runs four times over the twelve steps.
        const auto& picked = commands[static_cast<size_t>(step) % commands.size()];
        const char* name = picked.first;
        const Command& command = picked.second;
        const auto refresh = [&](const CodeChanges& changes, const char* after) {
            // The indexes are kept before the refresh, as a view would hold them across it.
            const KeptIndexes kept(shown.tree(0));
            shown.refreshMainTree(changes);
            kept.expectOnTheirNodes(shown.tree(0), std::string(name) + ", " + after);
        };
        const auto showsAFullBuild = [&](const char* after) {
            AppState freshState;
            freshState.familyName = state.familyName;
            KinshipCache freshKinship;
            // A separate FamilyTrees with its own state and kinship cache, so nothing cached by
            // the shown trees reaches the comparison.
            FamilyTrees fresh(freshState, freshKinship);
            fresh.setRecords(&records);
            fresh.buildMainTree();
            ASSERT_EQ(dump(shown.tree(0)), dump(fresh.tree(0)))
                << name << " at step " << step << ", " << after;
        };
        {
            // The command runs inside a HistoryStep scoped to this block, which is the step the
            // undo below is expected to reverse.
            const HistoryStep named(records, QStringLiteral("step"), QString());
            refresh(command(records, random, main), "the command");
        }
        showsAFullBuild("the command");
        const ChangeHistory::Result undone = history.undo();
        ASSERT_EQ(undone.outcome, ChangeHistory::Outcome::Done);
        // The undone step's code changes drive the refresh, as the command's own return value did.
        refresh(changesOfHistoryStep(undone), "its undo");
        showsAFullBuild("its undo");
        const ChangeHistory::Result redone = history.redo();
        ASSERT_EQ(redone.outcome, ChangeHistory::Outcome::Done);
        refresh(changesOfHistoryStep(redone), "its redo");
        showsAFullBuild("its redo");
    }
}

// Three seeds give three different generated families and pick sequences.
INSTANTIATE_TEST_SUITE_P(GeneratedFamilies, MainTreeRefresh, ::testing::Values(1U, 5U, 9U));

} // namespace
