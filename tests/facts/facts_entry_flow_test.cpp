#include "family/reading_dictionary.h"
#include "main/window_harness.h"
#include "support/dark_palette.h"
#include "support/screenshot.h"
#include "ui/facts/facts_entry_model.h"
#include "ui/facts/facts_entry_window.h"
#include "ui/facts/facts_table.h"

#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QLineEdit>
#include <QPalette>

namespace {

using Model = FactsEntryModel;

// The main window on a small family whose facts are partly missing, with the quick-entry list
// opened from the menu bar and driven by the keyboard.
class FactsEntryFlow : public WindowHarness {
protected:
    // 佐藤 一郎 (A01) and his children 花子 and 次郎; 次郎's facts are complete. His wife 鈴木
    // 幸子 comes with the "先々代" and "先代" rows of her family. `older`: the file is one an
    // older program wrote, without the fact columns.
    // `more`: a statement run on the file after those rows are written.
    void openSato(bool older = false, const char* more = nullptr) {
        openFamily([older, more](FamilyFile& file) {
            file.execute(q("UPDATE \"登録\" SET \"氏名(姓)\" = '佐藤', \"名\" = '一郎', "
                           "\"連帯者(1)\" = 'BA01_010101', \"連帯者(1)名\" = '幸子', "
                           "\"生年月日\" = '昭和5年3月12日' WHERE \"当事者\" = 'A01'"));
            insertPerson(file, "A0101", "佐藤", "花子");
            insertPerson(file, "A0102", "佐藤", "次郎");
            insertPerson(file, "BA01_01", "先々代", nullptr);
            insertPerson(file, "BA01_0101", "先代", nullptr);
            insertPerson(file, "BA01_010101", "鈴木", "幸子", q("A01"), q("一郎"));
            file.execute(q("UPDATE \"登録\" SET \"性別\" = '男', \"姓よみ\" = 'さとう', "
                           "\"名よみ\" = 'じろう' WHERE \"当事者\" = 'A0102'"));
            if (older) {
                for (int c = kBaseColumnCount; c < kColumnCount; ++c) {
                    file.execute(QStringLiteral("ALTER TABLE \"登録\" DROP COLUMN \"%1\"")
                                     .arg(columnName(static_cast<Column>(c))));
                }
                file.execute(q("PRAGMA user_version = 0"));
            }
            if (more != nullptr) {
                file.execute(q(more));
            }
        });
    }

    // Opens the list as a user does, from the menu bar's ツール menu.
    void openList() {
        auto* entry = window->findChild<QAction*>(q("Menu_FactsQuickEntry"));
        ASSERT_NE(entry, nullptr);
        ASSERT_TRUE(entry->isEnabled());
        entry->trigger();
        list = qobject_cast<FactsEntryWindow*>(gui::shownWindow(q("frmFactsEntry")));
        ASSERT_NE(list, nullptr);
        list->activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(list));
        table = list->table();
        model = qobject_cast<Model*>(table->model());
        table->setFocus();
    }

