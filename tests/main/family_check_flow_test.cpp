#include "records/koseki.h"
#include "support/dark_palette.h"
#include "support/faulty_vfs.h"
#include "support/screenshot.h"
#include "ui/check/family_check_window.h"
#include "window_harness.h"

#include <QFile>
#include <QTreeWidget>

namespace {

// A0101's birthday is a day no year has; A0102 names his wife, whose row does not name him
// back and whose birth lies after her era's end.
class FamilyCheckFlow : public WindowHarness {
protected:
    void SetUp() override {
        openFamily([](FamilyFile& file) {
            insertPerson(file, "A0101", "佐藤", "一郎");
            insertPerson(file, "A0102", "佐藤", "二郎", q("BA0102_010101"), q("花子"));
            insertPerson(file, "BA0102_01", "先々代", nullptr);
            insertPerson(file, "BA0102_0101", "先代", nullptr);
            insertPerson(file, "BA0102_010101", "鈴木", "花子");
            file.execute(q("UPDATE \"登録\" SET \"生年月日\" = ? WHERE \"当事者\" = ?"),
                         {q("2月30日"), q("A0101")});
            file.execute(q("UPDATE \"登録\" SET \"生年月日\" = ? WHERE \"当事者\" = ?"),
                         {q("S64/2/1"), q("BA0102_010101")});
        });
    }

