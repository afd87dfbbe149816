#include "app/app_controller.h"
#include "support/accessibility_walk.h"
#include "support/fake_prompter.h"
#include "support/temp_family.h"
#include "tree/app_state.h"
#include "ui/help/help_window.h"
#include "ui/main/main_window.h"
#include "ui/menu/menu_window.h"

#include <QApplication>
#include <QDir>
#include <gtest/gtest.h>

namespace {

QString q(const char* text) {
    return QString::fromUtf8(text);
}

// The backdrop with the menu screen, the main window with all its panels, the photo windows,
// the chart and family check windows and the help window, with a family open: each control a user
// can reach says what it is to a screen reader. Hidden panels are walked too; they are the same
// widgets shown.
TEST(Accessibility, EveryInteractiveControlOfTheMenuMainPhotoAndHelpWindowsHasAName) {
    TempFamily family;
    family.write(q("佐藤家.mdb"), {{q("A0101"), q("佐藤"), q("一郎")}});
    AppState state;
    state.dataFolderBare = QDir::cleanPath(family.folder());
    FakePrompter prompter;
    FakeDesktop desktop;
    AppController app(state, UiServices{prompter, desktop});
    ASSERT_TRUE(app.start(family.folder() + q("佐藤家.mdb")));
    ASSERT_NE(app.mainWindow(), nullptr);

    QStringList windows;
    QStringList unnamed;
    for (QWidget* window : QApplication::topLevelWidgets()) {
        static const QStringList walked = {
            q("Form_Back"),        q("Form_Menu"),   q("frmMain"),
            q("Form_Help"),        q("Frm_Phot_in"), q("Frm_Alubum"),
            q("Form_picture_Cut"), q("ChartWindow"), q("frmFamilyCheck")};
        if (!walked.contains(window->objectName())) {
            continue;
        }
        windows.append(window->objectName());
        for (const QString& control : unnamedControls(window)) {
            unnamed.append(window->objectName() + q(": ") + control);
        }
    }
    for (const char* name : {"Form_Back", "Form_Menu", "frmMain", "Form_Help", "Frm_Phot_in",
                             "Frm_Alubum", "Form_picture_Cut", "ChartWindow", "frmFamilyCheck"}) {
        EXPECT_TRUE(windows.contains(q(name))) << name;
    }
    EXPECT_TRUE(unnamed.isEmpty()) << unnamed.join(q("\n")).toStdString();
    delete app.mainWindow();
}

} // namespace
