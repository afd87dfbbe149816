/*
 * Tests EntryPanel, the person entry form, by finding its children through their object names. The
 * buttons Command_Input_0 to 4 each emit their own signal and are shown or hidden by Mode. The
 * field boxes Text1_3 to Text1_12, with their labels, are addressed by index through setField,
 * field and clearFields and report double clicks with that index. The photo frame shows a scaled
 * picture. Facts go from a PersonGridModel column to the controls through showFacts; the user
 * edits them, foldReadings refuses or normalises readings, and only then does putFacts write them
 * back. dateWarning reports typed or shown dates that name no real day.
 */
#include "support/screenshot.h"
#include "tree/grid_rows.h"
#include "tree/person_grid_model.h"
#include "ui/commands/entry_panel.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QInputMethodEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPushButton>
#include <QSignalSpy>
#include <QTest>
#include <functional>
#include <gtest/gtest.h>

namespace {

class EntryPanelTest : public ::testing::Test {
protected:
    // The lookup records a failure but still returns null, so callers ASSERT before using the
    // widget.
    template <typename T> T* control(const QString& name) {
        T* widget = panel.findChild<T*>(name);
        EXPECT_NE(widget, nullptr) << name.toStdString();
        return widget;
    }

    // Field box N is the child named Text1_N, for N from 3 to 12.
    QLineEdit* box(int index) { return control<QLineEdit>(QStringLiteral("Text1_%1").arg(index)); }

    // A face on a landscape (2:1) picture, so scaling shows whether the aspect is kept.
    static QImage samplePhoto() {
        QImage image(160, 80, QImage::Format_RGB32);
        image.fill(QColor(180, 210, 240));
        QPainter painter(&image);
        painter.setBrush(QColor(250, 220, 180));
        painter.drawEllipse(QPoint(80, 38), 24, 28);
        painter.setBrush(QColor(40, 40, 40));
        painter.drawEllipse(QPoint(71, 34), 3, 3);
        painter.drawEllipse(QPoint(89, 34), 3, 3);
        painter.drawArc(QRect(70, 42, 20, 12), 200 * 16, 140 * 16);
        return image;
    }

    // gtest builds a new fixture for each test, so every test starts with a fresh panel.
    EntryPanel panel;
};

TEST_F(EntryPanelTest, EachButtonReportsItsOwnSignalInTheModeThatShowsIt) {
    struct Case {
        const char* name;
        const char* text;
        EntryPanel::Mode mode;
        // A pointer to the signal lets one QSignalSpy line watch a different signal in each case.
        void (EntryPanel::*signal)();
    };
    const Case cases[] = {
        {"Command_Input_0", "クリアー", EntryPanel::Mode::Registration, &EntryPanel::clearClicked},
        {"Command_Input_1", "戻　る", EntryPanel::Mode::Modification, &EntryPanel::backClicked},
        {"Command_Input_2", "新規登録", EntryPanel::Mode::Registration,
         &EntryPanel::registerClicked},
        {"Command_Input_3", "修正登録", EntryPanel::Mode::Modification, &EntryPanel::modifyClicked},
        {"Command_Input_4", "データー削除", EntryPanel::Mode::Modification,
         &EntryPanel::deleteClicked},
    };
    panel.show();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The mode is set first because each button is shown only in its own mode, and a hidden
        // button cannot be clicked.
        panel.setMode(c.mode);
        auto* button = control<QPushButton>(QString::fromLatin1(c.name));
        ASSERT_NE(button, nullptr);
        EXPECT_EQ(button->text(), QString::fromUtf8(c.text));
        ASSERT_TRUE(button->isVisible());

        // A new spy for each button, so a count of one means this click alone emitted the signal.
        QSignalSpy clicked(&panel, c.signal);
        QTest::mouseClick(button, Qt::LeftButton);
        EXPECT_EQ(clicked.size(), 1);
    }
}