    FamilyCheckWindow* checkWindow() {
        return window->findChild<FamilyCheckWindow*>(q("frmFamilyCheck"));
    }
    QTreeWidget* findings() { return checkWindow()->findChild<QTreeWidget*>(q("List_Findings")); }
    // "code: description" of every listed finding, after the window caught up with the rows.
    QStringList listed() {
        QCoreApplication::processEvents();
        QStringList lines;
        for (int row = 0; row < findings()->topLevelItemCount(); ++row) {
            const QTreeWidgetItem* item = findings()->topLevelItem(row);
            lines.append(item->text(1) + q(": ") + item->text(3));
        }
        return lines;
    }
    void activate(const char* code) {
        const QList<QTreeWidgetItem*> items = findings()->findItems(q(code), Qt::MatchExactly, 1);
        ASSERT_FALSE(items.isEmpty()) << code;
        gui::doubleClickItem(findings(), findings()->indexFromItem(items.first()));
    }
    bool offered(const char* button) {
        return checkWindow()->findChild<QPushButton*>(q(button))->isVisible();
    }
};

TEST_F(FamilyCheckFlow, ListsJumpsRepairsAndFollowsUndo) {
    pressToolbar("FamilyCheck");
    ASSERT_NE(checkWindow(), nullptr);
    ASSERT_TRUE(checkWindow()->isVisible());
    const QStringList before = listed();
    ASSERT_EQ(before.size(), 3) << before.join(u'\n').toStdString();
    EXPECT_TRUE(before[0].startsWith(q("A0101: 生年月日「2月30日」")));
    EXPECT_TRUE(before[1].startsWith(q("A0102: 連帯者(1) の [BA0102_010101]")));
    EXPECT_TRUE(before[2].startsWith(q("BA0102_010101: 生年月日「S64/2/1」")));
    EXPECT_TRUE(offered("Command_CompleteLinks"));
    EXPECT_FALSE(offered("Command_StripMarkers"));
    EXPECT_FALSE(offered("Command_RestorePlaceholders"));
    saveScreenshot(checkWindow(), q("family_check_window"));

    // A main-lineage person is selected in the main tree, a wife in her family's tree.
    activate("A0101");
    EXPECT_EQ(state.currentTree, 0);
    EXPECT_EQ(state.currentCode, q("A0101"));
    EXPECT_EQ(details(0).text(2, 1), q("一郎"));
    activate("BA0102_010101");
    EXPECT_EQ(state.currentTree, 1);
    EXPECT_EQ(state.currentCode, q("BA0102_010101"));
    EXPECT_EQ(details(1).text(2, 1), q("花子"));

    // The question defaults to いいえ, and いいえ writes nothing.
    prompter.queueAnswer(false);
    gui::clickButton(checkWindow(), q("Command_CompleteLinks"));
    ASSERT_EQ(prompter.questionsDefaultingToNo.size(), 1);
    EXPECT_EQ(stored("BA0102_010101", "連帯者(1)"), q("<null>"));

    prompter.queueAnswer(true);
    gui::clickButton(checkWindow(), q("Command_CompleteLinks"));
    EXPECT_EQ(stored("BA0102_010101", "連帯者(1)"), q("A0102"));
    EXPECT_EQ(stored("BA0102_010101", "連帯者(1)名"), q("二郎"));
    EXPECT_TRUE(prompter.messages.last().startsWith(q("1 か所を直しました。")));
    EXPECT_EQ(listed(), (QStringList{before[0], before[2]}));
    EXPECT_FALSE(offered("Command_CompleteLinks"));

    // The repair is one step: undone, the link and its finding are back.
    pressToolbar("Undo");
    EXPECT_EQ(stored("BA0102_010101", "連帯者(1)"), q("<null>"));
    EXPECT_EQ(listed(), before);
    EXPECT_TRUE(offered("Command_CompleteLinks"));
}

TEST_F(FamilyCheckFlow, ClosingTheFamilyClosesTheCheck) {
    pressToolbar("FamilyCheck");
    ASSERT_TRUE(checkWindow()->isVisible());
    pressToolbar("END");
    EXPECT_FALSE(gui::shownWindow(q("frmFamilyCheck")));
}

// 一郎 married 梅 in 1949 and in 1990 her daughter 咲, whose father heads 咲's family: only
// the later marriage is barred. 一郎's adopted son 守, the adoption dissolved, married 雪, who
// then married 一郎's father (the top person).
class FamilyCheckBars : public FamilyCheckFlow {
protected:
    void SetUp() override {
        if (std::string(::testing::UnitTest::GetInstance()->current_test_info()->name())
                .ends_with("Dark")) {
            QApplication::setPalette(darkDesktopPalette());
        }
        openFamily([](FamilyFile& file) {
            insertPerson(file, "A0101", "佐藤", "一郎", q("BA0101_010101"), q("梅"),
                         q("CA0101_010101"), q("咲"));
            insertPerson(file, "BA0101_01", "先々代", nullptr);
            insertPerson(file, "BA0101_0101", "先代", nullptr);
            insertPerson(file, "BA0101_010101", "佐藤", "梅", q("A0101"), q("一郎"),
                         q("CA0101_0101"), q("茂"), q("田中"));
            insertPerson(file, "CA0101_01", "先々代", nullptr);
            insertPerson(file, "CA0101_0101", "山本", "茂", q("BA0101_010101"), q("梅"));
            insertPerson(file, "CA0101_010101", "佐藤", "咲", q("A0101"), q("一郎"), {}, {},
                         q("山本"));
            file.execute(q("UPDATE \"登録\" SET \"連帯者(1)\" = 'BA01_010101', "
                           "\"連帯者(1)名\" = '雪' WHERE \"当事者\" = 'A01'"));
            insertPerson(file, "BA01_01", "先々代", nullptr);
            insertPerson(file, "BA01_0101", "先代", nullptr);
            insertPerson(file, "BA01_010101", "佐藤", "雪", q("A01"), q("-"), q("A010101"), q("守"),
                         q("高橋"));
            insertPerson(file, "A010101", "高橋", "守", q("BA01_010101"), q("雪"));
            const struct {
                const char* code;
                const char* column;
                const char* value;
            } facts[] = {
                {"BA0101_010101", "婚姻年月日", "昭和24年4月1日"},
                {"CA0101_010101", "婚姻年月日", "平成2年5月1日"},
                {"BA0101_010101", "性別", "女"},
                {"CA0101_010101", "性別", "女"},
                {"A010101", "養子", "1"},
                {"A010101", "養子縁組年月日", "昭和50年4月1日"},
                {"A010101", "離縁年月日", "平成5年3月1日"},
            };
            for (const auto& fact : facts) {
                file.execute(
                    q("UPDATE \"登録\" SET \"%1\" = ? WHERE \"当事者\" = ?").arg(q(fact.column)),
                    {q(fact.value), q(fact.code)});
            }
        });
        window->resize(1366, 768);
    }
    void TearDown() override {
        FamilyCheckFlow::TearDown();
        QApplication::setPalette(lightPalette);
    }
    void listsTheLaterMarriageAndTheDissolvedAdoption(const char* screenshot) {
        pressToolbar("FamilyCheck");
        ASSERT_NE(checkWindow(), nullptr);
        const QStringList lines = listed();
        const QStringList bars = lines.filter(q("民法"));
        const auto told = [&bars](const char* start) {
            for (const QString& bar : bars) {
                if (bar.startsWith(q(start))) {
                    return bar;
                }
            }
            return QString();
        };
        const QString adoption = told("A01: 配偶者の 佐藤 雪 [BA01_010101] は、離縁した");
        EXPECT_TRUE(adoption.contains(q("養親の直系尊属"))) << bars.join(u'\n').toStdString();
        EXPECT_TRUE(adoption.contains(q("民法736条")));
        const QString later = told("A0101: 配偶者の 佐藤 咲 [CA0101_010101] はこの人の継子");
        EXPECT_TRUE(later.contains(q("佐藤 梅 [BA0101_010101] との婚姻（昭和24年4月1日）の後")))
            << bars.join(u'\n').toStdString();
        // The first, lawful marriage is not told.
        EXPECT_TRUE(bars.filter(q("梅 [BA0101_010101] はこの人の")).isEmpty());
        checkWindow()->resize(1366, 768);
        saveScreenshot(checkWindow(), q(screenshot));
    }

