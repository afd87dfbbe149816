/*
 * Checks the help window through its named children, built over a fake prompter and a fake desktop
 * so that no real dialog or mail program is reached. The fixture finds the tab strip and the page
 * frames by object name, and its helpers relate a page number to its tab, which sits one place
 * lower because page 0 has none. The tests cover the tab captions, keys and tooltips, the
 * read-only page texts down to their blanks, showing one page at a time from openAtPage or a tab
 * click, closing and reopening at another page, and the inquiry mail written on a double-click.
 */
#include "support/fake_prompter.h"
#include "support/screenshot.h"
#include "ui/help/help_window.h"

#include <QApplication>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTabBar>
#include <QTest>
#include <QUrlQuery>
#include <gtest/gtest.h>

namespace {

// Members are built in the order declared, so the prompter and desktop exist before the window
// that takes them in UiServices; moving window above them would hand it unbuilt services.
class HelpWindowTest : public ::testing::Test {
protected:
    FakePrompter prompter;
    FakeDesktop desktop;
    HelpWindow window{UiServices{prompter, desktop}};

    // Yields null when no strip has that name; the tests assert on it before use.
    QTabBar* tabs() { return window.findChild<QTabBar*>(QStringLiteral("TabStrip1")); }

    // Frames are named Frame_0 up to Frame_ followed by kPageCount, page 0 included though it has
    // no tab.
    QPlainTextEdit* frame(int page) {
        return window.findChild<QPlainTextEdit*>(QStringLiteral("Frame_%1").arg(page));
    }

    // The pages whose frames are not hidden, so two visible frames show up as a fault.
    QList<int> shownPages() {
        QList<int> pages;
        // The loop runs from 0 through kPageCount inclusive and dereferences each frame, so it
        // needs every one of those frames to exist.
        for (int page = 0; page <= HelpWindow::kPageCount; ++page) {
            if (!frame(page)->isHidden()) {
                pages.append(page);
            }
        }
        return pages;
    }

    // The page as a user sees it: opened first, as a page gets its text when first shown.
    QStringList pageLines(int page) {
        // Opening first matters: a page gets its text only when first shown, so reading an
        // unopened frame would give empty lines.
        window.openAtPage(page);
        return frame(page)->toPlainText().split(QLatin1Char('\n'));
    }

    void clickTabOfPage(int page) {
        // Tab index is page minus one, so page 5 is tab 4.
        const QRect rect = tabs()->tabRect(page - 1);
        // A click point outside the strip's own rectangle would land on no tab, so the helper
        // stops there instead of clicking.
        ASSERT_TRUE(tabs()->rect().contains(rect.center())) << "tab of page " << page;
        QTest::mouseClick(tabs(), Qt::LeftButton, {}, rect.center());
    }

