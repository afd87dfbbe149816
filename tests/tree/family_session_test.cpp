// The open family's session announces once after each commit what the undo history accounts
// for it, and its graph and search index serve the rows as they are after it.
#include "store/change_history.h"
#include "store/family_file.h"
#include "store/lineage_codes.h"
#include "store/records.h"
#include "store/store_error.h"
#include "support/temp_family.h"
#include "tree/deletion.h"
#include "tree/family_session.h"
#include "tree/open_family.h"
#include "tree/overwrite_save.h"
#include "tree/registration.h"
#include "tree/row_writing.h"
#include "tree/sibling_reorder.h"

#include <QCoreApplication>
#include <QFile>
#include <QSignalSpy>
#include <functional>
#include <gtest/gtest.h>

namespace {

QString q(const char* text) {
    return QString::fromUtf8(text);
}

RowValues personRow(const QString& code, const char* surname, const char* given) {
    RowValues row;
    row[static_cast<size_t>(Column::Code)] = code;
    row[static_cast<size_t>(Column::Surname)] = q(surname);
    row[static_cast<size_t>(Column::GivenName)] = q(given);
    return row;
}

void expectSameAccount(const FamilyChanges& told, const FamilyChanges& expected) {
    EXPECT_EQ(told.wholeFamily, expected.wholeFamily);
    EXPECT_EQ(told.added, expected.added);
    EXPECT_EQ(told.removed, expected.removed);
    EXPECT_EQ(told.changed.keys().size(), expected.changed.keys().size());
    for (auto it = expected.changed.begin(); it != expected.changed.end(); ++it) {
        EXPECT_EQ(told.changed.value(it.key()).to_string(), it.value().to_string())
            << "rowid " << it.key();
    }
}

class FamilySessionTest : public ::testing::Test {
protected:
    void SetUp() override {
        path = family.write(q("SATO.mdb"), {
                                               {q("A0101"), q("佐藤"), q("太郎")},
                                               {q("A010101"), q("佐藤"), q("一郎")},
                                               {q("A0102"), q("佐藤"), q("次郎")},
                                               {q("A0103"), q("佐藤"), q("三郎")},
                                           });
        twinPath = family.folder() + q("TWIN.mdb");
        ASSERT_TRUE(QFile::copy(path, twinPath));
    }

