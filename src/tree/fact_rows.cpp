/*
 * Fills the fact rows of one person column in the grid. contextOf decides from the file's columns
 * and the person's code which rows apply and which spouses of the parent may be the other parent.
 * fill reads every fact of the current record into the column, and setEdited puts back one edited
 * value. Both go through showValue, which swaps stored values for display text and sets the
 * tooltip and colour of the date rows.
 */
#include "tree/fact_rows.h"

#include "family/life_dates.h"
#include "store/lineage_codes.h"
#include "store/records.h"
#include "tree/grid_rows.h"
#include "tree/person_grid_model.h"

namespace fact_rows {

namespace {

QString shownText(Column fact, const QString& stored, const FactContext& context) {
    switch (fact) {
    case Column::Adopted:
        // Only the adopted marker is translated to 養子; any other stored value shows as it is.
        return stored == column_values::kAdopted ? QStringLiteral("養子") : stored;
    case Column::OtherParentSlot:
        return fact_input::otherParentText(stored, context.parentSpouses);
    default:
        return stored;
    }
}

void showValue(PersonGridModel& grid, int row, int column, const QString& stored,
               const FactContext& context) {
    const Column fact = *grid_row::columnOfRow(row);
    const QString shown = shownText(fact, stored, context);
    // Display text is set only when it differs, so most values show exactly as stored.
    if (shown != stored) {
        grid.setDisplayText(row, column, shown);
    }
    if (fact == Column::MarriageDate || fact == Column::DivorceDate ||
        fact == Column::AdoptionDate || fact == Column::DissolutionDate) {
        // Most persons have none of these dates: an empty text is read as nothing to tell.
        QString flaw;
        // An empty date clears any tooltip an earlier value may have set in this cell.
        if (stored.trimmed().isEmpty()) {
            grid.setToolTip(row, column, QString());
        } else {
            const family::PartialDate date = family::parsePartialDate(stored);
            flaw = family::flawReason(date.flaw);
            // The other calendar is worked out when the cell is hovered.
            grid.setDescribedToolTip(row, column, stored, [date, flaw] {
                const QString tip = family::withOtherCalendar(date);
                return flaw.isEmpty() ? tip : tip + QLatin1Char('\n') + flaw;
            });
        }
        // The colour goes back to the default whenever there is no flaw, which includes an empty
        // date.
        grid.setForeground(row, column,
                           flaw.isEmpty() ? QColor() : PersonGridModel::problemColour());
    }
}

} // namespace

bool FactContext::applies(int row) const {
    // A file without the Sex column gets no fact rows at all, whichever row is asked.
    if (!stored) {
        return false;
    }
    switch (row) {
    case grid_row::kMarriage:
    case grid_row::kDivorce:
        return marriage;
    case grid_row::kOtherParent:
        return otherParent;
    case grid_row::kAdoptionDate:
    case grid_row::kDissolution:
        return adoptionDates;
    case grid_row::kBuddhistName:
    case grid_row::kGrave:
    case grid_row::kFamilyTemple:
    case grid_row::kSect:
        return memorialFacts;
    default:
        return grid_row::isFactRow(row);
    }
}

FactContext contextOf(const Records& records, const QString& code) {
    FactContext context;
    context.stored = records.file().hasColumn(Column::Sex);
    context.adoptionDates = records.file().hasColumn(Column::AdoptionDate);
    context.memorialFacts = records.file().hasColumn(Column::BuddhistName);
    context.marriage = fact_input::isSpouseCode(code);
    const std::optional<QString> parent = fact_input::parentForOtherParent(code);
    context.otherParent = parent.has_value();
    if (!parent) {
        return context;
    }
    // If the parent's row is not found, otherParent stays true with an empty spouse list, so a
    // stored slot shows as the bare 配偶者N.
    if (const std::optional<Records::RowView> row = records.rowWithCode(*parent)) {
        for (int slot = 1; slot <= lineage::kSpouseSlots; ++slot) {
            // Only slots holding a spouse code are offered, each with the given name the parent's
            // link holds.
            if (!row->text(spouseCodeColumn(slot)).isEmpty()) {
                context.parentSpouses.push_back(
                    {slot, row->text(spouseNameColumn(slot)).toString()});
            }
        }
    }
    return context;
}

FactContext contextOfColumn(const Records& records, const PersonGridModel& grid, int column) {
    const QString code = grid.text(grid_row::kCode, column);
    // An empty code in a spouse column is a spouse not yet stored: it gets the marriage rows
    // without a code lookup, and never the other-parent row.
    if (code.isEmpty() && column >= grid_row::spouseColumn(1)) {
        FactContext spouse;
        spouse.stored = records.file().hasColumn(Column::Sex);
        spouse.adoptionDates = records.file().hasColumn(Column::AdoptionDate);
        spouse.memorialFacts = records.file().hasColumn(Column::BuddhistName);
        spouse.marriage = true;
        return spouse;
    }
    return contextOf(records, code);
}

void labelRows(PersonGridModel& grid) {
    for (int row = grid_row::kFirstFact; row <= grid_row::kLastFact; ++row) {
        grid.setText(row, 0, QString::fromUtf8(grid_row::factLabel(row)));
    }
}

void fill(PersonGridModel& grid, int column, const Records& records) {
    // The context comes from the current record, so the cursor must stand on this column's person.
    const FactContext context = contextOf(records, records.text(Column::Code));
    for (int row = grid_row::kFirstFact; row <= grid_row::kLastFact; ++row) {
        const bool applies = context.applies(row);
        grid.setCellEnabled(row, column, applies);
        // Rows that do not apply are disabled and blanked, so text from the person shown before
        // does not stay.
        const QString stored = applies ? records.text(*grid_row::columnOfRow(row)) : QString();
        grid.setText(row, column, stored);
        showValue(grid, row, column, stored, context);
    }
}

void setEdited(PersonGridModel& grid, int column, Column fact, const QString& stored,
               const FactContext& context) {
    const std::optional<int> row = grid_row::factRow(fact);
    // Facts with no grid row, or that do not apply to this person, are ignored.
    if (!row || !context.applies(*row)) {
        return;
    }
    grid.setEditedText(*row, column, stored);
    showValue(grid, *row, column, stored, context);
}

} // namespace fact_rows
