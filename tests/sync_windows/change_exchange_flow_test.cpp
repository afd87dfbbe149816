// 「変更を書き出す…」 and 「変更を取り込む…」 in the main window, and the 「食い違い」 window,
// driven through their widgets: a cousin's copy writes its changes, this copy takes them in and
// shows them at once; a conflict is decided in the window and undone; a bad file is refused
// with the line named and nothing changed.
#include "main/window_harness.h"
#include "store/change_log_tables.h"
#include "support/dark_palette.h"
#include "support/screenshot.h"
#include "sync/change_file.h"
#include "sync/change_log.h"
#include "tree/command_step.h"
#include "tree/open_family.h"
#include "tree/overwrite_save.h"
#include "tree/registration.h"
#include "ui/sync/change_exchange_controller.h"
#include "ui/sync/conflict_marks.h"
#include "ui/sync/conflicts_controller.h"
#include "ui/sync/conflicts_window.h"

#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QSettings>
#include <QSignalSpy>
#include <QTimer>
#include <QTreeWidget>

namespace {

// This copy (SATO.MDB) and a cousin's copy of it (COUSIN.MDB): 太郎 with his sons 一郎 and
// 次郎, each person with the same 識別子 in both.
class ChangeExchangeFlow : public WindowHarness {
protected:
    void SetUp() override {
        path = family.write(q("sato.mdb"), {});
        {
            FamilyFile file = FamilyFile::open(path);
            insertPerson(file, "A0101", "佐藤", "一郎");
            insertPerson(file, "A0102", "佐藤", "次郎");
        }
        OpenFamily(path).records(); // every person gets his 識別子 once, for both copies
        cousin = family.folder() + q("cousin.mdb");
        ASSERT_TRUE(QFile::copy(path, cousin));
        family_sync::Author::setCurrent({QString(), q("installation-here")});
        QSettings().remove(q("author"));
        ChangeExchangeController::chooseTarget = [this](QWidget*, const QString& suggested) {
            suggestedTarget = suggested;
            return chosenFile;
        };
        ChangeExchangeController::chooseSource = [this](QWidget*, const QString&) {
            return chosenFile;
        };
        chosenFile = family.folder() + q("変更.jsonl");
    }
    void TearDown() override {
        window.reset();
        ChangeExchangeController::chooseTarget = nullptr;
        ChangeExchangeController::chooseSource = nullptr;
    }

    // A command on a copy that no window has open, as the cousin's own program runs it.
    static void edit(const QString& copy, const std::function<void(Records&)>& command) {
        OpenFamily open(copy);
        runAsStep(open.records(), StepName{q("上書登録"), {}, {}},
                  [&] { command(open.records()); });
    }
    static void remark(Records& records, const char* code, const char* text) {
        saveEdits(records, {PersonEdit{q(code), {{Column::Remarks, q(text)}}}});
    }
    // The cousin's changes, written by the program's own export.
    void exportCousin() {
        OpenFamily open(cousin);
        change_file::exportTo(open.records().file(), chosenFile, {.all = true});
    }

    void openWindow(const char* fileName) {
        state = AppState{};
        state.dataFolder = family.folder();
        state.familyFileName = q(fileName);
        state.photoFolderName = QString(q(fileName)).section(u'.', 0, 0) + q("写真");
        window = std::make_unique<MainWindow>(state, services, help);
        ASSERT_TRUE(window->start());
        window->activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(window.get()));
    }
    void menu(const char* command) {
        auto* entry = window->findChild<QAction*>(q("Menu_") + q(command));
        ASSERT_NE(entry, nullptr) << command;
        entry->trigger();
        QCoreApplication::processEvents();
    }
    ConflictsWindow* conflictsWindow() {
        return window->findChild<ConflictsWindow*>(q("frmConflicts"));
    }
    QTreeWidget* conflictList() {
        return conflictsWindow()->findChild<QTreeWidget*>(q("List_Conflicts"));
    }
    QPushButton* conflictCount() { return find<QPushButton>(q("Command_ConflictCount")); }
    bool marked(const char* code) {
        auto* marks = qobject_cast<ConflictMarks*>(treeView(0)->itemDelegate());
        return marks != nullptr && marks->marks(window->trees().tree(0).indexOf(q(code)));
    }
    QString lastMessage() const {
        return prompter.messages.isEmpty() ? QString() : prompter.messages.last();
    }

    QString cousin;
    QString chosenFile;
    QString suggestedTarget;
};

