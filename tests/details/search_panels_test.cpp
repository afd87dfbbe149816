/*
 * Checks the two search widgets: SearchChooser, which offers search by text, by photo or cancel,
 * and SearchPanel, with a query box, a result list and count text. Each test clicks or types
 * through object names and uses one QSignalSpy per signal, so it can check that an action raises
 * only its own signal. The result list is filled from text_search::Hits: listed lines with a code
 * each, plus a total found that may be larger. A clicked line reports its code, not its text, and
 * long lines scroll sideways instead of being elided.
 */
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

// Same lookup as the other files: a missing name is a non-fatal failure that names it.
template <typename T> T* control(QWidget* root, const char* name) {
    T* widget = root->findChild<T*>(QString::fromLatin1(name));
    EXPECT_NE(widget, nullptr) << name;
    return widget;
}

// Hits as the search builds them: name, reading and birth date; the code beside the line.
// The third name holds a "$" of its own. Four of seven found are listed.
const text_search::Hits kHits = {{
                                     {QStringLiteral("佐藤　一郎（さとう いちろう）　生 "
                                                     "昭和45年3月12日（1970年）"),
                                      QStringLiteral("A0101")},
                                     {QStringLiteral("佐藤　花子"), QStringLiteral("BA0101_01")},
                                     {QStringLiteral("$田　$郎"), QStringLiteral("A0102")},
                                     {QStringLiteral("番号なし"), QString()},
                                 },
                                 7};

// Collects the listed lines in order, for comparison with SearchPanel::results().
QStringList linesOf(const text_search::Hits& hits) {
    QStringList lines;
    for (const text_search::Hit& hit : hits.listed) {
        lines.append(hit.line);
    }
    return lines;
}

// Checks that every direct child of the frame lies inside its contents rect and that no two
// children intersect.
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

// Each button of the chooser has its own signal; a click raises it and no other.
TEST(SearchChooserTest, EachButtonRaisesItsOwnSignal) {
    SearchChooser chooser;
    chooser.show();
    EXPECT_EQ(chooser.objectName(), QStringLiteral("Frame_Kensaku_Sentaku"));
    EXPECT_EQ(control<QLabel>(&chooser, "Image_Sentaku_Title")->text(),
              QStringLiteral("検索方法の選択"));
    expectInsideWithoutOverlap(&chooser);

    QSignalSpy byText(&chooser, &SearchChooser::byTextClicked);
    QSignalSpy byPhoto(&chooser, &SearchChooser::byPhotoClicked);
    QSignalSpy cancel(&chooser, &SearchChooser::cancelClicked);
    QSignalSpy help(&chooser, &SearchChooser::helpRequested);
    struct Case {
        const char* name;
        const char* text;
        QSignalSpy* spy;
    };
    const Case cases[] = {{"Command_Sentaku_0", "文字列から検索", &byText},
                          {"Command_Sentaku_1", "画像から検索", &byPhoto},
                          {"Command_Sentaku_2", "キャンセル", &cancel},
                          {"Image_Sentaku_Help", "", &help}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The help image has no text, so only its signal is checked.
        if (c.text[0] != '\0') {
            EXPECT_EQ(control<QAbstractButton>(&chooser, c.name)->text(),
                      QString::fromUtf8(c.text));
        }
        // Spies are cleared before each click, so each case counts only its own signals.
        for (QSignalSpy* spy : {&byText, &byPhoto, &cancel, &help}) {
            spy->clear();
        }
        gui::clickButton(&chooser, QString::fromLatin1(c.name));
        for (QSignalSpy* spy : {&byText, &byPhoto, &cancel, &help}) {
            EXPECT_EQ(spy->size(), spy == c.spy ? 1 : 0);
        }
    }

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
    ASSERT_NE(box, nullptr);
    ASSERT_NE(control<QListWidget>(&panel, "List_Kensaku"), nullptr);
    EXPECT_EQ(control<QAbstractButton>(&panel, "Command_Kensaku_0")->text(),
              QStringLiteral("検索"));
    EXPECT_EQ(control<QAbstractButton>(&panel, "Command_Kensaku_1")->text(),
              QStringLiteral("戻る"));
    expectInsideWithoutOverlap(&panel);

    // The query as typed through an input method comes back unchanged, and setQuery shows.
    // Typing tells that the query changed; setting it from the program does not.
    QSignalSpy edited(&panel, &SearchPanel::queryEdited);
    // Typing may raise queryEdited once per change, hence at least one.
    gui::type(box, QStringLiteral("ｻﾄｳ さとう"));
    EXPECT_EQ(panel.query(), QStringLiteral("ｻﾄｳ さとう"));
    EXPECT_GE(edited.size(), 1);
    edited.clear();
    panel.setQuery(QStringLiteral("佐藤"));
    EXPECT_EQ(box->text(), QStringLiteral("佐藤"));
    // A query set by the program raises no queryEdited.
    EXPECT_EQ(edited.size(), 0);

    QSignalSpy search(&panel, &SearchPanel::searchClicked);
    QSignalSpy back(&panel, &SearchPanel::backClicked);
    QSignalSpy help(&panel, &SearchPanel::helpRequested);
    struct Case {
        const char* what;
        std::function<void()> act;
        QSignalSpy* spy;
    };
    // Return in the box and the 検索 button raise the same searchClicked.
    const Case cases[] = {
        {"Enter in the query box", [box] { QTest::keyClick(box, Qt::Key_Return); }, &search},
        {"検索", [this] { gui::clickButton(&panel, QStringLiteral("Command_Kensaku_0")); },
         &search},
        {"戻る", [this] { gui::clickButton(&panel, QStringLiteral("Command_Kensaku_1")); }, &back},
        {"help", [this] { gui::clickButton(&panel, QStringLiteral("Image_Kensaku_Help")); }, &help},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        for (QSignalSpy* spy : {&search, &back, &help}) {
            spy->clear();
        }
        c.act();
        for (QSignalSpy* spy : {&search, &back, &help}) {
            EXPECT_EQ(spy->size(), spy == c.spy ? 1 : 0);
        }
    }
}

