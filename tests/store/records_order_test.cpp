// The cursor keeps its code order and code index between reopens instead of rebuilding them;
// these cases check that what it walks and finds is still what the file's own order and a
// scan from the first row give, after rows are added, re-coded and deleted through it.
#include "store/code_holders.h"
#include "store/family_file.h"
#include "store/records.h"
#include "support/qt_printers.h"
#include "support/temp_family.h"

#include <QFile>
#include <QRandomGenerator>
#include <functional>
#include <gtest/gtest.h>
#include <numeric>

namespace {

using P = TempFamily::Person;

// Codes whose UTF-16 order differs from the binary order of their UTF-8 (𠮷 is above U+FFFF,
// "Ａ" and U+E000 below it), empty text and null, and duplicates.
const QStringList kCodePool = {
    QStringLiteral("A01"),        QStringLiteral("A0101"),     QStringLiteral("A0102"),
    QStringLiteral("𠮷01"),       QStringLiteral("Ａ01"),      QString(QChar(0xE000)) + "01",
    QStringLiteral(""),           QStringLiteral("BA01_01"),   QStringLiteral("a01"),
    QStringLiteral("KBA01_0101"), QStringLiteral("chekA0102"), QStringLiteral("ABCA01"),
    QStringLiteral("xA01")};

// The row identities (their ID) in the order the file's view gives, ties in file order.
QList<qint64> fileOrder(FamilyFile& file) {
    QList<qint64> ids;
    FamilyFile::Statement select(
        file, QStringLiteral("SELECT \"ID\" FROM \"登録\" ORDER BY \"当事者\", rowid"));
    while (select.step()) {
        ids.append(select.columnInt(0));
    }
    return ids;
}

QList<qint64> cursorOrder(Records& records) {
    QList<qint64> ids;
    for (records.moveFirst(); !records.atEnd(); records.moveNext()) {
        ids.append(records.field(Column::Id).toLongLong());
    }
    return ids;
}

// The ID of the row a scan from the first row meets first with `code`; -1 for none.
qint64 scanFor(Records& records, const QString& code) {
    for (records.moveFirst(); !records.atEnd(); records.moveNext()) {
        const QVariant value = records.field(Column::Code);
        if (!value.isNull() && value.toString() == code) {
            return records.field(Column::Id).toLongLong();
        }
    }
    return -1;
}

// The IDs of the rows whose code starts with `prefix`, in the file's code order.
QList<qint64> fileOrderWithPrefix(FamilyFile& file, const QString& prefix) {
    QList<qint64> ids;
    FamilyFile::Statement select(file, QStringLiteral("SELECT \"ID\" FROM \"登録\" WHERE "
                                                      "instr(\"当事者\", ?) = 1 "
                                                      "ORDER BY \"当事者\", rowid"));
    select.bind(1, prefix);
    while (select.step()) {
        ids.append(select.columnInt(0));
    }
    return ids;
}

// A search in the kept code order finds what a filter of the file's order finds, also while
// rows added, re-coded or deleted wait for their place.
void expectPrefixSearchMatchesFile(Records& records, FamilyFile& file) {
    for (const QString& prefix :
         {QStringLiteral("A01"), QStringLiteral("A"), QStringLiteral("BA01_"), QStringLiteral("𠮷"),
          QStringLiteral("Ａ")}) {
        QList<qint64> found;
        records.forEachRowWithCodePrefix(prefix, [&](const Records::RowView& row) {
            found.append(row.text(Column::Id).toLongLong());
        });
        EXPECT_EQ(found, fileOrderWithPrefix(file, prefix)) << prefix.toStdString();
    }
}

// The rows a rewrite reaches through the kept orders of codes and links are those a look at
// every row finds, also while rows added, re-coded, re-linked or deleted wait for their place.
void expectHoldersMatchScan(Records& records) {
    const std::vector<QStringList> textSets = {
        {QStringLiteral("A01")},   {QStringLiteral("A0101"), QStringLiteral("A0102")},
        {QStringLiteral("BA01_")}, {QStringLiteral("A")},
        {QStringLiteral("𠮷")},
    };
    for (const QStringList& texts : textSets) {
        QList<qint64> scanned;
        records.forEachRow([&](const Records::RowView& row) {
            bool holds = code_holders::holdsAny(row.text(Column::Code), texts);
            for (int slot = 1; slot <= 3; ++slot) {
                holds = holds || code_holders::holdsAny(row.text(spouseCodeColumn(slot)), texts);
            }
            if (holds) {
                scanned.append(row.rowId());
            }
        });
        QList<qint64> found;
        records.forEachRowHolding(texts,
                                  [&](const Records::RowView& row) { found.append(row.rowId()); });
        EXPECT_EQ(found, scanned) << texts.join(QLatin1Char(',')).toStdString();
    }
}

void expectLocateMatchesScan(Records& records) {
    for (const QString& code : kCodePool) {
        const qint64 expected = scanFor(records, code);
        const bool found = records.locateCode(code);
        EXPECT_EQ(found, expected >= 0) << code.toStdString();
        if (found) {
            EXPECT_EQ(records.field(Column::Id).toLongLong(), expected) << code.toStdString();
        } else {
            EXPECT_TRUE(records.atEnd());
        }
    }
}

TEST(RecordsOrder, CodeOrderAndLocateFollowEveryChangeThroughTheCursor) {
    TempFamily family;
    const QString path = family.write(QStringLiteral("order.mdb"), {});
    for (quint32 seed = 1; seed <= 20; ++seed) {
        {
            FamilyFile file = FamilyFile::open(path);
            file.execute(QStringLiteral("DELETE FROM \"登録\""));
        }
        FamilyFile file = FamilyFile::open(path);
        Records records(file);
        QRandomGenerator random(seed);
        const auto anyCode = [&]() -> QVariant {
            const int pick = random.bounded(kCodePool.size() + 1);
            return pick == kCodePool.size() ? QVariant() : QVariant(kCodePool[pick]);
        };
        qint64 nextId = 1;
        records.openRecords(Records::kTableSource);
        Records::Transaction transaction(records); // one sync per seed, not per step
        for (int step = 0; step < 60; ++step) {
            const int action = random.bounded(10);
            if (action < 4 || records.rowCount() == 0) {
                records.addNew();
                records.setField(Column::Code, anyCode());
                records.setField(Column::Id, nextId++);
                if (random.bounded(2) == 0) {
                    records.setField(spouseCodeColumn(1), anyCode());
                }
                records.update();
            } else if (action < 7) {
                // Re-code or re-link the row some code leads to (or the first row), in either
                // source.
                if (!records.locateCode(kCodePool[random.bounded(kCodePool.size())])) {
                    records.moveFirst();
                }
                if (random.bounded(2) == 0) {
                    records.setField(Column::Code, anyCode());
                } else {
                    records.setField(spouseCodeColumn(1 + random.bounded(3)), anyCode());
                }
                records.update();
            } else if (action < 8) {
                if (records.locateCode(kCodePool[random.bounded(kCodePool.size())])) {
                    records.deleteCurrent();
                }
            } else {
                records.openRecords(random.bounded(2) == 0 ? Records::kCodeOrderSource
                                                           : Records::kTableSource);
            }
            expectLocateMatchesScan(records);
            expectPrefixSearchMatchesFile(records, file);
            expectHoldersMatchScan(records);
            if (records.sourceName() == Records::kCodeOrderSource && action >= 8) {
                ASSERT_EQ(cursorOrder(records), fileOrder(file)) << "seed " << seed;
            }
        }
        records.openRecords(Records::kCodeOrderSource);
        ASSERT_EQ(cursorOrder(records), fileOrder(file)) << "seed " << seed;
        expectLocateMatchesScan(records);
        transaction.commit();
    }
}

TEST(RecordsOrder, CodeOrderIsTheBinaryOrderOfTheFile) {
    TempFamily family;
    const QString path =
        family.write(QStringLiteral("binary.mdb"),
                     {P{QStringLiteral("𠮷01"), QStringLiteral("吉田"), QVariant()},
                      P{QString(QChar(0xE000)) + "01", QStringLiteral("私用"), QVariant()},
                      P{QStringLiteral("Ａ01"), QStringLiteral("全角"), QVariant()},
                      P{QStringLiteral("A0101"), QStringLiteral("佐藤"), QVariant()}});
    FamilyFile file = FamilyFile::open(path);
    Records records(file);
    records.openRecords(Records::kCodeOrderSource);
    QStringList codes;
    for (records.moveFirst(); !records.atEnd(); records.moveNext()) {
        codes.append(records.text(Column::Code));
    }
    EXPECT_EQ(codes, QStringList({"A01", "A0101", QString(QChar(0xE000)) + "01", "Ａ01", "𠮷01"}));
}

// The rows' code order, as the visit and the cursor on "当事者クエリー" give it: the IDs.
QList<qint64> keptCodeOrder(FamilyFile& file) {
    Records records(file);
    QList<qint64> visited;
    records.forEachRowInCodeOrder(
        [&](const Records::RowView& row) { visited.append(row.text(Column::Id).toLongLong()); });
    records.openRecords(Records::kCodeOrderSource);
    EXPECT_EQ(cursorOrder(records), visited);
    return visited;
}

// The code order is read through the file's index on the codes when it has one, and sorted
// when it has none (an older file opened only for reading); both must give the order the rows
// always had: null first, then code point order, equal codes in file order. Codes a program
// elsewhere may have written are mixed in: text that is no UTF-8 and a blob, which SQLite
// orders otherwise than their decoded text.
TEST(RecordsOrder, CodeOrderThroughTheIndexIsTheSortedOrder) {
    struct Case {
        const char* name;
        QStringList extraCodesSql; // values inserted as SQL, beside the pool
    };
    const std::vector<Case> cases = {
        {"well-formed codes", {}},
        {"text that is no UTF-8",
         {QStringLiteral("CAST(x'41EDA080' AS TEXT)"), QStringLiteral("CAST(x'41FF' AS TEXT)")}},
        {"a blob", {QStringLiteral("x'413031'"), QStringLiteral("x'00'")}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TempFamily family;
        // Every pool code twice or three times, nulls among them, in a shuffled file order.
        QRandomGenerator random(7);
        std::vector<P> people;
        for (int n = 0; n < 60; ++n) {
            const QString& code = kCodePool[random.bounded(kCodePool.size())];
            people.push_back(P{n % 11 == 0 ? QVariant() : QVariant(code),
                               QStringLiteral("姓%1").arg(n), QVariant()});
        }
        const QString indexed = family.write(QStringLiteral("indexed.mdb"), people);
        {
            FamilyFile file = FamilyFile::open(indexed);
            for (const QString& value : c.extraCodesSql) {
                file.execute(
                    QStringLiteral("INSERT INTO \"登録\" (\"当事者\") VALUES (%1)").arg(value));
            }
            file.execute(QStringLiteral("UPDATE \"登録\" SET \"ID\" = rowid"));
        }
        const QString plain = family.folder() + QStringLiteral("plain.mdb");
        ASSERT_TRUE(QFile::copy(indexed, plain));
        {
            FamilyFile file = FamilyFile::open(plain);
            file.execute(QStringLiteral("DROP INDEX \"登録_当事者\""));
        }
        FamilyFile withIndex = FamilyFile::openForReading(indexed);
        FamilyFile withoutIndex = FamilyFile::openForReading(plain);
        const QList<qint64> throughIndex = keptCodeOrder(withIndex);
        const QList<qint64> sorted = keptCodeOrder(withoutIndex);
        EXPECT_EQ(throughIndex.size(), people.size() + 1 + c.extraCodesSql.size());
        EXPECT_EQ(throughIndex, sorted);
        if (c.extraCodesSql.isEmpty()) {
            EXPECT_EQ(throughIndex, fileOrder(withIndex));
        }
    }
}

// A few rows re-coded among many find their places in the kept order one by one rather than
// by a merge of every row: a whole branch together (put back by an undo), rows strewn apart,
// rows going before the first and after the last, and rows taking codes others hold.
TEST(RecordsOrder, FewRowsRecodedAmongManyTakeTheirPlaces) {
    struct Case {
        const char* name;
        std::vector<int> rows; // which rows, by their number
        std::function<QString(int)> newCode;
    };
    constexpr int kRows = 1200;
    const auto codeOf = [](int n) { return QStringLiteral("A%1").arg(n * 2, 5, 10, QChar('0')); };
    std::vector<int> branch(30);
    std::iota(branch.begin(), branch.end(), 600);
    const std::vector<Case> cases = {
        {"a branch together", branch, [](int n) { return QStringLiteral("A00601x%1").arg(n); }},
        {"rows strewn apart",
         {3, 250, 251, 700, 1100, 1199},
         [](int n) { return QStringLiteral("A%1").arg(1210 - n, 5, 10, QChar('0')) + "5"; }},
        {"before the first and after the last",
         {5, 6, 900},
         [](int n) { return n == 900 ? QStringLiteral("0") : QStringLiteral("Z%1").arg(n); }},
        {"codes others hold",
         {10, 11, 12, 1000},
         [&codeOf](int n) { return codeOf(n == 1000 ? 0 : kRows - 1 - n); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TempFamily family;
        std::vector<P> people;
        for (int n = 0; n < kRows; ++n) {
            people.push_back(P{codeOf(n), QStringLiteral("姓%1").arg(n), QVariant()});
        }
        const QString path = family.write(QStringLiteral("many.mdb"), people);
        {
            FamilyFile file = FamilyFile::open(path);
            file.execute(QStringLiteral("UPDATE \"登録\" SET \"ID\" = rowid"));
        }
        FamilyFile file = FamilyFile::open(path);
        Records records(file);
        records.openRecords(Records::kCodeOrderSource);
        records.openRecords(Records::kTableSource);
        for (const int n : c.rows) {
            ASSERT_TRUE(records.locateCode(codeOf(n)));
            records.setField(Column::Code, c.newCode(n));
            records.update();
        }
        records.openRecords(Records::kCodeOrderSource);
        EXPECT_EQ(cursorOrder(records), fileOrder(file));
        expectLocateMatchesScan(records);
    }
}

} // namespace
