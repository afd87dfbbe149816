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
#include "support/temp_family.h"
#include "tree/app_state.h"
#include "tree/command_step.h"
#include "tree/deletion.h"
#include "tree/family_repairs.h"
#include "tree/family_trees.h"
#include "tree/grid_rows.h"
#include "tree/new_codes.h"
#include "tree/open_family.h"
#include "tree/overwrite_save.h"
#include "tree/parent_registration.h"
#include "tree/registration.h"
#include "tree/selection.h"
#include "tree/sex_and_readings.h"
#include "tree/sibling_reorder.h"

#include <functional>
#include <gtest/gtest.h>
#include <random>
#include <set>

namespace {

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
        random.seed(GetParam());
        path = family.folder() + q("generated.mdb");
        writeGeneratedFamily(path, 160, GetParam(), GetParam() % 2 == 0);
        breakSomeLinks();
        open = std::make_unique<OpenFamily>(path);
        state.familyName = q("generated");
        trees.setRecords(&records());
        selection.setRecords(&records());
        trees.setUpDetailsTables();
        trees.buildMainTree();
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

    int upTo(int n) { return std::uniform_int_distribution<int>(0, n)(random); }
    template <typename T> const T& pick(const std::vector<T>& items) {
        return items[static_cast<size_t>(upTo(static_cast<int>(items.size()) - 1))];
    }

    std::vector<QString> codes(const std::function<bool(const QString&)>& wanted) {
        std::vector<QString> found;
        records().forEachRowInCodeOrder([&](const Records::RowView& row) {
            const QString code = row.text(Column::Code).toString();
            if (!code.isEmpty() && wanted(code)) {
                found.push_back(code);
            }
        });
        return found;
    }
    std::vector<QString> mainCodes() {
        return codes([](const QString& code) { return lineage::isMainLineage(code); });
    }
    QString field(const QString& code, Column column) {
        const std::optional<Records::RowView> row = records().rowWithCode(code);
        return row ? row->text(column).toString() : QString();
    }
    QStringList childrenOf(const QString& parent) {
        QStringList children;
        for (const QString& code : mainCodes()) {
            if (lineage::parentCode(code) == parent) {
                children.append(code);
            }
        }
        return children;
    }
    int freeSlot(const QString& code) {
        for (int slot = 1; slot <= 2; ++slot) {
            if (field(code, spouseCodeColumn(slot)).isEmpty()) {
                return slot;
            }
        }
        return 0;
    }

    // ---- the window's follow-ups ----

