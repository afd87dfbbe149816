/*
 * Tests the privacy choices box and the protection-settings dialog it opens, each over a
 * PrivacySettings backed by a keifuna.conf file in a temporary folder and a FakePrompter that
 * records messages. The static PrivacySettingsDialog::answerForTests hook takes the place of a
 * user: it receives the open dialog, edits its spin box and returns true to accept or false to
 * cancel. A fresh PrivacySettings read from the same path then shows what reached the file.
 */
#include "family/privacy_settings.h"
#include "support/fake_prompter.h"
#include "support/qt_printers.h"
#include "support/screenshot.h"
#include "ui/shared/privacy_choices_box.h"
#include "ui/shared/privacy_settings_dialog.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QLabel>
#include <QPushButton>
#include <QSignalSpy>
#include <QSpinBox>
#include <QTemporaryDir>
#include <QTest>
#include <gtest/gtest.h>

namespace {

QString q(const char* text) {
    return QString::fromUtf8(text);
}

class PrivacyChoicesBoxTest : public ::testing::Test {
protected:
    // The hook is static and outlives each test, so it is cleared here to keep one test's answer
    // from reaching the next.
    void TearDown() override { PrivacySettingsDialog::answerForTests = nullptr; }

    // On the box a user clicks, at the left of the check box.
    static void tick(QCheckBox* box) {
        // QTest clicks at the widget's centre by default; x=6 keeps the press on the indicator
        // whatever the label's width.
        QTest::mouseClick(box, Qt::LeftButton, {}, QPoint(6, box->height() / 2));
    }

    template <typename T> T* find(const char* name) {
        T* widget = box.findChild<T*>(q(name));
        EXPECT_NE(widget, nullptr) << name;
        return widget;
    }

    // Members initialize in declaration order, and this order is needed: settings uses folder's
    // path, and box takes settings and prompter by the time it is built.
    QTemporaryDir folder;
    PrivacySettings settings{folder.filePath(q("keifuna.conf"))};
    FakePrompter prompter;
    PrivacyChoicesBox box{settings, prompter, nullptr};
};

TEST_F(PrivacyChoicesBoxTest, ChoicesGiveTheOptionsAndOnlyApplyingOnesAreEnabled) {
    box.show();
    auto* protect = find<QCheckBox>("Check_ProtectLiving");
    auto* names = find<QComboBox>("Combo_ProtectedName");
    auto* birthYear = find<QCheckBox>("Check_BirthYearOnly");
    for (QWidget* control : {static_cast<QWidget*>(protect), static_cast<QWidget*>(names),
                             static_cast<QWidget*>(birthYear),
                             static_cast<QWidget*>(find<QPushButton>("Command_PrivacySettings"))}) {
        EXPECT_FALSE(control->accessibleName().isEmpty()) << control->objectName().toStdString();
    }
    EXPECT_EQ(names->count(), 3);
    EXPECT_FALSE(names->isEnabled());
    EXPECT_FALSE(birthYear->isEnabled());

    QSignalSpy changed(&box, &PrivacyChoicesBox::changed);
    tick(protect);
    EXPECT_TRUE(names->isEnabled());
    EXPECT_TRUE(birthYear->isEnabled());
    names->setCurrentIndex(names->findData(static_cast<int>(family::ProtectedName::SurnameOnly)));
    tick(birthYear);
    // Each of the three edits (tick, name choice, second tick) emits changed once, so the combo's
    // index must really change.
    EXPECT_EQ(changed.count(), 3);
    family::PrivacyOptions options = box.options();
    EXPECT_TRUE(options.protectLiving);
    EXPECT_EQ(options.names, family::ProtectedName::SurnameOnly);
    EXPECT_TRUE(options.birthYearOnly);
    // With no settings dialog used yet, the years rule holds its default of 110.
    EXPECT_EQ(options.rule.yearsOfLife, 110);
    saveScreenshot(&box, q("privacy_choices_box"));

    // Left out, nothing of the person is shown: the birth year has nothing to stay in.
    names->setCurrentIndex(names->findData(static_cast<int>(family::ProtectedName::LeftOut)));
    EXPECT_FALSE(birthYear->isEnabled());

    options.names = family::ProtectedName::Kept;
    options.protectLiving = false;
    // Unchecking protection disables the name choice but keeps the chosen value, so options()
    // still reports Kept.
    box.setOptions(options);
    EXPECT_FALSE(protect->isChecked());
    EXPECT_FALSE(names->isEnabled());
    EXPECT_EQ(box.options().names, family::ProtectedName::Kept);
}

// 「保護の設定…」 changes the years for every output, kept in the settings file; a cancel
// or a file that cannot be written changes nothing.
TEST_F(PrivacyChoicesBoxTest, TheSettingsDialogKeepsTheYearsForEveryOutput) {
    box.show();
    QSignalSpy changed(&box, &PrivacyChoicesBox::changed);
    PrivacySettingsDialog::answerForTests = [](PrivacySettingsDialog& dialog) {
        dialog.findChild<QSpinBox*>(q("Spin_YearsOfLife"))->setValue(100);
        saveScreenshot(&dialog, q("privacy_settings_dialog"));
        return false; // cancelled
    };
    QTest::mouseClick(find<QPushButton>("Command_PrivacySettings"), Qt::LeftButton);
    EXPECT_EQ(changed.count(), 0);
    // Read back from the file: the value set before the cancel, 100, never reached it.
    EXPECT_EQ(PrivacySettings(folder.filePath(q("keifuna.conf"))).yearsOfLife(), 110);

    PrivacySettingsDialog::answerForTests = [](PrivacySettingsDialog& dialog) {
        auto* years = dialog.findChild<QSpinBox*>(q("Spin_YearsOfLife"));
        EXPECT_FALSE(years->accessibleName().isEmpty());
        years->setValue(500); // beyond what the box allows
        return true;
    };
    QTest::mouseClick(find<QPushButton>("Command_PrivacySettings"), Qt::LeftButton);
    EXPECT_EQ(changed.count(), 1);
    // The 500 typed is held at the upper bound, which label and file both show as 150.
    EXPECT_EQ(box.options().rule.yearsOfLife, PrivacySettings::kMostYears);
    EXPECT_TRUE(find<QLabel>("Label_PrivacyYears")->text().contains(q("150 年")));
    EXPECT_EQ(PrivacySettings(folder.filePath(q("keifuna.conf"))).yearsOfLife(), 150);
    // A successful save reports nothing through the prompter.
    EXPECT_TRUE(prompter.messages.isEmpty());
}

TEST(PrivacySettingsDialogTest, ASettingsFileThatCannotBeWrittenIsToldAndNothingChanges) {
    QTemporaryDir folder;
    // A folder where the settings file should be: it cannot be written, even by root.
    const QString path = folder.filePath(q("keifuna.conf"));
    ASSERT_TRUE(QDir().mkdir(path));
    PrivacySettings settings(path);
    FakePrompter prompter;
    PrivacySettingsDialog::answerForTests = [](PrivacySettingsDialog& dialog) {
        dialog.findChild<QSpinBox*>(q("Spin_YearsOfLife"))->setValue(100);
        return true;
    };
    EXPECT_FALSE(PrivacySettingsDialog::edit(settings, prompter, nullptr));
    // Cleared before the asserts below, since this plain TEST has no TearDown to do it if one
    // fails.
    PrivacySettingsDialog::answerForTests = nullptr;
    // edit returns false and tells the user exactly once about the failed write.
    ASSERT_EQ(prompter.messages.size(), 1);
    EXPECT_TRUE(prompter.messages[0].contains(q("設定を保存できませんでした")));
}

} // namespace
