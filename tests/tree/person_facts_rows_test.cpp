// The person facts added to the rows: identifiers for every new person, and undo and redo
// of the added columns like the first program's ones.
#include "store/change_history.h"
#include "store/lineage_codes.h"
#include "store/records.h"
#include "support/temp_family.h"
#include "tree/open_family.h"
#include "tree/registration.h"

#include <QCryptographicHash>
#include <QFile>
#include <QSet>
#include <gtest/gtest.h>

namespace {

QString q(const char* text) {
    return QString::fromUtf8(text);
}

// Hashes the whole file with SHA-256 so a test can compare the bytes on disk before and after an
// opening.
QByteArray digest(const QString& path) {
    QFile file(path);
    file.open(QIODevice::ReadOnly);
    return QCryptographicHash::hash(file.readAll(), QCryptographicHash::Sha256);
}

// Lists each row's PersonUid in forEachRow order, so two lists are equal only if the same
// identifiers come in the same order.
QStringList identifiers(Records& records) {
    QStringList uids;
    records.forEachRow([&uids](const Records::RowView& row) {
        uids.append(row.text(Column::PersonUid).toString());
    });
    return uids;
}

// Sets only the code, surname and given name; every other column keeps RowValues' default.
RowValues person(const char* code, const char* surname, const char* given) {
    RowValues row;
    row[static_cast<size_t>(Column::Code)] = q(code);
    row[static_cast<size_t>(Column::Surname)] = q(surname);
    row[static_cast<size_t>(Column::GivenName)] = q(given);
    return row;
}

TEST(PersonIdentifiers, OpeningGivesTheTopPersonOfTheTemplateOneOutsideTheHistory) {
    TempFamily family;
    const QString path = family.write(q("佐藤家.mdb"), {{q("A0101"), q("佐藤"), q("一郎")}});
    QStringList first;
    {
        // The inner scope closes the family before the file is hashed, so the bytes compared are
        // those the opening left on disk.
        OpenFamily open(path);
        first = identifiers(open.records());
        EXPECT_FALSE(open.history().canUndo());
    }
    // The written row plus the template's top person make two rows, and both must have distinct,
    // non-empty identifiers.
    ASSERT_EQ(first.size(), 2);
    EXPECT_FALSE(first.contains(QString()));
    EXPECT_NE(first[0], first[1]);
    // Once given, an identifier stays: the next opening writes nothing.
    const QByteArray once = digest(path);
    {
        OpenFamily open(path);
        EXPECT_EQ(identifiers(open.records()), first);
    }
    EXPECT_EQ(digest(path), once);
}

TEST(PersonIdentifiers, EveryRegisteredPersonGetsANewOne) {
    TempFamily family;
    const QString path = family.write(q("佐藤家.mdb"), {});
    OpenFamily open(path);
    Records& records = open.records();
    const QStringList before = identifiers(records);
    // A form filled from an existing person carries that person's identifier along.
    RowValues child = person("A0101", "佐藤", "一郎");
    // Copying an existing identifier into the form checks that registration gives the new row its
    // own identifier; the uniqueness check below fails if the copied one is kept.
    child[static_cast<size_t>(Column::PersonUid)] = before.front();
    // The result of spouseCode is dereferenced, so this test relies on it giving a code for
    // A0101's first spouse slot.
    const QString wifeCode = *lineage::spouseCode(q("A0101"), 1, false);
    child[static_cast<size_t>(spouseCodeColumn(1))] = wifeCode;
    RowValues wife = person("", "鈴木", "花子");
    wife[static_cast<size_t>(Column::Code)] = wifeCode;
    // The person and the wife name each other in spouse slot 1, which makes the pair one marriage.
    wife[static_cast<size_t>(spouseCodeColumn(1))] = q("A0101");
    registration::registerPersons(records, child, {wife});
    RowValues second = person("", "高橋", "桃子");
    second[static_cast<size_t>(Column::PersonUid)] = before.front();
    {
        // The step is recorded when this scope closes, and it covers the second spouse's
        // registration; the undo below takes back the most recent recorded step.
        HistoryStep step(records, q("連帯者登録"), q("A0101"));
        registration::registerSpouse(records, q("A0101"), 2, second);
    }

    const QStringList after = identifiers(records);
    // The person, the spouse and the two placeholders of her family; the second spouse and
    // the placeholders of hers.
    ASSERT_EQ(after.size(), before.size() + 7);
    // Building a QSet drops duplicates, so equal sizes mean no two rows share an identifier.
    EXPECT_EQ(QSet<QString>(after.begin(), after.end()).size(), after.size());
    EXPECT_FALSE(after.contains(QString()));

    // Taking the registration back and repeating it gives the same persons their identifiers.
    ASSERT_EQ(open.history().undo().outcome, ChangeHistory::Outcome::Done);
    ASSERT_EQ(open.history().redo().outcome, ChangeHistory::Outcome::Done);
    // The list must match in both content and order, so redo restores the identifiers it took back
    // and mints none.
    EXPECT_EQ(identifiers(records), after);
}

TEST(AddedColumns, UndoAndRedoRestoreThem) {
    TempFamily family;
    const QString path = family.write(q("佐藤家.mdb"), {{q("A0101"), q("佐藤"), q("一郎")}});
    OpenFamily open(path);
    Records& records = open.records();
    // One value for each of the eight added columns. The dates are plain text in two different
    // forms and must come back exactly as written.
    const std::vector<std::pair<Column, QString>> facts = {
        {Column::Sex, q("男")},
        {Column::SurnameReading, q("さとう")},
        {Column::GivenNameReading, q("いちろう")},
        {Column::Adopted, q("1")},
        {Column::OtherParentSlot, q("2")},
        {Column::MarriageDate, q("S45.3.12")},
        {Column::DivorceDate, q("平成2年4月1日")},
        {Column::Disclosure, q("非公開")},
    };
    // Reloads the rows each time, so a value only in memory cannot pass. A null field shows as
    // "<null>", which keeps a null apart from an empty string.
    const auto shown = [&records] {
        records.openRecords(Records::kTableSource);
        EXPECT_TRUE(records.locateCode(q("A0101")));
        QStringList values;
        for (int c = kBaseColumnCount; c < kColumnCount; ++c) {
            values.append(records.field(static_cast<Column>(c)).isNull()
                              ? q("<null>")
                              : records.text(static_cast<Column>(c)));
        }
        return values;
    };
    const QStringList before = shown();
    {
        // The step is created before the transaction and destroyed after the commit, so it spans
        // the whole committed write.
        HistoryStep step(records, q("上書登録"), q("A0101"));
        Records::Transaction transaction(records);
        records.locateCode(q("A0101"));
        for (const auto& [column, value] : facts) {
            records.setField(column, value);
        }
        records.update();
        transaction.commit();
    }
    const QStringList after = shown();
    ASSERT_NE(after, before);
    // The first eight added columns must hold the facts in the same order as the list, so that
    // list follows the column order starting at kBaseColumnCount.
    EXPECT_EQ(after.mid(0, 8), (QStringList{q("男"), q("さとう"), q("いちろう"), q("1"), q("2"),
                                            q("S45.3.12"), q("平成2年4月1日"), q("非公開")}));
    ASSERT_EQ(open.history().undo().outcome, ChangeHistory::Outcome::Done);
    EXPECT_EQ(shown(), before);
    ASSERT_EQ(open.history().redo().outcome, ChangeHistory::Outcome::Done);
    EXPECT_EQ(shown(), after);
}

} // namespace