    // Runs the command as one step and shows what the history reports of it, as the family's
    // session announces it to the window.
    bool run(const QString& label, const QString& focus, const std::function<void()>& command) {
        try {
            runAsStep(records(), StepName{label, focus, focus}, command);
            selection.follow(history().takeChanges());
            return true;
        } catch (const StoreError& error) {
            // A refusal (a full family, a code taken) leaves everything as it was.
            EXPECT_NE(error.effect(), StoreError::Effect::Unknown) << error.message().toStdString();
            return false;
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

    // ---- commands ----

    RowValues person(const QString& code, const char* surname, const QString& given) {
        RowValues row;
        row[static_cast<size_t>(Column::Code)] = code;
        row[static_cast<size_t>(Column::Surname)] = q(surname);
        row[static_cast<size_t>(Column::GivenName)] = given;
        return row;
    }
    QString nextName() { return QStringLiteral("名%1").arg(++names); }

    // 新規 under a node of either tree, sometimes with a wife; 兄弟を登録 is the same below
    // the sibling's parent.
    void registerChild() {
        const bool sub = trees.subTreeShown() && upTo(2) == 0;
        std::vector<QString> parents;
        if (sub) {
            parents = codes([&](const QString& code) {
                return trees.tree(1).contains(code) && code.size() < 20;
            });
        } else {
            parents = mainCodes();
        }
        if (parents.empty()) {
            return;
        }
        const QString parent = pick(parents);
        const std::optional<QString> code = newChildCode(parent, records());
        if (!code) {
            return;
        }
        const QString given = nextName();
        RowValues child = person(*code, "佐藤", given);
        std::vector<RowValues> spouses;
        QString wifeName;
        if (!sub && upTo(1) == 0) {
            const QString wife = *lineage::spouseCode(*code, 1, false);
            wifeName = nextName();
            child[static_cast<size_t>(spouseCodeColumn(1))] = wife;
            child[static_cast<size_t>(spouseNameColumn(1))] = wifeName;
            RowValues row = person(wife, "鈴木", wifeName);
            row[static_cast<size_t>(spouseCodeColumn(1))] = *code;
            row[static_cast<size_t>(spouseNameColumn(1))] = given;
            spouses.push_back(row);
        }
        if (!run(q("新規登録"), *code,
                 [&] { registration::registerPersons(records(), child, spouses); })) {
            return;
        }
        const int tree = sub ? 1 : 0;
        const QString text = q("佐藤_") + given + q("/") + wifeName + q("/");
        trees.tree(tree).addNode(parent, *code, text, 4);
        state.currentTree = treeSideOf(tree);
        state.currentCode = *code;
        state.currentNodeText = text;
        selection.refreshSelection();
    }

    void registerSpouse() {
        const std::vector<QString> main = mainCodes();
        const QString principal = pick(main);
        const int slot = freeSlot(principal);
        if (slot == 0) {
            return;
        }
        run(q("配偶者登録"), principal, [&] {
            registration::registerSpouse(records(), principal, slot,
                                         person({}, "高橋", nextName()));
        });
    }

    // The window saves what the user typed into a table: a person it shows.
    void edit() {
        std::vector<QString> shown;
        for (int t = 0; t < 2; ++t) {
            for (int column = 1; column < PersonGridModel::kColumns; ++column) {
                const QString code = trees.details(t).text(grid_row::kCode, column);
                if (!code.isEmpty() && records().rowWithCode(code)) {
                    shown.push_back(code);
                }
            }
        }
        if (shown.empty()) {
            return;
        }
        const QString code = pick(shown);
        std::vector<std::pair<Column, QString>> fields = {{Column::Remarks, nextName()}};
        if (upTo(1) == 0) {
            fields.emplace_back(Column::GivenName, nextName());
        }
        run(q("上書登録"), code, [&] { saveEdits(records(), {PersonEdit{code, fields}}); });
        // The lower tree's title names its spouse as the upper table shows her: renamed, by
        // her new name.
        for (int slot = 1; slot <= 9 && trees.subTreeShown(); ++slot) {
            if (code == state.spouseFamilyCode &&
                trees.details(0).text(grid_row::kCode, grid_row::spouseColumn(slot)) == code) {
                subTreeTitle = field(code, Column::FormerName) + q("[") +
                               field(code, Column::Surname) + field(code, Column::GivenName) +
                               q("]の家系");
            }
        }
    }

    void quickEntry() {
        const std::vector<QString> all = codes([](const QString&) { return true; });
        const FamilyGraph& graph = trees.graph();
        std::vector<sex_and_readings::Entry> entries;
        for (int n = 1 + upTo(3); n > 0; --n) {
            const std::optional<FamilyGraph::PersonId> person = graph.byCode(pick(all));
            if (person && sex_and_readings::isWritable(graph, *person) &&
                std::none_of(entries.begin(), entries.end(),
                             [&](const auto& entry) { return entry.person == *person; })) {
                entries.push_back({*person, upTo(1) == 0 ? q("男") : q("女"), q("さとう"), {}});
            }
        }
        if (!entries.empty()) {
            run(q("一括入力"), QString(),
                [&] { sex_and_readings::write(records(), trees.graph(), entries); });
        }
    }

    void follow(const std::function<CodeChanges()>& command, const QString& label,
                const QString& focus) {
        run(label, focus, [&] { command(); });
    }

    void deleteSubtree() {
        std::vector<QString> main = mainCodes();
        std::erase_if(main, [](const QString& code) { return code.size() <= 3; });
        if (!main.empty()) {
            const QString code = pick(main);
            follow([&] { return deletion::deleteSubtree(records(), code); }, q("削除"), code);
        }
    }

    void deleteSpouse() {
        // A principal of either tree; a spouse's first link names her husband, not a spouse
        // of her own.
        const std::vector<QString> married = codes([&](const QString& code) {
            const QString link = field(code, spouseCodeColumn(1));
            return (lineage::isMainLineage(code) || trees.tree(1).contains(code)) &&
                   !link.isEmpty() && !lineage::isMainLineage(link);
        });
        if (!married.empty()) {
            const QString code = pick(married);
            follow([&] { return deletion::deleteSpouse(records(), code, 1); }, q("配偶者削除"),
                   code);
        }
    }

    void reorder() {
        std::vector<QString> parents;
        for (const QString& code : mainCodes()) {
            if (childrenOf(code).size() > 1) {
                parents.push_back(code);
            }
        }
        if (parents.empty()) {
            return;
        }
        const QString parent = pick(parents);
        QStringList order = childrenOf(parent);
        std::shuffle(order.begin(), order.end(), random);
        follow([&] { return sibling_reorder::reorder(records(), parent, order); }, q("並び換え"),
               parent);
    }

    void parentAbove() {
        const QString top = q("A01");
        try {
            parent_registration::checkRoomAbove(records(), top);
        } catch (const StoreError&) {
            return;
        }
        RowValues parent = person({}, "佐藤", nextName());
        follow([&] { return parent_registration::registerParentAbove(records(), top, parent, {}); },
               q("上に親を登録"), top);
    }

    void repair() {
        family_repairs::Outcome outcome;
        const bool placeholders = upTo(1) == 0;
        run(q("修復"), QString(), [&] {
            if (placeholders) {
                family_repairs::restorePlaceholders(records(), outcome);
            } else {
                family_repairs::completeSpouseLinks(records(), outcome);
            }
        });
    }

    void showSubTree() {
        std::vector<QString> married;
        for (const QString& code : mainCodes()) {
            if (!field(code, spouseCodeColumn(1)).isEmpty()) {
                married.push_back(code);
            }
        }
        if (married.empty()) {
            return;
        }
        select(0, pick(married));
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
        const int tree = trees.subTreeShown() ? upTo(1) : 0;
        const std::vector<QString> shown =
            codes([&](const QString& code) { return trees.tree(tree).contains(code); });
        if (!shown.empty()) {
            select(tree, pick(shown));
        }
    }

    void undoOrRedo(bool back) {
        for (int n = 1 + upTo(3); n > 0; --n) {
            const ChangeHistory::Result result = back ? history().undo() : history().redo();
            if (result.outcome == ChangeHistory::Outcome::Nothing) {
                return;
            }
            ASSERT_EQ(result.outcome, ChangeHistory::Outcome::Done) << result.message.toStdString();
            selection.follow(history().takeChanges());
            lineNamesSelected = true;
            if (trees.tree(0).contains(result.focusCode)) {
                select(0, result.focusCode);
            } else if (trees.tree(1).contains(result.focusCode)) {
                select(1, result.focusCode);
            }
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
    std::mt19937 random;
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
    int names = 0;
    int comparisons = 0;
};

TEST_P(UndoOracle, EveryStepLeavesTheRowsAndTheViewsAsAFullBuildFromTheFile) {
    const std::vector<std::pair<const char*, std::function<void()>>> steps = {
        {"registration", [this] { registerChild(); }},
        {"spouse registration", [this] { registerSpouse(); }},
        {"edit", [this] { edit(); }},
        {"quick entry", [this] { quickEntry(); }},
        {"subtree deletion", [this] { deleteSubtree(); }},
        {"spouse deletion", [this] { deleteSpouse(); }},
        {"reorder", [this] { reorder(); }},
        {"parent above", [this] { parentAbove(); }},
        {"repair", [this] { repair(); }},
        {"sub tree", [this] { showSubTree(); }},
        {"selection", [this] { selectSomeone(); }},
        {"undo", [this] { undoOrRedo(true); }},
        {"undo", [this] { undoOrRedo(true); }},
        {"redo", [this] { undoOrRedo(false); }},
    };
    compare("opening");
    for (int step = 0; step < 100; ++step) {
        const auto& [name, command] = pick(steps);
        lineNamesSelected = false;
        command();
        if (!trees.subTreeShown()) {
            subTreePerson.clear();
        }
        compare(std::string(name) + " at step " + std::to_string(step));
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
