// Every window open over the main window follows the one announcement of the family's session
// after each command, undo and redo: shown again exactly once, and nothing else refreshes it.
#include "tree/family_session.h"
#include "tree/family_trees.h"
#include "tree/grid_rows.h"
#include "ui/chart/chart_controller.h"
#include "ui/check/family_check_controller.h"
#include "ui/details/person_picker.h"
#include "ui/details/relationship_window.h"
#include "ui/duplicates/duplicates_controller.h"
#include "ui/facts/facts_entry_controller.h"
#include "ui/facts/facts_entry_model.h"
#include "ui/facts/facts_entry_window.h"
#include "ui/facts/facts_table.h"
#include "ui/sync/conflicts_controller.h"
#include "window_harness.h"

#include <QAction>
#include <QSignalSpy>
#include <QTableWidget>
#include <functional>
#include <memory>
#include <vector>

namespace {

// A01 with three sons.
class ViewsFollow : public WindowHarness {
protected:
    void SetUp() override {
        openFamily([](FamilyFile& file) {
            insertPerson(file, "A0101", "佐藤", "一郎");
            insertPerson(file, "A0102", "佐藤", "二郎");
            insertPerson(file, "A0103", "佐藤", "三郎");
        });
    }

    // Opens every window that follows the family, with 二郎 chosen for the 続柄, and watches
    // each shown again: the session's announcement, the trees and tables, the main tree built
    // again from nothing, the chart, the family check, the quick entry, the 続柄, the duplicates
    // and the 食い違い. The search lists nothing while a command runs: its panel holds the
    // trees, so no command can.
    void openEveryWindow() {
        pressToolbar("Chart");
        pressToolbar("FamilyCheck");
        trigger("Menu_FactsQuickEntry");
        trigger("Menu_Duplicates");
        trigger("Menu_Conflicts");
        clickNode(0, "A0102");
        trigger("Relationship");
        relationships =
            qobject_cast<RelationshipWindow*>(gui::shownWindow(q("RelationshipWindow")));
        ASSERT_NE(relationships, nullptr);
        window->activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(window.get()));
        const auto watch = [this](const char* name, auto* sender, auto signal) {
            spies.push_back({name, std::make_unique<QSignalSpy>(sender, signal)});
        };
        watch("announcement", child<FamilySession>(), &FamilySession::changed);
        watch("trees and tables", &window->trees(), &FamilyTrees::followed);
        watch("main tree built anew", &window->trees().tree(0), &QAbstractItemModel::modelReset);
        watch("chart", child<ChartController>(), &ChartController::shownAgain);
        watch("family check", child<FamilyCheckController>(), &FamilyCheckController::shownAgain);
        watch("quick entry", child<FactsEntryController>(), &FactsEntryController::shownAgain);
        watch("続柄", relationships, &RelationshipWindow::shownAgain);
        watch("duplicates", child<DuplicatesController>(), &DuplicatesController::shownAgain);
        watch("食い違い", child<ConflictsController>(), &ConflictsController::shownAgain);
    }
    // Every view was shown again once since the last look, the main tree built anew
    // `builds` times; the count starts again.
    void expectEachShownOnce(int builds) {
        QCoreApplication::processEvents();
        for (const auto& [name, spy] : spies) {
            EXPECT_EQ(spy->size(), std::string(name) == "main tree built anew" ? builds : 1)
                << name;
            spy->clear();
        }
    }

    RelationshipWindow* relationships = nullptr;
    std::vector<std::pair<const char*, std::unique_ptr<QSignalSpy>>> spies;

    template <typename T> T* child() {
        T* found = window->findChild<T*>();
        EXPECT_NE(found, nullptr);
        return found;
    }
    void trigger(const char* action) {
        auto* found = window->findChild<QAction*>(q(action));
        ASSERT_NE(found, nullptr) << action;
        found->trigger();
    }
    // The names the quick entry lists, in its order.
    QStringList listed() {
        auto* list = qobject_cast<FactsEntryWindow*>(gui::shownWindow(q("frmFactsEntry")));
        const auto* model = qobject_cast<FactsEntryModel*>(list->table()->model());
        QStringList names;
        for (int row = 0; row < model->rowCount(); ++row) {
            names.append(model->name(row));
        }
        return names;
    }
};

struct Step {
    const char* name;
    std::function<void()> run;
    // Whom the quick entry lists afterwards: the list read the rows the step left.
    QStringList listed;
};

