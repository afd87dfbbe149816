/*
 * Checks ReorderPanel's fixed texts, column layout, read-only list, row numbering, signals and row
 * growth. The panel numbers the grid from a header row 0, so panel.cell(0, c) is a header text and
 * panel.cell(r, c) with r from 1 maps to table row r − 1. Its double-click signal reports that
 * grid row: a click on table row 13 is reported as 14. Widths and heights are given in twips and
 * compared through toPixels.
 */
#include "support/gui_driver.h"
#include "support/screenshot.h"
#include "ui/details/reorder_panel.h"
#include "ui/shared/twips.h"

#include <QAbstractButton>
#include <QHeaderView>
#include <QLabel>
#include <QScrollBar>
#include <QSignalSpy>
#include <QTableWidget>
#include <QTest>
#include <gtest/gtest.h>

namespace {

class ReorderPanelTest : public ::testing::Test {
protected:
    // Showing the panel lays it out, which the geometry and scroll-bar checks need.
    void SetUp() override { panel.show(); }

    template <typename T> T* control(const char* name) {
        T* widget = panel.findChild<T*>(QString::fromLatin1(name));
        EXPECT_NE(widget, nullptr) << name;
        return widget;
    }

    // The list is reached through its object name.
    QTableWidget* list() { return control<QTableWidget>("MSFlexGrid2"); }

    // Three brothers as the opening steps fill the list.
    void fillSiblings() {
        // The count text goes into the header of column 4, as the layout test shows.
        panel.setCountText(QStringLiteral("3"));
        const QString names[] = {QStringLiteral("佐藤一郎"), QStringLiteral("佐藤二郎"),
                                 QStringLiteral("佐藤三郎")};
        for (int row = 1; row <= 3; ++row) {
            panel.setCell(row, 0, names[row - 1]);
            // Codes go in column 2, so grid row 2 is table row 1 and holds "A0102".
            panel.setCell(row, 2, QStringLiteral("A010%1").arg(row));
        }
    }

