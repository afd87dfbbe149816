// The person facts as the user meets them: the one notice when an older family is brought
// to the current form, the dates of the details tables, and the facts shown, entered and
// saved through the details tables, the entry panel and the registration screen.
#include "support/dark_palette.h"
#include "support/screenshot.h"
#include "tree/grid_rows.h"
#include "window_harness.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QFile>
#include <QHelpEvent>
#include <QPalette>
#include <QRegularExpression>
#include <QToolBar>
#include <QToolTip>
#include <tuple>

namespace {

// Two persons whose date cells the details table is expected to mark. A0101 has an era birth date,
// which the palette test expects to be reported as outside its era's span. A0102 has a Western
// birth date and a short era death date, which is expected to be reported as earlier than the
// birth. Values are bound through `?` marks, and A0101's death is bound as a null QVariant so that
// column stays empty.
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
    // The older file is rebuilt by hand in three steps: the rows are inserted, the person-fact
    // columns are dropped, and user_version is reset. Opening must then bring the file to the
    // current form, say so once, leave a copy beside the file and give the first record an
    // identifier.
    openFamily([this](FamilyFile& file) {
        insertDated(file);
        // Written by an older program: no person-fact columns yet.
        for (int c = kBaseColumnCount; c < kColumnCount; ++c) {
            file.execute(QStringLiteral("ALTER TABLE \"登録\" DROP COLUMN \"%1\"")
                             .arg(columnName(static_cast<Column>(c))));
        }
        file.execute(q("PRAGMA user_version = 0"));
    });
    // Filtering on the phrase counts only the form-update notice, so other messages shown while
    // opening cannot change the count of one.
    const QStringList notices = prompter.messages.filter(q("新しい形式"));
    ASSERT_EQ(notices.size(), 1);
    // The notice must name the copy: the family's file name with the suffix that the next check
    // looks for on disk.
    EXPECT_TRUE(notices.front().contains(q("sato.mdb.移行前"))) << notices.front().toStdString();
    EXPECT_TRUE(QFile::exists(path + q(".移行前")));
    // A non-empty PersonUid in the current record shows the update filled the new identifier
    // column for the existing rows.
    EXPECT_FALSE(window->records()->field(Column::PersonUid).toString().isEmpty());

    // Opened again, the family is as the program writes it: nothing more to say.
    window.reset();
    // Messages are cleared after the first window is destroyed, so only what the second opening
    // says is counted below.
    prompter.messages.clear();
    window = std::make_unique<MainWindow>(state, services, help);
    ASSERT_TRUE(window->start());
    EXPECT_EQ(prompter.messages.filter(q("新しい形式")), QStringList());
}

TEST_F(PersonFactsFlow, DetailsTableMarksADateThatCannotBeInLightAndDarkPalettes) {
    const QPalette original = QApplication::palette();
    // Each pass opens a fresh family and removes its file at the end, so the second openFamily
    // starts from nothing. Only the dark pass replaces the palette; the light pass runs under
    // whatever palette the application already has.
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
        // An unmarked cell returns an invalid QColor, as the A0102 check below shows, so a valid
        // colour here means the cell was marked.
        const QColor mark = table.foreground(grid_row::kBirth, 1);
        ASSERT_TRUE(mark.isValid());
        // The mark stands out from the table's own background in either palette.
        const QColor base = QApplication::palette().color(QPalette::Base);
        // Lightness runs from 0 to 255. In the dark pass Base is (30,30,30), lightness 30, so the
        // mark must be lighter than 90 to pass.
        EXPECT_GT(std::abs(mark.lightness() - base.lightness()), 60);
        saveScreenshot(window.get(),
                       dark ? q("details_date_problem_dark") : q("details_date_problem"));

        // The same table reference is read again after switching person. The test relies on
        // details(0) still being the model in view.
        clickNode(0, "A0102");
        EXPECT_FALSE(table.foreground(grid_row::kBirth, 1).isValid());
        // A0102's death date is S40, before his 1970 birth, so the problem is told on the death
        // row while his birth cell carries no mark.
        EXPECT_TRUE(table.toolTip(grid_row::kDeath, 1).contains(q("生年月日より前")));
        // The window goes first so the file is no longer open when it is removed and recreated by
        // the next pass.
        window.reset();
        QFile::remove(path);
    }
    // Restoring the palette keeps the dark colours from reaching later tests.
    QApplication::setPalette(original);
}

