/*
 * Drives the GEDCOM export from the menu window end to end. The fixture builds a family from the
 * template with a deceased top person and a living child who has a photo. It replaces the save
 * dialog with gedcom_export_flow::chooseTarget and the protection dialog with
 * PrivacyDialog::answerForTests, and it collects every message in a FakePrompter. The tests cover
 * the suggested file name, protection of the living (name, birth, photo), the summary message,
 * quiet cancels, failures that are told, the button hidden for a new family, and the refusal to
 * replace a photo folder the program did not make. Both hooks are static and are reset in
 * TearDown.
 */
#include "family/privacy_choices.h"
#include "family/privacy_settings.h"
#include "store/family_file.h"
#include "support/dark_palette.h"
#include "support/fake_prompter.h"
#include "support/gui_driver.h"
#include "support/screenshot.h"
#include "tree/app_state.h"
#include "ui/help/help_window.h"
#include "ui/menu/gedcom_export_flow.h"
#include "ui/menu/menu_window.h"
#include "ui/shared/privacy_dialog.h"
#include "ui/shared/prompter.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QImage>
#include <QListWidget>
#include <QMessageBox>
#include <QPalette>
#include <QPushButton>
#include <QSettings>
#include <QTemporaryDir>
#include <QTimer>
#include <gtest/gtest.h>

namespace {

class GedcomExportFlow : public ::testing::Test {
protected:
    void SetUp() override {
        // The years setting of the user running the tests is not read or changed.
        QSettings::setPath(QSettings::NativeFormat, QSettings::UserScope, settingsDir.path());
        // Family files live in the DataBase subfolder of this start folder.
        state.dataFolder = startDir.path();
        ASSERT_TRUE(QDir().mkpath(dataFolder()));
        // The template's top person and a child with a photo; the child is living.
        const QString family = dataFolder() + QStringLiteral("佐藤家.mdb");
        FamilyFile::writeTemplate(family);
        {
            FamilyFile file = FamilyFile::open(family);
            // The UPDATE has no WHERE clause, so every row present at this point (the template's)
            // gets a death year. Only the child inserted next counts as living.
            file.execute(QStringLiteral("UPDATE \"登録\" SET \"没年月日\" = '昭和60年'"));
            // The child's photo name is looked up in the folder named after the family plus 写真,
            // which is created below.
            file.execute(QStringLiteral("INSERT INTO \"登録\" (\"当事者\", \"氏名(姓)\", \"名\", "
                                        "\"生年月日\", \"ファイル名\") VALUES (?, ?, ?, ?, ?)"),
                         {QStringLiteral("A0101"), QStringLiteral("佐藤"), QStringLiteral("健太"),
                          QStringLiteral("1990/4/1"), QStringLiteral("kenta.jpg")});
        }
        QDir().mkpath(dataFolder() + QStringLiteral("佐藤家写真"));
        QImage photo(8, 8, QImage::Format_RGB32);
        photo.fill(Qt::gray);
        photo.save(dataFolder() + QStringLiteral("佐藤家写真/kenta.jpg"), "JPEG");
        // Started only after the family file exists, so its list shows 佐藤家.mdb.
        ASSERT_TRUE(menu.start());
        // Stands in for the save dialog: records the suggested path and returns `target`. An empty
        // target acts as a cancelled dialog.
        gedcom_export_flow::chooseTarget = [this](QWidget*, const QString& suggested) {
            suggestions.append(suggested);
            return target;
        };
    }
    void TearDown() override {
        // The hooks are static, so they are cleared here to keep later tests on the real dialogs.
        gedcom_export_flow::chooseTarget = nullptr;
        PrivacyDialog::answerForTests = nullptr;
    }