TEST_F(EntryPanelTest, FieldBoxesSitRightOfTheirLabelsAndReportDoubleClicks) {
    const std::pair<int, const char*> labels[] = {
        {3, "氏　名（姓）"}, {4, "（名）"}, {5, "旧　姓"},  {6, "生年月日"},  {7, "現住所"},
        {8, "連絡先(Tel)"},  {9, "画像名"}, {10, "備　考"}, {11, "没年月日"}, {12, "整理番号"},
    };
    panel.show();
    QSignalSpy doubleClicked(&panel, &EntryPanel::fieldDoubleClicked);
    for (const auto& [index, text] : labels) {
        SCOPED_TRACE(index);
        QLineEdit* field = box(index);
        ASSERT_NE(field, nullptr);
        auto* label = control<QLabel>(QStringLiteral("Label_Input_%1").arg(index));
        ASSERT_NE(label, nullptr);
        EXPECT_EQ(label->text(), QString::fromUtf8(text));
        EXPECT_TRUE(label->isVisible());
        // The label must end where its box begins and share its centre line within 2 px, so both
        // read as one row.
        EXPECT_LE(label->geometry().right(), field->geometry().left());
        EXPECT_NEAR(label->geometry().center().y(), field->geometry().center().y(), 2);
        EXPECT_TRUE(panel.rect().contains(field->geometry()));

        // The spy is cleared in each pass, so the single entry and its index belong to this box.
        doubleClicked.clear();
        QTest::mouseDClick(field, Qt::LeftButton);
        ASSERT_EQ(doubleClicked.size(), 1);
        EXPECT_EQ(doubleClicked.first().first().toInt(), index);
    }
}

TEST_F(EntryPanelTest, TextWrittenOnDoubleClickIsNotLeftSelected) {
    // A handler that fills a date must not leave a selection that the next key replaces.
    panel.show();
    QLineEdit* birth = box(6);
    ASSERT_NE(birth, nullptr);
    panel.setField(6, QStringLiteral("昭和 元年"));
    // Stands in for a handler that writes a date when the box is double-clicked.
    QObject::connect(&panel, &EntryPanel::fieldDoubleClicked, &panel, [this](int index) {
        if (index == 6) {
            panel.setField(6, QStringLiteral("2024/05/01"));
        }
    });
    // A double click in a line edit normally selects a word; after the handler rewrites the text,
    // typing "x" must append to it instead of replacing it.
    QTest::mouseDClick(birth, Qt::LeftButton, {}, QPoint(8, birth->height() / 2));
    EXPECT_EQ(birth->selectedText(), QString());
    QTest::keyClicks(birth, QStringLiteral("x"));
    EXPECT_EQ(panel.field(6), QStringLiteral("2024/05/01x"));
}

TEST_F(EntryPanelTest, ModeShowsItsButtonsWhetherOrNotThePanelIsShown) {
    const auto button = [this](int i) {
        return control<QPushButton>(QStringLiteral("Command_Input_%1").arg(i));
    };
    // The enumerators count from 0, matching the Command_Input_N suffixes.
    enum { Clear, Back, Register, Modify, DeleteData };
    // isHidden reports only an explicit hide, whatever the parent's state, so the mode can be
    // checked on a panel that is not shown; isVisible is used only after show.
    for (const bool shown : {false, true}) {
        SCOPED_TRACE(shown ? "shown" : "hidden");
        panel.setVisible(shown);
        panel.setMode(EntryPanel::Mode::Modification);
        EXPECT_FALSE(panel.inRegistrationMode());
        EXPECT_TRUE(button(Register)->isHidden());
        EXPECT_FALSE(button(Modify)->isHidden());
        EXPECT_FALSE(button(DeleteData)->isHidden());

        panel.setMode(EntryPanel::Mode::Registration);
        EXPECT_TRUE(panel.inRegistrationMode());
        EXPECT_FALSE(button(Register)->isHidden());
        EXPECT_TRUE(button(Modify)->isHidden());
        EXPECT_TRUE(button(DeleteData)->isHidden());
        EXPECT_FALSE(button(Clear)->isHidden());
        EXPECT_FALSE(button(Back)->isHidden());
    }
    // Showing the panel afterwards keeps the mode's buttons.
    panel.hide();
    panel.setMode(EntryPanel::Mode::Modification);
    panel.show();
    EXPECT_FALSE(button(Register)->isVisible());
    EXPECT_TRUE(button(Modify)->isVisible());
    EXPECT_TRUE(button(DeleteData)->isVisible());
}