    TempFamily family;
    QString path;
    QString twinPath;
};

// Each user action on the rows: a command (run as a named step) or a step of the history.
struct Action {
    const char* name;
    std::function<void(Records&, ChangeHistory&)> run;
    const char* findsAfter; // a name the search index finds after it; "" for none asked
};

void command(Records& records, const char* label, const std::function<void()>& run) {
    const HistoryStep step(records, q(label), QString());
    run();
}

const std::vector<Action> kActions = {
    {"registration",
     [](Records& records, ChangeHistory&) {
         command(records, "登録", [&] {
             registration::registerPersons(records, personRow(q("A0104"), "佐藤", "四郎"), {});
         });
     },
     "四郎"},
    {"spouse",
     [](Records& records, ChangeHistory&) {
         command(records, "配偶者", [&] {
             registration::registerSpouse(records, q("A0102"), 1, personRow({}, "高橋", "桃子"));
         });
     },
     "桃子"},
    {"overwrite_save",
     [](Records& records, ChangeHistory&) {
         command(records, "上書", [&] {
             saveEdits(records, {PersonEdit{q("A0101"), {{Column::GivenName, q("新太郎")}}}});
         });
     },
     "新太郎"},
    {"deletion",
     [](Records& records, ChangeHistory&) {
         command(records, "削除", [&] { deletion::deleteSubtree(records, q("A0101")); });
     },
     ""},
    {"reorder",
     [](Records& records, ChangeHistory&) {
         command(records, "並び換え", [&] {
             sibling_reorder::reorder(records, q("A01"), {q("A0103"), q("A0101"), q("A0102")});
         });
     },
     ""},
    {"undo", [](Records&, ChangeHistory& history) { history.undo(); }, ""},
    {"undo_again", [](Records&, ChangeHistory& history) { history.undo(); }, "一郎"},
    {"redo", [](Records&, ChangeHistory& history) { history.redo(); }, ""},
};

TEST_F(FamilySessionTest, EachCommitIsAnnouncedOnceAsTheHistoryAccountsIt) {
    FamilySession session;
    session.open(path);
    // The same actions on a copy of the file, recorded by a history nobody announces.
    OpenFamily twin(twinPath);
    QSignalSpy announced(&session, &FamilySession::changed);
    // A graph and an index built before the actions, to be followed.
    ASSERT_TRUE(session.graph().byCode(q("A0103")).has_value());
    ASSERT_FALSE(session.search().find(q("三郎")).empty());

    for (const Action& action : kActions) {
        SCOPED_TRACE(action.name);
        action.run(*session.records(), *session.history());
        action.run(twin.records(), twin.history());
        session.announce();
        session.announce(); // nothing more happened: nothing more to tell
        ASSERT_EQ(announced.size(), 1);
        const auto told = announced.takeFirst().front().value<FamilyChanges>();
        EXPECT_FALSE(told.isEmpty());
        expectSameAccount(told, twin.history().takeChanges());

        const FamilyGraph& graph = session.graph();
        EXPECT_TRUE(graph.isCurrentFor(*session.records()));
        EXPECT_EQ(graph.personCount(), session.records()->rowCount());
        if (*action.findsAfter != '\0') {
            EXPECT_FALSE(session.search().find(q(action.findsAfter)).empty());
        }
    }
}

TEST_F(FamilySessionTest, AFailedCommandAnnouncesOnlyWhatReachedTheFile) {
    FamilySession session;
    session.open(path);
    QSignalSpy announced(&session, &FamilySession::changed);
    Records& records = *session.records();
    // The second registration is refused (its code is taken); the first is in the file.
    EXPECT_THROW(command(records, "登録",
                         [&] {
                             registration::registerPersons(
                                 records, personRow(q("A0104"), "佐藤", "四郎"), {});
                             registration::registerPersons(
                                 records, personRow(q("A0104"), "佐藤", "五郎"), {});
                         }),
                 StoreError);
    session.announce();
    ASSERT_EQ(announced.size(), 1);
    const auto told = announced.takeFirst().front().value<FamilyChanges>();
    EXPECT_FALSE(told.wholeFamily);
    EXPECT_EQ(told.added.size(), 1u);
    EXPECT_FALSE(session.search().find(q("四郎")).empty());
    EXPECT_TRUE(session.search().find(q("五郎")).empty());
}

TEST_F(FamilySessionTest, ReadingAgainAnnouncesTheWholeFamilyOnNewRows) {
    FamilySession session;
    session.open(path);
    const Records* before = session.records();
    QSignalSpy replaced(&session, &FamilySession::rowsReplaced);
    QSignalSpy announced(&session, &FamilySession::changed);
    // Written to the file behind the rows' back, as a failure whose outcome is unknown may
    // leave it.
    session.records()->file().execute(
        q("UPDATE \"登録\" SET \"名\" = '三男' WHERE \"当事者\" = 'A0103'"));
    session.reopen();
    ASSERT_EQ(replaced.size(), 2);
    EXPECT_EQ(replaced[0].front().value<Records*>(), nullptr) << "the old rows let go first";
    EXPECT_EQ(replaced[1].front().value<Records*>(), session.records());
    ASSERT_EQ(announced.size(), 1);
    EXPECT_TRUE(announced.front().front().value<FamilyChanges>().wholeFamily);
    EXPECT_FALSE(session.search().find(q("三男")).empty());
    EXPECT_NE(before, nullptr);
    EXPECT_EQ(session.graph().row(*session.graph().byCode(q("A0103"))).text(Column::GivenName),
              q("三男"));
}

// After opening and after reading again, the search index is built while the event loop has
// nothing else to do, from the rows as they are then: a command run before the loop got to it
// is found as it left the rows.
TEST_F(FamilySessionTest, TheSearchIndexIsBuiltWhileIdleFromTheRowsAsTheyAre) {
    FamilySession session;
    const auto idle = [&session] {
        for (int turn = 0; turn < 100 && !session.searchReady(); ++turn) {
            QCoreApplication::processEvents();
        }
        return session.searchReady();
    };
    session.open(path);
    EXPECT_FALSE(session.searchReady());
    Records& records = *session.records();
    command(records, "上書", [&] {
        saveEdits(records, {PersonEdit{q("A0103"), {{Column::GivenName, q("三男")}}}});
    });
    session.announce();
    ASSERT_TRUE(idle());
    EXPECT_EQ(session.search().find(q("三男")).size(), 1u);
    EXPECT_TRUE(session.search().find(q("三郎")).empty());

    session.records()->file().execute(
        q("UPDATE \"登録\" SET \"名\" = '四男' WHERE \"当事者\" = 'A0103'"));
    session.reopen();
    EXPECT_FALSE(session.searchReady());
    ASSERT_TRUE(idle());
    EXPECT_EQ(session.search().find(q("四男")).size(), 1u);
    EXPECT_EQ(session.search().personCount(), session.records()->rowCount());
}

TEST_F(FamilySessionTest, ClosingLetsTheReadersWriteBeforeTheRowsGo) {
    FamilySession session;
    session.open(path);
    QSignalSpy announced(&session, &FamilySession::changed);
    QStringList order;
    QObject::connect(&session, &FamilySession::closing, &session, [&](Records& records) {
        order << q("closing");
        EXPECT_TRUE(session.isClosing());
        // A reader saves what it holds as a command of its own, still announced.
        command(records, "上書", [&] {
            saveEdits(records, {PersonEdit{q("A0102"), {{Column::GivenName, q("次男")}}}});
        });
        session.announce();
    });
    QObject::connect(&session, &FamilySession::rowsReplaced, &session, [&](Records* records) {
        order << (records == nullptr ? q("let go") : q("rows"));
    });
    session.close([&](OpenFamily& family) {
        order << q("last writes");
        renumberIds(family.records());
    });
    EXPECT_EQ(order, QStringList({q("closing"), q("let go"), q("last writes")}));
    EXPECT_EQ(announced.size(), 1);
    EXPECT_FALSE(session.isOpen());
    EXPECT_FALSE(session.isClosing());
    const QStringList given = TempFamily::column(path, q("名"));
    EXPECT_TRUE(given.contains(q("次男")));
}

} // namespace
