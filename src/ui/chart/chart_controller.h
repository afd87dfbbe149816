#pragma once

#include "chart/branch_sheets.h"
#include "chart/chart_layout.h"
#include "chart/chart_pages.h"
#include "ui/shared/ui_services.h"

#include <QObject>
#include <QString>
#include <functional>
#include <optional>

struct AppState;
class ChartPhotos;
class ChartPrivacy;
class ChartPaperDialog;
class ChartWindow;
class FamilySession;
class QAction;
class QToolBar;
class QWidget;

// The toolbar's "家系図": the chart window over the main window, drawn again once for each
// change the family's session announces (a command, an undo, a reading again), a click on a person
// selecting that person in the main window as a search result does, and saving and printing the
// chart.
class ChartController : public QObject {
    Q_OBJECT
public:
    ChartController(AppState& state, UiServices services, FamilySession& session,
                    QWidget& mainWindow, QObject* parent = nullptr);

    // Adds the "家系図" action (object name "Chart") to `toolbar`, right after 系図印刷.
    QAction* attach(QToolBar& toolbar);
    // Lays the open family out and shows the window.
    void open();
    ChartWindow& window() { return *window_; }
    // The person whose 続柄 the boxes name, as the main window's tooltips see from, in `rows`;
    // none is the top person.
    void setRelationBase(const Records* rows, std::optional<FamilyGraph::PersonId> person);

Q_SIGNALS:
    // Show this person in the trees and tables, as a search result is shown.
    void personChosen(const QString& code);
    // The chart was laid out again from the rows.
    void shownAgain();

private:
    // The session announced a change: an open window draws the family again.
    void follow();
    // Lays the chart out again from the rows and the options.
    void refresh();
    void choose(FamilyGraph::PersonId person);
    void showFamily(int family);
    void showFromSelected();
    void save();
    // Asks for the paper when `path` is a PDF, then writes.
    void choosePaperAndWrite(const QString& path);
    // Writes the shown chart, its generations running `flow`.
    void writeTo(const QString& path, const std::optional<ChartPaper>& paper,
                 ChartOptions::Flow flow);
    // What the shown chart prints: its options and protection, without the references to
    // spouses' families; `privacy` keeps the protection for as long as the content is used.
    ChartContent paperContent(std::optional<ChartPrivacy>& privacy) const;
    std::shared_ptr<const ChartLayout> paperLayout(ChartOptions::Flow flow) const;
    std::shared_ptr<const BranchSheets> branchSheets(const ChartPaper& paper,
                                                     ChartOptions::Flow flow) const;
    // A paper dialog for printing or saving, starting from `chosen` and the window's 系図.
    ChartPaperDialog* askPaper(bool forPrinting, const std::optional<ChartPaper>& chosen);
    void print();
    void printOn(const ChartPaper& chosen, ChartOptions::Flow flow);

    AppState& state_;
    UiServices services_;
    FamilySession& session_;
    ChartWindow* window_;
    ChartOptions root_; // what the chart starts from; the drawing options come from the window
    std::shared_ptr<const ChartStyle> style_;
    // Kept from one drawing to the next, so that each photo is decoded once.
    std::shared_ptr<ChartPhotos> photos_;
    const Records* relationBaseRows_ = nullptr;
    std::optional<FamilyGraph::PersonId> relationBase_;
    std::optional<ChartPaper> savePaper_; // none: a PDF of one page
    ChartPaper printPaper_{QPageSize::A3, false, 1};
    std::shared_ptr<const ChartLayout> layout_;
};