TEST_F(EntryPanelTest, FieldsAreAddressedByBoxIndexAndClearedByRange) {
    // Every box from kFirstField to kLastField gets its own distinct text so a mix-up between
    // indexes would show.
    for (int index = EntryPanel::kFirstField; index <= EntryPanel::kLastField; ++index) {
        panel.setField(index, QStringLiteral("値%1").arg(index));
    }
    EXPECT_EQ(box(3)->text(), QStringLiteral("値3"));
    EXPECT_EQ(panel.field(12), QStringLiteral("値12"));
    EXPECT_TRUE(box(12)->isReadOnly()) << "the code is written by the program, not typed";

    // Indexes outside 3..12 belong to no box.
    for (const int outside : {0, 2, 13}) {
        panel.setField(outside, QStringLiteral("x"));
        EXPECT_EQ(panel.field(outside), QString());
    }

    // The range is inclusive: clearing 3 to 11 leaves box 12 alone, and clearing 3 to 12 empties
    // it too.
    panel.clearFields(3, 11);
    for (int index = 3; index <= 11; ++index) {
        EXPECT_EQ(panel.field(index), QString()) << index;
    }
    EXPECT_EQ(panel.field(12), QStringLiteral("値12"));
    panel.clearFields(3, 12);
    EXPECT_EQ(panel.field(12), QString());

    // The caption label takes whatever setCaption gives, while the title label keeps its fixed
    // text.
    panel.setCaption(QStringLiteral("　　配偶者1"));
    EXPECT_EQ(control<QLabel>(QStringLiteral("Label_Caption"))->text(),
              QStringLiteral("　　配偶者1"));
    EXPECT_EQ(control<QLabel>(QStringLiteral("Label_Input_Title"))->text(),
              QStringLiteral("データー入力"));
}

TEST_F(EntryPanelTest, PhotoFrameShowsThePictureScaledAndReportsDoubleClicks) {
    panel.show();
    auto* frame = control<QLabel>(QStringLiteral("Picture_Photo"));
    ASSERT_NE(frame, nullptr);
    // The frame is about 120 px square, with 10 px slack for style margins.
    EXPECT_NEAR(frame->width(), 120, 10);
    EXPECT_NEAR(frame->height(), 120, 10);
    EXPECT_TRUE(frame->pixmap().isNull());

    const QImage picture = samplePhoto();
    panel.setPhoto(picture);
    EXPECT_EQ(panel.photo(), picture);
    const QPixmap shown = frame->pixmap();
    ASSERT_FALSE(shown.isNull());
    // The 2:1 picture fills the frame's content width: for example, a width of 118 gives a height
    // of 59, with 1 px allowed for rounding in width and 2 px in aspect.
    EXPECT_LE(shown.width(), frame->contentsRect().width());
    EXPECT_GE(shown.width(), frame->contentsRect().width() - 1) << "fills the frame's width";
    EXPECT_NEAR(shown.height() * 2, shown.width(), 2) << "keeps the 2:1 aspect";

    QSignalSpy doubleClicked(&panel, &EntryPanel::photoDoubleClicked);
    QTest::mouseDClick(frame, Qt::LeftButton);
    EXPECT_EQ(doubleClicked.size(), 1);

    // A null image empties both the stored photo and the frame.
    panel.setPhoto(QImage());
    EXPECT_TRUE(panel.photo().isNull());
    EXPECT_TRUE(frame->pixmap().isNull());
}

// A spouse (column 2) whose parent has two spouses: every fact applies to her.
fact_rows::FactContext spouseWithParents() {
    fact_rows::FactContext context;
    context.marriage = true;
    context.otherParent = true;
    context.parentSpouses = {{1, QStringLiteral("花子")}, {2, QStringLiteral("桜")}};
    return context;
}

// An ASSERT inside a void helper ends only the helper; the calling test goes on with the previous
// selection.
void choose(QComboBox* box, const char* shown) {
    const int index = box->findText(QString::fromUtf8(shown));
    ASSERT_GE(index, 0) << shown;
    box->setCurrentIndex(index);
}

