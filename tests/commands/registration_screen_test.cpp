/*
 * Checks the registration screen over a grid model filled with the header texts the main window
 * gives it: the texts and placement of its controls, the table's sizes in twips, and the signals
 * it raises. Tests find each control by object name, so renaming a control breaks them.
 * Double-clicks must be reported in grid coordinates, one more than the view's row and column, and
 * each button must raise only its own signal.
 */
#include "support/screenshot.h"
#include "tree/person_grid_model.h"
#include "ui/commands/registration_screen.h"
#include "ui/shared/person_grid_view.h"
#include "ui/shared/twips.h"

#include <QAbstractButton>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSignalSpy>
#include <QTest>
#include <gtest/gtest.h>

namespace {

class RegistrationScreenTest : public ::testing::Test {
protected:
    void SetUp() override {
        fillHeaders();
        screen.setGridModel(&model);
    }

    // Uses EXPECT rather than ASSERT, so a missing control is reported and null is returned,
    // leaving the caller to stop before using it.
    template <typename T> T* control(const QString& name) {
        T* widget = screen.findChild<T*>(name);
        EXPECT_NE(widget, nullptr) << name.toStdString();
        return widget;
    }

    // Empty text when the label is missing, so the comparison fails instead of crashing.
    QString labelText(const char* name) {
        auto* label = control<QLabel>(QString::fromLatin1(name));
        return label != nullptr ? label->text() : QString();
    }

    // The headers the main window gives the registration table at start-up.
    void fillHeaders() {
        // Grid row 0 holds column headers and column 0 holds row labels: column 1 is the person,
        // spouses 1 to 8 go in columns 2 to 9, and column 10 is spouse 9.
        model.setText(0, 0, QStringLiteral("　項　目"));
        model.setText(0, 1, QStringLiteral("　　当事者"));
        for (int spouse = 1; spouse <= 8; ++spouse) {
            model.setText(0, spouse + 1, QStringLiteral("　　配偶者%1").arg(spouse));
        }
        model.setText(0, 10, QStringLiteral("　配偶者9"));
        const QString rowLabels[] = {
            QStringLiteral("　氏　名（姓）"),   QStringLiteral("         （名）"),
            QStringLiteral("　旧　姓"),         QStringLiteral("　生年月日"),
            QStringLiteral("　現住所"),         QStringLiteral("　連絡先(Tel)"),
            QStringLiteral("　画像名"),         QStringLiteral("　備　考"),
            QStringLiteral("　（没年月日）　"), QStringLiteral("　系図表示"),
            QStringLiteral("　整理番号"),
        };
        // The array index is row - 1, so labels fill grid rows 1 to 11; row 21 is labelled on its
        // own.
        for (int row = 1; row <= 11; ++row) {
            model.setText(row, 0, rowLabels[row - 1]);
        }
        model.setText(21, 0, QStringLiteral("　配偶者名"));
        // Column 0 is coloured on every row up to kRows, not only on the labelled rows.
        for (int row = 0; row < PersonGridModel::kRows; ++row) {
            model.setBackground(row, 0, grid_colours::kHeaderOrange);
        }
    }

