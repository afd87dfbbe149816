/*
 * Lays out a LineageTreeModel as an outline of equal-height lines in preorder. Each line records
 * its depth, its parent's line index and whether it is the last child. paint draws the visible
 * part with icons, names and joining lines. layOut must run before paint: it rebuilds lines_,
 * stores the font and line height, measures every name and sets extent_. Progress is split evenly
 * between walking the nodes and measuring the lines.
 */
#include "ui/details/tree_outline.h"

#include "tree/lineage_tree_model.h"
#include "tree/node_icons.h"

#include <QFontMetrics>
#include <QPainter>
#include <algorithm>

namespace {
constexpr int kTextGap = 4;
constexpr int kMargin = 4;
const QColor kJoinColour(128, 128, 128);
} // namespace

void TreeOutline::layOut(const LineageTreeModel& model, const QFont& font,
                         const ProgressStep& progress) {
    lines_.clear();
    font_ = font;
    const QFontMetrics metrics(font_);
    // A line is as tall as the larger of font height + 4 and icon size + 2; for example, a font 20
    // pixels high gives 24 unless kIconSize + 2 is more.
    lineHeight_ = std::max(metrics.height() + 4, kIconSize + 2);
    // Half the time goes into walking the tree, half into measuring the names.
    ProgressTicker walked(progressPart(progress, 0, 500), model.nodeCount());
    // The empty key yields the top-level keys; only the last of them is marked lastChild.
    const QStringList tops = model.childKeys(QString());
    for (qsizetype k = 0; k < tops.size(); ++k) {
        addSubtree(model, walked, tops[k], 0, -1, k + 1 == tops.size());
    }
    ProgressTicker measured(progressPart(progress, 500, 1000), lineCount());
    int width = 0;
    for (int i = 0; i < lineCount(); ++i) {
        // Once shown, the outline is drawn whole: whatever the answer, it goes on.
        measured.tick(i);
        Line& line = lines_[static_cast<size_t>(i)];
        line.textWidth = metrics.horizontalAdvance(line.text);
        width = std::max(width, textRect(i).right() + 1);
    }
    extent_ = QSize(width + kMargin, lineCount() * lineHeight_);
}

void TreeOutline::addSubtree(const LineageTreeModel& model, ProgressTicker& ticker,
                             const QString& key, int depth, int parent, bool lastChild) {
    // Iterative, so a very deep family cannot exhaust the stack.
    struct Pending {
        QString key;
        int depth;
        int parent;
        bool lastChild;
    };
    std::vector<Pending> stack{{key, depth, parent, lastChild}};
    while (!stack.empty()) {
        const Pending next = std::move(stack.back());
        stack.pop_back();
        // The index is taken before the push, so the children pushed below record this line as
        // their parent.
        const int index = lineCount();
        ticker.tick(index);
        lines_.push_back(
            {model.text(next.key), model.icon(next.key), next.depth, next.parent, next.lastChild});
        const QStringList children = model.childKeys(next.key);
        // Children are pushed last to first, so the first child is popped next and preorder is
        // kept; the last child, with k + 1 == size, is popped last of them.
        for (qsizetype k = children.size() - 1; k >= 0; --k) {
            stack.push_back({children[k], next.depth + 1, index, k + 1 == children.size()});
        }
    }
}

QRect TreeOutline::textRect(int line) const {
    const Line& l = lines_[static_cast<size_t>(line)];
    // Text starts past the indentation, the icon and a gap, whether or not an icon is drawn, so
    // names at one depth line up.
    const int left = kMargin + l.depth * kIndent + kIconSize + kTextGap;
    return {left, line * lineHeight_, l.textWidth + 2, lineHeight_};
}

void TreeOutline::paint(QPainter& painter, const QRect& area) const {
    if (lines_.empty() || area.isEmpty()) {
        return;
    }
    const int first = std::max(0, area.top() / lineHeight_);
    const int last = std::min(lineCount() - 1, area.bottom() / lineHeight_);
    painter.save();
    painter.setFont(font_);
    for (int i = first; i <= last; ++i) {
        const Line& line = lines_[static_cast<size_t>(i)];
        const int top = i * lineHeight_;
        paintJoins(painter, i, top);
        const int iconLeft = kMargin + line.depth * kIndent;
        if (line.icon != 0) {
            nodeIcon(line.icon).paint(&painter, QRect(iconLeft, top + (lineHeight_ - kIconSize) / 2,
                                                      kIconSize, kIconSize));
        }
        const QRect text = textRect(i);
        // Joins and icons are drawn for every line in range, but text only where its own rectangle
        // meets area.
        if (text.intersects(area)) {
            painter.setPen(Qt::black);
            painter.drawText(text, Qt::AlignLeft | Qt::AlignVCenter, line.text);
        }
    }
    painter.restore();
}

void TreeOutline::paintJoins(QPainter& painter, int line, int top) const {
    const Line& l = lines_[static_cast<size_t>(line)];
    // Top-level lines have no parent to join to.
    if (l.depth == 0) {
        return;
    }
    painter.setPen(QPen(kJoinColour, 1));
    const int middle = top + lineHeight_ / 2;
    // column(d) is the centre of the icon at depth d - 1, which is the parent's icon column.
    const auto column = [](int depth) { return kMargin + (depth - 1) * kIndent + kIconSize / 2; };
    const int x = column(l.depth);
    // A last child's vertical line stops at the middle, forming an L; the others run on to the
    // next line.
    painter.drawLine(x, top, x, l.lastChild ? middle : top + lineHeight_);
    // The horizontal arm ends one pixel before this line's icon.
    painter.drawLine(x, middle, kMargin + l.depth * kIndent - 1, middle);
    // Ancestors with brothers or sisters still to come carry their line past this one.
    for (int a = l.parent; a >= 0; a = lines_[static_cast<size_t>(a)].parent) {
        const Line& ancestor = lines_[static_cast<size_t>(a)];
        // Ancestors at depth 0 draw no line, just as their own joins are skipped.
        if (ancestor.depth > 0 && !ancestor.lastChild) {
            const int ax = column(ancestor.depth);
            painter.drawLine(ax, top, ax, top + lineHeight_);
        }
    }
}
