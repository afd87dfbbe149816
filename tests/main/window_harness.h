/*
 * Gives main-window tests a fixture that writes a family file, opens it in a real MainWindow with
 * fake prompter and desktop services, and drives named widgets as a user would. openFamily must
 * run first: every finder, click helper and stored() goes through `window`, which stays null until
 * then. Widgets are found by object name plus an index suffix. Tree keys and grid cells are turned
 * into model indexes before they are clicked. stored() reads back through the window's own records
 * object, so a test can check what an action wrote.
 */
#pragma once

#include "store/family_file.h"
#include "store/records.h"
#include "support/fake_prompter.h"
#include "support/gui_driver.h"
#include "support/temp_family.h"
#include "tree/app_state.h"
#include "tree/family_trees.h"
#include "ui/commands/entry_panel.h"
#include "ui/commands/main_toolbar.h"
#include "ui/commands/registration_screen.h"
#include "ui/help/help_window.h"
#include "ui/main/main_window.h"
#include "ui/shared/person_grid_view.h"

#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <QTreeView>
#include <gtest/gtest.h>
#include <memory>

// Converts a UTF-8 literal, so the Japanese table, column and widget names in the source reach Qt
// intact.
inline QString q(const char* text) {
    return QString::fromUtf8(text);
}

// The main window on a family written by the test, driven through its widgets as a user
// would: tree clicks, toolbar buttons, table double-clicks, typing into the entry panel.
class WindowHarness : public ::testing::Test {
protected:
    // Writes <family>.mdb with rows inserted by `insert` (the template's A01 is there), then
    // opens it in the main window.
    void openFamily(const std::function<void(FamilyFile&)>& insert) {
        path = family.write(q("sato.mdb"), {});
        {
            // Scoped so this handle is destroyed before the window opens the same file below.
            FamilyFile file = FamilyFile::open(path);
            insert(file);
        }
        state.dataFolder = family.folder();
        state.familyFileName = q("SATO.MDB");
        state.photoFolderName = q("SATO写真");
        window = std::make_unique<MainWindow>(state, services, help);
        // A fatal assertion here only leaves this helper; the calling test goes on unless it
        // checks for failure itself.
        ASSERT_TRUE(window->start());
        window->activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(window.get()));
    }

    // Destroys the window first, before the state, services and help it was built from.
    void TearDown() override { window.reset(); }

    // Adds a row with a code, names, the first two spouse links and a former surname.
    static void insertPerson(FamilyFile& file, const char* code, const char* surname,
                             const char* given, const QVariant& link1 = {},
                             const QVariant& name1 = {}, const QVariant& link2 = {},
                             const QVariant& name2 = {}, const QVariant& former = {}) {
        // The eight placeholders bind in the listed column order; a null `given` becomes an empty
        // QVariant, like the defaulted arguments.
        file.execute(q("INSERT INTO \"登録\" (\"当事者\", \"氏名(姓)\", \"名\", \"連帯者(1)\", "
                       "\"連帯者(1)名\", \"連帯者(2)\", \"連帯者(2)名\", \"旧姓\") "
                       "VALUES (?,?,?,?,?,?,?,?)"),
                     {q(code), q(surname), given ? QVariant(q(given)) : QVariant(), link1, name1,
                      link2, name2, former});
    }

    template <typename T = QWidget> T* find(const QString& name) {
        T* widget = window->findChild<T*>(name);
        // Non-fatal: a missing widget is reported by its name and nullptr is returned.
        EXPECT_NE(widget, nullptr) << name.toStdString();
        return widget;
    }
    QTreeView* treeView(int tree) {
        // Tree 2, for example, is the view named "tvTreeView_2".
        return find<QTreeView>(QStringLiteral("tvTreeView_%1").arg(tree));
    }
    PersonGridView* table(int t) {
        return find<PersonGridView>(QStringLiteral("MSFlexGrid1_%1").arg(t));
    }
    EntryPanel* panel() { return find<EntryPanel>(q("Frame_Input")); }
    RegistrationScreen* screen() { return find<RegistrationScreen>(q("Frame_New")); }
    PersonGridModel& details(int t) { return window->trees().details(t); }

    void clickNode(int tree, const char* key, bool right = false) {
        // The window's own tree turns the key into a model index, so the click lands on that
        // node's row.
        gui::clickItem(treeView(tree), window->trees().tree(tree).indexOf(q(key)), right);
    }
    void doubleClickCell(int t, int row, int column) {
        gui::doubleClickItem(table(t), details(t).indexAt(row, column));
    }
    void doubleClickEntryCell(int row, int column) {
        PersonGridView* grid = find<PersonGridView>(q("MSFlexGrid4"));
        gui::doubleClickItem(grid, grid->gridModel()->indexAt(row, column));
    }
    void pressToolbar(const char* key) {
        auto* toolbar = find<MainToolBar>(q("tbToolBar"));
        auto* action = toolbar->findChild<QAction*>(q(key));
        ASSERT_NE(action, nullptr) << key;
        // Clicks the button the toolbar made for the action, so the press goes through the toolbar
        // widget rather than triggering the action directly.
        QTest::mouseClick(toolbar->widgetForAction(action), Qt::LeftButton);
    }
    QLineEdit* fieldBox(int index) {
        return find<QLineEdit>(QStringLiteral("Text1_%1").arg(index));
    }
    void typeField(int index, const char* text) {
        // Cleared first so that the typed text replaces the old value instead of extending it.
        fieldBox(index)->clear();
        gui::type(fieldBox(index), q(text));
    }
    // Counts as red only when the Button palette role is exactly QColor(255, 0, 0); any other
    // shade does not.
    bool saveButtonRed(int t) {
        return find<QPushButton>(QStringLiteral("Command4_%1").arg(t))
                   ->palette()
                   .color(QPalette::Button) == QColor(255, 0, 0);
    }

    // The stored value of a column in the row with a code; "<absent>" when there is no row.
    QString stored(const char* code, const char* column) {
        Records& records = *window->records();
        // locateCode moves the records to the row with that code, and field() then reads from that
        // row.
        if (!records.locateCode(q(code))) {
            return q("<absent>");
        }
        const QVariant value = records.field(q(column));
        // "<null>" keeps a NULL column apart from an empty string.
        return value.isNull() ? q("<null>") : value.toString();
    }

    TempFamily family;
    QString path;
    AppState state;
    FakePrompter prompter;
    FakeDesktop desktop;
    // Members are built in declaration order, so prompter and desktop must come before services,
    // and help and window must come after it.
    UiServices services{prompter, desktop};
    HelpWindow help{services};
    std::unique_ptr<MainWindow> window;
};
