#pragma once

#include "ui/shared/ui_services.h"

#include <QWidget>
#include <array>
#include <memory>

struct AppState;
class FamilyFile;
class FamilyTrees;
class Records;
class PersonGridView;
class QLabel;
class QLineEdit;
class QPushButton;
class QTreeView;

// The main window (frmMain) for one family file: the main and sub lineage trees on the left,
// their details tables on the right. One instance per opening; it owns the open file.
class MainWindow : public QWidget {
    Q_OBJECT
public:
    MainWindow(AppState& state, UiServices services, QWidget* parent = nullptr);
    ~MainWindow() override;

    // Start-up for state.familyFileName: opens the file, lays out the tables and builds the
    // main lineage tree. Returns false, after telling the user, when the file cannot be
    // opened; the file is then left exactly as it was.
    bool start();

    // Closes the family file and hands control back to the menu screen.
    void returnToMenu();

    FamilyTrees& trees() { return *trees_; }
    Records* records() { return records_.get(); }

    static constexpr int kDesignWidth = 13500; // twips
    static constexpr int kDesignHeight = 14000;
    static constexpr int kMinimumWidth = 3000;

Q_SIGNALS:
    // The window has closed its file and hidden itself; the menu screen takes over.
    void returnedToMenu();

protected:
    void closeEvent(QCloseEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void createControls();
    void setUpDetailsTables();
    void layoutControls();
    void showBuiltMainTree();
    bool openFamilyFile();

    AppState& state_;
    UiServices services_;
    FamilyTrees* trees_;
    std::unique_ptr<FamilyFile> file_;
    std::unique_ptr<Records> records_;
    double splitterX_ = 3500;
    bool returning_ = false;

    QLabel* titleStrip_ = nullptr;
    QLineEdit* selectionLine_ = nullptr;
    QLabel* splitter_ = nullptr;
    std::array<QTreeView*, 2> treeViews_{};
    std::array<QLabel*, 2> treeCaptions_{};
    std::array<PersonGridView*, 2> tables_{};
    std::array<QPushButton*, 2> saveButtons_{};
};
