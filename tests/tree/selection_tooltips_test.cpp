/*
 * Checks PersonGridModel's described tooltips, whose text comes from a callback run only when the
 * tooltip is read and which are compared by a basis string. Each case runs `before` on a fresh
 * grid and starts a dataChanged spy. It then runs `after` between beginChanges and endChanges. The
 * test checks whether any dataChanged was emitted and that no callback ran yet. It also checks
 * that data() and toolTip() both return the expected text, with the callback run at most once.
 */
#include "tree/person_grid_model.h"

#include <QSignalSpy>
#include <gtest/gtest.h>

namespace {

// A tooltip worked out when asked: described once, on the first ask, and told to the views
// only when what it is made of changes.
TEST(DescribedToolTip, IsDescribedOnceWhenAskedAndToldOnlyWhenItsBasisChanges) {
    // One fixed cell is shared by every case; the [=] lambdas below copy these two values.
    const int row = 4;
    const int column = 2;
    const struct {
        const char* name;
        std::function<void(PersonGridModel&, int& calls)> before; // inside a gathering
        // `after` is the only step run between beginChanges and endChanges, and only its signals
        // reach the spy; `told` says whether it must emit dataChanged.
        std::function<void(PersonGridModel&, int& calls)> after;
        bool told;
        const char* shown;
    } cases[] = {
        {"from none to a described one", [](PersonGridModel&, int&) {},
         [=](PersonGridModel& grid, int& calls) {
             // The callback counts its runs in the case's `calls`, captured by reference, so the
             // test sees whether and how often the text was produced.
             grid.setDescribedToolTip(row, column, QStringLiteral("S45"), [&calls] {
                 ++calls;
                 return QStringLiteral("S45（1970）");
             });
         },
         true, "S45（1970）"},
        {"the same basis again",
         [=](PersonGridModel& grid, int& calls) {
             grid.setDescribedToolTip(row, column, QStringLiteral("S45"), [&calls] {
                 ++calls;
                 return QStringLiteral("S45（1970）");
             });
         },
         [=](PersonGridModel& grid, int& calls) {
             grid.setDescribedToolTip(row, column, QStringLiteral("S45"), [&calls] {
                 ++calls;
                 return QStringLiteral("S45（1970）");
             });
         },
         false, "S45（1970）"},
        {"emptied and given the same basis again",
         [=](PersonGridModel& grid, int& calls) {
             grid.setDescribedToolTip(row, column, QStringLiteral("S45"), [&calls] {
                 ++calls;
                 return QStringLiteral("S45（1970）");
             });
         },
         [=](PersonGridModel& grid, int& calls) {
             // Clearing the column and setting the same basis within one gathering leaves the cell
             // as it was, so this case expects no signal.
             grid.clearPersonColumn(column, true);
             grid.setDescribedToolTip(row, column, QStringLiteral("S45"), [&calls] {
                 ++calls;
                 return QStringLiteral("S45（1970）");
             });
         },
         false, "S45（1970）"},
        {"another basis",
         [=](PersonGridModel& grid, int& calls) {
             grid.setDescribedToolTip(row, column, QStringLiteral("S45"), [&calls] {
                 ++calls;
                 return QStringLiteral("S45（1970）");
             });
         },
         [=](PersonGridModel& grid, int& calls) {
             grid.setDescribedToolTip(row, column, QStringLiteral("S46"), [&calls] {
                 ++calls;
                 return QStringLiteral("S46（1971）");
             });
         },
         true, "S46（1971）"},
        {"a plain tooltip written over a described one with its basis as text",
         [=](PersonGridModel& grid, int& calls) {
             // This case's `after` writes plain text equal to this basis, and a signal is still
             // expected because a plain tooltip replaces a described one.
             grid.setDescribedToolTip(row, column, QStringLiteral("S45"), [&calls] {
                 ++calls;
                 return QStringLiteral("S45（1970）");
             });
         },
         [=](PersonGridModel& grid, int&) { grid.setToolTip(row, column, QStringLiteral("S45")); },
         true, "S45"},
        {"a described one emptied",
         [=](PersonGridModel& grid, int& calls) {
             grid.setDescribedToolTip(row, column, QStringLiteral("S45"), [&calls] {
                 ++calls;
                 return QStringLiteral("S45（1970）");
             });
         },
         [=](PersonGridModel& grid, int&) { grid.setToolTip(row, column, QString()); }, true, ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        PersonGridModel grid;
        int calls = 0;
        c.before(grid, calls);
        // The spy is made after `before`, so signals from the setup are not counted.
        QSignalSpy told(&grid, &QAbstractItemModel::dataChanged);
        grid.beginChanges();
        c.after(grid, calls);
        grid.endChanges();
        EXPECT_EQ(!told.isEmpty(), c.told);
        // Nothing is described until a view or a reader asks.
        EXPECT_EQ(calls, 0);
        const QModelIndex cell = grid.indexAt(row, column);
        EXPECT_EQ(grid.data(cell, Qt::ToolTipRole).toString(), QString::fromUtf8(c.shown));
        EXPECT_EQ(grid.toolTip(row, column), QString::fromUtf8(c.shown));
        // An empty tooltip reads as an invalid QVariant, not an empty string: for the last case
        // qstrlen("") is 0, so isValid() must be false.
        EXPECT_EQ(grid.data(cell, Qt::ToolTipRole).isValid(), qstrlen(c.shown) > 0);
        // There were three reads above (data twice, toolTip once), so at most one callback run
        // shows the described text is kept after the first read.
        EXPECT_LE(calls, 1);
    }
}

} // namespace
