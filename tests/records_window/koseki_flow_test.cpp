// 「戸籍の入力」 in the main window, driven through its widgets: a 除籍 listing five persons of
// the family entered in one form and saved as one undo step; each person, selected in the
// tree, shows the document and its chain; the chain is walked with the form's buttons.
#include "main/window_harness.h"
#include "records/koseki.h"
#include "store/change_history.h"
#include "support/dark_palette.h"
#include "support/gui_driver.h"
#include "support/screenshot.h"
#include "tree/grid_rows.h"
#include "ui/records/koseki_window.h"
#include "ui/shared/prompter.h"

#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPalette>
#include <QPlainTextEdit>
#include <QTabWidget>
#include <QTableWidget>
#include <QTemporaryDir>
#include <QTreeWidget>
#include <optional>

namespace {

// Each test starts from a family of 太郎 (A01) and four more persons, with the 戸籍の入力 form already
// open. form and entries point into that form for the helpers to share.
class KosekiFlow : public WindowHarness {
protected:
    void SetUp() override {
        // The callback edits the family's file: A01 is given his name and four persons are
        // inserted, so that each row's person list has codes to pick.
        openFamily([](FamilyFile& file) {
            file.execute(q("UPDATE \"登録\" SET \"氏名(姓)\" = '佐藤', \"名\" = '太郎' "
                           "WHERE \"当事者\" = 'A01'"));
            insertPerson(file, "A0101", "佐藤", "一郎");
            insertPerson(file, "A0102", "佐藤", "二郎");
            insertPerson(file, "A0103", "佐藤", "花子");
            insertPerson(file, "A0104", "佐藤", "三郎");
        });
        // Once a family is open the menu action must be enabled. Triggering it shows the form,
        // which is then found by its object name frmKoseki.
        auto* entry = window->findChild<QAction*>(q("Menu_KosekiEntry"));
        ASSERT_NE(entry, nullptr);
        ASSERT_TRUE(entry->isEnabled());
        entry->trigger();
        form = qobject_cast<KosekiWindow*>(gui::shownWindow(q("frmKoseki")));
        ASSERT_NE(form, nullptr);
        entries = form->findChild<QTableWidget*>(q("tblEntries"));
    }