TEST_F(SearchPanelTest, AClickedLineReportsTheCodeItCarriesNotItsText) {
    // A first result set is given so the next call is seen to replace it, not append to it.
    panel.setResults({{{QStringLiteral("old line"), QStringLiteral("A01")}}, 1});
    EXPECT_EQ(panel.countText(), QStringLiteral("該当 1 人"));
    panel.setResults(kHits);
    EXPECT_EQ(panel.results(), linesOf(kHits)); // replaced, in order, every blank kept
    // Not all found are listed, and the count says so.
    EXPECT_EQ(panel.countText(),
              QStringLiteral("該当 7 人（初めの 4 人を表示。言葉を足すと絞り込めます）"));
    auto* list = control<QListWidget>(&panel, "List_Kensaku");
    ASSERT_EQ(list->count(), kHits.listed.size());
    EXPECT_EQ(list->item(2)->text(), QStringLiteral("$田　$郎"));

    // The birth date at the end is not elided: the whole line fits, or the list scrolls
    // sideways to it.
    EXPECT_EQ(list->textElideMode(), Qt::ElideNone);
    const QRect line = list->visualRect(list->model()->index(0, 0));
    const int textWidth = list->fontMetrics().horizontalAdvance(kHits.listed[0].line);
    // The line's rect is at least as wide as its text, so nothing is cut from the date at the end.
    EXPECT_GE(line.width(), textWidth);

    QSignalSpy clicked(&panel, &SearchPanel::resultClicked);
    for (int row : {2, 1, 0, 3}) {
        SCOPED_TRACE(row);
        clicked.clear();
        gui::clickItem(list, list->model()->index(row, 0));
        ASSERT_EQ(clicked.size(), 1);
        // Each click reports the code the line carries; row 3 carries an empty code and reports an
        // empty string.
        EXPECT_EQ(clicked.first().at(0).toString(), kHits.listed[row].code);
    }

    panel.clearResults();
    EXPECT_TRUE(panel.results().isEmpty());
    EXPECT_TRUE(panel.countText().isEmpty());
}

TEST_F(SearchPanelTest, ALongLineScrollsSidewaysToItsEnd) {
    const QString longLine =
        QString(40, QChar(0x5C71)) + QStringLiteral("　生 昭和45年3月12日（1970年）");
    panel.setResults({{{longLine, QStringLiteral("KBA0101_0101")}}, 1});
    auto* list = control<QListWidget>(&panel, "List_Kensaku");
    // Lets the list lay out its items so the horizontal scroll bar's visibility is up to date.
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
    panel.setResults(kHits);
    saveScreenshot(&panel, QStringLiteral("search_panel"));
}

} // namespace
