#pragma once

#include "chart/branch_sheets.h"
#include "chart/chart_layout.h"
#include "chart/chart_pages.h"

#include <QDialog>
#include <functional>
#include <optional>

class QComboBox;
class QLabel;
class QRadioButton;
class QSpinBox;

// The paper a chart is saved or printed on: an A or B size, portrait or landscape, and either
// the chart cut into tiles to paste together (its width fitted to a number of sheets or at a
// fixed scale) or split by branch onto sheets of their own, with as many generations a sheet
// as chosen or as fit; and the chart drawn down (縦系図) or leftwards (横系図), starting as the
// window shows it. It says how many sheets that makes before anything is written, and shows
// the first sheet of a split. Saving a PDF may also keep the chart on one page of its
// own size, unless that would make the names too small to read.
class ChartPaperDialog : public QDialog {
    Q_OBJECT
public:
    enum class Purpose { Save, Print };
    // The shown chart as it prints, its generations running the way given.
    using Layouter = std::function<std::shared_ptr<const ChartLayout>(ChartOptions::Flow)>;
    // Splits the shown chart by branch on the paper given, its generations running that way.
    using Splitter =
        std::function<std::shared_ptr<const BranchSheets>(const ChartPaper&, ChartOptions::Flow)>;

    // `chosen`: what was chosen last (none: one page, for saving; or a split by branch when one
    // page would not do). `flow`: the way the window's chart runs.
    ChartPaperDialog(Layouter layout, Splitter split, Purpose purpose,
                     const std::optional<ChartPaper>& chosen, ChartOptions::Flow flow,
                     QWidget* parent = nullptr);

    // The paper chosen; none when the chart is to be one page of its own size.
    std::optional<ChartPaper> paper() const;
    // The way the printed chart runs.
    ChartOptions::Flow flow() const;

private:
    void updateSummary();

    void showBranches(const ChartPaper& paper);
    bool onePageReadable() const;
    // The chart laid out the way chosen, once for each way.
    const ChartLayout& layout() const;

    Layouter layOut_;
    mutable std::shared_ptr<const ChartLayout> layouts_[2]; // down, leftward
    Splitter split_;
    QRadioButton* down_;
    QRadioButton* leftward_;
    QRadioButton* tiles_;
    QRadioButton* branches_;
    QSpinBox* generations_;
    QLabel* preview_;
    QComboBox* size_;
    QRadioButton* portrait_;
    QRadioButton* landscape_;
    QRadioButton* fitWidth_;
    QRadioButton* fixedScale_;
    QSpinBox* sheetsWide_;
    QSpinBox* scalePercent_;
    QLabel* summary_;
};