    // The uid is read from the person's stored PersonUid column. A row's person combo keys its
    // items by this uid, so addRow looks the person up by it.
    QString uidOf(const char* code) {
        return stored(code, columnName(Column::PersonUid).toUtf8().constData());
    }
    // The box is cleared first, so the typed text replaces whatever the form showed before rather
    // than adding to it.
    void typeInto(const char* box, const char* text) {
        auto* edit = form->findChild<QLineEdit*>(q(box));
        ASSERT_NE(edit, nullptr);
        edit->clear();
        gui::type(edit, q(text));
    }
    // A new row: the person picked from the family, the 身分事項 typed into its cell.
    void addRow(const char* code, const char* particulars) {
        // The new row is taken to be the table's last.
        gui::clickButton(form, q("btnAddRow"));
        const int row = entries->rowCount() - 1;
        auto* person = qobject_cast<QComboBox*>(entries->cellWidget(row, 0));
        ASSERT_NE(person, nullptr);
        // With a null code the lookup is for an empty uid. If no item holds that, findData gives
        // -1 and the combo is left with nothing chosen.
        person->setCurrentIndex(person->findData(code == nullptr ? QString() : uidOf(code)));
        // Column 2 is the 身分事項 cell. editItem opens the delegate's line edit inside the viewport,
        // where the next line finds it.
        entries->setCurrentCell(row, 2);
        entries->editItem(entries->item(row, 2));
        auto* editor = entries->viewport()->findChild<QLineEdit*>();
        ASSERT_NE(editor, nullptr);
        gui::type(editor, q(particulars));
        // Return commits the text. The posted events let the delegate close the editor, and the
        // deferred delete removes it. Otherwise the next addRow's findChild could find the old
        // editor instead of the new one.
        QTest::keyClick(editor, Qt::Key_Return);
        QCoreApplication::processEvents(); // the delegate ends the edit after the key
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
    // Flattens the side tree into lines: each top-level item is a document title, and each child
    // follows it indented by two spaces.
    QStringList personSources() {
        auto* tree = form->findChild<QTreeWidget*>(q("treePersonSources"));
        QStringList lines;
        for (int i = 0; i < tree->topLevelItemCount(); ++i) {
            const QTreeWidgetItem* item = tree->topLevelItem(i);
            lines.append(item->text(0));
            for (int c = 0; c < item->childCount(); ++c) {
                lines.append(q("  ") + item->child(c)->text(0));
            }
        }
        return lines;
    }
    QString shownDomicile() { return form->findChild<QLineEdit*>(q("txtDomicile"))->text(); }
    // The tooltip on the given-name cell of the first details grid lists the 戸籍 the shown person
    // appears in. It is empty when there are none.
    QString givenNameTip() {
        return details(0).indexAt(grid_row::kGivenName, 1).data(Qt::ToolTipRole).toString();
    }
    // Counted from a fresh read of the file, not from the form's list.
    size_t documentCount() { return koseki::readAll(window->records()->file()).size(); }

    KosekiWindow* form = nullptr;
    QTableWidget* entries = nullptr;
};

TEST_F(KosekiFlow, AFivePersonRemovedRegisterInOneFormEachPersonShowsItAndTheChain) {
    // The older document first: the 改製原戸籍 the 除籍 came from.
    auto* kind = form->findChild<QComboBox*>(q("cmbKind"));
    // The first document saved is the older one, which the 除籍 will point back to. It holds only
    // A01's birth row.
    kind->setCurrentIndex(kind->findText(q("改製原戸籍")));
    typeInto("txtDomicile", "静岡県浜松市元城町五番地");
    form->findChild<QComboBox*>(q("cmbHeadTitle"))->setCurrentText(q("戸主"));
    typeInto("txtHead", "佐藤源蔵");
    typeInto("txtPreviousText", "静岡県敷知郡 佐藤源兵衛");
    addRow("A01", "明治30年1月2日出生");
    gui::clickButton(form, q("btnSave"));
    ASSERT_TRUE(prompter.messages.isEmpty()) << prompter.messages.join(q("\n")).toStdString();

    gui::clickButton(form, q("btnNew"));
    kind->setCurrentIndex(kind->findText(q("除籍")));
    typeInto("txtDomicile", "東京都千代田区一番町一番地");
    typeInto("txtHead", "佐藤太郎");
    typeInto("txtCompiled", "昭和3年5月1日");
    typeInto("txtClosed", "昭和45年3月2日");
    auto* previous = form->findChild<QComboBox*>(q("cmbPrevious"));
    // Index 1 links the new 除籍 to the 改製原戸籍 saved above. The previousUid check further down shows
    // this link.
    previous->setCurrentIndex(1);
    typeInto("txtNextText", "神奈川県横浜市");
    typeInto("txtObtainedFrom", "千代田区役所");
    addRow("A01", "昭和3年5月1日静岡県浜松市から転籍");
    addRow("A0101", "大正12年4月1日出生");
    addRow("A0102", "昭和2年8月9日出生");
    addRow("A0103", "昭和20年3月1日婚姻除籍");
    addRow("A0104", "昭和5年出生");
    saveScreenshot(form, q("koseki_entry_form"));
    gui::clickButton(form, q("btnSave"));
    ASSERT_TRUE(prompter.messages.isEmpty()) << prompter.messages.join(q("\n")).toStdString();
    // The five rows and the document header form a single undo step, labelled with the document's
    // title.
    EXPECT_EQ(ChangeHistory::of(*window->records())->undoLabel(),
              q("戸籍 除籍謄本 本籍 東京都千代田区一番町一番地 筆頭者 佐藤太郎"));

    const auto documents = koseki::readAll(window->records()->file());
    // Documents come in the order they were saved, and entries in row order, so entries[3] is the
    // fourth row, 花子's.
    ASSERT_EQ(documents.size(), 2U);
    ASSERT_EQ(documents[1].entries.size(), 5U);
    EXPECT_EQ(documents[1].entries[3].personUid, uidOf("A0103"));
    EXPECT_EQ(documents[1].entries[3].name, q("花子"));
    EXPECT_EQ(documents[1].entries[3].particulars, q("昭和20年3月1日婚姻除籍"));
    EXPECT_EQ(documents[1].previousUid, documents[0].uid);
    // The chain reads: the typed previous text, the linked older document, this document in
    // brackets, and the typed next text.
    EXPECT_EQ(form->findChild<QLabel*>(q("lblChain"))->text(),
              q("従前: 静岡県敷知郡 佐藤源兵衛 → 改製原戸籍謄本 本籍 静岡県浜松市元城町五番地 "
                "戸主 佐藤源蔵 → 【除籍謄本 本籍 東京都千代田区一番町一番地 筆頭者 佐藤太郎】 → "
                "転籍先: 神奈川県横浜市"));

    const QString chain =
        q("  つながり: 従前: 静岡県敷知郡 佐藤源兵衛 → 改製原戸籍謄本 本籍 "
          "静岡県浜松市元城町五番地 戸主 佐藤源蔵 → 【除籍謄本 本籍 "
          "東京都千代田区一番町一番地 筆頭者 佐藤太郎】 → 転籍先: 神奈川県横浜市");
    const struct {
        const char* code;
        const char* particulars;
    } persons[] = {{"A0101", "大正12年4月1日出生"},
                   {"A0102", "昭和2年8月9日出生"},
                   {"A0103", "昭和20年3月1日婚姻除籍"},
                   {"A0104", "昭和5年出生"}};
    // Each child is listed only in the 除籍, so the side tree shows exactly one title, its 身分事項 and
    // the chain line.
    for (const auto& person : persons) {
        SCOPED_TRACE(person.code);
        clickNode(0, person.code);
        EXPECT_EQ(personSources(),
                  QStringList({q("除籍謄本 本籍 東京都千代田区一番町一番地 筆頭者 佐藤太郎"),
                               q("  身分事項: ") + q(person.particulars), chain}));
        // The details table lists them on its given name.
        EXPECT_EQ(details(0).indexAt(grid_row::kGivenName, 1).data(Qt::ToolTipRole).toString(),
                  q("この人の戸籍: 1 通\n・除籍謄本 本籍 東京都千代田区一番町一番地 筆頭者 "
                    "佐藤太郎\n　身分事項: ") +
                      q(person.particulars));
    }
    // A01 appears in both documents, so the tooltip counts 2 and lists the older document first.
    clickNode(0, "A01");
    EXPECT_TRUE(
        details(0)
            .indexAt(grid_row::kGivenName, 1)
            .data(Qt::ToolTipRole)
            .toString()
            .startsWith(q("この人の戸籍: 2 通\n・改製原戸籍謄本 本籍 静岡県浜松市元城町五番地 "
                          "戸主 佐藤源蔵\n　身分事項: 明治30年1月2日出生\n・除籍謄本")));
    const QStringList top = personSources();
    // There are three lines per document (title, 身分事項, つながり), so two documents give 6. top[4] is
    // the second document's 身分事項.
    ASSERT_EQ(top.size(), 6);
    EXPECT_EQ(top[0], q("改製原戸籍謄本 本籍 静岡県浜松市元城町五番地 戸主 佐藤源蔵"));
    EXPECT_EQ(top[1], q("  身分事項: 明治30年1月2日出生"));
    EXPECT_EQ(top[4], q("  身分事項: 昭和3年5月1日静岡県浜松市から転籍"));
    // The person menu brings his documents to the front.
    window->findChild<QAction*>(q("Menu_PersonKoseki"))->trigger();
    // Tab 1 of the side tabs holds the person's sources.
    EXPECT_EQ(form->findChild<QTabWidget*>(q("tabSide"))->currentIndex(), 1);
    saveScreenshot(form, q("koseki_person_sources"));
    // The palette is swapped only for the dark screenshot, then restored so that later screenshots
    // and tests see the original.
    QPalette original = QApplication::palette();
    QApplication::setPalette(darkDesktopPalette());
    QCoreApplication::processEvents(); // the widgets hear of the new palette
    saveScreenshot(form, q("koseki_person_sources_dark"));
    QApplication::setPalette(original);

    // The chain, walked back and forth with the form's buttons.
    gui::clickButton(form, q("btnOpenPrevious"));
    EXPECT_EQ(shownDomicile(), q("静岡県浜松市元城町五番地"));
    EXPECT_FALSE(form->findChild<QWidget*>(q("btnOpenPrevious"))->isEnabled());
    gui::clickButton(form, q("btnOpenNext"));
    EXPECT_EQ(shownDomicile(), q("東京都千代田区一番町一番地"));
    // Going forward reloads the 除籍 with all five of its rows.
    EXPECT_EQ(entries->rowCount(), 5);
    // Its 転籍先 is not held: only written.
    EXPECT_FALSE(form->findChild<QWidget*>(q("btnOpenNext"))->isEnabled());
}

// A save with neither 本籍 nor 筆頭者 is refused with one message, and the row stays in the form.
TEST_F(KosekiFlow, ARefusedSaveKeepsTheFormAndAnUndoInTheMainWindowTakesTheDocumentBack) {
    addRow("A0101", "大正12年4月1日出生");
    gui::clickButton(form, q("btnSave"));
    ASSERT_EQ(prompter.messages.size(), 1);
    EXPECT_TRUE(prompter.messages[0].startsWith(q("戸籍の本籍か筆頭者を入力してください。")));
    EXPECT_EQ(entries->rowCount(), 1);

    typeInto("txtHead", "佐藤太郎");
    gui::clickButton(form, q("btnSave"));
    // Still one message, so the second save went through without a new prompt.
    ASSERT_EQ(prompter.messages.size(), 1);
    EXPECT_EQ(form->findChild<QListWidget*>(q("lstDocuments"))->count(), 1);
    // A0102 is in no document, so the tooltip has no value at all, rather than an empty string.
    clickNode(0, "A0102"); // listed nowhere: no line of 戸籍
    EXPECT_FALSE(details(0).indexAt(grid_row::kGivenName, 1).data(Qt::ToolTipRole).isValid());
    pressToolbar("Undo");
    // Back in front, the window shows the family as the undo left it.
    window->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(window.get()));
    form->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(form));
    EXPECT_EQ(form->findChild<QListWidget*>(q("lstDocuments"))->count(), 0);
}