TEST_F(ViewsFollow, EveryOpenWindowIsShownAgainOnceAfterEachCommandUndoAndRedo) {
    openEveryWindow();

    const auto registerSon = [this] {
        clickNode(0, "A01");
        prompter.queueAnswer(true);
        pressToolbar("New");
        doubleClickEntryCell(1, 1);
        typeField(3, "佐藤");
        typeField(4, "四郎");
        gui::clickButton(window.get(), q("Command_Input_2"));
        gui::clickButton(window.get(), q("Command_New_0"));
    };
    const auto registerWife = [this] {
        clickNode(0, "A0101");
        doubleClickCell(0, 1, grid_row::spouseColumn(1));
        typeField(3, "鈴木");
        typeField(4, "花子");
        gui::clickButton(window.get(), q("Command_Input_3"));
    };
    const auto renameThroughTheTable = [this] {
        clickNode(0, "A0102");
        doubleClickCell(0, grid_row::kGivenName, 1);
        typeField(4, "次郎");
        gui::clickButton(window.get(), q("Command_Input_3"));
        gui::clickButton(window.get(), q("Command4_0"));
    };
    const auto deleteThird = [this] {
        clickNode(0, "A0103");
        prompter.queueAnswer(true);
        pressToolbar("Dele");
    };
    const auto jiroFirst = [this] {
        clickNode(0, "A0102", true);
        auto* list = window->findChild<QTableWidget*>(q("MSFlexGrid2"));
        for (int row : {2, 1, 3}) {
            gui::doubleClickItem(list, list->model()->index(row - 1, 0));
        }
        gui::clickButton(window.get(), q("Command_Narabi_2"));
    };
    const auto press = [this](const char* key) { return [this, key] { pressToolbar(key); }; };
    const QString top = q("- -");
    const QString ichiro = q("佐藤 一郎");
    const QString hanako = q("鈴木 花子");
    const Step steps[] = {
        {"register", registerSon, {top, ichiro, q("佐藤 二郎"), q("佐藤 三郎"), q("佐藤 四郎")}},
        {"spouse",
         registerWife,
         {top, ichiro, q("佐藤 二郎"), q("佐藤 三郎"), q("佐藤 四郎"), hanako}},
        {"save",
         renameThroughTheTable,
         {top, ichiro, q("佐藤 次郎"), q("佐藤 三郎"), q("佐藤 四郎"), hanako}},
        {"delete", deleteThird, {top, ichiro, q("佐藤 次郎"), q("佐藤 四郎"), hanako}},
        {"reorder", jiroFirst, {top, q("佐藤 次郎"), ichiro, q("佐藤 四郎"), hanako}},
        {"undo", press("Undo"), {top, ichiro, q("佐藤 次郎"), q("佐藤 四郎"), hanako}},
        {"redo", press("Redo"), {top, q("佐藤 次郎"), ichiro, q("佐藤 四郎"), hanako}},
    };
    for (const Step& step : steps) {
        SCOPED_TRACE(step.name);
        step.run();
        // Only the branches touched are shown again: the main tree is never built anew.
        expectEachShownOnce(0);
        EXPECT_EQ(listed(), step.listed);
    }
    // The 続柄 window followed 二郎 through his rename and the reorder that moved his code.
    EXPECT_EQ(relationships->findChild<PersonPicker*>(q("relationshipTo"))->chosenCode(),
              q("A0101"));
    EXPECT_TRUE(prompter.messages.size() <= 3) << prompter.messages.join(q("\n")).toStdString();
}

// 一郎 names his wife 花子, whose row does not name him back: the family check offers to
// complete the link.
class ViewsFollowRepairAndParent : public ViewsFollow {
protected:
    void SetUp() override {
        openFamily([](FamilyFile& file) {
            insertPerson(file, "A0101", "佐藤", "一郎", q("BA0101_010101"), q("花子"));
            insertPerson(file, "BA0101_01", "先々代", nullptr);
            insertPerson(file, "BA0101_0101", "先代", nullptr);
            insertPerson(file, "BA0101_010101", "鈴木", "花子");
            insertPerson(file, "A0102", "佐藤", "二郎");
        });
    }
};

TEST_F(ViewsFollowRepairAndParent, ARepairAndAParentAboveAreFollowedOnceAsWell) {
    openEveryWindow();
    const auto repair = [this] {
        prompter.queueAnswer(true);
        gui::clickButton(gui::shownWindow(q("frmFamilyCheck")), q("Command_CompleteLinks"));
    };
    const auto parentAbove = [this] {
        clickNode(0, "A01");
        trigger("Menu_AddParent");
        doubleClickEntryCell(1, 1);
        typeField(3, "佐藤");
        typeField(4, "源蔵");
        gui::clickButton(window.get(), q("Command_Input_2"));
        gui::clickButton(window.get(), q("Command_New_0"));
    };
    const auto press = [this](const char* key) { return [this, key] { pressToolbar(key); }; };
    const struct {
        const char* name;
        std::function<void()> run;
        int builds; // a new top person is shown by building the main tree anew
        const char* linkBack;
        const char* top; // the top person A01
    } steps[] = {
        {"repair", repair, 0, "A0101", "- -"},
        {"undo the repair", press("Undo"), 0, "<null>", "- -"},
        {"redo the repair", press("Redo"), 0, "A0101", "- -"},
        {"parent above", parentAbove, 1, "A010101", "佐藤 源蔵"},
        {"undo the parent", press("Undo"), 1, "A0101", "- -"},
        {"redo the parent", press("Redo"), 1, "A010101", "佐藤 源蔵"},
    };
    for (const auto& step : steps) {
        SCOPED_TRACE(step.name);
        step.run();
        expectEachShownOnce(step.builds);
        const char* wife =
            std::string(step.top) == "佐藤 源蔵" ? "BA010101_010101" : "BA0101_010101";
        EXPECT_EQ(stored(wife, "連帯者(1)"), q(step.linkBack));
        EXPECT_TRUE(window->trees().tree(0).text(q("A01")).startsWith(q(step.top)))
            << window->trees().tree(0).text(q("A01")).toStdString();
    }
    // The 続柄 window followed 二郎 to his new code below the new top.
    EXPECT_EQ(relationships->findChild<PersonPicker*>(q("relationshipTo"))->chosenCode(),
              q("A010102"));
}

} // namespace