TEST_F(ChangeExchangeFlow, TheCousinsChangesTravelThroughTheMenusAndShowAtOnce) {
    // The cousin's copy: 次郎 became a carpenter, and 一郎 has a son.
    edit(cousin, [](Records& r) { remark(r, "A0102", "大工"); });
    edit(cousin, [](Records& r) {
        RowValues son;
        son[static_cast<size_t>(Column::Code)] = q("A010101");
        son[static_cast<size_t>(Column::Surname)] = q("佐藤");
        son[static_cast<size_t>(Column::GivenName)] = q("孫");
        registration::registerPersons(r, son, {});
    });

    // Written from the cousin's window: her name is asked once, the dialog offers the changes
    // since the last exchange or all of them.
    openWindow("COUSIN.MDB");
    prompter.queueText(q(" 従姉妹 "));
    bool offeredSinceLast = false;
    QTimer::singleShot(0, [&] {
        QWidget* dialog = gui::shownWindow(q("dlgExportChanges"));
        ASSERT_NE(dialog, nullptr);
        saveScreenshot(dialog, q("export_changes_dialog"));
        offeredSinceLast =
            dialog->findChild<QRadioButton*>(q("Option_SinceLastExport"))->isChecked();
        gui::clickButton(dialog, q("Command_ExportOk"));
    });
    menu("ExportChanges");
    EXPECT_TRUE(offeredSinceLast);
    EXPECT_EQ(family_sync::Author::current().name, q("従姉妹"));
    EXPECT_EQ(QSettings().value(q("author/name")).toString(), q("従姉妹"));
    EXPECT_TRUE(suggestedTarget.endsWith(q(".jsonl"))) << suggestedTarget.toStdString();
    EXPECT_TRUE(suggestedTarget.contains(q("COUSIN"))) << suggestedTarget.toStdString();
    EXPECT_TRUE(lastMessage().contains(q("変更 2 件を [ 変更.jsonl ] に書き出しました")))
        << lastMessage().toStdString();
    ASSERT_TRUE(QFile::exists(chosenFile));

    // The same again writes nothing new: the name is not asked twice.
    QTimer::singleShot(0, [] {
        gui::clickButton(gui::shownWindow(q("dlgExportChanges")), q("Command_ExportOk"));
    });
    const QString first = chosenFile;
    chosenFile = family.folder() + q("二回目.jsonl");
    menu("ExportChanges");
    chosenFile = first;
    EXPECT_TRUE(lastMessage().contains(q("前回書き出した後の変更はありません")))
        << lastMessage().toStdString();
    // All of them, for a copy that never had the first file: both again.
    QTimer::singleShot(0, [] {
        QWidget* dialog = gui::shownWindow(q("dlgExportChanges"));
        ASSERT_NE(dialog, nullptr);
        QTest::mouseClick(dialog->findChild<QRadioButton*>(q("Option_AllChanges")), Qt::LeftButton);
        gui::clickButton(dialog, q("Command_ExportOk"));
    });
    menu("ExportChanges");
    EXPECT_TRUE(lastMessage().contains(q("変更 2 件を [ 変更.jsonl ] に書き出しました")))
        << lastMessage().toStdString();
    // The name is changed from the menu; an empty answer or a cancel keeps it.
    const std::vector<std::pair<std::optional<QString>, QString>> renames = {
        {q("  "), q("従姉妹")}, {std::nullopt, q("従姉妹")}, {q("花子"), q("花子")}};
    for (const auto& [typed, kept] : renames) {
        prompter.queueText(typed);
        menu("AuthorName");
        EXPECT_EQ(family_sync::Author::current().name, kept);
        EXPECT_EQ(QSettings().value(q("author/name")).toString(), kept);
    }
    window.reset();

    // Taken in here: the window shows the son and the remark at once, one undo step.
    openWindow("SATO.MDB");
    ASSERT_FALSE(window->trees().tree(0).contains(q("A010101")));
    QSignalSpy followed(&window->trees(), &FamilyTrees::followed);
    menu("ApplyChanges");
    EXPECT_EQ(followed.size(), 1); // the trees and tables follow the announcement alone
    EXPECT_TRUE(lastMessage().contains(q("変更 2 件を取り込みました")))
        << lastMessage().toStdString();
    EXPECT_TRUE(lastMessage().contains(q("食い違いはありません")));
    EXPECT_TRUE(window->trees().tree(0).contains(q("A010101")));
    EXPECT_EQ(stored("A0102", "備考"), q("大工"));
    EXPECT_FALSE(conflictCount()->isVisible());
    EXPECT_FALSE(conflictsWindow()->isVisible());

    // The same file again changes nothing.
    menu("ApplyChanges");
    EXPECT_TRUE(lastMessage().contains(q("すべて取り込み済みです"))) << lastMessage().toStdString();

    pressToolbar("Undo");
    EXPECT_EQ(stored("A010101", "名"), q("<absent>"));
    EXPECT_EQ(stored("A0102", "備考"), q("<null>"));
    EXPECT_FALSE(window->trees().tree(0).contains(q("A010101")));
}