// A date too long for its cell at the table's first width: the tooltip that shows the whole
// text also tells the other calendar, the age and why a text is no date.
TEST_F(PersonFactsFlow, AnElidedDateCellTellsItsWholeTextWithTheAgeInOneTooltip) {
    // Full-width digits and a range make both texts wider than the column, as asserted below. The
    // second range lies in days that the test expects to be reported as outside the era.
    const QString born = q("昭和４５年１２月１４日～昭和４６年１月２日");
    const QString wrong = q("昭和６４年２月１日～昭和６４年２月３日");
    openFamily([&born, &wrong](FamilyFile& file) {
        for (const auto& [code, given, birth] :
             {std::tuple{"A0101", "一郎", born}, std::tuple{"A0102", "二郎", wrong}}) {
            file.execute(q("INSERT INTO \"登録\" (\"当事者\", \"氏名(姓)\", \"名\", "
                           "\"生年月日\") VALUES (?,?,?,?)"),
                         {q(code), q("佐藤"), q(given), birth});
        }
    });
    clickNode(0, "A0101");
    // The lambda imitates hovering. It sends a ToolTip help event at the centre of the cell to the
    // viewport, reads what QToolTip shows, and hides it so the next call starts clean. It returns
    // an empty string when no tooltip appeared.
    const auto toolTipAt = [this](int row) {
        PersonGridView* view = table(0);
        const QPoint at = view->visualRect(details(0).indexAt(row, 1)).center();
        QHelpEvent event(QEvent::ToolTip, at, view->viewport()->mapToGlobal(at));
        QApplication::sendEvent(view->viewport(), &event);
        const QString text = QToolTip::isVisible() ? QToolTip::text() : QString();
        QToolTip::hideText();
        return text;
    };
    const QFontMetrics metrics(table(0)->font());
    for (const QString& typed : {born, wrong}) {
        // Without this, the texts might fit, and the tooltip checked would not be the one for an
        // elided cell.
        ASSERT_GT(metrics.horizontalAdvance(typed), table(0)->columnWidth(0)) << "elided";
    }
    // The tooltip is split at line breaks: line one holds the whole text plus the Western year,
    // and line two the age.
    const QStringList birth = toolTipAt(grid_row::kBirth).split(QLatin1Char('\n'));
    ASSERT_GE(birth.size(), 2) << birth.join(q(" / ")).toStdString();
    EXPECT_TRUE(birth[0].startsWith(born)) << "the whole text";
    EXPECT_TRUE(birth[0].contains(q("1970"))) << "the other calendar";
    EXPECT_TRUE(birth[1].startsWith(q("満"))) << "the age";
    clickNode(0, "A0102");
    const QString flawed = toolTipAt(grid_row::kBirth);
    EXPECT_TRUE(flawed.startsWith(wrong)) << flawed.toStdString();
    EXPECT_TRUE(flawed.contains(q("元号の期間にない"))) << flawed.toStdString();
}

// 一郎 (A0101) married 花子 in 1970; his father (the top person) married 梅 and 桜.
class PersonFactsEditing : public WindowHarness {
protected:
    void SetUp() override {
        // A01 gets two spouses in slots 1 and 2. A0101 is married to BA0101_010101, whose code
        // also needs the two ancestor rows BA0101_01 and BA0101_0101. Her marriage date is written
        // by its own UPDATE. The window then takes a laptop size for the screenshots.
        openFamily([](FamilyFile& file) {
            file.execute(
                q("UPDATE \"登録\" SET \"連帯者(1)\" = 'BA01_010101', \"連帯者(1)名\" = '梅', "
                  "\"連帯者(2)\" = 'CA01_010101', \"連帯者(2)名\" = '桜' "
                  "WHERE \"当事者\" = 'A01'"));
            insertPerson(file, "BA01_010101", "松田", "梅", q("A01"), q("-"));
            insertPerson(file, "CA01_010101", "竹内", "桜", q("A01"), q("-"));
            insertPerson(file, "A0101", "佐藤", "一郎", q("BA0101_010101"), q("花子"));
            insertPerson(file, "BA0101_01", "先々代", nullptr);
            insertPerson(file, "BA0101_0101", "先代", nullptr);
            insertPerson(file, "BA0101_010101", "佐藤", "花子", q("A0101"), q("一郎"), {}, {},
                         q("鈴木"));
            file.execute(q("UPDATE \"登録\" SET \"婚姻年月日\" = 'S45.3.12' "
                           "WHERE \"当事者\" = 'BA0101_010101'"));
        });
        window->resize(1366, 768);
    }
    void TearDown() override {
        // The base teardown runs first, then the palette captured at construction is restored, so
        // PersonFactsDark leaves no dark palette behind.
        WindowHarness::TearDown();
        QApplication::setPalette(lightPalette);
    }

