#include "app/app_controller.h"
#include "support/dark_palette.h"
#include "support/fake_prompter.h"
#include "support/gui_driver.h"
#include "support/offscreen_screen.h"
#include "support/screenshot.h"
#include "support/temp_family.h"
#include "tree/app_state.h"
#include "tree/family_trees.h"
#include "tree/grid_rows.h"
#include "ui/main/main_layout.h"
#include "ui/main/main_window.h"
#include "ui/menu/menu_window.h"
#include "ui/shared/twips.h"

#include <QApplication>
#include <QDir>
#include <QFontMetrics>
#include <QHeaderView>
#include <QImage>
#include <QLineEdit>
#include <QPalette>
#include <QProcess>
#include <QScreen>
#include <QScrollBar>
#include <QTableView>
#include <QTemporaryDir>
#include <QTreeView>
#include <gtest/gtest.h>

namespace {

QString q(const char* text) {
    return QString::fromUtf8(text);
}

// The main window's surroundings as it lays itself out with a text-under-icon toolbar.
MainFrame typicalFrame() {
    MainFrame frame;
    frame.treeLeft = 60;
    frame.titleHeight = 480;
    frame.toolbarHeight = 750;
    frame.buttonsRight = 1200 + 40 + 700 + 100;
    frame.nodeBoxMinWidth = 1600;
    frame.margin = 100;
    return frame;
}

TEST(ScreenSizes, TheLargestSizeStepThatFitsIsChosen) {
    const AppState state;
    struct Case {
        QSize screenPixels; // the window's inside: the screen less panel and title bar
        int steps;
    };
    const std::vector<Case> cases = {
        {{1920, 1040}, 0}, // a desktop screen: full size
        {{1366, 728}, 4},  // a laptop: four steps down
        {{1280, 984}, 0},
        {{960, 500}, 4}, // twice the scale on a 1920×1080 screen: as small as readable
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message()
                     << c.screenPixels.width() << "x" << c.screenPixels.height());
        const QSize available(toTwips(c.screenPixels.width()), toTwips(c.screenPixels.height()));
        const int steps = fittingShrinkSteps(state, available, 3500, typicalFrame(), 4);
        EXPECT_EQ(steps, c.steps);
        const QSize chosen = mainContentSize(state, steps, 3500, typicalFrame());
        if (steps < 4) {
            EXPECT_LE(chosen.height(), available.height());
            EXPECT_LE(chosen.width(), available.width());
        }
        if (steps > 0) {
            // One step larger would not have fitted.
            const QSize larger = mainContentSize(state, steps - 1, 3500, typicalFrame());
            EXPECT_TRUE(larger.height() > available.height() || larger.width() > available.width());
        }
    }
    EXPECT_FLOAT_EQ(shrinkScale(3), 0.9F * 0.9F * 0.9F);
}

TEST(ScreenSizes, ALargerWindowShowsMoreColumnsAndTallerTrees) {
    const QSize content(14000, 14000);
    EXPECT_EQ(growthFor(QSize(14000, 14000), content, 2000).extraColumns, 0);
    EXPECT_EQ(growthFor(QSize(17999, 15000), content, 2000).extraColumns, 1);
    EXPECT_EQ(growthFor(QSize(17999, 15000), content, 2000).extraTreeHeight, 500);
    EXPECT_EQ(growthFor(QSize(60000, 13000), content, 2000).extraColumns, 7); // ten at most
    EXPECT_EQ(growthFor(QSize(60000, 13000), content, 2000).extraTreeHeight, 0);
}