    // The protection dialog answered as a user would: `choose` sets its controls; it is
    // cancelled when `goOn` is false.
    void answerPrivacy(const std::function<void(PrivacyDialog&)>& choose, bool goOn = true) {
        PrivacyDialog::answerForTests = [this, choose, goOn](PrivacyDialog& dialog) {
            ++privacyDialogs;
            // Records the checkbox as the dialog opened, before `choose` changes it, so tests can
            // see which choice was offered.
            shownProtected =
                dialog.findChild<QCheckBox*>(QStringLiteral("Check_ProtectLiving"))->isChecked();
            if (choose) {
                choose(dialog);
            }
            // Returning false acts as the user cancelling the dialog.
            return goOn;
        };
    }

    QString dataFolder() const { return startDir.path() + QStringLiteral("/DataBase/"); }

    void chooseFamily(const QString& name) {
        auto* list = menu.findChild<QListWidget*>(QStringLiteral("File1"));
        const QList<QListWidgetItem*> found = list->findItems(name, Qt::MatchExactly);
        // The name must match exactly one list row.
        ASSERT_EQ(found.size(), 1);
        gui::clickItem(list, list->indexFromItem(found.front()));
    }

    QByteArray written(const QString& path) {
        QFile file(path);
        // A file that cannot be opened records a non-fatal failure and yields an empty array.
        EXPECT_TRUE(file.open(QIODevice::ReadOnly)) << path.toStdString();
        return file.readAll();
    }