TEST_F(EntryPanelTest, FactsAsTheUserSetsThemBecomeTheTextsStoredOrAreRefused) {
    // Column 2 is the spouse described by spouseWithParents.
    constexpr int kColumn = 2;
    struct Case {
        const char* what;
        Column column;
        const char* before; // what the cell held
        std::function<void()> edit;
        const char* stored;  // nullptr: refused, and the cell keeps `before`
        const char* refusal; // the start of the refusal
    };
    // type, pick and tick build deferred edits, so each case changes a control only after
    // showFacts has loaded the cell's value into it.
    const auto type = [this](const char* name, const char* text) {
        return [this, name, text] {
            control<QLineEdit>(QString::fromLatin1(name))->setText(QString::fromUtf8(text));
        };
    };
    const auto pick = [this](const char* name, const char* shown) {
        return
            [this, name, shown] { choose(control<QComboBox>(QString::fromLatin1(name)), shown); };
    };
    const auto tick = [this](bool adopted) {
        return [this, adopted] {
            control<QCheckBox>(QStringLiteral("Check_Adopted"))->setChecked(adopted);
        };
    };
    // Katakana and half-width readings come back as hiragana, while Latin and kanji readings are
    // refused with a message that starts with the field's name. 不明 and an unticked box store an
    // empty text, dates are stored as typed, and an unrecognised mark such as "M" survives when
    // nothing is touched.
    const Case cases[] = {
        {"sex chosen", Column::Sex, "", pick("Combo_Sex", "女"), "女", nullptr},
        {"sex unknown again", Column::Sex, "男", pick("Combo_Sex", "不明"), "", nullptr},
        {"katakana reading", Column::SurnameReading, "", type("Text_SurnameReading", "サトウ"),
         "さとう", nullptr},
        {"half-width reading", Column::GivenNameReading, "", type("Text_GivenNameReading", "ｼﾞﾛｳ"),
         "じろう", nullptr},
        {"latin reading", Column::GivenNameReading, "じろう", type("Text_GivenNameReading", "jiro"),
         nullptr, "名よみは、ひらがなかカタカナで"},
        {"kanji reading", Column::SurnameReading, "", type("Text_SurnameReading", "佐藤"), nullptr,
         "姓よみは、"},
        {"adopted", Column::Adopted, "", tick(true), "1", nullptr},
        {"not adopted", Column::Adopted, "1", tick(false), "", nullptr},
        {"other parent by name", Column::OtherParentSlot, "",
         pick("Combo_OtherParent", "桜（配偶者2）"), "2", nullptr},
        {"other parent unknown", Column::OtherParentSlot, "1", pick("Combo_OtherParent", "不明"),
         "", nullptr},
        {"marriage date as typed", Column::MarriageDate, "", type("Text_MarriageDate", "S45.3.12"),
         "S45.3.12", nullptr},
        {"a divorce date that is no date is kept", Column::DivorceDate, "",
         type("Text_DivorceDate", "昭和の終わり頃"), "昭和の終わり頃", nullptr},
        {"private", Column::Disclosure, "", pick("Combo_Disclosure", "非公開"), "非公開", nullptr},
        {"automatic written as another program did", Column::Disclosure, "自動",
         pick("Combo_Disclosure", "自動"), "自動", nullptr},
        {"an unknown mark is kept", Column::Sex, "M", [] {}, "M", nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // A new grid for each case, so edited flags from earlier cases cannot leak in.
        PersonGridModel grid;
        const int row = *grid_row::factRow(c.column);
        grid.setText(row, kColumn, QString::fromUtf8(c.before));
        panel.showFacts(grid, kColumn, spouseWithParents());
        c.edit();
        // foldReadings runs before putFacts; a refusal means putFacts is never called and the cell
        // keeps its old text.
        const QString refusal = panel.foldReadings();
        if (c.stored == nullptr) {
            EXPECT_TRUE(refusal.startsWith(QString::fromUtf8(c.refusal))) << refusal.toStdString();
            EXPECT_EQ(grid.text(row, kColumn), QString::fromUtf8(c.before));
            continue;
        }
        EXPECT_EQ(refusal, QString());
        panel.putFacts(grid, kColumn);
        EXPECT_EQ(grid.text(row, kColumn), QString::fromUtf8(c.stored));
        // The edited flag follows a real change only: "自動" written over "自動" and the kept "M"
        // leave the cell unedited.
        EXPECT_EQ(grid.isEdited(row, kColumn), qstrcmp(c.before, c.stored) != 0);
        // Nothing else of the column counts as edited.
        for (int other = grid_row::kFirstFact; other <= grid_row::kLastFact; ++other) {
            if (other != row) {
                EXPECT_FALSE(grid.isEdited(other, kColumn)) << other;
            }
        }
    }
}

TEST_F(EntryPanelTest, FactsThatDoNotApplyCannotBeSetAndAreNotWritten) {
    PersonGridModel grid;
    // A default context has no parent and no marriage, so the marriage, divorce and other-parent
    // controls must be disabled.
    fact_rows::FactContext topPerson; // no parent, no marriage
    panel.show();
    panel.showFacts(grid, 1, topPerson);
    for (const char* name : {"Text_MarriageDate", "Text_DivorceDate", "Combo_OtherParent"}) {
        EXPECT_FALSE(control<QWidget>(QString::fromLatin1(name))->isEnabled()) << name;
    }
    EXPECT_TRUE(control<QWidget>(QStringLiteral("Combo_Sex"))->isEnabled());
    // The RowValues overload writes into an array indexed by Column; facts that do not apply stay
    // null rather than empty.
    RowValues values;
    control<QLineEdit>(QStringLiteral("Text_SurnameReading"))->setText(QStringLiteral("やまだ"));
    panel.putFacts(values);
    EXPECT_EQ(values[static_cast<size_t>(Column::SurnameReading)], QStringLiteral("やまだ"));
    EXPECT_TRUE(values[static_cast<size_t>(Column::MarriageDate)].isNull());
    EXPECT_TRUE(values[static_cast<size_t>(Column::Sex)].isNull()) << "不明 stores nothing";

    // An older family's file has no place for them at all.
    fact_rows::FactContext older = spouseWithParents();
    // With stored false there is no place to keep the facts, so even the sex control is disabled
    // and putFacts marks nothing edited.
    older.stored = false;
    panel.showFacts(grid, 2, older);
    EXPECT_FALSE(control<QWidget>(QStringLiteral("Combo_Sex"))->isEnabled());
    panel.putFacts(grid, 2);
    EXPECT_FALSE(grid.isEdited(grid_row::kSex, 2));
}

// A date that is no day of the calendar is kept as typed, and the panel says so at once,
// while the text is there; words and dates people write without a day do not trouble it.
TEST_F(EntryPanelTest, ADateThatNamesNoDayIsKeptAndSaidAtOnce) {
    struct Case {
        const char* box; // a field box index or a fact's object name
        const char* typed;
        const char* said; // a part of the warning; "" for none
    };
    const Case cases[] = {
        {"6", "昭和70年2月30日", "生年月日「昭和70年2月30日」は暦にない日付です。"},
        {"6", "昭和70年2月3日", "生年月日「昭和70年2月3日」はその元号の期間にない日付です。"},
        {"11", "1970/2/30", "没年月日「1970/2/30」は暦にない日付です。"},
        {"11", "明治5年12月3日", "没年月日「明治5年12月3日」は暦にない"},
        {"Text_MarriageDate", "S64.1.8", "婚姻年月日「S64.1.8」はその元号の期間にない"},
        {"Text_DivorceDate", "1975～1970", "離婚年月日「1975～1970」は期間の終わりが"},
        {"6", "昭和45年3月12日", ""},
        {"6", "明治45年7月30日", ""},
        {"6", "不明", ""},
        {"6", "3/12", ""},
        {"6", "", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.box) + " " + c.typed);
        const QString name = QString::fromUtf8(c.box);
        bool isIndex = false;
        const int index = name.toInt(&isIndex);
        // toInt's ok flag tells a numeric box index from an object name.
        QLineEdit* edit = isIndex ? box(index) : control<QLineEdit>(name);
        edit->setFocus();
        edit->clear();
        // Typed as an input method gives it: the composed text committed into the box.
        QInputMethodEvent typing;
        typing.setCommitString(QString::fromUtf8(c.typed));
        QApplication::sendEvent(edit, &typing);
        EXPECT_EQ(edit->text(), QString::fromUtf8(c.typed));
        // The warning is read while the text is still in the box, before focus moves anywhere
        // else.
        const QString warning = panel.dateWarning();
        // An empty expected text means no warning at all.
        if (*c.said == '\0') {
            EXPECT_TRUE(warning.isEmpty()) << warning.toStdString();
        } else {
            EXPECT_TRUE(warning.contains(QString::fromUtf8(c.said))) << warning.toStdString();
            EXPECT_TRUE(warning.contains(QStringLiteral("入力のまま残します")));
        }
        edit->clear();
    }
    // A person shown with such a date is warned of as well; clearing the boxes ends it.
    panel.setField(EntryPanel::kBirthField, QStringLiteral("平成32年1月1日"));
    panel.setField(EntryPanel::kDeathField, QStringLiteral("昭和70年2月30日"));
    EXPECT_FALSE(panel.dateWarning().isEmpty());
    panel.show();
    // The screenshot captures the warning as the user would see it.
    saveScreenshot(&panel, QStringLiteral("entry_panel_date_warning"));
    panel.clearFields(EntryPanel::kFirstField, EntryPanel::kLastField);
    EXPECT_TRUE(panel.dateWarning().isEmpty());
}

TEST_F(EntryPanelTest, Screenshot) {
    // The sample fills every box from 3 to 12, leaving the death date empty, as a typical living
    // person would appear.
    const std::pair<int, const char*> sample[] = {
        {3, "山田"},
        {4, "花子"},
        {5, "佐藤"},
        {6, "S45.3.21"},
        {7, "東京都千代田区丸の内一丁目"},
        {8, "03-1234-5678"},
        {9, "hanako.jpg"},
        {10, "長女　茶道師範"},
        {11, ""},
        {12, "A0102"},
    };
    for (const auto& [index, text] : sample) {
        panel.setField(index, QString::fromUtf8(text));
    }
    panel.setCaption(QStringLiteral("　　当事者"));
    panel.setPhoto(samplePhoto());
    panel.show();
    saveScreenshot(&panel, QStringLiteral("entry_panel"));
}

} // namespace
