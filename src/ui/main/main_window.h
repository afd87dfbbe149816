#pragma once

#include "store/work_progress.h"
#include "tree/app_state.h"
#include "tree/open_family.h"
#include "ui/commands/workspace_surface.h"
#include "ui/shared/ui_services.h"

#include <QSize>
#include <QWidget>
#include <array>
#include <functional>
#include <memory>
#include <optional>

struct Growth;
struct MainFrame;
class AlbumWindow;
class DeletionController;
class DetailsEditor;
class DoubleClickBox;
class EntryPanel;
class ExportController;
class FamilySession;
class FamilyTrees;
class HelpWindow;
class LineageTreeView;
class MainMenuBar;
class MainToolBar;
class PhotoWindow;
class PrintController;
class PersonGridView;
class QLabel;
class QLineEdit;
class QListView;
class QModelIndex;
class QPushButton;
class QScrollBar;
class Records;
class RegistrationController;
class RegistrationScreen;
class ReorderController;
class ReorderPanel;
class SearchChooser;
class SearchController;
class DuplicatesController;
class SearchPanel;
class ServerController;
class Selection;
class ToolbarCommands;

// The main window (frmMain) for one family file: the toolbar, the main and sub lineage
// trees on the left, their details tables on the right, and the floating registration
// screen and data entry panel. One instance per opening; it hosts the session of the open
// family and the windows that follow it.
class MainWindow : public QWidget, private WorkspaceSurface {
    Q_OBJECT
public:
    MainWindow(AppState& state, UiServices services, HelpWindow& help, QWidget* parent = nullptr);
    ~MainWindow() override;

    // Start-up for state.familyFileName: opens the file, lays out the tables and builds the
    // main lineage tree. Returns false, after telling the user, when the file cannot be
    // opened; the file is then left exactly as it was.
    bool start();

    // Renumbers the rows' IDs, closes the family file and hands control back to the menu
    // screen: the one way back, from the toolbar's 初期メニュー and from the window frame.
    void returnToMenu() override;
    // Opens the family file again from scratch (the rows in memory could not be trusted).
    void reopenFamily() override;
    // Renumbers the IDs and closes the family file as returnToMenu() does, without showing
    // the menu screen: the program is about to end.
    void closeFamilyFile() override;
    // Hides the window and asks for the end of the program.
    void endProgram() override;

    FamilyTrees& trees() { return *trees_; }
    Records* records();

