/*
 * Drives the GEDCOM import from the menu window. The fixture writes a small GEDCOM file and
 * replaces the file chooser with GedcomImportDialog::chooseFile, which counts its calls. The
 * import dialog and its report are modal, so each test schedules its answers with whenShown before
 * clicking the button that opens them, and those answers run inside the dialog's event loop. The
 * tests cover the hint when no file is chosen, the offered top person and family name, the search,
 * a refused name already in use, the report and photo folder, and an unreadable file that is told
 * followed by a cancel that writes nothing.
 */
#include "store/family_file.h"
#include "support/fake_prompter.h"
#include "support/gui_driver.h"
#include "support/screenshot.h"
#include "tree/app_state.h"
#include "ui/help/help_window.h"
#include "ui/menu/gedcom_import_dialog.h"
#include "ui/menu/menu_window.h"

#include <QDir>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <functional>
#include <gtest/gtest.h>

namespace {

// I1 is the father of I2 through F1, and I3 belongs to no family. I2 carries the non-standard _PET
// tag, which the report is expected to list.
const QByteArray kFamily = "0 HEAD\n1 CHAR UTF-8\n"
                           "0 @I1@ INDI\n1 NAME /山田/ 一郎\n1 FAMS @F1@\n"
                           "0 @I2@ INDI\n1 NAME /山田/ 太郎\n1 FAMC @F1@\n1 _PET ポチ\n"
                           "0 @I3@ INDI\n1 NAME /鈴木/ 花子\n"
                           "0 @F1@ FAM\n1 HUSB @I1@\n1 CHIL @I2@\n0 TRLR\n";

class GedcomImportFlow : public ::testing::Test {
protected:
    void SetUp() override {
        state.dataFolder = startDir.path();
        ASSERT_TRUE(menu.start());
        gedcomPath = sourceDir.path() + QStringLiteral("/山田.ged");
        QFile file(gedcomPath);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(kFamily);
        // Stands in for the file dialog and always returns the prepared file.
        GedcomImportDialog::chooseFile = [this](QWidget*) {
            ++fileDialogs;
            return gedcomPath;
        };
    }
    void TearDown() override { GedcomImportDialog::chooseFile = nullptr; }

    QString dataFolder() const { return startDir.path() + QStringLiteral("/DataBase/"); }

    // Runs `answer` on the dialog of that name once it is shown, as a user would; a dialog
    // that never comes fails the test (and is not waited for forever).
    static void whenShown(const QString& name, std::function<void(QWidget*)> answer,
                          int attemptsLeft = 500) {
        // Checks every 10 ms and reschedules itself, up to 500 times (about five seconds). The
        // timer also fires inside a modal dialog's event loop.
        QTimer::singleShot(10, [name, answer = std::move(answer), attemptsLeft]() mutable {
            if (QWidget* window = gui::shownWindow(name)) {
                answer(window);
            } else if (attemptsLeft > 0) {
                whenShown(name, std::move(answer), attemptsLeft - 1);
            } else {
                ADD_FAILURE() << name.toStdString() << " was not shown";
            }
        });
    }

    static void replaceText(QWidget* root, const QString& box, const QString& text) {
        auto* edit = root->findChild<QLineEdit*>(box);
        ASSERT_NE(edit, nullptr) << box.toStdString();
        // Selecting all and deleting first makes the typed text replace the old text, not add to
        // it.
        edit->selectAll();
        QTest::keyClick(edit, Qt::Key_Delete);
        gui::type(edit, text);
    }

    QStringList listedFamilies() {
        auto* list = menu.findChild<QListWidget*>(QStringLiteral("File1"));
        QStringList names;
        for (int row = 0; row < list->count(); ++row) {
            names.append(list->item(row)->text());
        }
        return names;
    }

