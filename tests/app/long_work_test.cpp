/*
 * Drives the whole application on a family of 99 children, each with 30 grandchildren, and checks
 * which stages the progress dialog shows during long work. A zero-interval timer samples the
 * dialog each time the work lets events through. Each sample records the title, the label and
 * whether the cancel button is visible into a set, and an optional action can press the dialog's
 * buttons. SetUp makes the dialog appear at once, and TearDown restores its delay. A test calls
 * watchDialog before the action it observes and stops the timer afterwards, then compares the
 * collected set with the expected stages.
 */
#include "app/app_controller.h"
#include "store/family_file.h"
#include "support/fake_prompter.h"
#include "support/gui_driver.h"
#include "support/screenshot.h"
#include "support/temp_family.h"
#include "tree/app_state.h"
#include "tree/family_trees.h"
#include "ui/main/main_window.h"
#include "ui/menu/menu_window.h"
#include "ui/shared/work_progress_dialog.h"

#include <QDir>
#include <QFile>
#include <QLabel>
#include <QPushButton>
#include <QTableWidget>
#include <QTest>
#include <QTimer>
#include <QToolBar>
#include <QTreeView>
#include <gtest/gtest.h>
#include <set>

namespace {

QString q(const char* text) {
    return QString::fromUtf8(text);
}

// Returns an empty array when the file cannot be opened.
QByteArray bytesOf(const QString& path) {
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// What the progress dialog showed each time the work let events through.
struct Seen {
    QString title;
    QString label;
    bool cancelShown;
    bool operator==(const Seen&) const = default;
    // Needed for std::set: compares lexicographically by title, then label, then cancel
    // visibility.
    bool operator<(const Seen& other) const {
        return std::tie(title, label, cancelShown) <
               std::tie(other.title, other.label, other.cancelShown);
    }
};

// Lets gtest print Seen values in failure messages; the trailing 中止 marks a visible cancel button.
void PrintTo(const Seen& seen, std::ostream* out) {
    *out << seen.title.toStdString() << " / " << seen.label.toStdString()
         << (seen.cancelShown ? " / 中止" : "");
}

// A family of a few thousand persons (the work reports every few hundred rows), opened as
// from the command line, with the progress dialog appearing at once.
class LongWork : public ::testing::Test {
protected:
    void SetUp() override {
        std::vector<TempFamily::Person> people;
        // Builds the codes by padding to two digits: child 7 is A0107 and its grandchild 12 is
        // A010712, so the last person is A019930.
        for (int child = 1; child <= 99; ++child) {
            const QString code = q("A01") + QString::number(child).rightJustified(2, u'0');
            people.push_back({code, q("佐藤"), q("子%1").arg(child)});
            for (int grandchild = 1; grandchild <= 30; ++grandchild) {
                people.push_back({code + QString::number(grandchild).rightJustified(2, u'0'),
                                  q("佐藤"), q("孫%1").arg(grandchild)});
            }
        }
        path = family.write(q("大家族.mdb"), people);
        state.dataFolderBare = QDir::cleanPath(family.folder());
        // The delay is a static, so setting it to zero makes even short stages show the dialog and
        // be sampled.
        WorkProgressDialog::appearAfter = std::chrono::milliseconds(0);
    }
    void TearDown() override {
        // Restored because the static outlives this test and would otherwise affect later tests in
        // the same process.
        WorkProgressDialog::appearAfter = std::chrono::milliseconds(500);
        // The main window is not deleted with the controller here. Deleting a null pointer, after
        // a cancelled opening, does nothing.
        delete app.mainWindow();
    }

    // Notes the dialog every time events are let through; `act` may press its buttons.
    void watchDialog(const std::function<void(QWidget&)>& act = {}) {
        // A zero interval fires whenever the event loop runs, so each chance the work gives to
        // process events yields one sample.
        watcher.setInterval(0);
        QObject::connect(&watcher, &QTimer::timeout, [this, act] {
            QWidget* dialog = gui::shownWindow(QStringLiteral("WorkProgress"));
            if (dialog == nullptr) {
                return;
            }
            const auto* cancel = dialog->findChild<QPushButton*>(q("WorkProgressCancel"));
            // A set collapses repeated samples of the same stage, so the tests check which stages
            // appeared, not how often.
            seen.insert({dialog->windowTitle(),
                         dialog->findChild<QLabel*>(q("WorkProgressLabel"))->text(),
                         cancel->isVisible()});
            // The dialog must be modal in every sampled stage.
            EXPECT_TRUE(dialog->isModal());
            if (act) {
                act(*dialog);
            }
        });
        watcher.start();
    }

    TempFamily family;
    QString path;
    AppState state;
    FakePrompter prompter;
    FakeDesktop desktop;
    AppController app{state, UiServices{prompter, desktop}};
    QTimer watcher;
    std::set<Seen> seen;
};

TEST_F(LongWork, StoppingTheOpeningLeavesTheFamilyAsItWas) {
    const QByteArray before = bytesOf(path);
    bool shot = false;
    watchDialog([&](QWidget& dialog) {
        if (!shot) {
            shot = true;
            saveScreenshot(&dialog, q("progress_opening"));
        }
        // Pressing cancel on every sample means the first sample already stops the opening.
        QTest::mouseClick(dialog.findChild<QPushButton*>(q("WorkProgressCancel")), Qt::LeftButton);
    });
    ASSERT_TRUE(app.start(path));
    watcher.stop();

    // The opening stage must have been seen with its cancel button shown.
    EXPECT_EQ(seen.count({q("家系図を開いています"), q("[ 大家族 ] のデーターを読み込んでいます。"),
                          true}),
              1U);
    // Back on the menu, without a word: the user asked for it.
    EXPECT_EQ(app.mainWindow(), nullptr);
    EXPECT_TRUE(app.menu().isVisible());
    EXPECT_EQ(gui::shownWindow(QStringLiteral("WorkProgress")), nullptr);
    EXPECT_TRUE(prompter.messages.isEmpty());
    // Stopping the opening must leave the file's bytes untouched.
    EXPECT_EQ(bytesOf(path), before);
    // The file was let go: it opens again, here and in the program.
    EXPECT_NO_THROW(FamilyFile::open(path));
    app.menu().hide();
    ASSERT_TRUE(app.start(path));
    ASSERT_NE(app.mainWindow(), nullptr);
    // A019930 is the last grandchild, so its presence shows the whole family was loaded this time.
    EXPECT_TRUE(app.mainWindow()->trees().tree(0).contains(q("A019930")));
}

TEST_F(LongWork, OpeningAndClosingShowTheirStagesAndTheRenumberingCannotBeStopped) {
    {
        FamilyFile file = FamilyFile::open(path);
        // Scatters the IDs, for example 1 becomes 10 and 2 becomes 13, so closing has real
        // renumbering to do. The loop after closing then expects 1, 2, 3 and so on in row order.
        file.execute(q("UPDATE \"登録\" SET ID = ID * 3 + 7"));
    }
    watchDialog([](QWidget& dialog) {
        // Neither building the tree nor renumbering can stop part way: Escape and the
        // window's close button change nothing.
        if (!dialog.findChild<QPushButton*>(q("WorkProgressCancel"))->isVisible()) {
            // Only in stages without a cancel button, Escape and a close request are sent. The
            // expected set and the visible window show that neither interrupts the work.
            QTest::keyClick(&dialog, Qt::Key_Escape);
            dialog.close();
        }
    });
    ASSERT_TRUE(app.start(path));
    MainWindow* window = app.mainWindow();
    ASSERT_NE(window, nullptr);
    EXPECT_TRUE(window->isVisible());
    EXPECT_EQ(gui::shownWindow(QStringLiteral("WorkProgress")), nullptr);
    EXPECT_TRUE(window->trees().tree(0).contains(q("A019930")));

    auto* toolbar = window->findChild<QToolBar*>(q("tbToolBar"));
    // The END toolbar action closes the family, which runs the renumbering stage under the closing
    // title.
    QTest::mouseClick(toolbar->widgetForAction(toolbar->findChild<QAction*>(q("END"))),
                      Qt::LeftButton);
    watcher.stop();
    EXPECT_TRUE(app.menu().isVisible());
    EXPECT_EQ(gui::shownWindow(QStringLiteral("WorkProgress")), nullptr);

    // Only the reading stage offers cancel; building the tree and renumbering show none.
    const std::set<Seen> expected = {
        {q("家系図を開いています"), q("[ 大家族 ] のデーターを読み込んでいます。"), true},
        {q("家系図を開いています"), q("系図を組み立てています。"), false},
        {q("家系図を閉じています"), q("整理用の番号(ID)を付け直しています。"), false},
    };
    EXPECT_EQ(seen, expected);
    const QStringList ids = TempFamily::column(path, q("ID"));
    for (int i = 0; i < ids.size(); ++i) {
        ASSERT_EQ(ids[i], QString::number(i + 1));
    }
    EXPECT_TRUE(prompter.messages.isEmpty());
}

TEST_F(LongWork, DeletingAndUndoingShowTheirStages) {
    ASSERT_TRUE(app.start(path));
    MainWindow* window = app.mainWindow();
    ASSERT_NE(window, nullptr);
    auto* toolbar = window->findChild<QToolBar*>(q("tbToolBar"));
    const auto press = [toolbar](const char* key) {
        QTest::mouseClick(toolbar->widgetForAction(toolbar->findChild<QAction*>(q(key))),
                          Qt::LeftButton);
    };
    const LineageTreeModel& tree = window->trees().tree(0);
    watchDialog();

    // A0150 and her thirty children go; the younger siblings move up one number.
    gui::clickItem(window->findChild<QTreeView*>(q("tvTreeView_0")), tree.indexOf(q("A0150")));
    // Answers yes to the confirmation question that deleting asks.
    prompter.queueAnswer(true);
    press("Dele");
    EXPECT_FALSE(tree.contains(q("A019930")));
    EXPECT_TRUE(tree.contains(q("A019830")));
    press("Undo");
    watcher.stop();
    EXPECT_TRUE(tree.contains(q("A019930")));
    EXPECT_EQ(gui::shownWindow(QStringLiteral("WorkProgress")), nullptr);

    const std::set<Seen> expected = {
        {q("削除"), q("削除しています。"), false},
        {q("削除"), q("系図を組み立てています。"), false},
        {q("元に戻す"), q("元に戻しています。"), false},
        {q("元に戻す"), q("系図を組み立てています。"), false},
    };
    EXPECT_EQ(seen, expected);
    // That confirmation is the only message, so neither stage reported anything.
    ASSERT_EQ(prompter.messages.size(), 1); // the question before deleting
}

TEST_F(LongWork, ReorderingShowsItsStages) {
    ASSERT_TRUE(app.start(path));
    MainWindow* window = app.mainWindow();
    ASSERT_NE(window, nullptr);
    const LineageTreeModel& tree = window->trees().tree(0);
    watchDialog();

    // The 99 children of the top person in reverse order: every branch moves.
    gui::clickItem(window->findChild<QTreeView*>(q("tvTreeView_0")), tree.indexOf(q("A0150")),
                   true);
    auto* list = window->findChild<QTableWidget*>(q("MSFlexGrid2"));
    ASSERT_NE(list, nullptr);
    ASSERT_TRUE(list->isVisible());
    // Double-clicks the rows from the last to the first, picking the 99 children in reverse order
    // before Command_Narabi_2 applies the new order.
    for (int row = 99; row >= 1; --row) {
        gui::doubleClickItem(list, list->model()->index(row - 1, 0));
    }
    gui::clickButton(window, q("Command_Narabi_2"));
    watcher.stop();

    // After reversing, the former last child holds the first code, A0101, and grandchild 30 under
    // it keeps the suffix 30.
    EXPECT_TRUE(tree.text(q("A0101")).contains(q("子99")));
    EXPECT_TRUE(tree.text(q("A010130")).contains(q("孫30")));
    const std::set<Seen> expected = {
        {q("並び換え"), q("並び換えています。"), false},
        {q("並び換え"), q("系図を組み立てています。"), false},
    };
    EXPECT_EQ(seen, expected);
    EXPECT_TRUE(prompter.messages.isEmpty());
}

} // namespace
