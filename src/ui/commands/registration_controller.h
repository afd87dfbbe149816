#pragma once

#include "tree/row_writing.h"
#include "ui/commands/command_runner.h"
#include "ui/commands/registration_screen.h"
#include "ui/shared/ui_services.h"

#include <QObject>
#include <vector>

struct AppState;
class Records;
class EntryPanel;
class FamilyTrees;
class PersonGridModel;
class Selection;
class WorkspaceSurface;

// New persons and edits through the data entry panel: the registration screen opened by
// "新規", the panel in registration mode (a column of the registration table) and in
// modification mode (a column of a details table), and "登　録", which writes the new
// person and spouses into the family file.
class RegistrationController : public QObject {
    Q_OBJECT
public:
    RegistrationController(AppState& state, UiServices services, FamilyTrees& trees,
                           Selection& selection, WorkspaceSurface& surface,
                           RegistrationScreen& screen, EntryPanel& panel,
                           QObject* parent = nullptr);

    PersonGridModel& entryTable() { return *entryTable_; }

    // Header texts and colours of the registration table; once per main window.
    void setUpEntryTable();

    // Opens the registration screen for a child of the selected node; refuses (after telling
    // the user) when the node has no room for another child.
    void openScreen();
    // Opens it for a new younger sibling of the selected main-lineage person: a new last child
    // of that person's parent. On the top person, who has no parent, offers a parent above.
    void openSiblingScreen();
    // Opens it for a parent above the selected top person, who becomes the parent's first
    // child; refuses (telling why) when the family cannot grow upward.
    void openParentScreen();
    // Whether the selection is one these apply to: a person of the main tree, and for a
    // parent the top person.
    bool siblingRegistrable() const;
    bool parentRegistrable() const;

    // Opens the panel on column `column` of details table state.currentTable, focused on the
    // box of `row`.
    void openForModification(int column, int row);

    // Empties the registration table.
    void clearEntryTable();

    // Empties the panel's boxes and hides it, putting the buttons around it back.
    void closePanel();
    // Turns the "上書登録" button of the table being edited red: edits are pending.
    void markChanged();
    // A photo chosen in the photo window reaches the panel's frame and image-name box; with
    // `toCell` also the photo cell of the column being edited (as the user's edit), and with
    // `changed` the table is marked changed.
    void deliverPhoto(const QString& name, bool toCell, bool changed);

Q_SIGNALS:
    // "データー削除" was pressed on the panel (modification mode).
    void deleteRequested();

private:
    using Placement = RegistrationScreen::Placement;

    bool refusedWhileEditing();
    void refuseFullParent(const QString& parentCode, const QString& parentText);
    void showScreen(const QString& parentCode, const QString& targetText, const QString& newCode,
                    Placement placement);
    std::vector<RowValues> preparedSpouses() const;
    void registerParent(Records& records);
    void entryTableDoubleClicked(int row, int column);
    void fieldDoubleClicked(int index);
    void clearPanel();
    void registerColumn();
    void modifyColumn();
    bool registerSpouseAtOnce(const PersonGridModel& table, int column);
    void registerAll();
    void leaveScreen();
    void copyPanelToColumn(PersonGridModel& table, int column);
    void loadPanelPhoto(const QString& name);
    // Shows in the panel the facts of the person in `column` of `table`.
    void showFacts(const PersonGridModel& table, int column);
    // Folds the readings typed; a reading that is no kana is refused with a message.
    bool readingsAccepted();
    // Focuses the panel's box or fact control of grid row `row`.
    void focusField(int row);
    bool screenVisible() const;

    AppState& state_;
    UiServices services_;
    FamilyTrees& trees_;
    Selection& selection_;
    WorkspaceSurface& surface_;
    CommandRunner runner_{services_.prompter, surface_};
    RegistrationScreen& screen_;
    EntryPanel& panel_;
    PersonGridModel* entryTable_;
    QString parentCode_;
    QString newCode_;
    // Below: a child of parentCode_. Above: a parent of the top person newCode_ names now.
    Placement placement_ = Placement::Below;
    // The parent screen was opened on the way to a sibling's.
    bool siblingAfterParent_ = false;
    // The selection line as it was before the screen named the registration.
    QString lineBeforeScreen_;
};