    ReorderPanel panel;
};

TEST_F(ReorderPanelTest, ShowsItsTextsAndTheListLayout) {
    EXPECT_EQ(panel.objectName(), QStringLiteral("Frame_Narabi"));
    EXPECT_EQ(control<QLabel>("Label_Narabi_0")->text(), QStringLiteral("ツリーノードの並び換え"));
    EXPECT_EQ(control<QLabel>("Label_Narabi_1")->text(),
              QStringLiteral("現在の氏名を順にダブルクリックする"));
    EXPECT_EQ(panel.titleImage(), control<QWidget>("Image_Narabi_Title"));
    EXPECT_EQ(panel.titleImage()->cursor().shape(), Qt::SizeAllCursor);

    QTableWidget* table = list();
    EXPECT_EQ(table->columnCount(), 5);
    // Both the table and the panel start with kDefaultRows rows.
    EXPECT_EQ(table->rowCount(), ReorderPanel::kDefaultRows);
    EXPECT_EQ(panel.rowCount(), ReorderPanel::kDefaultRows);
    EXPECT_FALSE(table->verticalHeader()->isVisible());
    EXPECT_EQ(table->editTriggers(), QAbstractItemView::NoEditTriggers);
    EXPECT_EQ(table->selectionMode(), QAbstractItemView::SingleSelection);

    struct Column {
        int column;
        const char* header;
        int widthTwips;
    };
    const Column columns[] = {{0, "現在の氏名順", 1300},
                              {1, "新しい氏名順", 1300},
                              {2, "現整理番号", 2800},
                              {3, "新整理番号", 2800},
                              {4, "", 100}};
    // Grid row 0 reads the same text as the table's header item.
    for (const Column& c : columns) {
        SCOPED_TRACE(c.header);
        EXPECT_EQ(table->horizontalHeaderItem(c.column)->text(), QString::fromUtf8(c.header));
        EXPECT_EQ(panel.cell(0, c.column), QString::fromUtf8(c.header));
        EXPECT_EQ(table->columnWidth(c.column), toPixels(c.widthTwips));
    }
    EXPECT_EQ(table->horizontalHeader()->height(), toPixels(300));
    EXPECT_EQ(table->rowHeight(0), toPixels(300));
    EXPECT_EQ(table->rowHeight(ReorderPanel::kDefaultRows - 1), toPixels(300));

    // The header and rows 1 to 14 are in view, row 15 is reached by scrolling, and no
    // column is hidden behind the vertical scroll bar.
    const QRect viewport = table->viewport()->rect();
    // Table row 13, grid row 14, is in view even in column 4, so no column is clipped; table row
    // 14 needs scrolling.
    EXPECT_TRUE(viewport.contains(table->visualRect(table->model()->index(13, 4))));
    EXPECT_FALSE(viewport.contains(table->visualRect(table->model()->index(14, 0))));
    EXPECT_FALSE(table->horizontalScrollBar()->isVisible());
    EXPECT_TRUE(table->verticalScrollBar()->isVisible());

    // The count text and header cell 0,4 change together.
    panel.setCountText(QStringLiteral("12"));
    EXPECT_EQ(table->horizontalHeaderItem(4)->text(), QStringLiteral("12"));
    EXPECT_EQ(panel.countText(), QStringLiteral("12"));
    EXPECT_EQ(panel.cell(0, 4), QStringLiteral("12"));

    // Every control lies inside the panel, and none covers another.
    const QList<QWidget*> children = panel.findChildren<QWidget*>(Qt::FindDirectChildrenOnly);
    // Each pair of direct children is compared both ways round; any overlap fails.
    for (QWidget* child : children) {
        EXPECT_TRUE(panel.contentsRect().contains(child->geometry()))
            << child->objectName().toStdString();
        for (QWidget* other : children) {
            if (other != child) {
                EXPECT_FALSE(child->geometry().intersects(other->geometry()))
                    << child->objectName().toStdString() << " / "
                    << other->objectName().toStdString();
            }
        }
    }
}

TEST_F(ReorderPanelTest, CellsAreReadOnlyTextAddressedFromRowOne) {
    fillSiblings();
    QTableWidget* table = list();
    // Grid row 1 lands on table row 0, and grid row 3, column 2 on table row 2.
    EXPECT_EQ(table->item(0, 0)->text(), QStringLiteral("佐藤一郎"));
    EXPECT_EQ(table->item(2, 2)->text(), QStringLiteral("A0103"));
    EXPECT_EQ(panel.cell(3, 0), QStringLiteral("佐藤三郎"));
    // An empty cell reads as an empty string.
    EXPECT_EQ(panel.cell(2, 1), QString());
    EXPECT_FALSE(table->item(0, 0)->flags().testFlag(Qt::ItemIsEditable));

    // A double-click that would open an editor leaves the text alone.
    const QModelIndex first = table->model()->index(0, 0);
    // Double-clicking is the panel's selection gesture, so it must not start an edit.
    gui::doubleClickItem(table, first);
    EXPECT_EQ(table->indexWidget(first), nullptr); // no editor opened
    EXPECT_EQ(panel.cell(1, 0), QStringLiteral("佐藤一郎"));
}

TEST_F(ReorderPanelTest, DoubleClickReportsTheGridPosition) {
    fillSiblings();
    QTableWidget* table = list();
    QSignalSpy doubleClicked(&panel, &ReorderPanel::cellDoubleClicked);
    struct Case {
        int viewRow, column;
        int gridRow;
    };
    // An empty cell counts too, and so does a row that has to be scrolled into view.
    const Case cases[] = {{0, 0, 1}, {2, 0, 3}, {1, 3, 2}, {13, 1, 14}, {23, 0, 24}};
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "view row " << c.viewRow << ", column " << c.column);
        doubleClicked.clear();
        gui::doubleClickItem(table, table->model()->index(c.viewRow, c.column));
        ASSERT_EQ(doubleClicked.size(), 1);
        EXPECT_EQ(doubleClicked.first().at(0).toInt(), c.gridRow);
        EXPECT_EQ(doubleClicked.first().at(1).toInt(), c.column);
    }
}