    // Asserts that the window is up with `page` alone on show and its tab selected.
    void expectShowing(int page) {
        EXPECT_TRUE(window.isVisible());
        EXPECT_EQ(shownPages(), QList<int>{page});
        EXPECT_EQ(tabs()->currentIndex(), page - 1);
    }
};

// The window's name, title and tabs keep the names the rest of the program looks them up by.
TEST_F(HelpWindowTest, WindowAndTabStrip) {
    EXPECT_EQ(window.objectName(), QStringLiteral("Form_Help"));
    EXPECT_EQ(window.windowTitle(), QStringLiteral("　　　　　　ヘルプ"));
    EXPECT_TRUE(window.isWindow());

    struct Tab {
        const char* caption;
        const char* key;
        const char* toolTip;
    };
    const Tab expected[] = {
        {"ファイルを開く", "File_Data", "家系を新規に登録する"},
        {"ボタンの説明", "Botan", "ボタンの説明をする"},
        {"ノードの並び換え", "Position", "ノードに表示する氏名序列を変更する"},
        {"表データー変更", "Table_D", "テーブルデーターを変更する"},
        {"新規登録", "New_Data", "新規に登録者を追加する"},
        {"印刷", "Print", "印刷をするには"},
        {"画像登録・削除", "Data_in", "画像を登録する"},
        {"登録者削除", "man_Del", "登録者を削除します"},
        {"検索", "kennsaku", "検索文字列を含む該当者を検索します"},
        {"家系図画面の操作", "sousa", "家系図画面上でできる操作について"},
        {"画像の加工", "kakou", "画像の拡大・縮小・トリミングを行います"},
        {"バックアップ処理", "Data_BackUp", "データーの保存、読み出し(回復)処理を行います"},
        {"家系図", "Chart", "家系図を表示・保存・印刷します"},
        {"続柄", "Zokugara", "二人の続柄を調べます"},
        {"家系チェック", "Check", "家系図の誤りや矛盾を調べます"},
        {"GEDCOM", "Gedcom", "ほかの家系図ソフトとデーターをやりとりします"},
        {"性別・よみ", "Facts", "性別とよみをまとめて入力します"},
        {"存命者の保護", "Privacy", "存命の人の記録を外に出さないようにします"},
        {"法要・過去帳", "Memorials", "年忌法要の日を調べ、過去帳を印刷します"},
        {"戸籍", "Koseki", "取り寄せた戸籍を出典として入力します"},
        {"重複", "Duplicates", "同じ人を二度登録していないか調べ、まとめます"},
        {"変更ファイル", "ChangeFiles", "写しどうしで変更をやりとりし、食い違いを決めます"},
        {"共有", "Sharing", "サーバーを通して家系図をみんなで編集します"},
    };
    ASSERT_NE(tabs(), nullptr);
    // One row per tab, 23 in all, in the order the strip must show them.
    ASSERT_EQ(tabs()->count(), std::size(expected));
    for (int i = 0; i < tabs()->count(); ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(tabs()->tabText(i), QString::fromUtf8(expected[i].caption));
        EXPECT_EQ(tabs()->tabData(i).toString(), QString::fromUtf8(expected[i].key));
        EXPECT_EQ(tabs()->tabToolTip(i), QString::fromUtf8(expected[i].toolTip));
    }
}

TEST_F(HelpWindowTest, PagesHoldTheirTextsReadOnly) {
    const char* headings[] = {
        "新規に家系図ファイルを作成するには",
        "ボタンの内容",
        "ノード序列の並び換え",
        "テーブルデーターの変更",
        "新規登録",
        "印刷するには",
        "画像の登録",
        "登録者の削除",
        "検索",
        "家系図画面の操作",
        "画像の加工",
        "バックアップ処理",
        "家系図の表示と保存",
        "続柄を調べる",
        "家系チェック",
        "GEDCOM出力・取込",
        "性別・よみの一括入力",
        "存命者の保護",
        "法要・過去帳",
        "戸籍の入力",
        "重複の候補",
        "変更ファイルと食い違い",
        "共有",
    };
    // Page 0 is read before anything is opened and must stay empty, since no tab ever shows it.
    EXPECT_TRUE(frame(0)->toPlainText().isEmpty());
    for (int page = 0; page <= HelpWindow::kPageCount; ++page) {
        ASSERT_NE(frame(page), nullptr) << page;
        EXPECT_TRUE(frame(page)->isReadOnly()) << page;
    }
    for (int page = 1; page <= HelpWindow::kPageCount; ++page) {
        // The headings run from page 1, so page p takes headings[p - 1].
        EXPECT_EQ(pageLines(page).first(), QString::fromUtf8(headings[page - 1])) << page;
    }

    // Whole lines, blanks at both ends included (line numbers count from 1).
    struct Line {
        int page;
        int line;
        const char* text;
    };
    // Blank, half-width and full-width spaces must survive exactly as stored, including trailing
    // ones.
    const Line lines[] = {
        {1, 2, ""},
        {1, 4, "  2) 登録するファイル名を入力してください。（例：佐藤家）    "},
        {1, 6, "　　　　　　　 次回からファイル一覧に表示されます。  "},
        {1, 14, " "},
        {2, 28, "　　　　再実行すると画面大きさはさらに縮小表示されます。　　　    "},
        {5, 8, ""},
        {7, 5, " 　 "},
        {9, 7, "     -------------------------------------------------------------"},
        {12, 25, "　　《戻る》　作業を中止して前の画面に戻ります。"},
    };
    for (const Line& l : lines) {
        const QStringList text = pageLines(l.page);
        // Stops here when a page is shorter than the line asked for, so the index below cannot run
        // past the list.
        ASSERT_LT(l.line - 1, text.size()) << "page " << l.page;
        EXPECT_EQ(text[l.line - 1], QString::fromUtf8(l.text))
            << "page " << l.page << " line " << l.line;
    }
    // The last line of a page ends the text; nothing trails it.
    EXPECT_EQ(pageLines(12).last(), QString::fromUtf8(lines[std::size(lines) - 1].text));
}

TEST_F(HelpWindowTest, OpenAtPageShowsThatPageAloneAndSelectsItsTab) {
    for (int page = 1; page <= HelpWindow::kPageCount; ++page) {
        SCOPED_TRACE(page);
        window.openAtPage(page);
        expectShowing(page);
    }
    window.openAtPage(2);
    QApplication::processEvents(); // lets the layout settle before the picture
    saveScreenshot(&window, QStringLiteral("help_window_page2"));

    // Opening again at the page on show keeps it on show.
    window.openAtPage(2);
    expectShowing(2);
}

TEST_F(HelpWindowTest, TabClicksSwitchPagesOnlyWhenAnotherTabIsChosen) {
    window.openAtPage(1);
    QApplication::processEvents();
    saveScreenshot(&window, QStringLiteral("help_window"));

    // Clicking the tab of the page already on show, and later the selected tab 5 again, must leave
    // that page shown rather than hide it or show a second frame.
    clickTabOfPage(1);
    expectShowing(1);

    clickTabOfPage(5);
    expectShowing(5);

    clickTabOfPage(5);
    expectShowing(5);
}

TEST_F(HelpWindowTest, CloseHidesAndAnotherCallerReopensAtItsOwnPage) {
    window.openAtPage(10);
    auto* close = window.findChild<QPushButton*>(QStringLiteral("Command1"));
    ASSERT_NE(close, nullptr);
    EXPECT_EQ(close->text(), QStringLiteral("閉じる"));

    QTest::mouseClick(close, Qt::LeftButton);
    EXPECT_FALSE(window.isVisible());

    // Reopening after the close must show page 3 alone, not page 10 that was on show before.
    window.openAtPage(3);
    expectShowing(3);
}

TEST_F(HelpWindowTest, DoubleClickOnTheAddressWritesOneInquiryMail) {
    window.openAtPage(1);
    auto* inquiry = window.findChild<QLineEdit*>(QStringLiteral("Text_Inquiry"));
    auto* address = window.findChild<QLineEdit*>(QStringLiteral("Text_Address"));
    ASSERT_NE(inquiry, nullptr);
    ASSERT_NE(address, nullptr);
    EXPECT_EQ(inquiry->text(), QStringLiteral("問合せ (ダブルクリックしてください)"));
    EXPECT_TRUE(inquiry->isReadOnly());
    EXPECT_TRUE(address->isReadOnly());
    EXPECT_EQ(address->text(), QStringLiteral("keifuna-support@example.jp"));

    QTest::mouseDClick(address, Qt::LeftButton);
    // Exactly one URL must reach the fake desktop; a second one would mean the double-click wrote
    // the mail twice.
    ASSERT_EQ(desktop.opened.size(), 1);
    const QUrl url = desktop.opened.first();
    EXPECT_EQ(url.scheme(), QStringLiteral("mailto"));
    EXPECT_EQ(url.path(), QStringLiteral("keifuna-support@example.jp"));
    const QUrlQuery query(url);
    EXPECT_EQ(query.queryItemValue(QStringLiteral("subject"), QUrl::FullyDecoded),
              QStringLiteral("家系図についての問合せ"));
    EXPECT_EQ(query.queryItemValue(QStringLiteral("body"), QUrl::FullyDecoded),
              QStringLiteral("本文 "));
    // What the mail program receives: UTF-8 percent-encoding, the space as %20.
    EXPECT_EQ(url.toEncoded(),
              QByteArray("mailto:keifuna-support@example.jp?subject=%E5%AE%B6%E7%B3%BB%E5%9B%B3"
                         "%E3%81%AB%E3%81%A4%E3%81%84%E3%81%A6%E3%81%AE%E5%95%8F%E5%90%88%E3%81%9B"
                         "&body=%E6%9C%AC%E6%96%87%20"));
    // The mail goes out without any message box through the prompter.
    EXPECT_TRUE(prompter.messages.isEmpty());
}

} // namespace
