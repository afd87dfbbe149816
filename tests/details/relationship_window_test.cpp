/*
 * Drives RelationshipWindow and RelationshipTooltips over a small family written to a temporary
 * file, and checks the kinship term, degree, kind and path they show. The fixture writes the rows,
 * opens them as a FamilyFile and wraps that in Records. Each widget gets a lambda that returns the
 * current Records, plus the shared KinshipCache, so a test can rebuild, edit or swap the rows
 * underneath it. Pickers are driven through object names: a prefix plus "Query" is the search box
 * and the prefix plus "Hits" is the result list. Later tests change codes or names inside
 * transactions, then check that the cached graph and the chosen base follow the person.
 */
#include "family/kinship_cache.h"
#include "family/life_dates.h"
#include "store/family_file.h"
#include "store/records.h"
#include "support/screenshot.h"
#include "support/temp_family.h"
#include "ui/details/relationship_path_view.h"
#include "ui/details/relationship_tooltips.h"
#include "ui/details/relationship_window.h"

#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QStandardItemModel>
#include <QTest>
#include <QToolTip>
#include <QTreeView>
#include <gtest/gtest.h>

namespace {

// Lets the Japanese literals below be written as short UTF-8 char strings.
QString q(const char* text) {
    return QString::fromUtf8(text);
}

// Looks a child up by object name. A missing one is recorded as a non-fatal failure that carries
// the name, and the pointer is returned as found.
template <typename T> T* control(QWidget* root, const QString& name) {
    T* widget = root->findChild<T*>(name);
    EXPECT_NE(widget, nullptr) << name.toStdString();
    return widget;
}

// 山田一郎 (A01) has two sons, 太郎 (A0101, born first) and 次郎 (A0102); 太郎's son 健 (A010101)
// married 花子 (BA010101_010101), whose family holds her parents' and grandparents' rows.
class RelationshipWindowTest : public ::testing::Test {
protected:
    // Each row gives a code, surname and given name, optionally followed by a list of partner
    // code-name pairs and a birth date. 健's row and 花子's row name each other, which is the
    // marriage the in-law case walks through; the grandparents' rows carry no date.
    void SetUp() override {
        path = folder.writeRows(
            q("yamada.mdb"),
            {{q("A01"), q("山田"), q("一郎"), {}, q("1920/1/1")},
             {q("A0101"), q("山田"), q("太郎"), {}, q("1950/1/1")},
             {q("A0102"), q("山田"), q("次郎"), {}, q("1955/1/1")},
             {q("A010101"), q("山田"), q("健"), {{q("BA010101_010101"), q("花子")}}, q("1980")},
             {q("BA010101_01"), q("先々代"), {}},
             {q("BA010101_0101"), q("先代"), {}},
             {q("BA010101_010101"), q("佐藤"), q("花子"), {{q("A010101"), q("健")}}}});
        // Records is built on *file, so file must stay alive as long as records does.
        file = std::make_unique<FamilyFile>(FamilyFile::open(path));
        records = std::make_unique<Records>(*file);
    }

    // Types `query` into a picker, runs its search and picks the hit that shows `code`.
    void pick(QWidget* window, const QString& picker, const char* query, const char* code) {
        // Return runs the search. The hits list holds each person's code in Qt::UserRole, and that
        // code is what the match below compares against, not the visible text.
        auto* box = control<QLineEdit>(window, picker + q("Query"));
        box->setFocus();
        box->setText(q(query));
        QTest::keyClick(box, Qt::Key_Return);
        auto* hits = control<QListWidget>(window, picker + q("Hits"));
        for (int i = 0; i < hits->count(); ++i) {
            if (hits->item(i)->data(Qt::UserRole).toString() == q(code)) {
                // The tests rely on changing the current row alone to update what the window
                // shows; no click is sent.
                hits->setCurrentRow(i);
                return;
            }
        }
        // Non-fatal, so the test goes on with the earlier selection left in place.
        ADD_FAILURE() << "no hit for " << code;
    }

