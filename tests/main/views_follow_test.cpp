// Every window open over the main window follows the one announcement of the family's session
// after each command, undo and redo: shown again exactly once, and nothing else refreshes it.
#include "tree/family_session.h"
#include "tree/grid_rows.h"
#include "ui/chart/chart_controller.h"
#include "ui/check/family_check_controller.h"
#include "ui/details/person_picker.h"
#include "ui/details/relationship_window.h"
#include "ui/facts/facts_entry_controller.h"
#include "ui/facts/facts_entry_model.h"
#include "ui/facts/facts_entry_window.h"
#include "ui/facts/facts_table.h"
#include "window_harness.h"

#include <QAction>
#include <QSignalSpy>
#include <QTableWidget>
#include <functional>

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
    pressToolbar("Chart");
    pressToolbar("FamilyCheck");
    trigger("Menu_FactsQuickEntry");
    clickNode(0, "A0102");
    trigger("Relationship");
    auto* relationships =
        qobject_cast<RelationshipWindow*>(gui::shownWindow(q("RelationshipWindow")));
    ASSERT_NE(relationships, nullptr);
    window->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(window.get()));

    QSignalSpy announced(child<FamilySession>(), &FamilySession::changed);
    QSignalSpy chart(child<ChartController>(), &ChartController::shownAgain);
    QSignalSpy check(child<FamilyCheckController>(), &FamilyCheckController::shownAgain);
    QSignalSpy facts(child<FactsEntryController>(), &FactsEntryController::shownAgain);
    QSignalSpy related(relationships, &RelationshipWindow::shownAgain);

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
        QCoreApplication::processEvents();
        EXPECT_EQ(announced.size(), 1);
        EXPECT_EQ(chart.size(), 1);
        EXPECT_EQ(check.size(), 1);
        EXPECT_EQ(facts.size(), 1);
        EXPECT_EQ(related.size(), 1);
        EXPECT_EQ(listed(), step.listed);
        for (QSignalSpy* spy : {&announced, &chart, &check, &facts, &related}) {
            spy->clear();
        }
    }
    // The 続柄 window followed 二郎 through his rename and the reorder that moved his code.
    EXPECT_EQ(relationships->findChild<PersonPicker*>(q("relationshipTo"))->chosenCode(),
              q("A0101"));
    EXPECT_TRUE(prompter.messages.size() <= 3) << prompter.messages.join(q("\n")).toStdString();
}

} // namespace