// Run in a program of its own on the screen the parent test chose: opens a family whose
// names need the fallback face, selects a person and takes a screenshot.
TEST(ScreenSizes, ShotOnThisScreen) {
    const QString name = qEnvironmentVariable("KEIFUNA_SCREEN_SHOT");
    if (name.isEmpty()) {
        GTEST_SKIP() << "started by ScreenShotsAtEachScreenSizeAndInADarkTheme";
    }
    if (qEnvironmentVariableIsSet("KEIFUNA_DARK_PALETTE")) {
        // A dark desktop theme: light text on dark windows and fields.
        QApplication::setPalette(darkDesktopPalette());
    }
    TempFamily family;
    family.write(q("𠮷田家.mdb"),
                 {{q("A0101"), q("𠮷田"), q("髙﨑太郎")}, {q("A010101"), q("𠮷田"), q("一郎")}});
    AppState state;
    state.dataFolderBare = QDir::cleanPath(family.folder());
    FakePrompter prompter;
    FakeDesktop desktop;
    AppController app(state, UiServices{prompter, desktop});
    ASSERT_TRUE(app.start(family.folder() + q("𠮷田家.mdb")));
    MainWindow* window = app.mainWindow();
    ASSERT_NE(window, nullptr);
    auto* tree = window->findChild<QTreeView*>(q("tvTreeView_0"));
    gui::clickItem(tree, window->trees().tree(0).indexOf(q("A0101")));
    EXPECT_EQ(window->trees().details(0).text(1, 1), q("𠮷田"));
    QApplication::processEvents();

    // The window stays on the screen; what does not fit is reached by scrolling.
    const QRect screen = window->screen()->availableGeometry();
    EXPECT_LE(window->width(), screen.width());
    EXPECT_LE(window->height(), screen.height());
    auto* down = window->findChild<QScrollBar*>(q("ScrollBar_Down"));
    ASSERT_NE(down, nullptr);
    const QWidget* lowerTree = window->findChild<QWidget*>(q("tvTreeView_1"));
    const bool cutOff = lowerTree->geometry().bottom() > window->height();
    EXPECT_EQ(cutOff, !down->isHidden());
    // The bar runs beside what scrolls, leaving the menus, the title and the toolbar whole.
    if (!down->isHidden()) {
        const QWidget* toolbar = window->findChild<QWidget*>(q("tbToolBar"));
        EXPECT_GT(down->geometry().top(), toolbar->geometry().bottom());
    }
    saveScreenshot(window, name);
    saveScreenshot(&app.menu(), name + q("_menu"));

    // Every caption on a coloured ground is written in a colour that stands out on it, in any
    // theme: the lineage captions hold dark text on their pale yellow.
    for (const char* caption : {"Text_Keitou_0", "Text_Keitou_1"}) {
        const QImage shot = window->findChild<QWidget*>(q(caption))->grab().toImage();
        int darkPixels = 0;
        for (int y = 0; y < shot.height(); ++y) {
            for (int x = 0; x < shot.width(); ++x) {
                darkPixels += qGray(shot.pixel(x, y)) < 100 ? 1 : 0;
            }
        }
        EXPECT_GT(darkPixels, 10) << caption;
    }
    // The room of a window taller than its controls goes to the trees and the tables alike:
    // each table stands as tall as its tree less the strip below it.
    if (down->isHidden()) {
        for (int t = 0; t < 2; ++t) {
            const QWidget* tree =
                window->findChild<QWidget*>(QStringLiteral("tvTreeView_%1").arg(t));
            const QWidget* grid =
                window->findChild<QWidget*>(QStringLiteral("MSFlexGrid1_%1").arg(t));
            EXPECT_GE(grid->height(), tree->height() - toPixels(700)) << t;
        }
    }
    // The selected person's box shows its caption and the whole name, however many person
    // columns the tables took.
    auto* nodeBox = window->findChild<QLineEdit*>(q("Text4_0"));
    EXPECT_LE(nodeBox->fontMetrics().horizontalAdvance(nodeBox->text()),
              nodeBox->contentsRect().width() - 8)
        << nodeBox->text().toStdString();
    // The screen is used whole, whether the controls fit it at full size or not.
    EXPECT_EQ(window->width(), screen.width());
    EXPECT_GE(window->height(), screen.height() - 40); // less a window frame's allowance
    // Right below the family-tree cell the upper table shows the person's facts without
    // scrolling the table: on a laptop those down to 公開, on a desktop screen all of them. The
    // lower table lends it room and keeps its names and birth date in sight.
    auto* upper = window->findChild<QTableView*>(q("MSFlexGrid1_0"));
    EXPECT_EQ(upper->verticalHeader()->logicalIndex(grid_row::kFamilyCell), grid_row::kSex - 1);
    const int lastShown = screen.height() >= 1000 ? grid_row::kLastFact : grid_row::kDisclosure;
    const QRect lastFact = upper->visualRect(upper->model()->index(lastShown - 1, 0));
    EXPECT_LE(lastFact.bottom(), upper->viewport()->height()) << lastFact.bottom();
    auto* lower = window->findChild<QTableView*>(q("MSFlexGrid1_1"));
    const QRect birth = lower->visualRect(lower->model()->index(grid_row::kBirth - 1, 0));
    EXPECT_LE(birth.bottom(), lower->viewport()->height()) << birth.bottom();
    // Wider than its design at full size, the window gives the trees a share of the width.
    if (state.viewScale == 1.0F && window->width() > toPixels(MainWindow::kDesignWidth)) {
        EXPECT_GT(lowerTree->width(), toPixels(3500 + 100));
    }
    // No label of the details table is cut: the label column holds the longest line.
    auto* table = window->findChild<QTableView*>(q("MSFlexGrid1_0"));
    const QFontMetrics metrics(table->font());
    for (int row = 0; row < PersonGridModel::kRows; ++row) {
        for (const QString& line :
             window->trees().details(0).text(row, 0).split(QLatin1Char('\n'))) {
            EXPECT_LE(metrics.horizontalAdvance(QString(line).remove(u'\r')),
                      table->verticalHeader()->width())
                << line.toStdString();
        }
    }

    // Scrolled, the content moves beneath the title and the toolbar, which stay in place.
    if (!down->isHidden()) {
        const QWidget* toolbar = window->findChild<QWidget*>(q("tbToolBar"));
        const QWidget* title = window->findChild<QWidget*>(q("Label_Title"));
        const QRect toolbarBefore = toolbar->geometry();
        const int treeTopBefore = lowerTree->y();
        down->setValue(down->maximum());
        EXPECT_LT(lowerTree->y(), treeTopBefore);
        EXPECT_EQ(toolbar->geometry(), toolbarBefore);
        EXPECT_EQ(title->y(), window->findChild<QWidget*>(q("MainMenuBar"))->height());
        EXPECT_LE(lowerTree->geometry().bottom(), window->height());
        saveScreenshot(window, name + q("_scrolled"));
    }
    delete window;
}