    TempFamily folder;
    QString path;
    // Declared before records so that records, which refers to *file, is destroyed first.
    std::unique_ptr<FamilyFile> file;
    std::unique_ptr<Records> records;
    // One cache is shared by every widget in a test; the shared-graph test compares its graph's
    // address to tell whether it was rebuilt.
    KinshipCache kinship;
};

TEST_F(RelationshipWindowTest, PickingTwoPersonsShowsTheTermDegreeAndPath) {
    // The lambda reads the member on each call, so a Records replaced later is picked up.
    RelationshipWindow window([this] { return records.get(); }, kinship);
    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    auto* term = control<QLabel>(&window, q("relationshipTerm"));
    // With no pair chosen yet, the term label stays blank.
    EXPECT_TRUE(term->text().isEmpty());

    pick(&window, q("relationshipFrom"), "健", "A010101");
    pick(&window, q("relationshipTo"), "次郎", "A0102");
    // No sex is stored in this family: the neutral term stands.
    EXPECT_EQ(term->text(), q("おじ・おば"));
    // The path 健 → 太郎 → 一郎 → 次郎 has three links, hence the third degree, and every link is by
    // blood.
    EXPECT_EQ(control<QLabel>(&window, q("relationshipDegree"))->text(), q("3親等"));
    EXPECT_EQ(control<QLabel>(&window, q("relationshipKind"))->text(), q("血族"));
    EXPECT_EQ(control<QLabel>(&window, q("relationshipPathText"))->text(),
              q("本人 → 親 → 祖父母 → おじ・おば"));
    const auto steps = control<RelationshipPathView>(&window, q("relationshipPath"))->steps();
    // Four steps are self, parent, grandparent and the uncle-or-aunt; steps[1] is 太郎 because 健
    // (A010101) is the son of A0101.
    ASSERT_EQ(steps.size(), 4);
    EXPECT_EQ(steps[1].name, q("山田 太郎"));
    EXPECT_EQ(steps[3].name, q("山田 次郎"));
    saveScreenshot(&window, q("relationship_window"));

    // Swapping the two sides turns the term to its reverse: 次郎 is now seen from and 健 is the one
    // named.
    QTest::mouseClick(control<QPushButton>(&window, q("relationshipSwap")), Qt::LeftButton);
    EXPECT_EQ(term->text(), q("甥・姪"));

    // The wife's grandparents' row, reached through her family.
    pick(&window, q("relationshipTo"), "先々代", "BA010101_01");
    // After the swap 次郎 is the "from" side, and nothing links him to 花子's grandparents, so the
    // no-kinship term is shown.
    EXPECT_EQ(term->text(), q("（親族関係なし）"));
    pick(&window, q("relationshipFrom"), "健", "A010101");
    // With 健 on the "from" side, the path runs through his spouse 花子 up two generations, giving an
    // in-law grandparent.
    EXPECT_EQ(term->text(), q("義祖父母"));
    EXPECT_EQ(control<QLabel>(&window, q("relationshipKind"))->text(), q("姻族"));
    EXPECT_EQ(control<QLabel>(&window, q("relationshipPathText"))->text(),
              q("本人 → 配偶者 → 義父母 → 義祖父母"));
}

TEST_F(RelationshipWindowTest, ASearchThatFindsNobodySaysSo) {
    // Runs the search by hand rather than through pick, because pick would fail on a list without
    // a matching code.
    RelationshipWindow window([this] { return records.get(); }, kinship);
    window.show();
    auto* box = control<QLineEdit>(&window, q("relationshipFromQuery"));
    box->setText(q("いない人"));
    QTest::keyClick(box, Qt::Key_Return);
    auto* hits = control<QListWidget>(&window, q("relationshipFromHits"));
    ASSERT_EQ(hits->count(), 1);
    // The only line is a placeholder, not a person.
    EXPECT_EQ(hits->item(0)->text(), q("該当する人がいません"));
    hits->setCurrentRow(0);
    // Selecting the placeholder picks no one, so the term stays blank.
    EXPECT_TRUE(control<QLabel>(&window, q("relationshipTerm"))->text().isEmpty());
}

TEST_F(RelationshipWindowTest, TheTreeTooltipTellsTheDatesAndTheKinOfTheBasePerson) {
    // Records is dropped before the UPDATE and built again afterwards, so the rows it reads
    // include the new death date.
    records.reset();
    file->execute(
        q("UPDATE \"登録\" SET \"没年月日\" = '昭和60年5月1日' WHERE \"当事者\" = 'A01'"));
    records = std::make_unique<Records>(*file);
    QStandardItemModel model;
    constexpr int kKeyRole = Qt::UserRole;
    // "G_0" stands for a tree root that is no person; the other keys are person codes. Each is
    // held in kKeyRole, which RelationshipTooltips is told to read.
    for (const char* code : {"G_0", "A01", "A0102", "A010101", "BA010101_010101"}) {
        auto* item = new QStandardItem(q(code));
        item->setData(q(code), kKeyRole);
        model.appendRow(item);
    }
    QTreeView view;
    view.setModel(&model);
    view.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&view));
    RelationshipTooltips tooltips([this] { return records.get(); }, kinship, kKeyRole);
    tooltips.attach(&view);

    // Sends a tooltip help event at the row's centre and returns what QToolTip then shows. Hiding
    // it afterwards keeps one row's text from being read for the next.
    const auto tooltipAt = [&view, &model](int row) {
        const QPoint at = view.visualRect(model.index(row, 0)).center();
        QHelpEvent event(QEvent::ToolTip, at, view.viewport()->mapToGlobal(at));
        QApplication::sendEvent(view.viewport(), &event);
        const QString text = QToolTip::isVisible() ? QToolTip::text() : QString();
        QToolTip::hideText();
        return text;
    };
    // The living's age is today's.
    const auto ageNow = [](const char* birth) {
        // Computes today's age with the same function and no death date, so the expected text does
        // not depend on the day the test runs.
        return family::describeLife(q(birth), {}, family::LifeStatus::PresumedAlive).age;
    };
    // From the top person by default; a tree root is nobody. The dead's age is the one at
    // death, on the death date's line.
    EXPECT_EQ(tooltipAt(0), QString());
    // 1920/1/1 to 昭和60年5月1日 (1985/5/1) gives 1985 − 1920 = 65 full years, since the birthday had
    // passed. A01 is the base itself, so a base line replaces the kinship line.
    EXPECT_EQ(tooltipAt(1), q("生年月日 1920/1/1（大正9年）\n"
                              "没年月日 昭和60年5月1日（1985）　死亡時 満65歳\n"
                              "続柄の基準の人（山田 一郎）"));
    const QString jiro = q("生年月日 1955/1/1（昭和30年）　") + ageNow("1955/1/1") + q("\n");
    EXPECT_EQ(tooltipAt(2), jiro + q("山田 一郎 から見て: 子（こ）・1親等・血族\n本人 → 子"));
    // Setting the base to 健 turns 次郎's kinship line to the uncle-or-aunt term, three degrees away.
    tooltips.setBase(q("A010101"));
    EXPECT_EQ(tooltipAt(2), jiro + q("山田 健 から見て: おじ・おば（おじ・おば）・3親等・血族\n"
                                     "本人 → 親 → 祖父母 → おじ・おば"));
    // An empty base returns to the top person.
    tooltips.setBase({});
    EXPECT_TRUE(tooltipAt(3).startsWith(q("生年月日 1980（昭和55年）")));
    EXPECT_TRUE(
        tooltipAt(3).endsWith(q("山田 一郎 から見て: 孫（まご）・2親等・血族\n本人 → 子 → 孫")));
    // Without dates only the kinship is told.
    EXPECT_TRUE(tooltipAt(4).startsWith(q("山田 一郎 から見て: ")));
}