// Two relatives take files from this copy: each gets what was not written for her yet, and the
// dialog offers the names written for before, with when.
TEST_F(ChangeExchangeFlow, EachCopyWrittenForIsOfferedAgainWithWhenItWasLastWritten) {
    edit(path, [](Records& r) { remark(r, "A0102", "大工"); });
    openWindow("SATO.MDB");
    prompter.queueText(q("佐藤 一郎"));
    struct Export {
        const char* typed;       // the name typed into the dialog, or none to keep what it offers
        QStringList offered;     // the names the dialog lists
        const char* description; // what it says of the name typed
        const char* message;     // what the window says after writing
    };
    const Export exports[] = {
        {"花子", {}, "初めて書き出します", "変更 1 件を"},
        // Before, one mark served every copy and 次郎 would have got nothing.
        {"次郎", {q("花子")}, "初めて書き出します", "変更 1 件を"},
        {"花子",
         {q("次郎"), q("花子")},
         "この相手には 2",
         "[花子] に前回書き出した後の変更はありません"},
        {nullptr,
         {q("花子"), q("次郎")},
         "この相手には 2",
         "[花子] に前回書き出した後の変更はありません"},
    };
    for (const Export& step : exports) {
        SCOPED_TRACE(step.typed ? step.typed : "offered");
        QStringList offered;
        QString description;
        QTimer::singleShot(0, [&] {
            QWidget* dialog = gui::shownWindow(q("dlgExportChanges"));
            ASSERT_NE(dialog, nullptr);
            auto* recipient = dialog->findChild<QComboBox*>(q("Combo_Recipient"));
            for (int row = 0; row < recipient->count(); ++row) {
                offered.append(recipient->itemText(row));
            }
            if (step.typed) {
                recipient->lineEdit()->selectAll();
                gui::type(recipient->lineEdit(), q(step.typed));
            }
            description = dialog->findChild<QLabel*>(q("Label_LastWritten"))->text();
            saveScreenshot(dialog, q("export_changes_recipients"));
            gui::clickButton(dialog, q("Command_ExportOk"));
        });
        menu("ExportChanges");
        EXPECT_EQ(offered, step.offered);
        EXPECT_TRUE(description.contains(q(step.description))) << description.toStdString();
        EXPECT_TRUE(lastMessage().contains(q(step.message))) << lastMessage().toStdString();
    }
}