TEST_F(ReorderPanelTest, ButtonsAndHelpIconReport) {
    QSignalSpy clear(&panel, &ReorderPanel::clearClicked);
    QSignalSpy cancel(&panel, &ReorderPanel::cancelClicked);
    QSignalSpy execute(&panel, &ReorderPanel::executeClicked);
    QSignalSpy help(&panel, &ReorderPanel::helpRequested);
    struct Case {
        const char* name;
        const char* text;
        QSignalSpy* spy;
    };
    const Case cases[] = {{"Command_Narabi_0", "クリアー", &clear},
                          {"Command_Narabi_1", "キャンセル", &cancel},
                          {"Command_Narabi_2", "実　行", &execute}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(control<QAbstractButton>(c.name)->text(), QString::fromUtf8(c.text));
        gui::clickButton(&panel, QString::fromLatin1(c.name));
        EXPECT_EQ(c.spy->size(), 1);
    }
    // Each button raised its own signal exactly once and no other.
    EXPECT_EQ(clear.size() + cancel.size() + execute.size(), 3);
    EXPECT_EQ(help.size(), 0);

    // The help icon is an image, but it is clicked by name like a button.
    gui::clickButton(&panel, QStringLiteral("Image_Narabi_Help"));
    EXPECT_EQ(help.size(), 1);
    EXPECT_EQ(clear.size() + cancel.size() + execute.size(), 3);
}

TEST_F(ReorderPanelTest, EnsureRowsGrowsForLargeGroupsOnly) {
    // A request below kDefaultRows keeps the default count.
    panel.ensureRows(10);
    EXPECT_EQ(panel.rowCount(), ReorderPanel::kDefaultRows);

    panel.ensureRows(40);
    EXPECT_EQ(panel.rowCount(), 40);
    EXPECT_EQ(list()->rowCount(), 40);
    for (int row = 1; row <= 40; ++row) {
        panel.setCell(row, 0, QStringLiteral("子%1").arg(row));
        // arg(row, 2, 10, '0') pads to two digits: row 5 becomes "A0105" and row 40 becomes
        // "A0140".
        panel.setCell(row, 3, QStringLiteral("A01%1").arg(row, 2, 10, QLatin1Char('0')));
    }
    for (int row = 1; row <= 40; ++row) {
        EXPECT_EQ(panel.cell(row, 0), QStringLiteral("子%1").arg(row)) << row;
        EXPECT_EQ(panel.cell(row, 3), QStringLiteral("A01%1").arg(row, 2, 10, QLatin1Char('0')));
    }
    EXPECT_EQ(list()->rowHeight(39), toPixels(300));

    // The last row is reachable with the mouse.
    QSignalSpy doubleClicked(&panel, &ReorderPanel::cellDoubleClicked);
    // Table row 39 is the last of 40 and is reported as grid row 40.
    gui::doubleClickItem(list(), list()->model()->index(39, 0));
    ASSERT_EQ(doubleClicked.size(), 1);
    EXPECT_EQ(doubleClicked.first().at(0).toInt(), 40);

    // Two digits of child numbers: never more than 99 rows; and no shrinking.
    panel.ensureRows(150);
    // A request for 150 stops at 99, and a later request for 30 leaves the count at 99.
    EXPECT_EQ(panel.rowCount(), 99);
    panel.ensureRows(30);
    EXPECT_EQ(panel.rowCount(), 99);
}

TEST_F(ReorderPanelTest, Screenshot) {
    fillSiblings();
    // Row 1 also gets a new-order name and code, so the picture shows all four text columns in
    // use.
    panel.setCell(1, 1, QStringLiteral("佐藤二郎"));
    panel.setCell(1, 3, QStringLiteral("A0102"));
    saveScreenshot(&panel, QStringLiteral("reorder_panel"));
}

} // namespace