TEST_F(KosekiFlow, ClosingWithTypingNotSavedAsksAndEachAnswerDoesWhatItSays) {
    using Answer = Prompter::PendingEdits;
    // This question, with its \r\n, is what every case with an answer expects as its first
    // message.
    const QString question = q("入力した内容が保存されていません。\r\n保存してから閉じますか。");
    const struct {
        const char* what;
        const char* head;             // typed into 筆頭者; empty: left alone
        const char* particulars;      // typed into a new row's cell; empty: no row
        bool blankRow;                // a row added and left blank
        bool leftInCell;              // the cell still being typed in when the form closes
        std::optional<Answer> answer; // none: no question at all
        bool closed;
        size_t saved;     // documents the family holds after
        const char* told; // the refusal told after the question; empty: none
    } cases[] = {
        {"nothing typed", "", "", false, false, std::nullopt, true, 0, ""},
        {"a blank row only", "", "", true, false, std::nullopt, true, 0, ""},
        {"cancel", "佐藤太郎", "大正12年4月1日出生", false, false, Answer::Cancel, false, 0, ""},
        {"discard", "佐藤太郎", "大正12年4月1日出生", false, false, Answer::Discard, true, 0, ""},
        {"save", "佐藤太郎", "大正12年4月1日出生", false, false, Answer::Save, true, 1, ""},
        {"save, by the window's frame with the cell still open", "佐藤一郎", "昭和2年出生", false,
         true, Answer::Save, true, 2, ""},
        {"save refused", "", "昭和5年出生", false, false, Answer::Save, false, 2,
         "戸籍の本籍か筆頭者を入力してください。"},
    };
    // The saved counts add up across cases. "save" writes the first document, and the frame close
    // writes the second. The refused save leaves the count at 2.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // Each case on an empty form.
        if (form->isVisible()) {
            if (form->hasPendingEdits()) {
                prompter.queuePendingEditsAnswer(Answer::Discard);
            }
            form->close();
        }
        window->findChild<QAction*>(q("Menu_KosekiEntry"))->trigger();
        // btnNew makes each case start on an empty form, whatever the reopened form showed.
        gui::clickButton(form, q("btnNew"));
        prompter.messages.clear();
        if (*c.head != '\0') {
            typeInto("txtHead", c.head);
        }
        if (*c.particulars != '\0') {
            addRow("A0101", c.particulars);
        }
        if (c.blankRow) {
            gui::clickButton(form, q("btnAddRow"));
        }
        if (c.leftInCell) {
            // Typed again into the last cell, which the form closes on before the key ends it.
            const int row = entries->rowCount() - 1;
            // The cell's text is replaced by 昭和2年8月9日出生 without pressing Return. The final check
            // finds this text, not the 昭和2年出生 from the row, so the open editor's text is what gets
            // saved.
            entries->setCurrentCell(row, 2);
            entries->editItem(entries->item(row, 2));
            auto* editor = entries->viewport()->findChild<QLineEdit*>();
            ASSERT_NE(editor, nullptr);
            editor->selectAll();
            gui::type(editor, q("昭和2年8月9日出生"));
        }
        if (c.answer) {
            prompter.queuePendingEditsAnswer(*c.answer);
        }
        if (c.leftInCell) {
            form->close(); // as the window manager closes it: the cell keeps the keyboard
        } else {
            // The form's own close button, as opposed to the frame close used in the open-cell
            // case.
            gui::clickButton(form, q("btnClose"));
        }
        QCoreApplication::processEvents();
        EXPECT_EQ(form->isVisible(), !c.closed);
        EXPECT_EQ(documentCount(), c.saved);
        QStringList expected;
        if (c.answer) {
            expected.append(question);
        }
        if (*c.told != '\0') {
            // A refused save gives two messages: the question, then the refusal.
            ASSERT_EQ(prompter.messages.size(), 2);
            EXPECT_TRUE(prompter.messages[1].startsWith(q(c.told)));
        } else {
            EXPECT_EQ(prompter.messages, expected);
        }
        if (!c.closed) {
            // The typing is still there.
            EXPECT_EQ(form->findChild<QLineEdit*>(q("txtHead"))->text(), q(c.head));
            // The unsaved cell still holds what was typed. The refused case's 筆頭者 is empty,
            // matching its empty head.
            EXPECT_EQ(entries->item(entries->rowCount() - 1, 2)->text(), q(c.particulars));
        }
    }
    // Only the "save" case and the frame-close case reached the file, in that order.
    const auto documents = koseki::readAll(window->records()->file());
    ASSERT_EQ(documents.size(), 2U);
    EXPECT_EQ(documents[0].entries.at(0).particulars, q("大正12年4月1日出生"));
    EXPECT_EQ(documents[1].head, q("佐藤一郎"));
    EXPECT_EQ(documents[1].entries.at(0).particulars, q("昭和2年8月9日出生"));
}