TEST(ScreenSizes, ScreenShotsAtEachScreenSizeAndInADarkTheme) {
    if (!qEnvironmentVariableIsEmpty("KEIFUNA_SCREEN_SHOT")) {
        GTEST_SKIP();
    }
    QTemporaryDir screens;
    struct Setting {
        const char* shot;
        QSize screen;
        const char* scale;
        bool dark = false;
    };
    for (const Setting& s : {Setting{"screen_1366x768", {1366, 768}, "1"},
                             Setting{"screen_1920x1080", {1920, 1080}, "1"},
                             Setting{"screen_2560x1440", {2560, 1440}, "1"},
                             Setting{"screen_1920x1080_scale2", {1920, 1080}, "2"},
                             // A high-density laptop: 1366x768 in logical pixels.
                             Setting{"screen_2732x1536_scale2", {2732, 1536}, "2"},
                             Setting{"screen_1366x768_dark", {1366, 768}, "1", true},
                             Setting{"screen_1920x1080_dark", {1920, 1080}, "1", true}}) {
        SCOPED_TRACE(s.shot);
        QProcess child;
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert(q("QT_QPA_PLATFORM"), QString::fromUtf8(offscreenPlatformWithScreen(
                                                     s.screen, screens.path())));
        environment.insert(q("QT_SCALE_FACTOR"), q(s.scale));
        environment.insert(q("KEIFUNA_SCREEN_SHOT"), q(s.shot));
        if (s.dark) {
            environment.insert(q("KEIFUNA_DARK_PALETTE"), q("1"));
        }
        child.setProcessEnvironment(environment);
        child.setProcessChannelMode(QProcess::MergedChannels);
        child.start(QCoreApplication::applicationFilePath(),
                    {q("--gtest_filter=ScreenSizes.ShotOnThisScreen")});
        ASSERT_TRUE(child.waitForFinished(120000));
        EXPECT_EQ(child.exitCode(), 0) << child.readAll().toStdString();
    }
}

} // namespace
