#pragma once

#include "chart/chart_layout.h"
#include "chart/chart_pages.h"

#include <QDialog>
#include <optional>

class QComboBox;
class QLabel;
class QRadioButton;
class QSpinBox;

// The paper a chart is saved or printed on: an A or B size, portrait or landscape, and either
// the chart's width fitted to a number of sheets or a fixed scale. It says how many sheets
// that makes, the empty ones left out, before anything is written. Saving a PDF may also keep
// the chart on one page of its own size.
class ChartPaperDialog : public QDialog {
    Q_OBJECT
public:
    enum class Purpose { Save, Print };

    // `chosen`: what was chosen last (none: one page, for saving).
    ChartPaperDialog(std::shared_ptr<const ChartLayout> layout, Purpose purpose,
                     const std::optional<ChartPaper>& chosen, QWidget* parent = nullptr);

    // The paper chosen; none when the chart is to be one page of its own size.
    std::optional<ChartPaper> paper() const;

private:
    void updateSummary();

    std::shared_ptr<const ChartLayout> layout_;
    QComboBox* size_;
    QRadioButton* portrait_;
    QRadioButton* landscape_;
    QRadioButton* fitWidth_;
    QRadioButton* fixedScale_;
    QSpinBox* sheetsWide_;
    QSpinBox* scalePercent_;
    QLabel* summary_;
};
