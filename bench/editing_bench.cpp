// Prints how long a text search, deleting a subtree of about 1,000 persons (with the
// renumbering of its younger siblings) and reordering ten siblings with large subtrees take
// in a family of N persons.
#include "store/family_file.h"
#include "store/lineage_codes.h"
#include "store/records.h"
#include "synthetic_family.h"
#include "tree/deletion.h"
#include "tree/sibling_reorder.h"
#include "tree/text_search.h"

#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>
#include <cstdio>
#include <deque>

namespace {

// Adds ten children under A0101 (numbers 11 to 20), each with a subtree of `size` persons,
// three children each, every fifth with a spouse who links back.
QString addTenBranches(Records& records, int size) {
    // The ten branches hang under this fixed code, and it is returned so that main can build the
    // sibling order and pick the branch to delete from the same parent.
    const QString parent = QStringLiteral("A0101");
    // Every row added below is written inside this one transaction and committed once at the end,
    // after all ten branches.
    records.openRecords(Records::kTableSource);
    Records::Transaction transaction(records);
    for (int sibling = 11; sibling <= 20; ++sibling) {
        // Breadth-first: each branch starts from child number `sibling` of A0101 and takes codes
        // from the front of the queue, so a size of 1,000 fills 1, 3, 9, 27, 81, 243 persons by
        // generation and then 636 of the seventh.
        std::deque<QString> queue = {*lineage::childCode(parent, sibling)};
        for (int added = 0; added < size && !queue.empty(); ++added) {
            const QString code = queue.front();
            queue.pop_front();
            // The spouse code is computed for every person but is only written for every fifth
            // one.
            const QString spouse = *lineage::spouseCode(code, 1, false);
            records.addNew();
            records.setField(Column::Code, code);
            records.setField(Column::Surname, QStringLiteral("枝%1").arg(sibling));
            // Persons 0, 5, 10 and so on get a spouse, which is 200 spouses for a size of 1,000,
            // so each branch adds 1,200 rows.
            if (added % 5 == 0) {
                records.setField(spouseCodeColumn(1), spouse);
            }
            // The person's row is written before the spouse's row, which then points back at the
            // person through the same spouse column.
            records.update();
            if (added % 5 == 0) {
                records.addNew();
                records.setField(Column::Code, spouse);
                records.setField(spouseCodeColumn(1), code);
                records.update();
            }
            // Three children are queued for every person taken, so the queue never runs dry; the
            // codes still queued when `size` is reached are dropped with it.
            for (int child = 1; child <= 3; ++child) {
                queue.push_back(*lineage::childCode(code, child));
            }
        }
    }
    transaction.commit();
    return parent;
}

// Nanoseconds are turned into fractional milliseconds, for example 1,500,000 ns becomes 1.5 ms.
double millis(const QElapsedTimer& timer) {
    return timer.nsecsElapsed() / 1e6;
}

} // namespace

int main(int argc, char** argv) {
    // A first argument that is not a number gives 0 persons through toInt.
    const int persons = argc > 1 ? QString::fromLocal8Bit(argv[1]).toInt() : 10000;
    // The family file lives in this directory, and the directory is removed when `dir` goes out of
    // scope at the end of main.
    QTemporaryDir dir;
    const QString path = dir.path() + QStringLiteral("/BENCH.mdb");
    writeSyntheticFamily(path, persons);
    FamilyFile file = FamilyFile::open(path);
    Records records(file);
    // The row count printed next includes the 12,000 rows that the ten branches add.
    const QString parent = addTenBranches(records, 1000);
    std::printf("family: %d person rows\n", records.rowCount());

    for (const char* query : {"太郎12", "花子", "ｻﾄｳ", "該当なし"}) {
        QElapsedTimer timer;
        timer.start();
        const int hits =
            static_cast<int>(text_search::search(records, QString::fromUtf8(query)).size());
        std::printf("search %-12s %6d hits  %7.1f ms\n", query, hits, millis(timer));
    }

    {
        QElapsedTimer timer;
        timer.start();
        QStringList order; // reverse the ten branches
        for (int j = 1; j <= 20; ++j) {
            // Children 1 to 10 keep their places, and j from 11 to 20 maps to 31 − j, so j = 11
            // gives child 20 and j = 20 gives child 11.
            order.append(*lineage::childCode(parent, j <= 10 ? j : 31 - j));
        }
        // The timer also covers building the order list.
        const CodeChanges changes = sibling_reorder::reorder(records, parent, order);
        std::printf("reorder 10 siblings: %d persons moved  %7.1f ms\n",
                    static_cast<int>(changes.moves().size()), millis(timer));
    }
    {
        QElapsedTimer timer;
        timer.start();
        // This runs after the reorder, on whatever subtree code 11 now names. The "9 younger
        // siblings" in the message is fixed text, counting codes 12 to 20.
        const CodeChanges changes =
            deletion::deleteSubtree(records, *lineage::childCode(parent, 11));
        std::printf("delete a subtree: %d rows deleted, 9 younger siblings renumbered  %7.1f ms\n",
                    static_cast<int>(changes.removals().size()), millis(timer));
    }
    return 0;
}
