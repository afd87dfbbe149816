#include "store/distinct_persons.h"
#include "support/dark_palette.h"
#include "support/screenshot.h"
#include "sync/change_file.h"
#include "ui/duplicates/duplicates_window.h"
#include "window_harness.h"

#include <QLabel>
#include <QTableWidget>
#include <QTreeWidget>

namespace {

// 清 entered twice, once in each calendar and with two addresses; ハル twice, in two forms of
// 高橋 and two calendars; 花子 once.
class DuplicatesFlow : public WindowHarness {
protected:
    void SetUp() override { openSatoFamily(); }
    void openSatoFamily() {
        openFamily([](FamilyFile& file) {
            insertPerson(file, "A0101", "佐藤", "清");
            insertPerson(file, "A0102", "佐藤", "清");
            insertPerson(file, "A0103", "高橋", "ハル");
            insertPerson(file, "A0104", "髙橋", "はる");
            insertPerson(file, "A0105", "佐藤", "花子");
            const auto set = [&file](const char* column, const char* value, const char* code) {
                file.execute(
                    q("UPDATE \"登録\" SET \"%1\" = ? WHERE \"当事者\" = ?").arg(q(column)),
                    {q(value), q(code)});
            };
            set("生年月日", "1927/3/1", "A0101");
            set("生年月日", "昭和2年3月1日", "A0102");
            set("生年月日", "1900", "A0103");
            set("生年月日", "明治33年", "A0104");
            set("現住所", "東京", "A0101");
            set("現住所", "大阪", "A0102");
        });
    }