TEST_F(KosekiFlow, OpeningAnotherDocumentOverTypingAsksFirst) {
    // The first document is saved, then the 本籍 is typed, so the form holds pending edits.
    typeInto("txtHead", "佐藤太郎");
    gui::clickButton(form, q("btnSave"));
    typeInto("txtDomicile", "東京都千代田区一番町一番地");
    // 新しい戸籍: cancelled, the typing stays; then dropped.
    prompter.queuePendingEditsAnswer(Prompter::PendingEdits::Cancel);
    // Cancel keeps the typing, and the list's selection stays on the saved document in row 0.
    gui::clickButton(form, q("btnNew"));
    EXPECT_EQ(shownDomicile(), q("東京都千代田区一番町一番地"));
    auto* list = form->findChild<QListWidget*>(q("lstDocuments"));
    EXPECT_EQ(list->currentRow(), 0);
    prompter.queuePendingEditsAnswer(Prompter::PendingEdits::Discard);
    gui::clickButton(form, q("btnNew"));
    EXPECT_EQ(form->findChild<QLineEdit*>(q("txtHead"))->text(), QString());
    // Both questions so far used the wording for opening another document, not the wording for
    // closing.
    ASSERT_EQ(prompter.messages.size(), 2);
    EXPECT_EQ(prompter.messages[0],
              q("入力した内容が保存されていません。\r\n保存してから別の戸籍を開きますか。"));
    // A click in the list over a new form's typing, saved first.
    typeInto("txtHead", "佐藤一郎");
    // The new form's typing is saved when the list is clicked. The click still opens row 0, 佐藤太郎,
    // and the file then holds 2 documents.
    prompter.queuePendingEditsAnswer(Prompter::PendingEdits::Save);
    gui::clickItem(list, list->model()->index(0, 0));
    EXPECT_EQ(form->findChild<QLineEdit*>(q("txtHead"))->text(), q("佐藤太郎"));
    EXPECT_EQ(documentCount(), 2U);
}