    const QPalette lightPalette = QApplication::palette();
};

TEST_F(FamilyCheckBars, TheLaterMarriageAndADissolvedAdoptionAreTold) {
    listsTheLaterMarriageAndTheDissolvedAdoption("family_check_bars_1366x768");
}

TEST_F(FamilyCheckBars, TheLaterMarriageAndADissolvedAdoptionAreToldDark) {
    listsTheLaterMarriageAndTheDissolvedAdoption("family_check_bars_dark_1366x768");
}

// A second one-way link whose codes say nothing of a marriage: the repair mends 花子's link
// and refuses 三郎's. The disk fails one sync after another while the repair commits.
class FamilyCheckOnAFailingDisk : public FamilyCheckFlow {
protected:
    void SetUp() override {
        openFamily([](FamilyFile& file) {
            insertPerson(file, "A0102", "佐藤", "二郎", q("BA0102_010101"), q("花子"));
            insertPerson(file, "A0103", "佐藤", "三郎", q("BA0102_010101"), q("花子"));
            insertPerson(file, "BA0102_01", "先々代", nullptr);
            insertPerson(file, "BA0102_0101", "先代", nullptr);
            insertPerson(file, "BA0102_010101", "鈴木", "花子");
        });
    }
    // What the file holds, read afresh from a copy (the window holds the family).
    QString linkInFile() {
        const QString copy = path + q(".copy.mdb");
        QFile::remove(copy);
        EXPECT_TRUE(QFile::copy(path, copy));
        FamilyFile file = FamilyFile::openForReading(copy);
        FamilyFile::Statement select(
            file, q("SELECT \"連帯者(1)\" FROM \"登録\" WHERE \"当事者\" = 'BA0102_010101'"));
        return select.step() ? select.column(0).toString() : QString();
    }

