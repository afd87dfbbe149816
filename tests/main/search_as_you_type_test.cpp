#include "support/dark_palette.h"
#include "support/qt_printers.h"
#include "support/screenshot.h"
#include "window_harness.h"

#include <QApplication>
#include <QLabel>
#include <QListWidget>
#include <QPalette>

namespace {

// Persons with readings, one surname in two forms and birth dates in either calendar, found
// while the query is typed, in a dark palette on a laptop-sized window.
class SearchAsYouType : public WindowHarness {
protected:
    void SetUp() override {
        lightPalette = QApplication::palette();
        QApplication::setPalette(darkDesktopPalette());
        openFamily([](FamilyFile& file) {
            const auto add = [&](const char* code, const char* surname, const char* given,
                                 const char* surnameReading, const char* givenReading,
                                 const char* birth) {
                insertPerson(file, code, surname, given);
                file.execute(q("UPDATE \"登録\" SET \"姓よみ\" = ?, \"名よみ\" = ?, "
                               "\"生年月日\" = ? WHERE \"当事者\" = ?"),
                             {q(surnameReading), q(givenReading), q(birth), q(code)});
            };
            add("A0101", "高橋", "一郎", "たかはし", "いちろう", "昭和45年3月12日");
            add("A0102", "髙橋", "花子", "たかはし", "はなこ", "1972/5/1");
            add("A0103", "山田", "太郎", "やまだ", "たろう", "S20.8.15");
            add("A0104", "高田", "三郎", "たかだ", "さぶろう", "");
        });
        window->resize(1366, 768);
    }
    void TearDown() override {
        WindowHarness::TearDown();
        QApplication::setPalette(lightPalette);
    }

    QListWidget* results() { return find<QListWidget>(q("List_Kensaku")); }
    QStringList lines() {
        QStringList shown;
        for (int row = 0; row < results()->count(); ++row) {
            shown.append(results()->item(row)->text());
        }
        return shown;
    }
    // Waits for the list to follow what was typed.
    bool listShows(qsizetype count) {
        return QTest::qWaitFor([&] { return lines().size() == count; }, 3000);
    }

    QPalette lightPalette;
};

TEST_F(SearchAsYouType, TheListFollowsTheQueryAndAPickedHitIsSelected) {
    pressToolbar("Search");
    gui::clickButton(window.get(), q("Command_Sentaku_0"));
    auto* box = find<QLineEdit>(q("Text_Kensaku"));
    auto* count = find<QLabel>(q("Label_Kensaku_Count"));

    // The reading typed in romaji, without pressing "検索": the list waits for a pause in the
    // typing, then shows both forms of the surname with their readings and birth dates.
    gui::type(box, q("takahashi"));
    EXPECT_TRUE(lines().isEmpty());
    ASSERT_TRUE(listShows(2)) << lines().join(u'\n').toStdString();
    EXPECT_EQ(lines(),
              (QStringList{q("高橋　一郎（たかはし いちろう）　生 昭和45年3月12日（1970年）"),
                           q("髙橋　花子（たかはし はなこ）　生 昭和47年5月1日（1972年）")}));
    EXPECT_EQ(count->text(), q("該当 2 人"));

    // A birth year typed after it narrows the list to the one born in 1970 (昭和45年).
    gui::type(box, q(" 1970"));
    ASSERT_TRUE(listShows(1)) << lines().join(u'\n').toStdString();
    EXPECT_TRUE(lines()[0].startsWith(q("高橋　一郎")));
    EXPECT_EQ(count->text(), q("該当 1 人"));

    // The other form of the kanji finds both again; the screen is looked at here.
    box->clear();
    gui::type(box, q("髙"));
    ASSERT_TRUE(listShows(3)) << lines().join(u'\n').toStdString();
    QApplication::processEvents();
    saveScreenshot(window.get(), q("search_as_you_type_dark_1366x768"));

    // Picking a hit shows that person, as a click on a result always did.
    gui::clickItem(results(), results()->model()->index(1, 0));
    EXPECT_EQ(state.currentTree, 0);
    EXPECT_EQ(state.currentCode, q("A0102"));
    EXPECT_EQ(details(0).text(2, 1), q("花子"));

    // An emptied box empties the list at once.
    box->clear();
    gui::type(box, q(" "));
    ASSERT_TRUE(listShows(0));
    EXPECT_TRUE(count->text().isEmpty());
}

} // namespace