    QTemporaryDir settingsDir;
    QTemporaryDir startDir;
    QTemporaryDir outDir;
    int privacyDialogs = 0;
    bool shownProtected = false;
    QString target;
    QStringList suggestions;
    AppState state;
    FakePrompter prompter;
    FakeDesktop desktop;
    // Members are built in declaration order, and services, help and menu hold references to the
    // members above them, so this order must stay.
    UiServices services{prompter, desktop};
    HelpWindow help{services};
    MenuWindow menu{state, services, help};
};

TEST_F(GedcomExportFlow, ExportsTheChosenFamilyProtectingTheLivingAndTellsTheSummary) {
    saveScreenshot(&menu, QStringLiteral("menu_gedcom_export"));
    chooseFamily(QStringLiteral("佐藤家.mdb"));
    target = outDir.path() + QStringLiteral("/書出し"); // typed without its extension
    answerPrivacy([](PrivacyDialog& dialog) {
        saveScreenshot(&dialog, QStringLiteral("gedcom_export_privacy"));
        auto* names = dialog.findChild<QComboBox*>(QStringLiteral("Combo_ProtectedName"));
        names->setCurrentIndex(
            names->findData(static_cast<int>(family::ProtectedName::SurnameOnly)));
    });
    gui::clickButton(&menu, QStringLiteral("CommandGedcomExport"));

    // The suggestion comes from the family file name with .ged in place of .mdb.
    ASSERT_EQ(suggestions.size(), 1);
    EXPECT_TRUE(suggestions.front().endsWith(QStringLiteral("/佐藤家.ged")));
    EXPECT_EQ(privacyDialogs, 1);
    EXPECT_TRUE(shownProtected) << "a GEDCOM file protects the living unless told otherwise";
    ASSERT_EQ(prompter.messages.size(), 1);
    // Two people: the template's top person and the inserted child.
    EXPECT_TRUE(prompter.messages[0].contains(QStringLiteral("人物 2 人")));
    EXPECT_TRUE(prompter.messages[0].contains(QStringLiteral("書出し.ged")));
    EXPECT_TRUE(prompter.messages[0].contains(QStringLiteral("存命者として保護した 1 人")))
        << prompter.messages[0].toStdString();
    const QByteArray ged = written(outDir.path() + QStringLiteral("/書出し.ged"));
    // SurnameOnly keeps 佐藤 and puts ○○ in place of the given name.
    EXPECT_TRUE(ged.contains("1 NAME /佐藤/ ○○"));
    EXPECT_FALSE(ged.contains("健太"));
    EXPECT_FALSE(ged.contains("1990")) << "the living child's birth";
    // Under protection the living child's photo is left out, so no photo folder is made.
    EXPECT_FALSE(QFileInfo::exists(outDir.path() + QStringLiteral("/書出し_写真")));

    // Without protection the photo goes along.
    answerPrivacy([](PrivacyDialog& dialog) {
        dialog.findChild<QCheckBox*>(QStringLiteral("Check_ProtectLiving"))->setChecked(false);
    });
    // The second export writes over the same 書出し.ged.
    gui::clickButton(&menu, QStringLiteral("CommandGedcomExport"));
    EXPECT_TRUE(
        written(outDir.path() + QStringLiteral("/書出し.ged")).contains("2 DATE 1 APR 1990"));
    // Photos go into a folder named after the target plus _写真, beside it.
    EXPECT_TRUE(QFileInfo::exists(outDir.path() + QStringLiteral("/書出し_写真/kenta.jpg")));

    // Cancelled at the protection: nothing written over, nothing told. The dialog offered the
    // choice last made for GEDCOM, and only for GEDCOM.
    QFile::remove(outDir.path() + QStringLiteral("/書出し.ged"));
    answerPrivacy({}, false);
    gui::clickButton(&menu, QStringLiteral("CommandGedcomExport"));
    EXPECT_FALSE(QFileInfo::exists(outDir.path() + QStringLiteral("/書出し.ged")));
    // Still two messages: the cancel adds none.
    EXPECT_EQ(prompter.messages.size(), 2);
    // The dialog opened unchecked, the choice left by the previous export.
    EXPECT_FALSE(shownProtected);
    const PrivacySettings settings;
    // The unchecked GEDCOM choice did not carry over: the other outputs still start out protecting
    // the living.
    for (const auto other : {family::PrivacyOutput::Printing, family::PrivacyOutput::Spreadsheet,
                             family::PrivacyOutput::Chart}) {
        EXPECT_TRUE(family::initialOptions(other, settings).protectLiving);
    }
}

TEST_F(GedcomExportFlow, NoChoiceACancelAndAFailureAreEachToldOrQuiet) {
    // No family chosen yet.
    gui::clickButton(&menu, QStringLiteral("CommandGedcomExport"));
    ASSERT_EQ(prompter.messages.size(), 1);
    EXPECT_TRUE(prompter.messages.front().contains(QStringLiteral("選択してください")));
    // Without a family the save dialog is never asked.
    EXPECT_TRUE(suggestions.isEmpty());

    // The save dialog cancelled: nothing asked, nothing written.
    chooseFamily(QStringLiteral("佐藤家.mdb"));
    // An empty target stands for a cancelled save dialog.
    target.clear();
    answerPrivacy({});
    gui::clickButton(&menu, QStringLiteral("CommandGedcomExport"));
    EXPECT_EQ(prompter.messages.size(), 1);
    // The protection dialog comes after the save dialog, so it was not shown.
    EXPECT_EQ(privacyDialogs, 0);
    EXPECT_EQ(QDir(outDir.path()).entryList(QDir::NoDotAndDotDot | QDir::AllEntries),
              QStringList());

    // A folder that is gone: the reason, in Japanese.
    target = outDir.path() + QStringLiteral("/無い/佐藤家.ged");
    gui::clickButton(&menu, QStringLiteral("CommandGedcomExport"));
    // This failure is told, unlike the cancel before it.
    ASSERT_EQ(prompter.messages.size(), 2);
    EXPECT_TRUE(prompter.messages[1].contains(QStringLiteral("フォルダーが見つかりません")));
}

TEST_F(GedcomExportFlow, TheButtonStepsAsideForTheNewFamilyPanel) {
    auto* button = menu.findChild<QPushButton*>(QStringLiteral("CommandGedcomExport"));
    ASSERT_NE(button, nullptr);
    EXPECT_TRUE(button->isVisible());
    chooseFamily(QStringLiteral("新規ファイル.MDB"));
    // With the new-file entry chosen, Command1_0 brings up a panel that hides the export button.
    gui::clickButton(&menu, QStringLiteral("Command1_0"));
    EXPECT_FALSE(button->isVisible());
    saveScreenshot(&menu, QStringLiteral("menu_gedcom_export_new_family"));
}

// A folder of the user's own photos under the name the photo folder takes: an export without
// photos leaves it be, one with photos says which folder is in the way and writes nothing.
TEST_F(GedcomExportFlow, AFolderOfTheUsersOwnPhotosBesideTheTargetIsNeverTouched) {
    const QString photos = outDir.path() + QStringLiteral("/旅行_写真");
    ASSERT_TRUE(QDir().mkpath(photos));
    {
        QFile own(photos + QStringLiteral("/私の写真.jpg"));
        ASSERT_TRUE(own.open(QIODevice::WriteOnly));
        own.write("the user's photo");
    }
    chooseFamily(QStringLiteral("佐藤家.mdb"));
    target = outDir.path() + QStringLiteral("/旅行.ged");
    answerPrivacy({}); // protected: the living child's photo stays out
    gui::clickButton(&menu, QStringLiteral("CommandGedcomExport"));
    ASSERT_EQ(prompter.messages.size(), 1);
    // No photo is exported, so the existing folder is not needed.
    EXPECT_TRUE(prompter.messages[0].contains(QStringLiteral("写真 0 枚")))
        << prompter.messages[0].toStdString();
    EXPECT_EQ(written(photos + QStringLiteral("/私の写真.jpg")), QByteArray("the user's photo"));
    // Kept to show that the refused export below leaves the file as it was.
    const QByteArray first = written(target);

    prompter.messages.clear();
    answerPrivacy([](PrivacyDialog& dialog) {
        dialog.findChild<QCheckBox*>(QStringLiteral("Check_ProtectLiving"))->setChecked(false);
    });
    // With protection off, the photo needs 旅行_写真, which already exists and was not made by the
    // program, so the export is refused.
    gui::clickButton(&menu, QStringLiteral("CommandGedcomExport"));
    const QString refusal =
        QStringLiteral("「%1」は既にあり、このプログラムが作ったものではないため、置き換え"
                       "ませんでした。中のファイルはそのままです。\n別の名前で出力するか、"
                       "このフォルダーを別の場所に移してから、もう一度出力してください。")
            .arg(QDir::toNativeSeparators(photos));
    ASSERT_EQ(prompter.messages.size(), 1);
    EXPECT_TRUE(prompter.messages[0].contains(refusal)) << prompter.messages[0].toStdString();
    // The .ged is unchanged as well, so the refusal comes before anything is written.
    EXPECT_EQ(written(target), first);
    EXPECT_EQ(QDir(photos).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot),
              QStringList{QStringLiteral("私の写真.jpg")});
    // No leftover or temporary entries remain beside the target.
    EXPECT_EQ(QDir(outDir.path())
                  .entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot, QDir::Name),
              (QStringList{QStringLiteral("旅行.ged"), QStringLiteral("旅行_写真")}));

    // The message in the program's real box, light and dark.
    for (const bool dark : {false, true}) {
        // Saved so the dark palette does not reach later tests.
        const QPalette saved = QApplication::palette();
        if (dark) {
            QApplication::setPalette(darkDesktopPalette());
        }
        // Runs once the modal box's own event loop starts; clicking OK lets inform() return.
        QTimer::singleShot(0, [dark] {
            auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
            ASSERT_NE(box, nullptr);
            saveScreenshot(box, dark ? QStringLiteral("gedcom_export_folder_in_the_way_dark")
                                     : QStringLiteral("gedcom_export_folder_in_the_way"));
            box->button(QMessageBox::Ok)->click();
        });
        MessageBoxPrompter().inform(&menu, prompter.messages[0]);
        QApplication::setPalette(saved);
    }
}

} // namespace