    // The entry is selected by its shown text, and the test fails at once if no entry has that
    // text.
    void choose(const char* box, const char* shown) {
        auto* combo = find<QComboBox>(q(box));
        const int index = combo->findText(q(shown));
        ASSERT_GE(index, 0) << shown;
        combo->setCurrentIndex(index);
    }
    // Clearing first makes the typed text replace whatever the panel loaded for the person.
    void typeInto(const char* box, const char* text) {
        auto* edit = find<QLineEdit>(q(box));
        edit->clear();
        gui::type(edit, q(text));
    }
    QString shown(int t, int row, int column) {
        return details(t).indexAt(row, column).data(Qt::DisplayRole).toString();
    }
    // The facts' rows of the details table in view, as a user scrolls to them.
    void showFactRows(int t) { table(t)->scrollTo(details(t).indexAt(grid_row::kLastFact, 1)); }

    // This member is initialised when the fixture is constructed, before any SetUp runs. So even
    // PersonFactsDark records the light palette here before switching.
    const QPalette lightPalette = QApplication::palette();
};

TEST_F(PersonFactsEditing, TheFactsAreEditedThroughThePanelAndSavedAsOneStepThatUndoTakesBack) {
    clickNode(0, "A0101");
    // Rows of no use to him are greyed and open nothing; his wife's column has her marriage.
    EXPECT_FALSE(details(0).isCellEnabled(grid_row::kMarriage, 1));
    EXPECT_EQ(shown(0, grid_row::kMarriage, 2), q("S45.3.12"));
    // The tooltip adds the Western year: Showa 45 is 1970.
    EXPECT_EQ(details(0).toolTip(grid_row::kMarriage, 2), q("S45.3.12（1970）"));
    doubleClickCell(0, grid_row::kMarriage, 1);
    EXPECT_FALSE(panel()->isVisible());

    doubleClickCell(0, grid_row::kSex, 1);
    ASSERT_TRUE(panel()->isVisible());
    EXPECT_FALSE(panel()->inRegistrationMode());
    EXPECT_TRUE(find<QComboBox>(q("Combo_Sex"))->hasFocus());
    // The marriage date field follows the row rule above and stays disabled for the person in
    // column 1.
    EXPECT_FALSE(find<QLineEdit>(q("Text_MarriageDate"))->isEnabled());
    auto* otherParent = find<QComboBox>(q("Combo_OtherParent"));
    QStringList parents;
    for (int i = 0; i < otherParent->count(); ++i) {
        parents.append(otherParent->itemText(i));
    }
    // The list starts with the unknown choice, then the top person's spouses in slot order, each
    // tagged with its slot number.
    EXPECT_EQ(parents, (QStringList{q("不明"), q("梅（配偶者1）"), q("桜（配偶者2）")}));
    choose("Combo_Sex", "男");
    typeInto("Text_GivenNameReading", "ｲﾁﾛｳ");
    choose("Combo_OtherParent", "桜（配偶者2）");
    find<QCheckBox>(q("Check_Adopted"))->setChecked(true);
    typeInto("Text_AdoptionDate", "昭和50年4月1日");
    typeInto("Text_DissolutionDate", "H2.3.1");
    typeInto("Text_BuddhistName", "釈一道");
    typeInto("Text_Grave", "多磨霊園");
    typeInto("Text_FamilyTemple", "西光寺");
    typeInto("Text_Sect", "浄土真宗本願寺派");
    saveScreenshot(window.get(), q("entry_panel_facts_1366x768"));
    gui::clickButton(window.get(), q("Command_Input_3"));
    EXPECT_FALSE(panel()->isVisible());
    EXPECT_TRUE(saveButtonRed(0));
    // Half-width katakana typed into the reading is kept as hiragana.
    EXPECT_EQ(details(0).text(grid_row::kGivenNameReading, 1), q("いちろう"));
    EXPECT_EQ(shown(0, grid_row::kOtherParent, 1), q("桜（配偶者2）"));
    EXPECT_EQ(shown(0, grid_row::kAdopted, 1), q("養子"));
    EXPECT_EQ(shown(0, grid_row::kDissolution, 1), q("H2.3.1"));
    EXPECT_EQ(details(0).toolTip(grid_row::kDissolution, 1), q("H2.3.1（1990）"));
    // Nothing reached the file yet.
    EXPECT_EQ(stored("A0101", "性別"), q("<null>"));

    // Command4_0 is the upper table's save button. Clicking it writes everything pending and
    // clears the red mark.
    gui::clickButton(window.get(), q("Command4_0"));
    EXPECT_FALSE(saveButtonRed(0));
    // The other parent is stored as its slot number (2) and the adoption as 1. Readings and
    // disclosure, left untouched, stay null.
    const struct {
        const char* column;
        const char* value;
    } saved[] = {{"性別", "男"},
                 {"名よみ", "いちろう"},
                 {"親の配偶者", "2"},
                 {"養子", "1"},
                 {"姓よみ", "<null>"},
                 {"公開", "<null>"},
                 {"養子縁組年月日", "昭和50年4月1日"},
                 {"離縁年月日", "H2.3.1"},
                 {"戒名", "釈一道"},
                 {"墓所", "多磨霊園"},
                 {"菩提寺", "西光寺"},
                 {"宗派", "浄土真宗本願寺派"}};
    for (const auto& e : saved) {
        EXPECT_EQ(stored("A0101", e.column), q(e.value)) << e.column;
    }
    showFactRows(0);
    saveScreenshot(window.get(), q("details_facts_1366x768"));

    // One step, named for the person, takes all of it back.
    auto* toolbar = find<QToolBar>(q("tbToolBar"));
    QAction* undo = toolbar->findChild<QAction*>(q("Undo"));
    ASSERT_NE(undo, nullptr);
    // The single undo step is named for the overwrite and the person, so one trigger must revert
    // every column listed below.
    EXPECT_EQ(undo->toolTip(), q("元に戻す: 上書登録 佐藤 一郎"));
    undo->trigger();
    for (const char* column :
         {"性別", "名よみ", "親の配偶者", "養子", "離縁年月日", "戒名", "墓所", "菩提寺", "宗派"}) {
        EXPECT_EQ(stored("A0101", column), q("<null>")) << column;
    }
    EXPECT_EQ(details(0).text(grid_row::kSex, 1), QString());
}