TEST_F(KosekiFlow, ClosingTheFamilyOffersToSaveTheTyping) {
    typeInto("txtHead", "佐藤太郎");
    addRow("A0101", "大正12年4月1日出生");
    // This answers yes to the offer to save the form's typing before the family closes.
    prompter.queueAnswer(true);
    window->returnToMenu();
    EXPECT_FALSE(form->isVisible());
    // Nothing of this family waits in the form for the next one.
    EXPECT_EQ(form->findChild<QLineEdit*>(q("txtHead"))->text(), QString());
    EXPECT_EQ(form->shownDocument(), QString());
    EXPECT_TRUE(prompter.messages.value(0).startsWith(
        q("戸籍の入力で入力した内容が、まだ保存されていません。")));
    // The file is opened again read-only at its path, to show that the save reached the disk.
    FamilyFile file = FamilyFile::openForReading(path);
    const auto documents = koseki::readAll(file);
    ASSERT_EQ(documents.size(), 1U);
    EXPECT_EQ(documents[0].entries.at(0).particulars, q("大正12年4月1日出生"));
}

TEST_F(KosekiFlow, AReadingAgainAfterAFailureKeepsTheTypingForTheSameFamily) {
    typeInto("txtHead", "佐藤太郎");
    addRow("A0101", "大正12年4月1日出生");
    // Reading the same family again hides the form without a question. Reopening the form brings
    // back the header and its single row.
    window->reopenFamily();
    EXPECT_FALSE(form->isVisible());
    EXPECT_TRUE(prompter.messages.isEmpty()) << prompter.messages.join(u'\n').toStdString();
    window->findChild<QAction*>(q("Menu_KosekiEntry"))->trigger();
    EXPECT_TRUE(form->isVisible());
    EXPECT_EQ(form->findChild<QLineEdit*>(q("txtHead"))->text(), q("佐藤太郎"));
    ASSERT_EQ(entries->rowCount(), 1);
    EXPECT_EQ(entries->item(0, 2)->text(), q("大正12年4月1日出生"));
}