    QTemporaryDir startDir;
    QTemporaryDir sourceDir;
    QString gedcomPath;
    int fileDialogs = 0;
    AppState state;
    FakePrompter prompter;
    FakeDesktop desktop;
    UiServices services{prompter, desktop};
    HelpWindow help{services};
    MenuWindow menu{state, services, help};
};

TEST_F(GedcomImportFlow, ChoosesFileNameAndTopThenShowsTheReportAndTheNewFamily) {
    FamilyFile::writeTemplate(dataFolder() + QStringLiteral("既存.mdb"));
    QString reportText;
    whenShown(QStringLiteral("GedcomImportDialog"), [&](QWidget* dialog) {
        // Nothing chosen yet: the user is told, the dialog stays.
        gui::clickButton(dialog, QStringLiteral("RunImport"));
        gui::clickButton(dialog, QStringLiteral("ChooseGedcom"));
        auto* list = dialog->findChild<QListWidget*>(QStringLiteral("TopList"));
        ASSERT_EQ(list->count(), 3);
        EXPECT_TRUE(list->currentItem()->text().startsWith(QStringLiteral("山田 一郎")))
            << "the person with the most descendants is offered";
        // The family name is taken from the surname.
        EXPECT_EQ(dialog->findChild<QLineEdit*>(QStringLiteral("FamilyName"))->text(),
                  QStringLiteral("山田"));
        saveScreenshot(dialog, QStringLiteral("gedcom_import_dialog"));

        // The search narrows the list; the user picks 太郎 as the top.
        gui::type(dialog->findChild<QLineEdit*>(QStringLiteral("TopSearch")),
                  QStringLiteral("太郎"));
        // Counts the rows the search leaves visible.
        int shown = 0;
        for (int row = 0; row < list->count(); ++row) {
            shown += list->item(row)->isHidden() ? 0 : 1;
        }
        EXPECT_EQ(shown, 1);
        // Clicks the model's second row. The I1 expectation below rests on this row being 太郎.
        gui::clickItem(list, list->model()->index(1, 0));

        // A name in use is refused before anything is written.
        replaceText(dialog, QStringLiteral("FamilyName"), QStringLiteral("既存"));
        gui::clickButton(dialog, QStringLiteral("RunImport"));
        ASSERT_TRUE(dialog->isVisible());
        replaceText(dialog, QStringLiteral("FamilyName"), QStringLiteral("山田家"));
        // Registered before RunImport because the report is modal and blocks that click.
        whenShown(QStringLiteral("GedcomImportReport"), [&](QWidget* report) {
            reportText =
                report->findChild<QPlainTextEdit*>(QStringLiteral("ReportText"))->toPlainText();
            EXPECT_TRUE(report->findChild<QLabel*>(QStringLiteral("ReportFile"))
                            ->text()
                            .contains(QStringLiteral("山田家_取込報告.txt")));
            saveScreenshot(report, QStringLiteral("gedcom_import_report"));
            gui::clickButton(report, QStringLiteral("CloseReport"));
        });
        gui::clickButton(dialog, QStringLiteral("RunImport"));
    });
    // Opens the modal import dialog; the scheduled answer above runs while it is shown.
    gui::clickButton(&menu, QStringLiteral("CommandGedcomImport"));

    EXPECT_EQ(fileDialogs, 1);
    // Exactly these two messages, in this order: no file chosen, then the name in use.
    EXPECT_EQ(prompter.messages,
              QStringList({QStringLiteral("取り込む GEDCOM ファイルを選んでください。"),
                           QStringLiteral("同名のファイルが存在します。入力し直してください。")}));
    EXPECT_TRUE(listedFamilies().contains(QStringLiteral("山田家.mdb")));
    EXPECT_TRUE(reportText.contains(QStringLiteral("山田 一郎 (I1)")))
        << "the parent of the chosen top is not in the main lineage: " << reportText.toStdString();
    EXPECT_TRUE(reportText.contains(QStringLiteral("INDI._PET")));
    // The import also creates the family's photo folder.
    EXPECT_TRUE(QFile::exists(dataFolder() + QStringLiteral("山田家写真")));
}

TEST_F(GedcomImportFlow, AFileThatCannotBeReadIsToldAndCancellingWritesNothing) {
    QFile broken(gedcomPath);
    ASSERT_TRUE(broken.open(QIODevice::WriteOnly));
    broken.write("これは GEDCOM ではない");
    broken.close();
    // Listed before the import, to compare after the cancel.
    const QStringList before = QDir(dataFolder()).entryList(QDir::AllEntries | QDir::Hidden);
    whenShown(QStringLiteral("GedcomImportDialog"), [&](QWidget* dialog) {
        gui::clickButton(dialog, QStringLiteral("ChooseGedcom"));
        // A file that is not GEDCOM is not taken into the path box.
        EXPECT_TRUE(dialog->findChild<QLineEdit*>(QStringLiteral("GedcomPath"))->text().isEmpty());
        gui::clickButton(dialog, QStringLiteral("CancelImport"));
    });
    gui::clickButton(&menu, QStringLiteral("CommandGedcomImport"));
    ASSERT_EQ(prompter.messages.size(), 1);
    EXPECT_TRUE(
        prompter.messages.front().contains(QStringLiteral("GEDCOM ファイルではありません")));
    // The data folder is left exactly as before.
    EXPECT_EQ(QDir(dataFolder()).entryList(QDir::AllEntries | QDir::Hidden), before);
}

} // namespace
