#include "store/family_changes.h"
#include "store/family_file.h"
#include "store/records.h"
#include "support/qt_printers.h"
#include "support/temp_family.h"
#include "tree/app_state.h"
#include "tree/code_changes.h"
#include "tree/family_trees.h"
#include "tree/grid_rows.h"
#include "tree/overwrite_save.h"
#include "tree/selection.h"

#include <QDir>
#include <QHash>
#include <QSet>
#include <gtest/gtest.h>

namespace {

QString q(const char* text) {
    return QString::fromUtf8(text);
}

// A principal with spouses in slots 1, 2 (no row) and 3, and a photo stored in another case.
class SelectionTest : public ::testing::Test {
protected:
    void SetUp() override {
        path = family.write(q("SATO.mdb"), {});
        {
            FamilyFile file = FamilyFile::open(path);
            const auto insert = [&](const QVariantList& values) {
                file.execute(q("INSERT INTO \"登録\" (\"当事者\", \"氏名(姓)\", \"名\", \"旧姓\", "
                               "\"生年月日\", \"没年月日\", \"ファイル名\", \"連帯者(1)\", "
                               "\"連帯者(2)\", \"連帯者(3)\", \"連帯者(1)名\", \"連帯者(2)名\", "
                               "\"連帯者(3)名\") VALUES (?,?,?,?,?,?,?,?,?,?,?,?,?)"),
                             values);
            };
            const QVariant null;
            insert({q("A0101"), q("佐藤"), q("一郎"), null, q("S45/3/12"), q("1999/7"),
                    q("Ichiro.JPG"), q("BA0101_010101"), q("CA0101_010101"), q("DA0101_010101"),
                    q("花子"), q("消えた"), q("秋子")});
            insert({q("BA0101_010101"), q("佐藤"), q("花子"), q("鈴木"), q("不明"), q("1980-01-02"),
                    q("missing.jpg"), q("A0101"), null, null, q("一郎"), null, null});
            insert({q("DA0101_010101"), q("佐藤"), q("秋子"), q("田中"), null, null, null,
                    q("A0101"), null, null, q("一郎"), null, null});
            insert({q("A0102"), q("佐藤"), q("二郎"), null, null, null, null, null, null, null,
                    null, null, null});
        }
        QDir(family.folder()).mkdir(q("SATO写真"));
        QImage photo(12, 16, QImage::Format_RGB32);
        photo.fill(Qt::blue);
        photo.save(family.folder() + q("SATO写真/ichiro.jpg"), "JPEG");

        file = std::make_unique<FamilyFile>(FamilyFile::open(path));
        records = std::make_unique<Records>(*file);
        records->openRecords(Records::kTableSource);
        state.familyName = q("SATO");
        state.photoFolder = family.folder() + q("SATO写真/");
        trees.setRecords(records.get());
        trees.setUpDetailsTables();
        trees.buildMainTree();
        selection.setRecords(records.get());
        state.lastTreeButton = 1;
    }

