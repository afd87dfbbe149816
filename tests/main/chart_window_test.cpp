#include "support/qt_printers.h"
#include "support/screenshot.h"
#include "ui/chart/chart_view.h"
#include "ui/chart/chart_window.h"
#include "window_harness.h"

#include <QFileDialog>
#include <QFileInfo>
#include <QScrollBar>
#include <QToolBar>

namespace {

class ChartWindowFlow : public WindowHarness {
protected:
    void SetUp() override {
        openFamily([](FamilyFile& file) {
            insertPerson(file, "A0101", "佐藤", "一郎", q("KA0101"), q("梅子"));
            insertPerson(file, "KA0101", "田中", "梅子", q("A0101"), q("一郎"));
            insertPerson(file, "A0102", "佐藤", "二郎");
            insertPerson(file, "A010101", "佐藤", "𠮷男");
            insertPerson(file, "A010102", "佐藤", "ゆうこ");
        });
    }
    ChartWindow* chartWindow() { return window->findChild<ChartWindow*>(q("ChartWindow")); }
    ChartView* view() { return chartWindow()->findChild<ChartView*>(q("ChartView")); }
    void trigger(const char* name) {
        auto* action = chartWindow()->findChild<QAction*>(q(name));
        ASSERT_NE(action, nullptr) << name;
        action->trigger();
    }
    const ChartLayout::Box* box(const char* name) {
        for (const ChartLayout::Box& box : view()->chart()->boxes()) {
            if (box.name == q(name)) {
                return &box;
            }
        }
        return nullptr;
    }
    QPoint pointOf(const char* name) {
        const ChartLayout::Box* found = box(name);
        EXPECT_NE(found, nullptr) << name;
        return found ? view()->viewportPointOf(found->rect.center()).toPoint() : QPoint();
    }
    void openChart() {
        pressToolbar("Chart");
        ASSERT_NE(chartWindow(), nullptr);
        ASSERT_TRUE(chartWindow()->isVisible());
        ASSERT_NE(view()->chart(), nullptr);
    }
};

TEST_F(ChartWindowFlow, ToolbarOpensTheChartRightAfterTreePrint) {
    auto* toolbar = find<QToolBar>(q("tbToolBar"));
    const QList<QAction*> actions = toolbar->actions();
    const auto at = [&actions](const char* name) {
        return std::find_if(actions.begin(), actions.end(),
                            [name](QAction* a) { return a->objectName() == q(name); }) -
               actions.begin();
    };
    EXPECT_EQ(at("Chart"), at("print") + 1);
    EXPECT_EQ(actions[at("Chart")]->text(), q("家系図"));
    EXPECT_FALSE(actions[at("Chart")]->icon().isNull());
    EXPECT_FALSE(actions[at("Chart")]->toolTip().isEmpty());

    openChart();
    EXPECT_EQ(view()->chart()->boxes().size(), 6U);
    saveScreenshot(chartWindow(), q("chart_window_small"));
    trigger("VerticalNames");
    EXPECT_FALSE(view()->chart()->options().verticalNames);
    saveScreenshot(chartWindow(), q("chart_window_horizontal"));
}

TEST_F(ChartWindowFlow, ClickingAPersonSelectsThemButDraggingPans) {
    openChart();
    QTest::mouseClick(view()->viewport(), Qt::LeftButton, {}, pointOf("佐藤 二郎"));
    EXPECT_EQ(state.currentCode, q("A0102"));
    QTest::mouseClick(view()->viewport(), Qt::LeftButton, {}, pointOf("佐藤 𠮷男"));
    EXPECT_EQ(state.currentCode, q("A010101"));

    // Zoomed in, a drag that starts on a box moves the chart and selects nobody.
    chartWindow()->resize(500, 400);
    QCoreApplication::processEvents();
    for (int i = 0; i < 8; ++i) {
        QTest::keyClick(view(), Qt::Key_Plus);
    }
    EXPECT_GT(view()->zoom(), 2.5 * ChartView::kFullSize);
    view()->centreOn(box("佐藤 二郎")->person);
    const int scrolled = view()->horizontalScrollBar()->value();
    ASSERT_GT(view()->horizontalScrollBar()->maximum(), scrolled + 60);
    const QPoint start = pointOf("佐藤 二郎");
    QTest::mousePress(view()->viewport(), Qt::LeftButton, {}, start);
    QMouseEvent move(QEvent::MouseMove, QPointF(start - QPoint(60, 0)),
                     view()->viewport()->mapToGlobal(QPointF(start - QPoint(60, 0))), Qt::NoButton,
                     Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(view()->viewport(), &move);
    QTest::mouseRelease(view()->viewport(), Qt::LeftButton, {}, start - QPoint(60, 0));
    EXPECT_EQ(view()->horizontalScrollBar()->value(), scrolled + 60);
    EXPECT_EQ(state.currentCode, q("A010101"));

    QTest::keyClick(view(), Qt::Key_0);
    EXPECT_LE(view()->zoom(), 2.5 * ChartView::kFullSize);
}

TEST_F(ChartWindowFlow, FollowsEditsOfTheOpenFamily) {
    openChart();
    ASSERT_NE(box("佐藤 二郎"), nullptr);
    clickNode(0, "A0102");
    prompter.queueAnswer(true);
    pressToolbar("Dele");
    QCoreApplication::processEvents();
    EXPECT_EQ(box("佐藤 二郎"), nullptr);
    EXPECT_NE(box("佐藤 一郎"), nullptr);
}

TEST_F(ChartWindowFlow, SavesAndPrintsTheChart) {
    openChart();
    trigger("SaveChart");
    auto* dialog = chartWindow()->findChild<QFileDialog*>(q("ChartSaveDialog"));
    ASSERT_NE(dialog, nullptr);
    const QString svg = family.folder() + q("chart");
    dialog->selectNameFilter(q("SVG (*.svg)"));
    dialog->selectFile(svg);
    QMetaObject::invokeMethod(dialog, "accept");
    EXPECT_GT(QFileInfo(svg + q(".svg")).size(), 0);

    desktop.pdfPath = family.folder() + q("printed.pdf");
    trigger("PrintChart");
    EXPECT_EQ(desktop.printerDialogs, 1);
    EXPECT_GT(QFileInfo(desktop.pdfPath).size(), 0);
    EXPECT_TRUE(prompter.messages.isEmpty()) << prompter.messages.join(q(" ")).toStdString();
}

} // namespace
