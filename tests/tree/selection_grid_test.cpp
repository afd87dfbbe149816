/*
 * Tests PersonGridModel's tooltip and edit bookkeeping. A table-driven test sets a described
 * tooltip, which pairs a basis text with a function that produces the shown text. It checks that
 * the function runs lazily and at most once, and that dataChanged fires only when the shown
 * tooltip changes. A randomized test mixes loaded texts, user edits, column clears and dropped
 * edits, some inside beginChanges/endChanges. After every step it checks that hasEdits agrees with
 * isEdited over all cells.
 */
#include "tree/person_grid_model.h"

#include <QRandomGenerator>
#include <QSignalSpy>
#include <gtest/gtest.h>

namespace {

// A tooltip worked out when asked: described once, on the first ask, and told to the views
// only when what it is made of changes.
TEST(DescribedToolTip, IsDescribedOnceWhenAskedAndToldOnlyWhenItsBasisChanges) {
    const int row = 4;
    const int column = 2;
    const struct {
        const char* name;
        std::function<void(PersonGridModel&, int& calls)> before; // inside a gathering
        // after runs between beginChanges and endChanges with the spy attached, so only its
        // changes decide whether views were told.
        std::function<void(PersonGridModel&, int& calls)> after;
        // True when at least one dataChanged arrived during after; the number of signals is not
        // checked.
        bool told;
        const char* shown;
    } cases[] = {
        {"from none to a described one", [](PersonGridModel&, int&) {},
         [=](PersonGridModel& grid, int& calls) {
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
             // Clearing and restoring the same basis both happen inside one gathering, so the cell
             // ends as it began and the case expects no signal.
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
             // The later plain text equals this basis, yet the shown text changes from "S45（1970）"
             // to "S45", so a signal is expected.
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
        // The spy is attached after before has run, so setup changes are never counted.
        QSignalSpy told(&grid, &QAbstractItemModel::dataChanged);
        grid.beginChanges();
        c.after(grid, calls);
        grid.endChanges();
        EXPECT_EQ(!told.isEmpty(), c.told);
        // Nothing is described until a view or a reader asks.
        EXPECT_EQ(calls, 0);
        // Every case uses the same cell, row 4 and column 2.
        const QModelIndex cell = grid.indexAt(row, column);
        EXPECT_EQ(grid.data(cell, Qt::ToolTipRole).toString(), QString::fromUtf8(c.shown));
        EXPECT_EQ(grid.toolTip(row, column), QString::fromUtf8(c.shown));
        // An empty tooltip must read as an invalid QVariant from data(), not as an empty string.
        EXPECT_EQ(grid.data(cell, Qt::ToolTipRole).isValid(), qstrlen(c.shown) > 0);
        // data() and toolTip() both read the tooltip, yet the describing function may run at most
        // once in total, so its result must be kept.
        EXPECT_LE(calls, 1);
    }
}

// Whether a table holds edits is kept as its cells change: after any sequence of loaded texts,
// the user's texts, emptied columns and dropped edits it says what the cells say.
TEST(GridEdits, TheTableHoldsEditsExactlyWhenACellDoes) {
    // Fixed seeds make every run replay the same 400 steps.
    for (const quint32 seed : {1u, 2u, 3u}) {
        SCOPED_TRACE(seed);
        QRandomGenerator random(seed);
        PersonGridModel grid;
        const QStringList texts{QString(), QStringLiteral("一郎"), QStringLiteral("花子")};
        for (int step = 0; step < 400; ++step) {
            // Only rows 1 to 3 and columns 1 to 2 are touched, so operations keep landing on the
            // same few cells.
            const int row = 1 + static_cast<int>(random.bounded(3u));
            const int column = 1 + static_cast<int>(random.bounded(2u));
            // The empty text is one of the choices, so an edit can also set a cell back to empty.
            const QString text = texts[static_cast<int>(random.bounded(3u))];
            const bool gathering = random.bounded(2u) == 0;
            if (gathering) {
                grid.beginChanges();
            }
            // Cases 1 and 2 both write user edits, making them twice as likely as loaded text; the
            // default branch drops edits only one time in four.
            switch (random.bounded(5u)) {
            case 0:
                grid.setText(row, column, text);
                break;
            case 1:
            case 2:
                grid.setEditedText(row, column, text);
                break;
            case 3:
                grid.clearPersonColumn(column, random.bounded(2u) == 0);
                break;
            default:
                if (random.bounded(4u) == 0) {
                    grid.dropEdits();
                }
            }
            if (gathering) {
                grid.endChanges();
            }
            bool anyEdited = false;
            // The scan covers every cell from row 0 and column 0, not just the cells the steps
            // touch.
            for (int r = 0; r < PersonGridModel::kRows; ++r) {
                for (int c = 0; c < PersonGridModel::kColumns; ++c) {
                    anyEdited = anyEdited || grid.isEdited(r, c);
                }
            }
            // ASSERT ends this seed at the first mismatch and reports the failing step.
            ASSERT_EQ(grid.hasEdits(), anyEdited) << "step " << step;
        }
    }
}

} // namespace