TEST_F(ChangeExchangeFlow, AConflictIsDecidedInItsWindowAndTheDecisionUndone) {
    edit(cousin, [](Records& r) { remark(r, "A0102", "大工"); });
    edit(path, [](Records& r) { remark(r, "A0102", "農家"); });
    exportCousin();
    openWindow("SATO.MDB");

    menu("ApplyChanges");
    EXPECT_TRUE(lastMessage().contains(q("食い違いが 1 か所あります")))
        << lastMessage().toStdString();
    EXPECT_EQ(stored("A0102", "備考"), q("農家"));
    // Opened at once, with both values side by side.
    ASSERT_NE(conflictsWindow(), nullptr);
    ASSERT_TRUE(conflictsWindow()->isVisible());
    ASSERT_EQ(conflictList()->topLevelItemCount(), 1);
    const QTreeWidgetItem* line = conflictList()->topLevelItem(0);
    EXPECT_EQ(line->text(0), q("佐藤 次郎 [A0102]"));
    EXPECT_EQ(line->text(1), q("備考"));
    EXPECT_EQ(line->text(2), q("（なし）"));
    EXPECT_EQ(line->text(3), q("農家"));
    EXPECT_EQ(line->text(4), q("大工"));
    // The cousin gave no name: the list says so as the line below it does.
    EXPECT_EQ(line->text(5), q("名前なし"));
    EXPECT_EQ(conflictsWindow()->findChild<QLabel*>(q("Label_ConflictOurs"))->text(), q("農家"));
    EXPECT_EQ(conflictsWindow()->findChild<QLabel*>(q("Label_ConflictTheirs"))->text(), q("大工"));
    EXPECT_TRUE(conflictCount()->isVisible());
    EXPECT_EQ(conflictCount()->text(), q("食い違い 1 件"));
    EXPECT_TRUE(marked("A0102"));
    EXPECT_FALSE(marked("A0101"));

    conflictsWindow()->resize(1366, 768);
    saveScreenshot(conflictsWindow(), q("conflicts_window"));
    const QPalette light = QApplication::palette();
    QApplication::setPalette(darkDesktopPalette());
    QCoreApplication::processEvents(); // the palette reaches the windows by events
    saveScreenshot(conflictsWindow(), q("conflicts_window_dark"));
    saveScreenshot(window.get(), q("conflicts_main_window_dark"));
    QApplication::setPalette(light);
    QCoreApplication::processEvents();
    saveScreenshot(window.get(), q("conflicts_main_window"));

    // The other copy's value, after the author's name is asked for the decision's batch.
    prompter.queueText(q("叔父"));
    QSignalSpy listed(window->findChild<ConflictsController*>(), &ConflictsController::shownAgain);
    gui::clickButton(conflictsWindow(), q("Command_TakeTheirs"));
    EXPECT_EQ(listed.size(), 1); // by the session's announcement, once
    EXPECT_EQ(stored("A0102", "備考"), q("大工"));
    EXPECT_EQ(conflictList()->topLevelItemCount(), 0);
    EXPECT_FALSE(conflictCount()->isVisible());
    EXPECT_FALSE(marked("A0102"));
    {
        const std::vector<family_sync::Batch> log =
            change_file::batchesAfter(window->records()->file(), 0, nullptr);
        ASSERT_FALSE(log.empty());
        EXPECT_EQ(log.back().author, q("叔父"));
        EXPECT_TRUE(log.back().command.startsWith(q("食い違いの解決")));
    }

    // Undone: the value is back and the conflict open again, marked again.
    pressToolbar("Undo");
    EXPECT_EQ(stored("A0102", "備考"), q("農家"));
    ASSERT_EQ(conflictList()->topLevelItemCount(), 1);
    EXPECT_TRUE(conflictCount()->isVisible());
    EXPECT_TRUE(marked("A0102"));

    // A value of one's own.
    auto* typed = conflictsWindow()->findChild<QLineEdit*>(q("Text_ConflictValue"));
    typed->clear();
    gui::type(typed, q("大工と農家"));
    gui::clickButton(conflictsWindow(), q("Command_TakeTyped"));
    EXPECT_EQ(stored("A0102", "備考"), q("大工と農家"));
    EXPECT_EQ(conflictList()->topLevelItemCount(), 0);
}

TEST_F(ChangeExchangeFlow, ABadFileIsRefusedNamingTheLineAndNothingChanges) {
    edit(cousin, [](Records& r) { remark(r, "A0102", "大工"); });
    exportCousin();
    QFile file(chosenFile);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const QByteArray whole = file.readAll();
    file.close();
    const QList<QByteArray> lines = whole.split('\n');
    ASSERT_GE(lines.size(), 3);
    QByteArray otherFamily = whole;
    otherFamily.replace(change_log_tables::familyId(OpenFamily(cousin).records().file()).toUtf8(),
                        "00000000-0000-4000-8000-000000000000");

    struct Case {
        const char* name;
        QByteArray text;
        const char* says;
    };
    const std::vector<Case> cases = {
        {"cut short", whole.left(whole.size() - 1), "行目"},
        {"no closing line", lines[0] + '\n', "行目"},
        {"not JSON", lines[0] + "\n{oops\n" + lines.last(), "2 行目"},
        {"another family", otherFamily, "1 行目"},
    };
    openWindow("SATO.MDB");
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        file.write(c.text);
        file.close();
        prompter.messages.clear();
        menu("ApplyChanges");
        ASSERT_EQ(prompter.messages.size(), 1);
        const QString message = prompter.messages[0];
        EXPECT_TRUE(message.contains(q("[ 変更.jsonl ] を取り込めませんでした")))
            << message.toStdString();
        EXPECT_TRUE(message.contains(q(c.says))) << message.toStdString();
        EXPECT_TRUE(message.contains(q("家系図は変更していません"))) << message.toStdString();
        EXPECT_EQ(stored("A0102", "備考"), q("<null>"));
        EXPECT_FALSE(window->findChild<QAction*>(q("Undo"))->isEnabled());
    }

    // No file chosen: nothing asked, nothing said.
    chosenFile.clear();
    prompter.messages.clear();
    menu("ApplyChanges");
    EXPECT_TRUE(prompter.messages.isEmpty());
}

} // namespace