TEST_F(KosekiFlow, TheGivenNameTooltipFollowsASaveAndARemovalInTheForm) {
    clickNode(0, "A0101");
    EXPECT_EQ(givenNameTip(), QString());
    typeInto("txtHead", "佐藤太郎");
    addRow("A0101", "大正12年4月1日出生");
    // The save updates the tooltip of the shown person directly.
    gui::clickButton(form, q("btnSave"));
    // No click in the tree between: the shown person's cell follows the save.
    EXPECT_EQ(givenNameTip(), q("この人の戸籍: 1 通\n・除籍謄本 筆頭者 佐藤太郎\n　身分事項: "
                                "大正12年4月1日出生"));
    // The cell is edited directly and saved again. The tooltip follows the new text.
    entries->item(0, 2)->setText(q("大正12年4月1日東京都で出生"));
    gui::clickButton(form, q("btnSave"));
    EXPECT_TRUE(givenNameTip().endsWith(q("東京都で出生"))) << givenNameTip().toStdString();
    // This confirms the delete question. Afterwards the person is listed nowhere, so the tooltip
    // is empty.
    prompter.queueAnswer(true);
    gui::clickButton(form, q("btnDelete"));
    EXPECT_EQ(givenNameTip(), QString());
}

// The listings a click shows are kept beside the rows: after every kind of change to the
// sources, a click shows what the file holds, as a fresh read of the documents tells it.
TEST_F(KosekiFlow, AClickAfterEachChangeOfTheSourcesShowsWhatTheFileHolds) {
    const QString uid = uidOf("A0101");
    // Builds the expected tooltip straight from the file, with two lines for each entry of this
    // person: one entry gives 2 lines and so "1 通".
    const auto fromFile = [&] {
        QStringList lines;
        for (const koseki::Document& document : koseki::readAll(window->records()->file())) {
            for (const koseki::Entry& entry : document.entries) {
                if (entry.personUid == uid) {
                    lines.append(q("・") + koseki::title(document));
                    lines.append(q("　身分事項: ") + entry.particulars);
                }
            }
        }
        return lines.isEmpty() ? QString()
                               : (q("この人の戸籍: %1 通\n").arg(lines.size() / 2) +
                                  lines.join(QLatin1Char('\n')));
    };
    // Clicking another person first makes the details for A0101 be built again, not reused.
    const auto clickedTip = [&] {
        clickNode(0, "A0102");
        clickNode(0, "A0101");
        return givenNameTip();
    };
    typeInto("txtHead", "佐藤太郎");
    addRow("A0101", "大正12年4月1日出生");
    gui::clickButton(form, q("btnSave"));
    const QString saved = fromFile();
    ASSERT_FALSE(saved.isEmpty());
    EXPECT_EQ(clickedTip(), saved);

    const struct {
        const char* step;
        bool listed;
    } steps[] = {{"Undo", false}, {"Redo", true}, {"Undo", false}, {"Redo", true}};
    for (const auto& step : steps) {
        pressToolbar(step.step);
        EXPECT_EQ(clickedTip(), fromFile()) << step.step;
        EXPECT_EQ(!fromFile().isEmpty(), step.listed) << step.step;
    }

    form->activateWindow();
    // This confirms the delete. Afterwards the file holds no entry for A0101, and the clicked
    // tooltip agrees.
    prompter.queueAnswer(true);
    gui::clickButton(form, q("btnDelete"));
    EXPECT_EQ(fromFile(), QString());
    EXPECT_EQ(clickedTip(), QString());

    // Read again from the file: the listings come with the rows.
    pressToolbar("Undo");
    window->reopenFamily();
    EXPECT_EQ(clickedTip(), saved);
}