// The base chosen stays the same person when a reorder gives his code to his brother.
TEST_F(RelationshipWindowTest, TheTooltipsBaseFollowsThePersonWhenCodesMove) {
    // Tooltips can be asked directly through tooltipFor, without a view or a hover event.
    RelationshipTooltips tooltips([this] { return records.get(); }, kinship, Qt::UserRole);
    tooltips.setBase(q("A0102")); // 次郎
    EXPECT_TRUE(tooltips.tooltipFor(q("A0101")).contains(q("山田 次郎 から見て")));
    {
        Records::Transaction swap(*records);
        records->openRecords(Records::kTableSource);
        for (const auto& [from, to] :
             {std::pair{"A0101", "X"}, std::pair{"A0102", "A0101"}, std::pair{"X", "A0102"}}) {
            ASSERT_TRUE(records->locateCode(q(from)));
            records->setField(Column::Code, q(to));
            records->update();
        }
        swap.commit();
    }
    // A0101 is now 次郎 himself, so his tooltip ends with the base line.
    EXPECT_TRUE(tooltips.tooltipFor(q("A0101")).endsWith(q("続柄の基準の人（山田 次郎）")))
        << tooltips.tooltipFor(q("A0101")).toStdString();
    // A0102 is now 太郎, still seen from the base 次郎.
    EXPECT_TRUE(tooltips.tooltipFor(q("A0102")).contains(q("山田 次郎 から見て")));
}