    QStringList names() const {
        QStringList shown;
        for (int row = 0; row < model->rowCount(); ++row) {
            shown.append(model->name(row));
        }
        return shown;
    }
    QString cell(int row, int column) const { return model->index(row, column).data().toString(); }
    bool edited(int row, int column) const {
        return model->index(row, column).data(Model::EditedRole).toBool();
    }
    void key(Qt::Key which) { QTest::keyClick(table, which); }
    // A key that types `text` (m, f, お, め), as a keyboard or a kana keyboard sends it.
    void typeKey(const char* text) {
        QTest::sendKeyEvent(QTest::Click, table, Qt::Key_unknown, q(text), Qt::NoModifier);
    }
    // Types a reading into the current cell with an input method and ends it with Enter.
    void enterReading(const char* text) {
        gui::type(table, q(text));
        // The editor, found by name: a tool window gets no focus of its own offscreen.
        auto* editor = table->findChild<QLineEdit*>(q("Editor_Reading"));
        ASSERT_NE(editor, nullptr);
        EXPECT_EQ(editor->text(), q(text));
        QTest::keyClick(editor, Qt::Key_Return);
        QCoreApplication::processEvents(); // the delegate ends the edit after the key
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
    void expectAt(int row, int column) {
        EXPECT_EQ(table->currentIndex(), model->index(row, column));
    }
    QString storedFact(const char* code, Column column) {
        return stored(code, columnName(column).toUtf8().constData());
    }

    FactsEntryWindow* list = nullptr;
    FactsTable* table = nullptr;
    Model* model = nullptr;
};

TEST_F(FactsEntryFlow, ListsThoseMissingFactsMainLineageFirstWithoutPlaceholders) {
    openSato();
    openList();
    // 次郎 is complete; the "先々代" and "先代" rows stand for no one.
    EXPECT_EQ(names(), (QStringList{q("佐藤 一郎"), q("佐藤 花子"), q("鈴木 幸子")}));
    EXPECT_EQ(cell(0, Model::BirthColumn), q("昭和5年3月12日"));
    expectAt(0, Model::SexColumn);
    typeKey("m");
    saveScreenshot(list, q("facts_entry_list"));

    const QPalette original = QApplication::palette();
    QApplication::setPalette(darkDesktopPalette());
    QCoreApplication::processEvents(); // the widgets hear of the new palette
    saveScreenshot(list, q("facts_entry_list_dark"));
    QApplication::setPalette(original);
}

TEST_F(FactsEntryFlow, KeyboardEntriesOfTwoRowsSaveAsOneUndoStepThatUndoGivesBack) {
    openSato();
    openList();
    typeKey("m");
    EXPECT_EQ(cell(0, Model::SexColumn), q("男"));
    key(Qt::Key_Tab);
    expectAt(0, Model::SurnameReadingColumn);
    enterReading("サトウ"); // katakana, kept as hiragana
    expectAt(0, Model::GivenNameReadingColumn);
    enterReading("いちろう");
    expectAt(1, Model::SexColumn); // Enter went on to the next row
    typeKey("め");
    EXPECT_EQ(cell(1, Model::SexColumn), q("女"));
    key(Qt::Key_Space); // 女 → unknown → 男
    key(Qt::Key_Space);
    EXPECT_EQ(cell(1, Model::SexColumn), q("男"));
    typeKey("f");
    EXPECT_EQ(cell(1, Model::SexColumn), q("女"));
    EXPECT_EQ(cell(0, Model::SurnameReadingColumn), q("さとう"));
    EXPECT_TRUE(edited(0, Model::GivenNameReadingColumn));
    // Nothing is written before 保存.
    EXPECT_EQ(storedFact("A01", Column::Sex), q("<null>"));

    gui::clickButton(list, q("Command_SaveFacts"));
    EXPECT_EQ(storedFact("A01", Column::Sex), q("男"));
    EXPECT_EQ(storedFact("A01", Column::SurnameReading), q("さとう"));
    EXPECT_EQ(storedFact("A01", Column::GivenNameReading), q("いちろう"));
    EXPECT_EQ(storedFact("A0101", Column::Sex), q("女"));
    // A reading the user did not enter is not written, proposed or not.
    EXPECT_EQ(storedFact("A0101", Column::SurnameReading), q("<null>"));
    EXPECT_TRUE(prompter.messages.isEmpty()) << prompter.messages.join(q("\n")).toStdString();
    // 一郎 is complete now; 花子 still lacks her readings.
    EXPECT_EQ(names(), (QStringList{q("佐藤 花子"), q("鈴木 幸子")}));
    EXPECT_FALSE(model->hasEdits());

    // One undo takes back both rows.
    auto* undo = find<MainToolBar>(q("tbToolBar"))->findChild<QAction*>(q("Undo"));
    ASSERT_NE(undo, nullptr);
    EXPECT_TRUE(undo->toolTip().contains(q("性別・よみ 2人"))) << undo->toolTip().toStdString();
    pressToolbar("Undo");
    EXPECT_EQ(storedFact("A01", Column::Sex), q("<null>"));
    EXPECT_EQ(storedFact("A01", Column::SurnameReading), q("<null>"));
    EXPECT_EQ(storedFact("A0101", Column::Sex), q("<null>"));
    EXPECT_FALSE(undo->isEnabled());
    QCoreApplication::processEvents(); // the list follows the undo
    EXPECT_EQ(names(), (QStringList{q("佐藤 一郎"), q("佐藤 花子"), q("鈴木 幸子")}));
}

TEST_F(FactsEntryFlow, CtrlSSavesAsTheButtonDoesThoughTheMainWindowHasCtrlSToo) {
    openSato();
    openList();
    typeKey("m");
    key(Qt::Key_Tab);
    enterReading("さとう");
    QTest::keySequence(table, QKeySequence::Save);
    EXPECT_EQ(storedFact("A01", Column::Sex), q("男"));
    EXPECT_EQ(storedFact("A01", Column::SurnameReading), q("さとう"));
    EXPECT_FALSE(model->hasEdits());
    EXPECT_TRUE(prompter.messages.isEmpty()) << prompter.messages.join(q("\n")).toStdString();
}

TEST_F(FactsEntryFlow, TheSexChoiceOpensByDoubleClickAndAChoiceMovesOn) {
    openSato();
    openList();
    gui::doubleClickItem(table, model->index(0, Model::SexColumn));
    auto* choice = table->findChild<QComboBox*>(q("Editor_Sex"));
    ASSERT_NE(choice, nullptr);
    choice->setCurrentIndex(choice->findData(q("女")));
    Q_EMIT choice->activated(choice->currentIndex());
    QCoreApplication::processEvents();
    EXPECT_EQ(cell(0, Model::SexColumn), q("女"));
    expectAt(0, Model::SurnameReadingColumn);
}

TEST_F(FactsEntryFlow, AReadingThatIsNotKanaIsRefusedNamingItsRowAndNothingIsWritten) {
    openSato();
    openList();
    typeKey("m");
    key(Qt::Key_Down);
    key(Qt::Key_Right);
    expectAt(1, Model::SurnameReadingColumn);
    enterReading("sato");
    EXPECT_TRUE(model->index(1, Model::SurnameReadingColumn).data(Model::InvalidRole).toBool());
    gui::clickButton(list, q("Command_SaveFacts"));
    ASSERT_EQ(prompter.messages.size(), 1);
    EXPECT_TRUE(prompter.messages.front().contains(q("2行目（佐藤 花子）の姓よみ「sato」")))
        << prompter.messages.front().toStdString();
    EXPECT_EQ(storedFact("A01", Column::Sex), q("<null>"));
    EXPECT_TRUE(list->isVisible());
    EXPECT_TRUE(model->hasEdits());
    saveScreenshot(list, q("facts_entry_refused_reading"));
}

TEST_F(FactsEntryFlow, ClosingWithEntriesAsksAndKeepsSavesOrDropsThemAsAnswered) {
    openSato();
    openList();
    typeKey("m");
    prompter.queuePendingEditsAnswer(Prompter::PendingEdits::Cancel);
    gui::clickButton(list, q("Command_CloseFacts"));
    EXPECT_TRUE(list->isVisible());
    EXPECT_EQ(cell(0, Model::SexColumn), q("男"));
    EXPECT_EQ(storedFact("A01", Column::Sex), q("<null>"));

    prompter.queuePendingEditsAnswer(Prompter::PendingEdits::Discard);
    gui::clickButton(list, q("Command_CloseFacts"));
    EXPECT_FALSE(list->isVisible());
    EXPECT_EQ(storedFact("A01", Column::Sex), q("<null>"));

    openList();
    EXPECT_FALSE(model->hasEdits());
    typeKey("f");
    prompter.queuePendingEditsAnswer(Prompter::PendingEdits::Save);
    gui::clickButton(list, q("Command_CloseFacts"));
    EXPECT_FALSE(list->isVisible());
    EXPECT_EQ(storedFact("A01", Column::Sex), q("女"));
    EXPECT_EQ(prompter.messages.size(), 3); // the three questions, nothing else
}

TEST_F(FactsEntryFlow, EntriesLeftWhenTheFamilyClosesAreOfferedForSaving) {
    openSato();
    openList();
    typeKey("m");
    prompter.queueAnswer(true);
    pressToolbar("END");
    EXPECT_FALSE(list->isVisible());
    ASSERT_EQ(prompter.messages.size(), 1);
    EXPECT_TRUE(prompter.messages.front().contains(q("家系図を閉じる前に保存しますか")));
    EXPECT_EQ(TempFamily::column(path, q("性別")).front(), q("男"));
    EXPECT_EQ(prompter.questionsDefaultingToNo.size(), 0);
}

TEST_F(FactsEntryFlow, FollowsAnUndoElsewhereKeepingTheEntriesNotYetSaved) {
    openSato();
    openList();
    typeKey("m");
    gui::clickButton(list, q("Command_SaveFacts"));
    EXPECT_EQ(names(), (QStringList{q("佐藤 一郎"), q("佐藤 花子"), q("鈴木 幸子")}));
    // 花子, the second row: an entry not saved yet.
    key(Qt::Key_Down);
    typeKey("f");
    pressToolbar("Undo");
    QCoreApplication::processEvents();
    EXPECT_EQ(storedFact("A01", Column::Sex), q("<null>"));
    const int hanako = model->rowOf(model->person(1));
    ASSERT_EQ(model->name(hanako), q("佐藤 花子"));
    EXPECT_EQ(cell(hanako, Model::SexColumn), q("女"));
    EXPECT_TRUE(edited(hanako, Model::SexColumn));
    EXPECT_EQ(cell(0, Model::SexColumn), QString()); // the undone save shows again as missing
    // The cell the user was on stays current.
    expectAt(hanako, Model::SexColumn);
}

TEST_F(FactsEntryFlow, AnOlderFamilyIsListedWholeAndSavedAfterItsMigration) {
    openSato(true);
    openList();
    // Nobody has any fact: 次郎 is listed too.
    EXPECT_EQ(names(),
              (QStringList{q("佐藤 一郎"), q("佐藤 花子"), q("佐藤 次郎"), q("鈴木 幸子")}));
    typeKey("m");
    gui::clickButton(list, q("Command_SaveFacts"));
    EXPECT_EQ(storedFact("A01", Column::Sex), q("男"));
    // Opening told of the migration; the save itself said nothing.
    ASSERT_EQ(prompter.messages.size(), 1);
    EXPECT_TRUE(prompter.messages.front().contains(q("新しい形式に更新しました")));
    // The undo takes back the entry, not the migration that opening made.
    pressToolbar("Undo");
    EXPECT_EQ(storedFact("A01", Column::Sex), q("<null>"));
    EXPECT_TRUE(window->records()->file().hasColumn(Column::GivenNameReading));
}

// Proposals come from the system's kanji dictionary: shown greyed, written only once taken.
class FactsProposalFlow : public FactsEntryFlow {
protected:
    void SetUp() override {
        if (systemKanjiReader() == nullptr) {
            GTEST_SKIP() << "no kanji dictionary on this system";
        }
    }
};

TEST_F(FactsProposalFlow, ProposalsAreWrittenOnlyWhenTaken) {
    openSato();
    openList();
    const QModelIndex surname = model->index(0, Model::SurnameReadingColumn);
    EXPECT_EQ(surname.data().toString(), q("さとう"));
    EXPECT_TRUE(surname.data(Model::ProposalRole).toBool());
    EXPECT_EQ(cell(2, Model::SurnameReadingColumn), q("すずき"));

    // Saving a sex alone writes no proposal.
    typeKey("m");
    gui::clickButton(list, q("Command_SaveFacts"));
    EXPECT_EQ(storedFact("A01", Column::Sex), q("男"));
    EXPECT_EQ(storedFact("A01", Column::SurnameReading), q("<null>"));
    EXPECT_EQ(storedFact("A01", Column::GivenNameReading), q("<null>"));

    // Enter on a proposed cell takes it; 候補を採用 takes those of the selected rows.
    table->setCurrentIndex(model->index(0, Model::SurnameReadingColumn));
    key(Qt::Key_Return);
    EXPECT_TRUE(edited(0, Model::SurnameReadingColumn));
    EXPECT_FALSE(edited(0, Model::GivenNameReadingColumn));
    const int suzuki = 2;
    const QString givenNameProposal = cell(suzuki, Model::GivenNameReadingColumn);
    table->selectionModel()->select(model->index(suzuki, Model::NameColumn),
                                    QItemSelectionModel::ClearAndSelect);
    saveScreenshot(list, q("facts_entry_proposals"));
    gui::clickButton(list, q("Command_AcceptProposals"));
    EXPECT_TRUE(edited(suzuki, Model::SurnameReadingColumn));
    EXPECT_TRUE(edited(suzuki, Model::GivenNameReadingColumn));
    gui::clickButton(list, q("Command_SaveFacts"));
    EXPECT_EQ(storedFact("A01", Column::SurnameReading), q("さとう"));
    EXPECT_EQ(storedFact("A01", Column::GivenNameReading), q("<null>"));
    EXPECT_EQ(storedFact("BA01_010101", Column::SurnameReading), q("すずき"));
    // Whatever the dictionary reads 幸子 as, what was shown is what is written.
    ASSERT_FALSE(givenNameProposal.isEmpty());
    EXPECT_EQ(storedFact("BA01_010101", Column::GivenNameReading), givenNameProposal);
}

// 一郎 died, 花子's 没年月日 says 死亡, 幸子 died with her four facts recorded, 次郎 lives.
TEST_F(FactsEntryFlow, TheBuddhistFactsOfTheDeadAreEnteredBesideASexNotYetSavedAndUndoneAsOne) {
    openSato(false,
             "UPDATE \"登録\" SET \"没年月日\" = CASE \"当事者\" WHEN 'A01' THEN '平成10年5月6日' "
             "WHEN 'A0101' THEN '死亡' WHEN 'BA01_010101' THEN '令和2年1月2日' END, "
             "\"戒名\" = CASE \"当事者\" WHEN 'BA01_010101' THEN '釋尼妙幸' END, "
             "\"墓所\" = CASE \"当事者\" WHEN 'BA01_010101' THEN '鈴木家墓所' END, "
             "\"菩提寺\" = CASE \"当事者\" WHEN 'BA01_010101' THEN '西光寺' END, "
             "\"宗派\" = CASE \"当事者\" WHEN 'BA01_010101' THEN '浄土宗' END");
    openList();
    typeKey("m"); // 一郎's sex, not saved yet

    auto* facts = list->findChild<QComboBox*>(q("Combo_FactsKind"));
    ASSERT_NE(facts, nullptr);
    facts->setCurrentIndex(1);
    Q_EMIT facts->activated(1);
    QCoreApplication::processEvents();
    EXPECT_EQ(list->windowTitle(), q("仏事の一括入力"));
    EXPECT_EQ(names(), (QStringList{q("佐藤 一郎"), q("佐藤 花子")}));
    const struct {
        int column;
        bool shown;
    } columns[] = {{Model::SexColumn, false},  {Model::GivenNameReadingColumn, false},
                   {Model::DeathColumn, true}, {Model::BuddhistNameColumn, true},
                   {Model::SectColumn, true},  {Model::BirthColumn, false}};
    for (const auto& c : columns) {
        EXPECT_EQ(!table->isColumnHidden(c.column), c.shown) << c.column;
    }
    EXPECT_EQ(cell(1, Model::DeathColumn), q("死亡"));
    // The row of 一郎 stays where it was, on its first fact to fill.
    expectAt(0, Model::BuddhistNameColumn);
    const char* typed[] = {"釋浄信", "浜松市 海福寺墓地", "海福寺", " 浄土真宗本願寺派 "};
    for (const char* text : typed) {
        gui::type(table, q(text));
        auto* editor = table->findChild<QLineEdit*>(q("Editor_Fact"));
        ASSERT_NE(editor, nullptr) << text;
        QTest::keyClick(editor, Qt::Key_Return);
        QCoreApplication::processEvents();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
    // The last fact of a row goes on to the first of the next.
    expectAt(1, Model::BuddhistNameColumn);
    saveScreenshot(list, q("facts_entry_buddhist"));
    QPalette original = QApplication::palette();
    QApplication::setPalette(darkDesktopPalette());
    QCoreApplication::processEvents();
    saveScreenshot(list, q("facts_entry_buddhist_dark"));
    QApplication::setPalette(original);

    gui::clickButton(list, q("Command_SaveFacts"));
    EXPECT_TRUE(prompter.messages.isEmpty()) << prompter.messages.join(q("\n")).toStdString();
    const std::pair<Column, const char*> expected[] = {
        {Column::Sex, "男"},
        {Column::BuddhistName, "釋浄信"},
        {Column::Grave, "浜松市 海福寺墓地"},
        {Column::FamilyTemple, "海福寺"},
        {Column::Sect, "浄土真宗本願寺派"},
    };
    for (const auto& [column, value] : expected) {
        EXPECT_EQ(storedFact("A01", column), q(value)) << columnName(column).toStdString();
    }
    // 一郎 is complete; 花子 still lacks hers.
    EXPECT_EQ(names(), (QStringList{q("佐藤 花子")}));
    auto* undo = find<MainToolBar>(q("tbToolBar"))->findChild<QAction*>(q("Undo"));
    EXPECT_TRUE(undo->toolTip().contains(q("性別・よみ・仏事 1人")))
        << undo->toolTip().toStdString();
    pressToolbar("Undo");
    for (const auto& [column, value] : expected) {
        EXPECT_EQ(storedFact("A01", column), q("<null>")) << columnName(column).toStdString();
    }
    QCoreApplication::processEvents();
    EXPECT_EQ(names(), (QStringList{q("佐藤 一郎"), q("佐藤 花子")}));

    // Back to the sex and readings: the list asks for those again.
    facts->setCurrentIndex(0);
    Q_EMIT facts->activated(0);
    EXPECT_EQ(list->windowTitle(), q("性別・よみの一括入力"));
    EXPECT_EQ(names(), (QStringList{q("佐藤 一郎"), q("佐藤 花子"), q("鈴木 幸子")}));
    EXPECT_FALSE(table->isColumnHidden(Model::SexColumn));
    EXPECT_TRUE(table->isColumnHidden(Model::BuddhistNameColumn));
}

} // namespace