    // Declared before screen so it is destroyed after it; the screen keeps a pointer to this
    // model, as gridModel() shows.
    PersonGridModel model;
    RegistrationScreen screen;
};

TEST_F(RegistrationScreenTest, ShowsItsTextsTableAndTitleStrip) {
    screen.show();
    EXPECT_EQ(screen.objectName(), QStringLiteral("Frame_New"));
    EXPECT_EQ(labelText("Image_New_Title"), QStringLiteral("新規登録"));
    EXPECT_EQ(screen.titleImage(), control<QWidget>(QStringLiteral("Image_New_Title")));
    EXPECT_EQ(screen.titleImage()->cursor().shape(), Qt::SizeAllCursor);
    EXPECT_EQ(labelText("Label_New_Caption"),
              QStringLiteral("新規登録者のデーターを入力してください"));
    EXPECT_EQ(labelText("Label_New_Target"), QStringLiteral("登録先:"));
    EXPECT_EQ(labelText("Label_New_Below"), QStringLiteral("の下に登録します"));
    EXPECT_EQ(labelText("Label_New_Hint"),
              QStringLiteral("該当者の氏名欄をダブルクリックすると入力画面が表示されます"));
    EXPECT_EQ(control<QPushButton>(QStringLiteral("Command_New_0"))->text(),
              QStringLiteral("登　録"));
    EXPECT_EQ(control<QPushButton>(QStringLiteral("Command_New_1"))->text(),
              QStringLiteral("戻　る"));

    auto* parent = control<QLineEdit>(QStringLiteral("Text_Parent"));
    ASSERT_NE(parent, nullptr);
    screen.setParentName(QStringLiteral("山田 太郎"));
    EXPECT_EQ(parent->text(), QStringLiteral("山田 太郎"));
    EXPECT_EQ(screen.parentName(), QStringLiteral("山田 太郎"));
    EXPECT_TRUE(parent->isReadOnly());
    // The box sits between "登録先:" and "の下に登録します" on one line.
    const QRect target = control<QLabel>(QStringLiteral("Label_New_Target"))->geometry();
    const QRect below = control<QLabel>(QStringLiteral("Label_New_Below"))->geometry();
    EXPECT_LT(target.right(), parent->geometry().left());
    EXPECT_LT(parent->geometry().right(), below.left());
    // Centres within 2 pixels of each other count as one line.
    EXPECT_NEAR(target.center().y(), parent->geometry().center().y(), 2);

    PersonGridView* table = screen.table();
    ASSERT_EQ(table, control<PersonGridView>(QStringLiteral("MSFlexGrid4")));
    EXPECT_EQ(table->gridModel(), &model);
    EXPECT_EQ(table->geometry(), twipRect(330, 1695, 8370, 5750));
    // indexAt turns a grid row and column into the view's index: grid row 7 must be 2000 twips
    // high, row 10 400 and row 11 300, and grid column 3 2000 wide.
    EXPECT_EQ(table->rowHeight(model.indexAt(7, 1).row()), toPixels(2000));
    EXPECT_EQ(table->rowHeight(model.indexAt(10, 1).row()), toPixels(400));
    EXPECT_EQ(table->rowHeight(model.indexAt(11, 1).row()), toPixels(300));
    EXPECT_EQ(table->columnWidth(model.indexAt(1, 3).column()), toPixels(2000));
    // Every control lies inside the screen.
    for (QWidget* child : screen.findChildren<QWidget*>(Qt::FindDirectChildrenOnly)) {
        EXPECT_TRUE(screen.contentsRect().contains(child->geometry()))
            << child->objectName().toStdString();
    }
}

TEST_F(RegistrationScreenTest, DoubleClickOnACellReportsItsGridPosition) {
    struct Case {
        int viewRow, viewColumn;
        int gridRow, gridColumn;
    };
    // The reported grid position adds one to both view coordinates, e.g. view (8,2) reports grid
    // (9,3) and view (0,0) reports (1,1).
    const Case cases[] = {{0, 1, 1, 2}, {0, 0, 1, 1}, {6, 0, 7, 1}, {8, 2, 9, 3}};
    screen.show();
    PersonGridView* table = screen.table();
    QSignalSpy doubleClicked(&screen, &RegistrationScreen::cellDoubleClicked);
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "view " << c.viewRow << "," << c.viewColumn);
        const QRect cell = table->visualRect(model.index(c.viewRow, c.viewColumn));
        // The cell's centre must be on screen, or the clicks would miss it.
        ASSERT_TRUE(table->viewport()->rect().contains(cell.center()));
        doubleClicked.clear();
        // As from a real mouse: the first click selects the cell, then the double-click
        // (QTest's double-click alone lacks the press an item view pairs it with).
        QTest::mouseClick(table->viewport(), Qt::LeftButton, {}, cell.center());
        QTest::mouseDClick(table->viewport(), Qt::LeftButton, {}, cell.center());
        // Exactly one signal: the selecting click before the double-click must not emit one.
        ASSERT_EQ(doubleClicked.size(), 1);
        EXPECT_EQ(doubleClicked.first().at(0).toInt(), c.gridRow);
        EXPECT_EQ(doubleClicked.first().at(1).toInt(), c.gridColumn);
    }
}

TEST_F(RegistrationScreenTest, ButtonsAndHelpIconReport) {
    screen.show();
    QSignalSpy registered(&screen, &RegistrationScreen::registerClicked);
    QSignalSpy back(&screen, &RegistrationScreen::backClicked);
    QSignalSpy help(&screen, &RegistrationScreen::helpRequested);
    struct Case {
        const char* name;
        QSignalSpy* fires;
    };
    // The help icon is found as a QAbstractButton, so it must be a button that takes clicks like
    // the two commands.
    const Case cases[] = {
        {"Command_New_0", &registered}, {"Command_New_1", &back}, {"Image_New_Help", &help}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto* button = control<QAbstractButton>(QString::fromLatin1(c.name));
        ASSERT_NE(button, nullptr);
        ASSERT_TRUE(button->isVisible());
        QTest::mouseClick(button, Qt::LeftButton);
        // Every spy is checked after each click, so a button that fires another button's signal
        // also fails.
        for (QSignalSpy* spy : {&registered, &back, &help}) {
            EXPECT_EQ(spy->size(), spy == c.fires ? 1 : 0);
        }
        registered.clear();
        back.clear();
        help.clear();
    }
}

// Fills sample cells in grid coordinates, the person's surname, given name, birth date, address
// and number, and a spouse's names, before saving a screenshot.
TEST_F(RegistrationScreenTest, Screenshot) {
    model.setText(1, 1, QStringLiteral("山田"));
    model.setText(2, 1, QStringLiteral("一郎"));
    model.setText(4, 1, QStringLiteral("S50.4.1"));
    model.setText(5, 1, QStringLiteral("東京都千代田区丸の内一丁目"));
    model.setText(11, 1, QStringLiteral("A0103"));
    model.setText(1, 2, QStringLiteral("山田"));
    model.setText(2, 2, QStringLiteral("幸子"));
    model.setText(3, 2, QStringLiteral("佐藤"));
    screen.setParentName(QStringLiteral("山田 太郎"));
    screen.show();
    saveScreenshot(&screen, QStringLiteral("registration_screen"));
}

} // namespace
