#pragma once

#include "family/living_persons.h"
#include "family/privacy_settings.h"
#include "ui/shared/ui_services.h"

#include <QColor>
#include <QObject>

struct AppState;
class FamilyTrees;
class PrintSheet;
class PrivacyChoicesBox;
class QFrame;
class QWidget;
class TablePrintPanel;
class TreePrintPanel;
class WorkspaceSurface;

// Tree printing (the toolbar's "系図印刷") and table printing (the "印刷" button of a details
// table): the print panels over a light green backdrop at the window's top-left corner, the
// printer dialog, and one printed sheet per "印　刷". Beside the panel, 「存命者の保護」 chooses
// how living persons go on the sheet (protected until the user chooses otherwise, and then as
// last chosen); the sheet then says how many it protects.
class PrintController : public QObject {
    Q_OBJECT
public:
    // The backdrop and both panels are created hidden inside `window`.
    PrintController(AppState& state, UiServices services, FamilyTrees& trees,
                    WorkspaceSurface& surface, QWidget& window, QObject* parent = nullptr);

    // Opens the tree print panel with a copy of the tree of state.currentTree.
    void openTreePrint();
    // Opens the table print panel with the persons of details table `table` (0 or 1).
    void openTablePrint(int table);

    static const QColor kBackdropGreen;

    // The choices of living-person protection for both panels, as last set.
    const family::PrivacyOptions& privacyOptions() const { return privacy_; }

Q_SIGNALS:
    // The caption boxes above the trees are hidden while the tree print panel is open.
    void treeCaptionsShown(bool shown);

private:
    void printTree();
    void closeTreePrint();
    void printTable();
    void closeTablePrint();
    void showBackdrop();
    void setBackdropColour(const QColor& colour);
    // The printer dialog, then the sheet; a printer that cannot print is reported.
    void printSheet(const PrintSheet& sheet);
    // The print tree copied again and shown through the privacy choices.
    void showPrintTree();
    // The table's persons copied again into the print grid through the privacy choices.
    void fillTablePrint();
    void privacyChanged();
    // The privacy box beside the panel's sheet and buttons.
    void showPrivacyBox(const QWidget& beside);
    void fitPrivacyBox();

    AppState& state_;
    UiServices services_;
    FamilyTrees& trees_;
    WorkspaceSurface& surface_;
    QWidget& window_;
    QFrame* backdrop_ = nullptr;
    TreePrintPanel* treePanel_ = nullptr;
    TablePrintPanel* tablePanel_ = nullptr;
    PrivacySettings privacySettings_;
    family::PrivacyOptions privacy_;
    PrivacyChoicesBox* privacyBox_ = nullptr;
    int printedTable_ = 0;
};