// The tooltips and the window read one graph of the rows, built again once a command changed
// them: a name written since shows in both.
TEST_F(RelationshipWindowTest, TheSharedGraphFollowsTheRowsTheTooltipsAndTheWindowRead) {
    RelationshipTooltips tooltips([this] { return records.get(); }, kinship, Qt::UserRole);
    RelationshipWindow window([this] { return records.get(); }, kinship);
    tooltips.setBase(q("A0102"));
    EXPECT_TRUE(tooltips.tooltipFor(q("A01")).contains(q("山田 次郎 から見て")));
    // Takes the address of the graph the tooltip just built, to compare against after the window
    // reads the same unchanged rows.
    const FamilyGraph* read = &kinship.graph(*records);
    window.choosePersons(q("A010101"), q("A0102"));
    EXPECT_EQ(&kinship.graph(*records), read) << "built again though the rows did not change";
    {
        Records::Transaction rename(*records);
        records->openRecords(Records::kTableSource);
        ASSERT_TRUE(records->locateCode(q("A0102")));
        // Renames 次郎 to 二郎 inside a committed transaction; both readers below must see the new
        // name without being told.
        records->setField(Column::GivenName, q("二郎"));
        records->update();
        rename.commit();
    }
    EXPECT_TRUE(tooltips.tooltipFor(q("A01")).contains(q("山田 二郎 から見て")))
        << tooltips.tooltipFor(q("A01")).toStdString();
    // Choosing the same pair again makes the window read the rows anew, so its path names the
    // renamed person.
    window.choosePersons(q("A010101"), q("A0102"));
    const auto steps = control<RelationshipPathView>(&window, q("relationshipPath"))->steps();
    ASSERT_EQ(steps.size(), 4);
    EXPECT_EQ(steps[3].name, q("山田 二郎"));
}

// The base is a person of the rows it was chosen in: another family's rows are seen from
// their top person, and the base is back when its family is.
TEST_F(RelationshipWindowTest, AnotherFamilysRowsAreSeenFromTheirOwnTopPerson) {
    // Another family with the same codes A01 to A0102 but different names, so a base tied to a
    // bare code would show the wrong person.
    const QString otherPath = folder.writeRows(q("suzuki.mdb"), {{q("A01"), q("鈴木"), q("一")},
                                                                 {q("A0101"), q("鈴木"), q("二")},
                                                                 {q("A0102"), q("鈴木"), q("三")}});
    FamilyFile otherFile = FamilyFile::open(otherPath);
    Records other(otherFile);
    const Records* open = records.get();
    // open is captured by reference, so reassigning it below switches the rows the tooltips read.
    RelationshipTooltips tooltips([&open] { return open; }, kinship, Qt::UserRole);
    tooltips.setBase(q("A0102")); // 山田 次郎
    EXPECT_TRUE(tooltips.tooltipFor(q("A0101")).contains(q("山田 次郎 から見て")));

    open = &other;
    // The base was chosen in the first family's rows, so it is cleared while other rows are open.
    EXPECT_FALSE(tooltips.basePerson().has_value());
    EXPECT_EQ(tooltips.tooltipFor(q("A0101")),
              q("鈴木 一 から見て: 子（こ）・1親等・血族\n本人 → 子"));
    // A010101 exists only in the first family.
    EXPECT_EQ(tooltips.tooltipFor(q("A010101")), QString()) << "a person of the other family";

    open = records.get();
    // The base chosen earlier comes back once the first family's rows are open again.
    EXPECT_TRUE(tooltips.tooltipFor(q("A0101")).contains(q("山田 次郎 から見て")));
}

} // namespace
