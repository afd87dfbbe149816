#pragma once

#include "chart/chart_layout.h"

#include <QWidget>

class ChartView;
class QAction;
class QLabel;
class QSpinBox;

// The 家系図 window: the drawn chart and a toolbar to zoom, to choose what is shown and how,
// to save the chart as PDF, SVG or PNG, and to print it.
class ChartWindow : public QWidget {
    Q_OBJECT
public:
    explicit ChartWindow(QWidget* parent = nullptr);

    ChartView& view() { return *view_; }
    // How names, siblings and dates are drawn, as the toolbar's switches say.
    bool verticalNames() const;
    bool siblingsRightToLeft() const;
    bool showDates() const;
    // For printing: the chart's width spread over this many sheets.
    int sheetsWide() const;
    // The line under the toolbar saying what the chart shows.
    void setCaption(const QString& text);

Q_SIGNALS:
    void styleChanged();
    void wholeFamilyRequested();
    void fromSelectedRequested();
    void saveRequested();
    void printRequested();

private:
    QAction* addToolAction(const QString& text, const QString& name, const QString& tip);

    ChartView* view_;
    QAction* vertical_;
    QAction* rightToLeft_;
    QAction* dates_;
    QSpinBox* sheetsWide_;
    QLabel* caption_;
};

// The toolbar picture of the 家系図 command: boxes joined as in a chart.
QIcon chartIcon();