TEST_F(PersonFactsEditing, AReadingThatIsNoKanaIsRefusedAndThePanelKeepsWhatWasTyped) {
    clickNode(0, "A0101");
    doubleClickCell(0, grid_row::kSurnameReading, 1);
    ASSERT_TRUE(panel()->isVisible());
    EXPECT_TRUE(find<QLineEdit>(q("Text_SurnameReading"))->hasFocus());
    typeInto("Text_SurnameReading", "sato");
    gui::clickButton(window.get(), q("Command_Input_3"));
    ASSERT_FALSE(prompter.messages.isEmpty());
    // The message gives the rule, then names the first character that is not kana; the two parts
    // are separated by \r\n.
    EXPECT_EQ(prompter.messages.last(),
              q("姓よみは、ひらがなかカタカナで入力してください。カタカナは、ひらがなに直して"
                "登録します。\r\n「sato」の「s」は、かなではありません。"));
    EXPECT_TRUE(panel()->isVisible());
    EXPECT_EQ(find<QLineEdit>(q("Text_SurnameReading"))->text(), q("sato"));
    // The refused reading reached neither the table nor the pending changes.
    EXPECT_FALSE(saveButtonRed(0));
    EXPECT_EQ(details(0).text(grid_row::kSurnameReading, 1), QString());
}

