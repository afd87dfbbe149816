// The person facts as the user meets them: the one notice when an older family is brought
// to the current form, and the dates of the details tables.
#include "support/screenshot.h"
#include "tree/grid_rows.h"
#include "window_harness.h"

#include <QApplication>
#include <QFile>
#include <QPalette>

namespace {

class PersonFactsFlow : public WindowHarness {
protected:
    void insertDated(FamilyFile& file) {
        file.execute(q("INSERT INTO \"登録\" (\"当事者\", \"氏名(姓)\", \"名\", \"生年月日\", "
                       "\"没年月日\") VALUES (?,?,?,?,?)"),
                     {q("A0101"), q("佐藤"), q("一郎"), q("昭和64年2月1日"), QVariant()});
        file.execute(q("INSERT INTO \"登録\" (\"当事者\", \"氏名(姓)\", \"名\", \"生年月日\", "
                       "\"没年月日\") VALUES (?,?,?,?,?)"),
                     {q("A0102"), q("佐藤"), q("二郎"), q("1970/3/12"), q("S40.1.1")});
    }
};

TEST_F(PersonFactsFlow, AnOlderFamilyIsUpdatedOnceAndTheUserToldWhereTheCopyIs) {
    openFamily([this](FamilyFile& file) {
        insertDated(file);
        // Written by an older program: no person-fact columns yet.
        for (int c = kBaseColumnCount; c < kColumnCount; ++c) {
            file.execute(QStringLiteral("ALTER TABLE \"登録\" DROP COLUMN \"%1\"")
                             .arg(columnName(static_cast<Column>(c))));
        }
        file.execute(q("PRAGMA user_version = 0"));
    });
    const QStringList notices = prompter.messages.filter(q("新しい形式"));
    ASSERT_EQ(notices.size(), 1);
    EXPECT_TRUE(notices.front().contains(q("sato.mdb.移行前"))) << notices.front().toStdString();
    EXPECT_TRUE(QFile::exists(path + q(".移行前")));
    EXPECT_FALSE(window->records()->field(Column::PersonUid).toString().isEmpty());

    // Opened again, the family is as the program writes it: nothing more to say.
    window.reset();
    prompter.messages.clear();
    window = std::make_unique<MainWindow>(state, services, help);
    ASSERT_TRUE(window->start());
    EXPECT_EQ(prompter.messages.filter(q("新しい形式")), QStringList());
}

TEST_F(PersonFactsFlow, DetailsTableMarksADateThatCannotBeInLightAndDarkPalettes) {
    const QPalette original = QApplication::palette();
    for (const bool dark : {false, true}) {
        SCOPED_TRACE(dark);
        if (dark) {
            QPalette palette = original;
            palette.setColor(QPalette::Base, QColor(30, 30, 30));
            palette.setColor(QPalette::Window, QColor(45, 45, 45));
            palette.setColor(QPalette::Text, QColor(230, 230, 230));
            palette.setColor(QPalette::WindowText, QColor(230, 230, 230));
            QApplication::setPalette(palette);
        }
        openFamily([this](FamilyFile& file) { insertDated(file); });
        clickNode(0, "A0101");
        PersonGridModel& table = details(0);
        EXPECT_EQ(table.text(grid_row::kBirth, 1), q("昭和64年2月1日"));
        EXPECT_TRUE(table.toolTip(grid_row::kBirth, 1).contains(q("元号の期間にない")));
        const QColor mark = table.foreground(grid_row::kBirth, 1);
        ASSERT_TRUE(mark.isValid());
        // The mark stands out from the table's own background in either palette.
        const QColor base = QApplication::palette().color(QPalette::Base);
        EXPECT_GT(std::abs(mark.lightness() - base.lightness()), 60);
        saveScreenshot(window.get(),
                       dark ? q("details_date_problem_dark") : q("details_date_problem"));

        clickNode(0, "A0102");
        EXPECT_FALSE(table.foreground(grid_row::kBirth, 1).isValid());
        EXPECT_TRUE(table.toolTip(grid_row::kDeath, 1).contains(q("生年月日より前")));
        window.reset();
        QFile::remove(path);
    }
    QApplication::setPalette(original);
}

} // namespace
