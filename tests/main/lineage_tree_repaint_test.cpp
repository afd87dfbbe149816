#include "tree/lineage_tree_model.h"
#include "ui/main/lineage_tree_view.h"

#include <QPaintEvent>
#include <QRandomGenerator>
#include <QScrollBar>
#include <QTest>
#include <gtest/gtest.h>

namespace {

// What the viewport repainted since the last look.
class PaintedRegion : public QObject {
public:
    QRegion region;

protected:
    bool eventFilter(QObject*, QEvent* event) override {
        if (event->type() == QEvent::Paint) {
            region += static_cast<QPaintEvent*>(event)->region();
        }
        return false;
    }
};

// Three levels of nodes under one root, many more than the view shows at once.
void buildTree(LineageTreeModel& model) {
    model.addNode(QString(), QStringLiteral("R"), QStringLiteral("家"), 2);
    for (int a = 1; a <= 6; ++a) {
        const QString first = QStringLiteral("R%1").arg(a);
        model.addNode(QStringLiteral("R"), first, first, 1);
        for (int b = 1; b <= 5; ++b) {
            const QString second = first + QStringLiteral("-%1").arg(b);
            model.addNode(first, second, second, 1);
            for (int c = 1; c <= 4; ++c) {
                const QString third = second + QStringLiteral("-%1").arg(c);
                model.addNode(second, third, third, 1);
            }
        }
    }
}

QStringList allKeys(const LineageTreeModel& model) {
    QStringList keys;
    QStringList pending{model.firstKey()};
    while (!pending.isEmpty()) {
        const QString key = pending.takeFirst();
        keys.append(key);
        pending = model.childKeys(key) + pending;
    }
    return keys;
}

// Whatever the scroll position and the open branches, a node whose icon or text changes, and
// the rows the highlight and the current node leave and reach, are repainted wherever they show on
// screen; rows off screen or under a closed branch need not be. Checked against QTreeView's own
// idea of where each row stands, over random sequences.
TEST(LineageTreeRepaint, EveryChangedRowOnScreenIsRepainted) {
    for (const quint32 seed : {1u, 2u, 3u, 4u}) {
        SCOPED_TRACE(seed);
        LineageTreeModel model;
        buildTree(model);
        LineageTreeView view;
        view.setModel(&model);
        view.resize(240, 200);
        view.expandAll();
        view.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&view));
        PaintedRegion painted;
        view.viewport()->installEventFilter(&painted);
        const QStringList keys = allKeys(model);
        QRandomGenerator random(seed);
        const auto pick = [&] { return keys[static_cast<int>(random.bounded(keys.size()))]; };
        const auto onScreen = [&view](const QString& key, const LineageTreeModel& tree) {
            return view.visualRect(tree.indexOf(key)).intersected(view.viewport()->rect());
        };
        for (int step = 0; step < 150; ++step) {
            const quint32 what = random.bounded(6u);
            if (what == 0) {
                view.verticalScrollBar()->setValue(
                    static_cast<int>(random.bounded(view.verticalScrollBar()->maximum() + 1)));
                QTest::qWait(0);
                continue;
            }
            if (what == 1) {
                const QModelIndex node = model.indexOf(pick());
                view.setExpanded(node, !view.isExpanded(node));
                QTest::qWait(0);
                continue;
            }
            QTest::qWait(0);
            painted.region = QRegion();
            QStringList changed;
            if (what == 2) {
                const QString key = pick();
                model.setIcon(key, model.icon(key) == 4 ? 1 : 4);
                changed = {key};
            } else if (what == 3) {
                const QString key = pick();
                model.setText(key, model.text(key) + QStringLiteral("・"));
                changed = {key};
            } else {
                const QString before = model.keyAt(view.currentIndex());
                const QString key = pick();
                if (what == 4) {
                    view.setCurrentIndex(model.indexOf(key));
                } else {
                    // The current node moves alone, the highlight stays (Ctrl with an arrow).
                    view.selectionModel()->setCurrentIndex(model.indexOf(key),
                                                           QItemSelectionModel::NoUpdate);
                }
                changed = {key};
                if (!before.isEmpty()) {
                    changed.append(before);
                }
            }
            // Where the rows stand once the view has scrolled to a new highlight.
            QList<QRect> due;
            for (const QString& key : changed) {
                due.append(onScreen(key, model));
            }
            QTest::qWait(0);
            for (qsizetype k = 0; k < changed.size(); ++k) {
                SCOPED_TRACE(changed[k].toStdString());
                if (!due[k].isEmpty()) {
                    EXPECT_EQ(painted.region.intersected(due[k]), QRegion(due[k]))
                        << "step " << step << ", change " << what;
                }
            }
        }
    }
}

// A node chosen while it is cut by the viewport's edge, or below it, is brought fully into
// view as QTreeView brings it; one already in view does not move the rows.
TEST(LineageTreeRepaint, ScrollingToANodeShowsItWhole) {
    LineageTreeModel model;
    buildTree(model);
    LineageTreeView view;
    view.setModel(&model);
    view.resize(240, 200);
    view.expandAll();
    view.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&view));
    const QStringList keys = allKeys(model);
    for (const int row : {3, 9, 10, 11, 40, 120, 5}) {
        SCOPED_TRACE(row);
        const QModelIndex node = model.indexOf(keys[row]);
        const QRect before = view.visualRect(node);
        const bool wholeBefore = view.viewport()->rect().contains(before);
        const int scrolled = view.verticalScrollBar()->value();
        view.scrollTo(node);
        EXPECT_TRUE(view.viewport()->rect().contains(view.visualRect(node)));
        if (wholeBefore) {
            EXPECT_EQ(view.verticalScrollBar()->value(), scrolled);
        }
    }
}

} // namespace
