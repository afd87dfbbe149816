#pragma once

#include "chart/chart_layout.h"

#include <QWidget>

class ChartView;
class QAction;
class QActionGroup;
class QLabel;

// The 家系図 window: the drawn chart and a toolbar to zoom, to choose what is shown and how,
// to save the chart as PDF, SVG or PNG, and to print it.
class ChartWindow : public QWidget {
    Q_OBJECT
public:
    explicit ChartWindow(QWidget* parent = nullptr);

    ChartView& view() { return *view_; }
    // Which way the generations run, and how names, siblings and dates are drawn, as the
    // toolbar's switches say.
    ChartOptions::Flow flow() const;
    bool verticalNames() const;
    bool siblingsRightToLeft() const;
    bool showDates() const;
    // The calendar of the dates: the choice under 生没年, kept for the next time.
    ChartOptions::Calendar calendar() const;
    // Whether the persons' photos stand in their boxes.
    bool showPhotos() const;
    // Whether each box names the person's 続柄 to the base person.
    bool showRelationships() const;
    // Whether the persons presumed living are shown without dates and photo (存命者を保護).
    bool protectLiving() const;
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
    QAction* leftward_;
    QAction* vertical_;
    QAction* rightToLeft_;
    QAction* dates_;
    QActionGroup* calendars_;
    QAction* photos_;
    QAction* relations_;
    QAction* protectLiving_;
    QLabel* caption_;
};

// The toolbar picture of the 家系図 command: boxes joined as in a chart.
QIcon chartIcon();