    DuplicatesWindow* duplicatesWindow() {
        return window->findChild<DuplicatesWindow*>(q("frmDuplicates"));
    }
    QTreeWidget* pairs() {
        return duplicatesWindow()->findChild<QTreeWidget*>(q("List_Duplicates"));
    }
    // "code+code score reasons" of every listed pair, after the window caught up.
    QStringList listed() {
        QCoreApplication::processEvents();
        QStringList lines;
        for (int row = 0; row < pairs()->topLevelItemCount(); ++row) {
            const QTreeWidgetItem* item = pairs()->topLevelItem(row);
            lines.append(item->text(1) + q("+") + item->text(3) + q(" ") + item->text(0) + q(" ") +
                         item->text(5));
        }
        return lines;
    }
    void select(int row) { pairs()->setCurrentItem(pairs()->topLevelItem(row)); }
    void openFromMenu() {
        auto* entry = window->findChild<QAction*>(q("Menu_Duplicates"));
        ASSERT_NE(entry, nullptr);
        entry->trigger();
        ASSERT_NE(duplicatesWindow(), nullptr);
        ASSERT_TRUE(duplicatesWindow()->isVisible());
    }
};

TEST_F(DuplicatesFlow, ListsMergesUndoesAndRemembersDistinctPairs) {
    openFromMenu();
    const QStringList before = listed();
    ASSERT_EQ(before, (QStringList{q("A0101+A0102 90 氏名一致・生年月日一致"),
                                   q("A0103+A0104 80 氏名一致（異体字）・生年一致")}));
    // Side by side, every column, the differing ones in bold.
    select(0);
    auto* sideBySide = duplicatesWindow()->findChild<QTableWidget*>(q("Table_DuplicatePair"));
    ASSERT_EQ(sideBySide->rowCount(), kColumnCount);
    const int address = static_cast<int>(Column::Address);
    EXPECT_EQ(sideBySide->item(address, 0)->text(), q("東京"));
    EXPECT_EQ(sideBySide->item(address, 1)->text(), q("大阪"));
    EXPECT_TRUE(sideBySide->item(address, 0)->font().bold());
    EXPECT_FALSE(sideBySide->item(static_cast<int>(Column::Surname), 0)->font().bold());
    duplicatesWindow()->resize(1366, 768);
    saveScreenshot(duplicatesWindow(), q("duplicates_window_1366x768"));

    // The question defaults to いいえ, and いいえ writes nothing.
    prompter.queueAnswer(false);
    gui::clickButton(duplicatesWindow(), q("Command_MergePersons"));
    EXPECT_EQ(prompter.questionsDefaultingToNo.size(), 1);
    EXPECT_EQ(stored("A0102", "名"), q("清"));

    prompter.queueAnswer(true);
    gui::clickButton(duplicatesWindow(), q("Command_MergePersons"));
    EXPECT_EQ(stored("A0102", "名"), q("<absent>"));
    EXPECT_TRUE(stored("A0101", "備考").contains(q("現住所: 大阪")))
        << stored("A0101", "備考").toStdString();
    EXPECT_EQ(listed(), QStringList{before[1]});

    // One undo step brings both back.
    pressToolbar("Undo");
    EXPECT_EQ(stored("A0102", "名"), q("清"));
    EXPECT_EQ(listed(), before);

    // 別人 is remembered: not listed again, not even after the family is opened again.
    select(1);
    gui::clickButton(duplicatesWindow(), q("Command_MarkDistinct"));
    EXPECT_EQ(listed(), QStringList{before[0]});
    pressToolbar("END");
    EXPECT_FALSE(gui::shownWindow(q("frmDuplicates")));
}

// 別人 is one step of the history like any other write: undo lets the pair be proposed again,
// redo puts it away again, and the change log carries each to the family's other copies.
TEST_F(DuplicatesFlow, MarkingAPairDistinctIsOneUndoableStepTheChangeLogCarries) {
    openFromMenu();
    const QStringList before = listed();
    ASSERT_EQ(before.size(), 2);
    select(1);
    gui::clickButton(duplicatesWindow(), q("Command_MarkDistinct"));
    EXPECT_EQ(listed(), QStringList{before[0]});
    auto* toolbar = find<MainToolBar>(q("tbToolBar"));
    EXPECT_EQ(toolbar->findChild<QAction*>(q("Undo"))->toolTip(),
              q("元に戻す: 別人 高橋 ハル [A0103]・髙橋 はる [A0104]"));

    pressToolbar("Undo");
    EXPECT_EQ(listed(), before);
    pressToolbar("Redo");
    EXPECT_EQ(listed(), QStringList{before[0]});

    // The marks as the change log holds them: the other person added, taken back, added.
    const distinct_persons::Pair pair =
        distinct_persons::pairOf(stored("A0103", "識別子"), stored("A0104", "識別子"));
    QStringList logged;
    for (const family_sync::Batch& batch :
         change_file::batchesAfter(window->records()->file(), 0, nullptr)) {
        for (const family_sync::Change& change : batch.changes) {
            ASSERT_EQ(change.column, q("別人"));
            ASSERT_EQ(change.person, pair.first);
            logged.append(change.after ? q("+") + *change.after : q("-") + *change.before);
        }
    }
    EXPECT_EQ(logged,
              (QStringList{q("+") + pair.second, q("-") + pair.second, q("+") + pair.second}));
}

// At entry: a new person typed who is already there is named on one line under the boxes,
// before anything is saved; 「×」 puts the line away for those it named, and a name of someone
// else brings it back.
TEST_F(DuplicatesFlow, TypingAPersonAlreadyEnteredNamesHimBeforeSaving) {
    clickNode(0, "A01");
    prompter.queueAnswer(true);
    pressToolbar("New");
    doubleClickEntryCell(1, 1);
    ASSERT_TRUE(panel()->isVisible());
    ASSERT_TRUE(panel()->inRegistrationMode());
    auto* line = find<QWidget>(q("Line_LikelyExisting"));
    auto* text = find<QLabel>(q("Label_LikelyExisting"));
    EXPECT_FALSE(line->isVisible());

    typeField(3, "髙橋");
    EXPECT_FALSE(line->isVisible()) << "a surname alone names nobody";
    typeField(4, "はる");
    ASSERT_TRUE(line->isVisible());
    EXPECT_EQ(text->text(),
              q("登録済みの似た人: 高橋 ハル [A0103]（氏名一致（異体字）） ほか 1 人"));
    typeField(6, "明治33年");
    EXPECT_EQ(text->text().toStdString(),
              "登録済みの似た人: 高橋 ハル [A0103]（氏名一致（異体字）・生年一致） ほか 1 人");
    EXPECT_TRUE(text->toolTip().contains(q("髙橋 はる [A0104]（氏名一致・生年一致）")))
        << text->toolTip().toStdString();
    saveScreenshot(window.get(), q("entry_panel_likely_existing"));

    gui::clickButton(window.get(), q("Command_LikelyExisting_Close"));
    EXPECT_FALSE(line->isVisible());
    typeField(6, "1900");
    EXPECT_FALSE(line->isVisible()) << "put away for the persons it named";
    typeField(3, "佐藤");
    typeField(4, "清");
    typeField(6, "");
    EXPECT_TRUE(line->isVisible());
    EXPECT_TRUE(text->text().startsWith(q("登録済みの似た人: 佐藤 清 [A0101]")))
        << text->text().toStdString();
    EXPECT_EQ(stored("A0103", "名"), q("ハル")) << "nothing written";
    gui::clickButton(window.get(), q("Command_Input_1"));
    EXPECT_FALSE(line->isVisible());
}

// The window in a dark desktop theme from the start, at a laptop's screen size: dark behind the
// list and the pair, light text on it.
class DuplicatesFlowDark : public DuplicatesFlow {
protected:
    void SetUp() override {
        light = QApplication::palette();
        QApplication::setPalette(darkDesktopPalette());
        openSatoFamily();
    }
    void TearDown() override {
        DuplicatesFlow::TearDown();
        QApplication::setPalette(light);
    }
    QPalette light;
};

TEST_F(DuplicatesFlowDark, TheWindowIsDark) {
    openFromMenu();
    select(0);
    duplicatesWindow()->resize(1366, 768);
    QCoreApplication::processEvents();
    const QImage image = duplicatesWindow()->grab().toImage();
    ASSERT_EQ(image.size(), QSize(1366, 768));
    // The window's corner, the list's background below its rows and the side-by-side table.
    const QWidget* list = pairs()->viewport();
    const QWidget* table =
        duplicatesWindow()->findChild<QTableWidget*>(q("Table_DuplicatePair"))->viewport();
    for (const QPoint point :
         {QPoint(2, 2), list->mapTo(duplicatesWindow(), QPoint(4, list->height() - 4)),
          table->mapTo(duplicatesWindow(), QPoint(table->width() - 4, table->height() - 4))}) {
        SCOPED_TRACE(point.x() * 10000 + point.y());
        EXPECT_LT(image.pixelColor(point).lightnessF(), 0.3);
    }
    EXPECT_GT(pairs()->palette().color(QPalette::Text).lightnessF(), 0.7);
    saveScreenshot(duplicatesWindow(), q("duplicates_window_dark_1366x768"));
}

} // namespace
