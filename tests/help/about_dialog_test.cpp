#include "support/dark_palette.h"
#include "support/screenshot.h"
#include "ui/help/about_dialog.h"

#include <QApplication>
#include <QFile>
#include <QLabel>
#include <QPushButton>
#include <QTest>
#include <QTextBrowser>
#include <gtest/gtest.h>

namespace {

QString labelText(const AboutDialog& dialog, const char* name) {
    auto* label = dialog.findChild<QLabel*>(QString::fromUtf8(name));
    EXPECT_NE(label, nullptr) << name;
    return label != nullptr ? label->text() : QString();
}

// The box names the version it was given, the licence, and the family folder in the desktop's
// own spelling; without a version or a folder it says so instead of showing a gap.
TEST(AboutDialog, TellsVersionLicenceAndFamilyFolder) {
    struct Case {
        const char* version;
        const char* folder;
        const char* title;
        const char* place;
    };
    const Case cases[] = {
        {"1.2.3", "/home/hanako/ドキュメント/ケイフナ", "ケイフナ　版 1.2.3",
         "家系図のフォルダー: /home/hanako/ドキュメント/ケイフナ"},
        {"", "/media/usb/DataBase", "ケイフナ", "家系図のフォルダー: /media/usb/DataBase"},
        {"1.0.0", "", "ケイフナ　版 1.0.0", "家系図のフォルダー: （未設定）"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.folder);
        AboutDialog dialog(AboutFacts{QString::fromUtf8(c.version), QString::fromUtf8(c.folder)});
        EXPECT_EQ(dialog.windowTitle(), QStringLiteral("バージョン情報"));
        EXPECT_EQ(labelText(dialog, "AboutVersion"), QString::fromUtf8(c.title));
        EXPECT_EQ(labelText(dialog, "AboutFolder"), QString::fromUtf8(c.place));
        const QString licence = labelText(dialog, "AboutLicence");
        EXPECT_TRUE(licence.contains(QStringLiteral("GPL-3.0-or-later")));
        EXPECT_TRUE(licence.contains(QStringLiteral("無保証")));
    }
}

// The notices shipped in the program are the repository's file, and each data set's
// attribution reaches the screen as readable text, not as Markdown marks, light and dark
// (the box as drawn is saved for looking at its Japanese and the notices' layout).
TEST(AboutDialog, ShowsEveryDataSetsNotice) {
    QFile shipped(QStringLiteral(KEIFUNA_SOURCE_DIR "/THIRD-PARTY.md"));
    ASSERT_TRUE(shipped.open(QIODevice::ReadOnly));
    EXPECT_EQ(AboutDialog::thirdPartyNotices(), QString::fromUtf8(shipped.readAll()));

    for (const bool dark : {false, true}) {
        SCOPED_TRACE(dark ? "dark" : "light");
        const QPalette saved = QApplication::palette();
        if (dark) {
            QApplication::setPalette(darkDesktopPalette());
        }
        AboutDialog dialog(AboutFacts{QStringLiteral("1.0.0"),
                                      QStringLiteral("/home/hanako/ドキュメント/ケイフナ")});
        dialog.show();
        auto* notices = dialog.findChild<QTextBrowser*>(QStringLiteral("AboutNotices"));
        ASSERT_NE(notices, nullptr);
        const QString shown = notices->toPlainText();
        for (const char* notice :
             {"Electronic Dictionary Research and Development Group", "CC BY-SA 4.0",
              "Unicode, Inc. All rights reserved", "IPA Font License v1.0",
              "Hironobu Takahashi and Members of KAKASI Project", "kanji_variants_table.inc",
              "old_calendar_table.inc"}) {
            EXPECT_TRUE(shown.contains(QString::fromUtf8(notice))) << notice;
        }
        EXPECT_FALSE(shown.contains(QStringLiteral("## ")));
        saveScreenshot(&dialog, dark ? QStringLiteral("about_dark") : QStringLiteral("about"));
        QApplication::setPalette(saved);
    }
}

// Escape and the close button both close the box.
TEST(AboutDialog, ClosesByButtonAndEscape) {
    AboutDialog dialog(AboutFacts{QStringLiteral("1.0.0"), QStringLiteral("/tmp/f")});
    auto* close = dialog.findChild<QPushButton*>(QStringLiteral("AboutClose"));
    ASSERT_NE(close, nullptr);
    EXPECT_EQ(close->text(), QStringLiteral("閉じる"));

    dialog.show();
    close->click();
    EXPECT_FALSE(dialog.isVisible());

    dialog.show();
    QTest::keyClick(&dialog, Qt::Key_Escape);
    EXPECT_FALSE(dialog.isVisible());
}

} // namespace