TEST_F(KosekiFlow, F1InTheFormOpensTheHelpPageOfTheForm) {
    // The form in front, after the main window, as a user comes back to it.
    window->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(window.get()));
    form->activateWindow();
    // The platform's window is active before the widgets hear of it.
    ASSERT_TRUE(QTest::qWaitFor([this] { return QApplication::activeWindow() == form; }));
    // HelpContents is sent to a line edit inside the form. The help window shows the form's page,
    // and that page's text starts with its title.
    QTest::keySequence(form->findChild<QLineEdit*>(q("txtDomicile")), QKeySequence::HelpContents);
    EXPECT_TRUE(help.isVisible());
    EXPECT_EQ(help.shownPage(), HelpWindow::kKosekiPage);
    EXPECT_TRUE(help.findChild<QPlainTextEdit*>(q("Frame_%1").arg(HelpWindow::kKosekiPage))
                    ->toPlainText()
                    .startsWith(q("戸籍の入力\n")));
}

TEST_F(KosekiFlow, AChosenScanIsCopiedIntoThePhotoFolderBesideWhatIsThereAndSaved) {
    // The photo folder is created beside the family file under this name. It already holds a
    // 除籍.pdf with other bytes.
    const QString photos = family.folder() + q("sato写真");
    ASSERT_TRUE(QDir().mkpath(photos));
    QTemporaryDir desk;
    const auto put = [](const QString& path, const QByteArray& bytes) {
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(bytes);
    };
    put(photos + q("/除籍.pdf"), "a photo folder's own file");
    put(desk.filePath(q("除籍.pdf")), "%PDF-1.4 scan");
    QString chosen;
    // The hook stands in for the file dialog and returns whatever chosen holds. It is reset to
    // nullptr afterwards, so other tests are unaffected.
    KosekiWindow::chooseScanFile = [&chosen](QWidget*) { return chosen; };
    auto* scan = form->findChild<QLineEdit*>(q("txtScan"));

    const struct {
        const char* what;
        QString source;
        const char* field; // what the field shows after
        bool told;
    } cases[] = {
        {"the user cancels", QString(), "", false},
        {"a scan named as a file there", desk.filePath(q("除籍.pdf")), "除籍 (2).pdf", false},
        {"the same scan again", desk.filePath(q("除籍.pdf")), "除籍 (2).pdf", false},
        {"a file gone meanwhile", desk.filePath(q("消えた.pdf")), "除籍 (2).pdf", true},
    };
    // Cancel (an empty path) leaves the field empty. A name already taken is copied as "除籍
    // (2).pdf". The same scan again keeps that name, and the folder ends with 2 files, not 3. A
    // missing source brings one message naming it and leaves the field as it was.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        prompter.messages.clear();
        chosen = c.source;
        gui::clickButton(form, q("btnChooseScan"));
        EXPECT_EQ(scan->text(), q(c.field));
        EXPECT_EQ(prompter.messages.size(), c.told ? 1 : 0);
    }
    EXPECT_TRUE(prompter.messages.value(0).contains(q("消えた.pdf")));
    KosekiWindow::chooseScanFile = nullptr;
    // The folder's own file keeps its original bytes: the copy went beside it, not over it.
    QFile own(photos + q("/除籍.pdf"));
    ASSERT_TRUE(own.open(QIODevice::ReadOnly));
    EXPECT_EQ(own.readAll(), QByteArray("a photo folder's own file"));
    EXPECT_EQ(QDir(photos).entryList(QDir::Files).size(), 2);

    typeInto("txtHead", "佐藤太郎");
    gui::clickButton(form, q("btnSave"));
    const auto documents = koseki::readAll(window->records()->file());
    ASSERT_EQ(documents.size(), 1U);
    // The document saves the copied file's name, not the source path.
    EXPECT_EQ(documents[0].scanFile, q("除籍 (2).pdf"));
}

} // namespace