    TempFamily family;
    QString path;
    std::unique_ptr<FamilyFile> file;
    std::unique_ptr<Records> records;
    AppState state;
    KinshipCache kinship;
    FamilyTrees trees{state, kinship};
    Selection selection{state, trees};
};

TEST_F(SelectionTest, ClickShowsPrincipalAndSpousesAndMarksTheNode) {
    ASSERT_EQ(selection.nodeClicked(kMainTree, q("A0101")), Selection::ClickOutcome::Selected);
    const PersonGridModel& table = trees.details(0);
    EXPECT_EQ(table.text(1, 1), q("佐藤"));
    EXPECT_EQ(table.text(4, 1), q("1970/03/12")); // era letters read as a date
    EXPECT_EQ(table.text(9, 1), q("1999/07"));    // year and month only
    EXPECT_EQ(table.text(11, 1), q("A0101"));
    EXPECT_EQ(table.text(14, 1), q("DA0101_010101"));
    EXPECT_EQ(table.text(23, 1), q("秋子"));
    // Spouse 1 fills column 2; spouse 2 has no row, its column stays empty; spouse 3 still fills.
    EXPECT_EQ(table.text(2, 2), q("花子"));
    EXPECT_EQ(table.text(3, 2), q("鈴木"));
    EXPECT_EQ(table.text(4, 2), q("不明"));       // not a date: as typed
    EXPECT_EQ(table.text(9, 2), q("1980-01-02")); // hidden by the short form: as stored
    EXPECT_TRUE(table.text(2, 3).isEmpty());
    EXPECT_EQ(table.text(2, 4), q("秋子"));

    // Photo found ignoring case, drawn centre-bottom; a missing file leaves the name right-bottom.
    EXPECT_FALSE(table.picture(7, 1).isNull());
    EXPECT_EQ(table.alignment(7, 1), Qt::AlignHCenter | Qt::AlignBottom);
    EXPECT_EQ(table.text(7, 2), q("missing.jpg"));
    EXPECT_TRUE(table.picture(7, 2).isNull());
    EXPECT_EQ(table.alignment(7, 2), Qt::AlignRight | Qt::AlignBottom);

    EXPECT_EQ(state.currentCode, q("A0101"));
    EXPECT_EQ(trees.tree(0).icon(q("A0101")), 4);
    EXPECT_EQ(trees.tree(0).icon(q("A0102")), 1);
    EXPECT_EQ(trees.selectionLine(), FamilyTrees::kMainLinePrefix + q("佐藤 一郎/花子/消えた"));
    EXPECT_EQ(trees.tree(0).text(q("A0101")), q("佐藤 一郎/花子/"));
}

TEST_F(SelectionTest, DateCellsTellTheOtherCalendarTheAgeAndWhyATextIsNoDate) {
    selection.nodeClicked(kMainTree, q("A0101"));
    const PersonGridModel& table = trees.details(0);
    // The texts stay what a save compares against; the tooltips say the rest.
    EXPECT_EQ(table.text(grid_row::kBirth, 1), q("1970/03/12"));
    EXPECT_EQ(table.toolTip(grid_row::kBirth, 1), q("S45/3/12（1970）\n死亡時 満29歳"));
    EXPECT_EQ(table.toolTip(grid_row::kDeath, 1),
              q("1999/7（平成11年）\n享年30（数え）・行年29（満）"));
    EXPECT_FALSE(table.foreground(grid_row::kBirth, 1).isValid());
    // "不明" is no date: its cell is coloured and says why.
    EXPECT_EQ(table.text(grid_row::kBirth, 2), q("不明"));
    EXPECT_TRUE(table.toolTip(grid_row::kBirth, 2).contains(q("日付として読めません")));
    EXPECT_TRUE(table.foreground(grid_row::kBirth, 2).isValid());
    EXPECT_EQ(table.data(table.indexAt(grid_row::kBirth, 2), Qt::ToolTipRole).toString(),
              table.toolTip(grid_row::kBirth, 2));
    EXPECT_FALSE(table.foreground(grid_row::kDeath, 2).isValid());

    // The next person's empty dates leave no tooltip or colour of the one before.
    selection.nodeClicked(kMainTree, q("A0102"));
    EXPECT_TRUE(table.toolTip(grid_row::kBirth, 1).isEmpty());
    EXPECT_TRUE(table.toolTip(grid_row::kBirth, 2).isEmpty());
    EXPECT_FALSE(table.data(table.indexAt(grid_row::kDeath, 1), Qt::ToolTipRole).isValid());
}

// Someone born 1900 with no death date is taken for dead by the living rule, as every output
// takes them: no age today. Someone born within its years has theirs.
TEST_F(SelectionTest, NoAgeTodayForOneTheLivingRulePresumesDead) {
    const PersonGridModel& table = trees.details(0);
    const int yearsAgo = QDate::currentDate().year() - 1;
    struct Case {
        QString birth;
        bool age;
    };
    const Case cases[] = {
        {q("1900/1/1"), false},
        {q("明治33年1月1日"), false},
        {QStringLiteral("%1/1/1").arg(yearsAgo - 50), true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.birth.toStdString());
        {
            Records::Transaction write(*records);
            ASSERT_TRUE(records->locateCode(q("A0102")));
            records->setField(Column::Birth, c.birth);
            records->update();
            write.commit();
        }
        selection.nodeClicked(kMainTree, q("A0101"));
        selection.nodeClicked(kMainTree, q("A0102"));
        const QString tooltip = table.toolTip(grid_row::kBirth, 1);
        EXPECT_TRUE(tooltip.startsWith(c.birth)) << tooltip.toStdString();
        EXPECT_EQ(tooltip.contains(q("満")), c.age) << tooltip.toStdString();
    }
}

TEST_F(SelectionTest, PersonWithoutSpousesReadsWithTwoSlashes) {
    selection.nodeClicked(kMainTree, q("A0102"));
    EXPECT_EQ(trees.tree(0).text(q("A0102")), q("佐藤 二郎//"));
    // The next selection clears the columns of the previous one.
    EXPECT_TRUE(trees.details(0).text(2, 2).isEmpty());
    EXPECT_EQ(trees.tree(0).icon(q("A0101")), 1);
}

// A click tells the views about a cell only when it shows something else, and once: a large
// family's first click waits for every view repainting what it was told.
TEST_F(SelectionTest, AClickTellsOnlyTheCellsItChangesAndEachOnce) {
    PersonGridModel& table = trees.details(0);
    QList<QPair<int, int>> told;
    QObject::connect(&table, &QAbstractItemModel::dataChanged,
                     [&told](const QModelIndex& from, const QModelIndex& to) {
                         for (int row = from.row(); row <= to.row(); ++row) {
                             for (int column = from.column(); column <= to.column(); ++column) {
                                 told.append({row + 1, column + 1});
                             }
                         }
                     });
    const struct {
        const char* from;
        const char* to;
        bool anyTold;
    } cases[] = {{"A0102", "A0102", false},
                 {"A0101", "A0101", true},
                 {"A0101", "A0102", true},
                 {"A0102", "A0101", true}};
    for (const auto& c : cases) {
        selection.nodeClicked(kMainTree, q(c.from));
        told.clear();
        selection.nodeClicked(kMainTree, q(c.to));
        SCOPED_TRACE(std::string(c.from) + " -> " + c.to);
        // The photo is read again with the person; every other cell of the same person stays.
        if (!c.anyTold) {
            EXPECT_TRUE(told.isEmpty()) << told.size();
        }
        const QSet<QPair<int, int>> cells(told.begin(), told.end());
        EXPECT_EQ(told.size(), cells.size());
        // Both persons' surname is 佐藤.
        EXPECT_FALSE(told.contains({grid_row::kSurname, 1}));
        if (qstrcmp(c.from, c.to) == 0) {
            EXPECT_FALSE(told.contains({grid_row::kGivenName, 1}));
        } else {
            EXPECT_TRUE(told.contains({grid_row::kGivenName, 1}));
        }
    }
    EXPECT_EQ(table.text(grid_row::kGivenName, 1), q("一郎"));
    EXPECT_EQ(table.text(grid_row::kGivenName, 2), q("花子"));
    EXPECT_FALSE(table.picture(grid_row::kPhoto, 1).isNull());
}

// Whatever the persons before and after, the views hear of exactly the cells that now look
// otherwise (the photo, read again with its person, aside), and the window's selection line is
// set once, naming the person.
TEST_F(SelectionTest, AClickTellsExactlyTheCellsThatLookOtherwiseAndSetsTheLineOnce) {
    PersonGridModel& table = trees.details(0);
    using Cell = QPair<int, int>;
    const auto look = [&table] {
        QHash<Cell, QString> cells;
        for (int row = 1; row < PersonGridModel::kRows; ++row) {
            for (int column = 1; column < PersonGridModel::kColumns; ++column) {
                const QModelIndex index = table.indexAt(row, column);
                QStringList roles;
                for (const int role :
                     {int(Qt::DisplayRole), int(Qt::TextAlignmentRole), int(Qt::BackgroundRole),
                      int(Qt::ForegroundRole), PersonGridModel::RaisedRole, int(Qt::ToolTipRole)}) {
                    roles.append(table.data(index, role).toString());
                }
                roles.append(QString::number(int(table.flags(index))));
                cells.insert({row, column}, roles.join(QChar(0)));
            }
        }
        return cells;
    };
    QSet<Cell> told;
    int runs = 0;
    QObject::connect(&table, &QAbstractItemModel::dataChanged,
                     [&](const QModelIndex& from, const QModelIndex& to) {
                         ++runs;
                         for (int row = from.row(); row <= to.row(); ++row) {
                             for (int column = from.column(); column <= to.column(); ++column) {
                                 EXPECT_FALSE(told.contains({row + 1, column + 1}));
                                 told.insert({row + 1, column + 1});
                             }
                         }
                     });
    QStringList lines;
    QObject::connect(&trees, &FamilyTrees::selectionLineChanged,
                     [&lines](const QString& line) { lines.append(line); });
    const char* const clicks[] = {"A0101", "A0102", "A0102", "A0101", "A0101", "A01", "A0102"};
    for (const char* code : clicks) {
        SCOPED_TRACE(code);
        const QHash<Cell, QString> before = look();
        told.clear();
        runs = 0;
        lines.clear();
        ASSERT_EQ(selection.nodeClicked(kMainTree, q(code)), Selection::ClickOutcome::Selected);
        const QHash<Cell, QString> after = look();
        QSet<Cell> differ;
        for (auto it = after.begin(); it != after.end(); ++it) {
            if (before.value(it.key()) != it.value()) {
                differ.insert(it.key());
            }
        }
        // The cells below one another are told together.
        EXPECT_LE(runs, told.size());
        told.remove({grid_row::kPhoto, 1});
        differ.remove({grid_row::kPhoto, 1});
        EXPECT_EQ(told, differ);
        // Told only when it changes: not at all for the person shown already.
        EXPECT_LE(lines.size(), 1);
        EXPECT_TRUE(trees.selectionLine().endsWith(state.currentNodeText));
    }
}

TEST_F(SelectionTest, PendingEditsRefuseTheClickAndChangeNothing) {
    selection.nodeClicked(kMainTree, q("A0101"));
    const QString line = trees.selectionLine();
    trees.details(0).setEditedText(grid_row::kRemarks, 1, q("書きかけ"));
    EXPECT_EQ(selection.nodeClicked(kMainTree, q("A0102")), Selection::ClickOutcome::Refused);
    EXPECT_EQ(state.currentCode, q("A0101"));
    EXPECT_EQ(trees.details(0).text(2, 1), q("一郎"));
    EXPECT_EQ(trees.tree(0).icon(q("A0101")), 4);
    EXPECT_EQ(trees.selectionLine(), line);
}

TEST_F(SelectionTest, RightClickHandsOverToReorderingWithoutFillingTheTable) {
    state.lastTreeButton = 2;
    EXPECT_EQ(selection.nodeClicked(kMainTree, q("A0101")), Selection::ClickOutcome::Reorder);
    EXPECT_EQ(state.currentCode, q("A0101"));
    EXPECT_TRUE(trees.details(0).text(1, 1).isEmpty());
}

TEST_F(SelectionTest, RootClickEmptiesTheTableAndKeepsTheSelectingLine) {
    selection.nodeClicked(kMainTree, q("A0101"));
    selection.nodeClicked(kMainTree, q("G_0"));
    EXPECT_TRUE(trees.details(0).text(1, 1).isEmpty());
    EXPECT_EQ(trees.selectionLine(), FamilyTrees::kSelectingPrefix + q("SATO"));
    EXPECT_EQ(trees.tree(0).icon(q("A0101")), 4); // icons stay as they were
}

TEST_F(SelectionTest, RenumberingIdsFollowsTableOrder) {
    records->locateCode(q("A0101"));
    records->deleteCurrent();
    renumberIds(*records);
    records.reset();
    file.reset();
    EXPECT_EQ(TempFamily::column(path, q("ID")), QStringList({"1", "2", "3", "4"}));
}

} // namespace

namespace {

TEST_F(SelectionTest, ASelectedPersonWhoseRowWentIsNoLongerNamedAnywhere) {
    // Shown in the lower tree: the wife's own family, with the wife selected.
    selection.showSubTree(q("BA0101_010101"));
    ASSERT_EQ(selection.nodeClicked(kSubTree, q("BA0101_010101")),
              Selection::ClickOutcome::Selected);
    ASSERT_TRUE(trees.selectionLine().contains(q("花子")));
    // Her row goes behind the window's back, as an undo of her registration takes it.
    ASSERT_TRUE(records->locateCode(q("BA0101_010101")));
    FamilyChanges gone;
    gone.removed = {records->rowWithCode(q("BA0101_010101"))->rowId()};
    gone.codesBefore.insert(gone.removed.front(), q("BA0101_010101"));
    records->deleteCurrent();
    selection.follow(gone);
    EXPECT_TRUE(state.currentCode.isEmpty());
    EXPECT_FALSE(trees.selectionLine().contains(q("花子"))) << trees.selectionLine().toStdString();
    EXPECT_EQ(trees.details(1).text(grid_row::kGivenName, 1), QString());
}

} // namespace
