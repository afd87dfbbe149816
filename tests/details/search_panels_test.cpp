#include "support/gui_driver.h"
#include "support/screenshot.h"
#include "ui/details/search_panels.h"

#include <QAbstractButton>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QScrollBar>
#include <QSignalSpy>
#include <QTest>
#include <gtest/gtest.h>

namespace {

template <typename T> T* control(QWidget* root, const char* name) {
    T* widget = root->findChild<T*>(QString::fromLatin1(name));
    EXPECT_NE(widget, nullptr) << name;
    return widget;
}

// Result lines as the search builds them: ID, five blanks, name, thirteen blanks, "$" code.
const QStringList kLines = {
    QStringLiteral("12     佐藤一郎             $A0101"),
    QStringLiteral("7     佐藤花子             $BA0101_01"),
};

void expectInsideWithoutOverlap(QFrame* panel) {
    const QList<QWidget*> children = panel->findChildren<QWidget*>(Qt::FindDirectChildrenOnly);
    for (QWidget* child : children) {
        EXPECT_TRUE(panel->contentsRect().contains(child->geometry()))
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

TEST(SearchChooserTest, ButtonsReportTheirIndexes) {
    SearchChooser chooser;
    chooser.show();
    EXPECT_EQ(chooser.objectName(), QStringLiteral("Frame_Kensaku_Sentaku"));
    EXPECT_EQ(control<QLabel>(&chooser, "Image_Sentaku_Title")->text(),
              QStringLiteral("検索方法の選択"));
    expectInsideWithoutOverlap(&chooser);

    QSignalSpy buttons(&chooser, &SearchChooser::buttonClicked);
    QSignalSpy help(&chooser, &SearchChooser::helpRequested);
    struct Case {
        const char* name;
        const char* text;
        int index;
    };
    const Case cases[] = {{"Command_Sentaku_0", "文字列から検索", SearchChooser::ByText},
                          {"Command_Sentaku_1", "画像から検索", SearchChooser::ByPhoto},
                          {"Command_Sentaku_2", "キャンセル", SearchChooser::Cancel}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(control<QAbstractButton>(&chooser, c.name)->text(), QString::fromUtf8(c.text));
        buttons.clear();
        gui::clickButton(&chooser, QString::fromLatin1(c.name));
        ASSERT_EQ(buttons.size(), 1);
        EXPECT_EQ(buttons.first().at(0).toInt(), c.index);
    }
    EXPECT_EQ(help.size(), 0);
    buttons.clear();
    gui::clickButton(&chooser, QStringLiteral("Image_Sentaku_Help"));
    EXPECT_EQ(help.size(), 1);
    EXPECT_EQ(buttons.size(), 0);

    saveScreenshot(&chooser, QStringLiteral("search_chooser"));
}

class SearchPanelTest : public ::testing::Test {
protected:
    void SetUp() override { panel.show(); }
    SearchPanel panel;
};

TEST_F(SearchPanelTest, ControlsAndTheirSignals) {
    EXPECT_EQ(panel.objectName(), QStringLiteral("Frame_Kensaku"));
    EXPECT_EQ(panel.titleImage(), control<QWidget>(&panel, "Image_Kensaku_Title"));
    EXPECT_EQ(panel.titleImage()->cursor().shape(), Qt::SizeAllCursor);
    auto* box = control<QLineEdit>(&panel, "Text_Kensaku");
    ASSERT_EQ(panel.queryBox(), box);
    ASSERT_EQ(panel.resultList(), control<QListWidget>(&panel, "List_Kensaku"));
    EXPECT_EQ(control<QAbstractButton>(&panel, "Command_Kensaku_0")->text(),
              QStringLiteral("検索"));
    EXPECT_EQ(control<QAbstractButton>(&panel, "Command_Kensaku_1")->text(),
              QStringLiteral("戻る"));
    expectInsideWithoutOverlap(&panel);

    // The query as typed through an input method comes back unchanged, and setQuery shows.
    gui::type(box, QStringLiteral("ｻﾄｳ さとう"));
    EXPECT_EQ(panel.query(), QStringLiteral("ｻﾄｳ さとう"));
    panel.setQuery(QStringLiteral("佐藤"));
    EXPECT_EQ(box->text(), QStringLiteral("佐藤"));

    QSignalSpy buttons(&panel, &SearchPanel::buttonClicked);
    QSignalSpy help(&panel, &SearchPanel::helpRequested);
    struct Case {
        const char* what;
        std::function<void()> act;
        int index;
    };
    const Case cases[] = {
        {"Enter in the query box", [box] { QTest::keyClick(box, Qt::Key_Return); },
         SearchPanel::Search},
        {"検索", [this] { gui::clickButton(&panel, QStringLiteral("Command_Kensaku_0")); },
         SearchPanel::Search},
        {"戻る", [this] { gui::clickButton(&panel, QStringLiteral("Command_Kensaku_1")); },
         SearchPanel::Back},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        buttons.clear();
        c.act();
        ASSERT_EQ(buttons.size(), 1);
        EXPECT_EQ(buttons.first().at(0).toInt(), c.index);
    }
    EXPECT_EQ(help.size(), 0);
    buttons.clear();
    gui::clickButton(&panel, QStringLiteral("Image_Kensaku_Help"));
    EXPECT_EQ(help.size(), 1);
    EXPECT_EQ(buttons.size(), 0);
}

TEST_F(SearchPanelTest, ResultLinesKeepTheirExactTextAndReportAClick) {
    panel.setResults({QStringLiteral("old line")});
    panel.setResults(kLines);
    EXPECT_EQ(panel.results(), kLines); // replaced, in order, every blank kept
    QListWidget* list = panel.resultList();
    ASSERT_EQ(list->count(), 2);
    EXPECT_EQ(list->item(0)->text(), QStringLiteral("12     佐藤一郎             $A0101"));

    // The "$" tail is not elided: the whole line fits, or the list scrolls sideways to it.
    EXPECT_EQ(list->textElideMode(), Qt::ElideNone);
    const QRect line = list->visualRect(list->model()->index(0, 0));
    const int textWidth = list->fontMetrics().horizontalAdvance(kLines[0]);
    EXPECT_GE(line.width(), textWidth);

    QSignalSpy clicked(&panel, &SearchPanel::resultClicked);
    for (int row : {1, 0}) {
        SCOPED_TRACE(row);
        clicked.clear();
        gui::clickItem(list, list->model()->index(row, 0));
        ASSERT_EQ(clicked.size(), 1);
        EXPECT_EQ(clicked.first().at(0).toString(), kLines[row]);
    }

    panel.setResults({});
    EXPECT_TRUE(panel.results().isEmpty());
}

TEST_F(SearchPanelTest, ALongLineScrollsSidewaysToItsCode) {
    const QString longLine = QStringLiteral("123     ") + QString(40, QChar(0x5C71)) +
                             QStringLiteral("             $KBA0101_0101");
    panel.setResults({longLine});
    QListWidget* list = panel.resultList();
    QCoreApplication::processEvents();
    ASSERT_TRUE(list->horizontalScrollBar()->isVisible());
    list->horizontalScrollBar()->setValue(list->horizontalScrollBar()->maximum());
    const QRect line = list->visualRect(list->model()->index(0, 0));
    // Scrolled to the end, the line's right edge is in view.
    EXPECT_LE(line.right(), list->viewport()->rect().right());
    EXPECT_EQ(panel.results(), QStringList{longLine});
}

TEST_F(SearchPanelTest, Screenshot) {
    panel.setQuery(QStringLiteral("佐藤"));
    panel.setResults(kLines);
    saveScreenshot(&panel, QStringLiteral("search_panel"));
}

} // namespace