    FaultyVfs vfs; // made before the window opens the file, so the file goes through it
};

// A repair whose commit failed but reached the file is told as done, with what it mended and
// what it refused; one that did not reach the file says nothing changed.
TEST_F(FamilyCheckOnAFailingDisk, ARepairIsToldByWhatTheFileHolds) {
    pressToolbar("FamilyCheck");
    ASSERT_TRUE(checkWindow()->isVisible());
    int appliedSeen = 0;
    int notAppliedSeen = 0;
    for (int failing = 1; failing <= 6; ++failing) {
        SCOPED_TRACE(failing);
        prompter.messages.clear();
        prompter.queueAnswer(true);
        vfs.reset(failing);
        gui::clickButton(checkWindow(), q("Command_CompleteLinks"));
        const bool failed = vfs.failedOne();
        vfs.reset();
        ASSERT_FALSE(prompter.messages.isEmpty());
        const QString told = prompter.messages.join(q("\n"));
        if (linkInFile() == q("A0102")) {
            EXPECT_TRUE(prompter.messages.last().startsWith(q("1 か所を直しました。")))
                << told.toStdString();
            EXPECT_TRUE(prompter.messages.last().contains(q("[A0103]"))) << told.toStdString();
            EXPECT_FALSE(told.contains(q("何も変更していません"))) << told.toStdString();
            appliedSeen += failed ? 1 : 0;
            pressToolbar("Undo");
            ASSERT_EQ(linkInFile(), QString());
        } else {
            EXPECT_TRUE(failed);
            EXPECT_TRUE(told.contains(q("何も変更していません"))) << told.toStdString();
            EXPECT_FALSE(told.contains(q("直しました"))) << told.toStdString();
            ++notAppliedSeen;
        }
    }
    EXPECT_GT(appliedSeen, 0);
    EXPECT_GT(notAppliedSeen, 0);
}

// A 除籍 copied in from elsewhere lists 一郎 and キヨ, a person this family no longer holds,
// and names as its 転籍先 a document the family lacks.
class FamilyCheckKoseki : public FamilyCheckFlow {
protected:
    void SetUp() override {
        openFamily([](FamilyFile& file) {
            insertPerson(file, "A0101", "佐藤", "一郎");
            file.execute(q("INSERT INTO \"戸籍\" (\"識別子\", \"種別\", \"本籍\", \"筆頭者\", "
                           "\"転籍先\") VALUES ('d1', '除籍', '東京都千代田区', '佐藤太郎', "
                           "'lost-doc')"));
            file.execute(q("INSERT INTO \"戸籍記載\" VALUES ('e1', 'd1', (SELECT \"識別子\" "
                           "FROM \"登録\" WHERE \"当事者\" = 'A0101'), '一郎', '大正12年出生', 1), "
                           "('e2', 'd1', 'gone-uid', 'キヨ', '昭和5年死亡', 2)"));
        });
    }
};

TEST_F(FamilyCheckKoseki, ListsTheDanglingEntryAndLinkAndMendsThemAsOneStep) {
    pressToolbar("FamilyCheck");
    ASSERT_TRUE(checkWindow()->isVisible());
    QCoreApplication::processEvents();
    ASSERT_EQ(findings()->topLevelItemCount(), 2) << listed().join(u'\n').toStdString();
    const QTreeWidgetItem* entry = findings()->topLevelItem(1);
    EXPECT_EQ(entry->text(0), q("問題"));
    EXPECT_EQ(entry->text(1), QString());
    EXPECT_EQ(entry->text(2), q("キヨ"));
    EXPECT_EQ(entry->text(3), q("戸籍「除籍謄本 本籍 東京都千代田区 筆頭者 佐藤太郎」の 2 人目の"
                                "記載が、家系図にいない人を指しています。"));
    EXPECT_TRUE(offered("Command_MendKoseki"));
    EXPECT_FALSE(offered("Command_CompleteLinks"));
    saveScreenshot(checkWindow(), q("family_check_koseki"));
    QPalette original = QApplication::palette();
    QApplication::setPalette(darkDesktopPalette());
    QCoreApplication::processEvents();
    saveScreenshot(checkWindow(), q("family_check_koseki_dark"));
    QApplication::setPalette(original);

    // A 戸籍 finding names no one in the trees: the user is told where to look.
    gui::doubleClickItem(findings(), findings()->indexFromItem(findings()->topLevelItem(1)));
    ASSERT_EQ(prompter.messages.size(), 1);
    EXPECT_TRUE(prompter.messages[0].contains(q("戸籍の入力")))
        << prompter.messages[0].toStdString();

    prompter.queueAnswer(true);
    gui::clickButton(checkWindow(), q("Command_MendKoseki"));
    EXPECT_EQ(prompter.questionsDefaultingToNo.size(), 1);
    EXPECT_TRUE(prompter.messages.last().startsWith(q("2 か所を直しました。")))
        << prompter.messages.last().toStdString();
    EXPECT_TRUE(listed().isEmpty()) << listed().join(u'\n').toStdString();
    const auto documents = koseki::readAll(window->records()->file());
    ASSERT_EQ(documents.size(), 1U);
    EXPECT_EQ(documents[0].nextUid, QString());
    EXPECT_EQ(documents[0].entries[1].personUid, QString());
    EXPECT_EQ(documents[0].entries[1].name, q("キヨ"));

    pressToolbar("Undo");
    EXPECT_EQ(listed().size(), 2);
}

} // namespace
