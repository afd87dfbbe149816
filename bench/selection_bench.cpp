// Prints how long a node click (a person with nine spouses), the overwrite save of that
// table and the writing of a registration (a child, a spouse and two placeholders) take in a
// family of N persons.
#include "store/app_state.h"
#include "store/family_file.h"
#include "store/lineage_codes.h"
#include "store/records.h"
#include "synthetic_family.h"
#include "tree/family_trees.h"
#include "tree/grid_rows.h"
#include "tree/overwrite_save.h"
#include "tree/registration.h"
#include "tree/selection.h"

#include <QDir>
#include <QElapsedTimer>
#include <QGuiApplication>
#include <QTemporaryDir>
#include <cstdio>

namespace {

// Gives the last main-lineage person nine spouses, so a click has the most to fill.
QString addNineSpouses(Records& records) {
    // Every main-lineage row overwrites `principal`, so after the loop it holds the last such code
    // in code order.
    QString principal;
    records.openRecords(Records::kCodeOrderSource);
    for (records.moveFirst(); !records.atEnd(); records.moveNext()) {
        if (lineage::isMainLineage(records.text(Column::Code))) {
            principal = records.text(Column::Code);
        }
    }
    // The scan above ran on the code-order source; edits are made through the table source.
    records.openRecords(Records::kTableSource);
    // All eighteen updates are committed as one transaction by commit() below.
    Records::Transaction transaction(records);
    for (int slot = 1; slot <= 9; ++slot) {
        // Slots 1 to 9 give the principal nine distinct spouse codes.
        const QString spouse = *lineage::spouseCode(principal, slot, false);
        records.addNew();
        records.setField(Column::Code, spouse);
        records.setField(Column::Surname, QStringLiteral("配偶者"));
        records.setField(Column::GivenName, QStringLiteral("%1").arg(slot));
        records.update();
        // After addNew and update the current row is the new spouse, so the principal must be
        // located again before its slot column is set.
        records.locateCode(principal);
        records.setField(spouseCodeColumn(slot), spouse);
        records.update();
    }
    transaction.commit();
    return principal;
}

// Converts nanoseconds to milliseconds: 2,500,000 ns gives 2.5 ms.
double millis(QElapsedTimer& timer) {
    return timer.nsecsElapsed() / 1e6;
}

} // namespace

int main(int argc, char** argv) {
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    // A non-numeric argument makes toInt return 0.
    const int persons = argc > 1 ? QString::fromLocal8Bit(argv[1]).toInt() : 10000;
    QTemporaryDir dir;
    const QString path = dir.path() + QStringLiteral("/BENCH.mdb");
    std::printf("family: %d person rows\n", writeSyntheticFamily(path, persons));

    FamilyFile file = FamilyFile::open(path);
    Records records(file);
    const QString principal = addNineSpouses(records);
    AppState state;
    state.familyName = QStringLiteral("BENCH");
    FamilyTrees trees(state);
    trees.setRecords(&records);
    trees.setUpDetailsTables();
    trees.buildMainTree();
    Selection selection(state, trees);
    selection.setRecords(&records);
    state.lastTreeButton = 1;

    // Five rounds show whether the first round costs more than the ones after it.
    for (int round = 0; round < 5; ++round) {
        QElapsedTimer timer;
        timer.start();
        selection.nodeClicked(0, principal);
        const double click = millis(timer);
        timer.restart();
        // The remark text differs each round, so the overwrite save always has a changed value to
        // write.
        trees.details(0).setEditedText(grid_row::kRemarks, 1, QStringLiteral("備考 %1").arg(round));
        saveEdits(records, editsOf(trees.details(0)));
        const double save = millis(timer);
        timer.restart();
        {
            // Round 0 gives the principal's code plus "90", round 4 gives plus "94"; each round
            // therefore registers a child under a code not used before.
            const QString child = principal + QStringLiteral("%1").arg(90 + round);
            const QString spouse = *lineage::spouseCode(child, 1, false);
            RowValues person;
            person[static_cast<size_t>(Column::Code)] = child;
            person[static_cast<size_t>(Column::Surname)] = QStringLiteral("佐藤");
            // The spouse copies the child's surname and takes only the spouse code of its own.
            RowValues wife = person;
            wife[static_cast<size_t>(Column::Code)] = spouse;
            registration::registerPersons(records, person, {wife});
        }
        const double registration = millis(timer);
        std::printf("round %d: node click with 9 spouses %.2f ms, overwrite save %.2f ms, "
                    "registration %.2f ms\n",
                    round, click, save, registration);
    }
    return 0;
}
