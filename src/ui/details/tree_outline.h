#pragma once

#include "store/work_progress.h"

#include <QFont>
#include <QRect>
#include <QString>
#include <vector>

class LineageTreeModel;
class QPainter;

// A lineage tree drawn as an open outline: one line per person in tree order, indented by
// generation, with lines joining each person to the parent. The print panel shows it and
// prints it through the same painting, so the sheet is what the panel shows.
class TreeOutline {
public:
    // Lays out every node of `model`, all generations open.
    void layOut(const LineageTreeModel& model, const QFont& font,
                const ProgressStep& progress = {});

    // Width and height of the whole outline, in pixels.
    QSize extent() const { return extent_; }
    int lineHeight() const { return lineHeight_; }
    int lineCount() const { return static_cast<int>(lines_.size()); }
    const QString& text(int line) const { return lines_[static_cast<size_t>(line)].text; }
    // Where the text of `line` stands.
    QRect textRect(int line) const;

    // Draws the lines that cross `area` (outline coordinates) with the outline's top-left
    // corner at the painter's origin.
    void paint(QPainter& painter, const QRect& area) const;

    static constexpr int kIndent = 20;
    static constexpr int kIconSize = 16;

private:
    struct Line {
        QString text;
        int icon = 0;
        int depth = 0;
        int parent = -1; // line index of the parent, -1 at the top
        bool lastChild = true;
        int textWidth = 0;
    };

    void addSubtree(const LineageTreeModel& model, ProgressTicker& ticker, const QString& key,
                    int depth, int parent, bool lastChild);
    void paintJoins(QPainter& painter, int line, int top) const;

    std::vector<Line> lines_;
    QFont font_;
    int lineHeight_ = 18;
    QSize extent_;
};