    static constexpr int kDesignWidth = 16500; // twips
    static constexpr int kDesignHeight = 14800;
    static constexpr int kMinimumWidth = 3000;

Q_SIGNALS:
    // The window has closed its file and hidden itself; the menu screen takes over.
    void returnedToMenu();
    // The window has closed its file and hidden itself; the program is to end.
    void programEndRequested();
    // The window has closed its file and hidden itself; the family file `path` is to be
    // opened in its place.
    void familyChosen(const QString& path);

protected:
    void closeEvent(QCloseEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    // WorkspaceSurface
    QWidget* dialogParent() override { return this; }
    FamilySession& session() override { return *session_; }
    void setToolbarVisible(bool visible) override;
    void setTreesAndTablesEnabled(bool enabled) override;
    void enableOnlyTable(int table) override;
    void setSaveButtonsVisible(bool visible) override;
    void markTableChanged(int table) override;
    void markTableSaved(int table) override;
    bool tableMarkedChanged(int table) const override;
    void setSelectedNodeText(const QString& text) override;
    void showTreeNode(int tree, const QString& key) override;
    void focusSelectedTree() override;
    void openHelp(int page) override;
    void applyViewScale(bool fullSize) override;
    void setListViewStyle(int style) override;

    // A floating panel with the button that closes it and its help page.
    struct FrontPanel {
        QWidget* panel;
        const char* backButton;
        int helpPage;
    };
    QList<FrontPanel> panelsFrontFirst() const;
    // Escape, Enter on the tables, the menu key on the trees and the menu bar: after every
    // command, and every toolbar button, exists.
    void installShortcuts();
    // The menu bar's commands that are the window's own, then the menu bar itself.
    void createMenuBar();
    // Presses the red "上書登録" of the table the user works in (the other one next).
    void saveChangedTable();
    bool changedTableSavable() const;
    // The help page of the screen in front.
    void openContextHelp();
    // Ends the program, asking first what becomes of unsaved table edits.
    void quitProgram();
    // Opens the entry panel for the current cell of the selected person's table, as a
    // double-click there does.
    void editShownPerson();
    bool shownPersonEditable() const;
    void reorderSelectedNode();
    bool selectedNodeReorderable() const;
    // The spouses of the person shown in the upper table, each with its family's command.
    QList<QPair<QString, std::function<void()>>> spouseFamilies() const;
    void showAbout();
    // The node's commands beside the node the keyboard asked about.
    void showNodeMenu(int tree, const QModelIndex& index);
    // The height of the menu bar above the title, in pixels.
    int menuBarHeight() const;
    void nameControls();
    // Screen sizes.
    QSize availableArea() const;
    MainFrame frameTwips() const;
    void fitToScreen();
    int personColumnWidth() const;
    Growth currentGrowth() const;
    void createScrollBars();
    QPoint currentScroll() const;
    void scrollTo(QPoint offset);
    void unscrollContent();
    void scrollContent();
    void placeScrollBars();
    void pinHeader();
    void createControls();
    void createTreeAndTable(int index);
    void connectCommands();
    void createAlbum();
    void createPhotoWindow();
    void applyTableSizes(const grid_row::RowHeights& rowHeights,
                         const std::array<int, 11>& columnWidths);
    // The tables' sizes grown by what their rows and labels need beyond the layout's twips.
    void growTablesForText();
    // Places the controls for the chosen splitter position; returns the position used.
    double layoutControls();
    void showBuiltMainTree();
    // Opens the family file (or, `again`, reads it again) and its rows, telling `progress`;
    // false (with the user told why, unless they stopped it) when it cannot be read.
    bool openFamilyFile(const ProgressStep& progress, bool again = false);
    void treeNodeChosen(int tree, const QModelIndex& index, bool byKeyboard);
    void treeRebuilt(int tree);
    void followShownPerson(int tree);
    void restoreSelectionAfterReorder();
    void mainBranchesRebuilt(const QStringList& branches);
    void toggleCodeBoxes();
    void reportRepairOnOpening(const OpenFamily::Repair& repair);
    bool splitterEvent(QEvent* event);
    bool panelDragEvent(QWidget* panel, QEvent* event);

    AppState& state_;
    UiServices services_;
    HelpWindow& help_;
    FamilySession* session_;
    FamilyTrees* trees_;
    DuplicatesController* duplicates_ = nullptr;
    std::unique_ptr<Selection> selection_;
    // The splitter position the user chose; a narrow window clamps only what is shown.
    double splitterX_ = 3500;
    // One drag at a time: the splitter or a panel's title image, as in the mouse's grip.
    bool dragging_ = false;
    QPoint dragStart_; // twips, inside the title image
    std::array<QSize, 2> tableSizes_{};
    bool returning_ = false;
    // The selection a right click replaced for the reorder panel; it comes back when the
    // panel closes without rebuilding the trees.
    struct Chosen {
        TreeSide tree = kMainTree;
        QString code;
        QString nodeText;
        int clickedTree = 0; // whose code box the right click wrote
        QString codeBox;
    };
    std::optional<Chosen> beforeReorder_;

    QLabel* titleStrip_ = nullptr;
    MainMenuBar* menuBar_ = nullptr;
    ServerController* server_ = nullptr;
    MainToolBar* toolbar_ = nullptr;
    QLabel* splitter_ = nullptr;
    QWidget* splitterBar_ = nullptr;
    QListView* listView_ = nullptr;
    std::array<QScrollBar*, 2> scrollBars_{}; // across, down: a window smaller than its controls
    QPoint scrolled_;                         // how far the controls are scrolled
    std::array<LineageTreeView*, 2> treeViews_{};
    std::array<QLabel*, 2> treeCaptions_{};
    std::array<PersonGridView*, 2> tables_{};
    std::array<QPushButton*, 2> saveButtons_{};
    std::array<QPushButton*, 2> printButtons_{};         // "印刷" beside each "上書登録"
    std::array<DoubleClickBox*, 2> selectedNodeBoxes_{}; // Text4
    std::array<QLineEdit*, 2> codeBoxes_{};              // Text3
    RegistrationScreen* registrationScreen_ = nullptr;
    EntryPanel* entryPanel_ = nullptr;
    ReorderPanel* reorderPanel_ = nullptr;
    SearchChooser* searchChooser_ = nullptr;
    SearchPanel* searchPanel_ = nullptr;
    QList<QPair<QWidget*, QWidget*>> draggable_; // title image, panel
    std::unique_ptr<PhotoWindow> photoWindow_;   // Frm_Phot_in, a window of its own
    RegistrationController* registration_ = nullptr;
    DetailsEditor* detailsEditor_ = nullptr;
    ToolbarCommands* toolbarCommands_ = nullptr;
    DeletionController* deletion_ = nullptr;
    ReorderController* reorder_ = nullptr;
    SearchController* search_ = nullptr;
    PrintController* print_ = nullptr;
    ExportController* export_ = nullptr;
    // The album of the search by photo, a window of its own: disabling this window while it is
    // shown must not disable the album too.
    std::unique_ptr<AlbumWindow> album_;
};