TEST_F(PersonFactsEditing, RegistrationWritesTheFactsTypedAndAnIdentifierForEveryNewRow) {
    clickNode(0, "A0101");
    // The answer true goes to the question that pressing New asks.
    prompter.queueAnswer(true);
    pressToolbar("New");
    ASSERT_TRUE(screen()->isVisible());
    doubleClickEntryCell(grid_row::kSex, 1);
    ASSERT_TRUE(panel()->isVisible());
    typeField(3, "佐藤");
    typeField(4, "桃子");
    choose("Combo_Sex", "女");
    typeInto("Text_SurnameReading", "サトウ");
    typeInto("Text_GivenNameReading", "ももこ");
    choose("Combo_OtherParent", "花子（配偶者1）");
    EXPECT_FALSE(find<QLineEdit>(q("Text_MarriageDate"))->isEnabled());
    gui::clickButton(window.get(), q("Command_Input_2"));
    // Cell (1, 2) of the entry table is the spouse column, where the marriage date becomes
    // editable.
    doubleClickEntryCell(1, 2);
    typeField(3, "山本");
    typeField(4, "健");
    choose("Combo_Sex", "男");
    typeInto("Text_MarriageDate", "令和2年5月1日");
    gui::clickButton(window.get(), q("Command_Input_2"));
    // Command_New_0 registers both new rows and closes the screen.
    gui::clickButton(window.get(), q("Command_New_0"));
    EXPECT_FALSE(screen()->isVisible());

    // The new child of A0101 gets code A010101. His spouse's code BA010101_010101 follows the same
    // pattern as BA0101_010101 does for A0101.
    const struct {
        const char* code;
        const char* column;
        const char* value;
    } expected[] = {
        {"A010101", "性別", "女"},
        {"A010101", "姓よみ", "さとう"},
        {"A010101", "名よみ", "ももこ"},
        {"A010101", "親の配偶者", "1"},
        {"A010101", "婚姻年月日", "<null>"},
        {"BA010101_010101", "性別", "男"},
        {"BA010101_010101", "婚姻年月日", "令和2年5月1日"},
        {"BA010101_010101", "親の配偶者", "<null>"},
    };
    for (const auto& e : expected) {
        EXPECT_EQ(stored(e.code, e.column), q(e.value)) << e.code << " " << e.column;
    }
    // This matches a version-4 UUID: the third group starts with 4 and the fourth with 8, 9, a or
    // b.
    const QRegularExpression uuid(
        q("^[0-9a-f]{8}-[0-9a-f]{4}-4[0-9a-f]{3}-[89ab][0-9a-f]{3}-[0-9a-f]{12}$"));
    QStringList identifiers;
    // The identifiers are checked for the child, the spouse and the two ancestor rows that
    // registering the spouse is expected to add. Each must also differ from all the others.
    for (const char* code : {"A010101", "BA010101_010101", "BA010101_01", "BA010101_0101"}) {
        const QString id = stored(code, "識別子");
        EXPECT_TRUE(uuid.match(id).hasMatch()) << code << " " << id.toStdString();
        EXPECT_FALSE(identifiers.contains(id)) << code;
        identifiers.append(id);
    }
}

// The same window opened in a dark palette.
class PersonFactsDark : public PersonFactsEditing {
protected:
    void SetUp() override {
        // The palette is set before the base SetUp, so the window is built under dark colours.
        QApplication::setPalette(darkDesktopPalette());
        PersonFactsEditing::SetUp();
    }
};

TEST_F(PersonFactsDark, PanelAndFactRowsRead) {
    clickNode(0, "A0101");
    showFactRows(0);
    saveScreenshot(window.get(), q("details_facts_dark_1366x768"));
    // Column 2 is the wife, so the marriage date is enabled and loaded with her S45.3.12.
    doubleClickCell(0, grid_row::kDisclosure, 2);
    ASSERT_TRUE(panel()->isVisible());
    EXPECT_TRUE(find<QComboBox>(q("Combo_Disclosure"))->hasFocus());
    EXPECT_TRUE(find<QLineEdit>(q("Text_MarriageDate"))->isEnabled());
    EXPECT_EQ(find<QLineEdit>(q("Text_MarriageDate"))->text(), q("S45.3.12"));
    saveScreenshot(window.get(), q("entry_panel_facts_dark_1366x768"));
    // Command_Input_1 leaves the panel with nothing pending, so the save button stays plain.
    gui::clickButton(window.get(), q("Command_Input_1"));
    EXPECT_FALSE(saveButtonRed(0));
}

} // namespace
