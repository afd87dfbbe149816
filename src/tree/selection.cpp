#include "tree/selection.h"

#include "family/life_dates.h"
#include "records/koseki.h"
#include "records/memorial_dates.h"
#include "store/data_folder.h"
#include "store/date_text.h"
#include "store/family_changes.h"
#include "store/lineage_codes.h"
#include "store/records.h"
#include "tree/app_state.h"
#include "tree/code_changes.h"
#include "tree/fact_rows.h"
#include "tree/family_trees.h"
#include "tree/grid_rows.h"
#include "tree/picture_reading.h"

#include <QDateTime>
#include <array>
#include <sqlite3.h>
#include <utility>

const QString Selection::kPendingEditsRefusal =
    QStringLiteral("データーが変更されてます。\r\n上書きを実行しないと別のノードには移れません。");

namespace {

constexpr int kPhotoRow = grid_row::kPhoto;
constexpr int kPersonIcon = 1;
constexpr int kSelectedIcon = 4;

using Listings = QHash<QString, std::vector<koseki::Listing>>;

constexpr std::array<std::pair<int, Column>, 7> kTextRows = {{
    {grid_row::kSurname, Column::Surname},
    {grid_row::kGivenName, Column::GivenName},
    {grid_row::kFormerName, Column::FormerName},
    {grid_row::kAddress, Column::Address},
    {grid_row::kPhone, Column::Phone},
    {grid_row::kRemarks, Column::Remarks},
    {grid_row::kCode, Column::Code},
}};

// The date cells tell, on hovering, what the cell's short form does not: each date as typed
// with the other calendar, the age, and why a text is no date (that cell's text is coloured).
// The cell texts stay as they are, so that a save writes only what the user edits.
QString lifeDatesTip(const family::PartialDate& born, const family::PartialDate& died,
                     family::LifeStatus status, const QDate& today, int row) {
    const family::LifeDates life = family::describeLife(born, died, status, today);
    const auto join = [](const QStringList& lines) {
        QStringList kept;
        for (const QString& line : lines) {
            if (!line.isEmpty()) {
                kept.append(line);
            }
        }
        return kept.join(QLatin1Char('\n'));
    };
    if (row == grid_row::kBirth) {
        return join({life.birthShown, life.age, life.birthProblem});
    }
    // Beside the death: 享年 and 行年, or the age when the years counted are open.
    QString ageAtDeath = life.deathShown.isEmpty() ? QString() : life.age;
    if (life.deathProblem.isEmpty()) {
        const records::AgeAtDeath age = records::ageAtDeath(born, died);
        if (age.counted && age.full) {
            ageAtDeath = records::ageAtDeathText(age);
        } else if (age.counted) {
            ageAtDeath = join({records::ageAtDeathText(age), life.age});
        }
    }
    return join({life.deathShown, ageAtDeath, life.deathProblem});
}

// The tooltips are worked out when hovered (the other calendar and the ages are the larger
// part of filling a column); an empty date has none. The colour of a text that is no date
// shows at once.
void showLifeDates(PersonGridModel& table, int column, const family::PartialDate& born,
                   const family::PartialDate& died, family::LifeStatus status, const QDate& today) {
    // The living rule and today count only for an age today, without a death date.
    QStringList basis{born.text, died.text};
    if (died.text.trimmed().isEmpty()) {
        basis << QString::number(static_cast<int>(status)) << today.toString(Qt::ISODate);
    }
    const QString tipBasis = basis.join(QChar(0));
    for (const auto& [row, date] :
         {std::pair{grid_row::kBirth, &born}, std::pair{grid_row::kDeath, &died}}) {
        if (date->text.trimmed().isEmpty()) {
            table.setToolTip(row, column, QString());
        } else {
            table.setDescribedToolTip(row, column, tipBasis,
                                      [born, died, status, today, row = row] {
                                          return lifeDatesTip(born, died, status, today, row);
                                      });
        }
    }
    const family::LifeDateProblems problems = family::lifeDateProblems(born, died);
    table.setForeground(grid_row::kBirth, column,
                        problems.birth.isEmpty() ? QColor() : PersonGridModel::problemColour());
    table.setForeground(grid_row::kDeath, column,
                        problems.death.isEmpty() ? QColor() : PersonGridModel::problemColour());
}

// The 戸籍 that list the person, shown on hovering the given name: the details table has no
// row of its own for them.
QString kosekiTip(const std::vector<koseki::Listing>& listings) {
    if (listings.empty()) {
        return {};
    }
    QStringList lines{QStringLiteral("この人の戸籍: %1 通").arg(listings.size())};
    for (const koseki::Listing& listing : listings) {
        lines.append(QStringLiteral("・") + listing.title);
        if (!listing.particulars.isEmpty()) {
            lines.append(QStringLiteral("　身分事項: ") +
                         QString(listing.particulars).replace(u'\n', u' '));
        }
    }
    return lines.join(QLatin1Char('\n'));
}

// Reads in one query the facts of the person with `code` and of the spouses her links name.
void prefetchShown(const Records& records, const QString& code) {
    const std::optional<Records::RowView> person = records.rowWithCode(code);
    if (!person) {
        return;
    }
    std::vector<qsizetype> rows{person->index()};
    for (int slot = 1; slot <= lineage::kSpouseSlots; ++slot) {
        const QString spouse = person->text(spouseCodeColumn(slot)).toString();
        if (const std::optional<Records::RowView> row = records.rowWithCode(spouse)) {
            rows.push_back(row->index());
        }
    }
    records.prefetchFacts(rows);
}

} // namespace

QImage loadPhoto(const QString& photoFolder, const QString& name) {
    if (name.isEmpty() || photoFolder.isEmpty()) {
        return {};
    }
    const auto found = data_folder::resolveIgnoringCase(photoFolder, name);
    if (!found) {
        return {};
    }
    return picture_reading::read(data_folder::withSeparator(photoFolder) + *found);
}

Selection::Selection(AppState& state, FamilyTrees& trees) : state_(state), trees_(trees) {}

void Selection::setRecords(Records* records) {
    records_ = records;
    listingsRead_ = -1;
    listings_.clear();
    if (records_ != nullptr) {
        listings(); // with the rows, so that the first click asks the file nothing
    }
}

const Listings& Selection::listings() {
    // Every write counts, whoever made it and however it was told: a command, an undo, a
    // redo, a merge, a pull.
    const qint64 written = sqlite3_total_changes64(records_->file().connection());
    if (written != listingsRead_) {
        listings_ = koseki::allListings(*records_);
        listingsRead_ = written;
    }
    return listings_;
}

Selection::ClickOutcome Selection::nodeClicked(TreeSide tree, const QString& key) {
    if (trees_.editsPending()) {
        return ClickOutcome::Refused;
    }
    state_.currentTree = tree;
    state_.currentCode = key;
    state_.currentNodeText = trees_.tree(tree).text(key);
    if (state_.lastTreeButton == 2) {
        return ClickOutcome::Reorder;
    }
    // A person's selection names her on the line itself: the line is set (and laid out by the
    // window) once.
    if (records_ == nullptr || !records_->locateCode(key)) {
        trees_.setSelectionLine(FamilyTrees::kSelectingPrefix + state_.currentNodeText);
    }
    refreshSelection();
    return ClickOutcome::Selected;
}

void Selection::refreshSelection() {
    if (records_ == nullptr) {
        return;
    }
    // Empties the table first; a code no row holds leaves it empty and nothing else changes.
    fillTable(state_.currentTree, state_.currentCode);
    if (!records_->locateCode(state_.currentCode)) {
        return;
    }
    PersonGridModel& table = trees_.details(state_.currentTree);
    for (int t = 0; t < 2; ++t) {
        // A root's icon tells whether it is open, not who is selected.
        LineageTreeModel& model = trees_.tree(t);
        const QString root = model.firstKey();
        const int rootIcon = model.icon(root);
        model.setAllIcons(kPersonIcon);
        model.setIcon(root, rootIcon);
    }
    LineageTreeModel& tree = trees_.tree(state_.currentTree);
    tree.setIcon(state_.currentCode, kSelectedIcon);
    trees_.setSelectionLine(
        (state_.currentTree == 1 ? FamilyTrees::kSubLinePrefix : FamilyTrees::kMainLinePrefix) +
        state_.currentNodeText);
    // Separators are written also for missing spouses: "姓 名//" for a single person.
    tree.setText(
        state_.currentCode,
        table.text(grid_row::kSurname, 1) + QLatin1Char(' ') + table.text(grid_row::kGivenName, 1) +
            QLatin1Char('/') + table.text(grid_row::kGivenName, grid_row::spouseColumn(1)) +
            QLatin1Char('/') + table.text(grid_row::kGivenName, grid_row::spouseColumn(2)));
}

void Selection::fillTable(int table, const QString& code) {
    PersonGridModel& grid = trees_.details(table);
    // Each cell is written once, the columns of nobody emptied; only the cells that then show
    // something else are repainted.
    grid.beginChanges();
    if (records_ != nullptr && !code.isEmpty() && records_->locateCode(code)) {
        prefetchShown(*records_, code);
        // Read once for the ten columns.
        const QDate cutoff = livingCutoff();
        const Listings& shownListings = listings();
        fillColumn(table, 1, cutoff, shownListings);
        for (int slot = 1; slot <= 9; ++slot) {
            const QString spouse = grid.text(grid_row::linkCode(slot), 1);
            if (!spouse.isEmpty() && records_->locateCode(spouse)) {
                fillColumn(table, grid_row::spouseColumn(slot), cutoff, shownListings);
            } else {
                grid.clearPersonColumn(grid_row::spouseColumn(slot), true);
            }
        }
    } else {
        trees_.clearDetails(table);
    }
    grid.endChanges();
}

namespace {

// The same account by code, as the trees and tables know their persons.
CodeChanges byCode(const Records& records, const FamilyChanges& changes) {
    const auto codeNow = [&records](FamilyChanges::PersonId person) -> std::optional<QString> {
        const std::optional<Records::RowView> row = records.rowWithId(person);
        return row ? std::optional(row->text(Column::Code).toString()) : std::nullopt;
    };
    CodeChanges codes;
    for (const FamilyChanges::PersonId person : changes.removed) {
        codes.recordRemoval(changes.codesBefore.value(person));
    }
    for (const FamilyChanges::PersonId person : changes.added) {
        if (const std::optional<QString> code = codeNow(person)) {
            codes.recordAddition(*code);
        }
    }
    for (auto it = changes.changed.cbegin(); it != changes.changed.cend(); ++it) {
        const std::optional<QString> code = codeNow(it.key());
        if (!code) {
            continue;
        }
        if (it.value().test(static_cast<size_t>(Column::Code))) {
            codes.recordMove(changes.codesBefore.value(it.key()), *code);
        } else {
            codes.recordRewrite(*code);
        }
    }
    codes.recordThatEveryWriteIsNamed();
    return codes;
}

} // namespace

void Selection::follow(const FamilyChanges& changes) {
    if (records_ == nullptr || changes.wholeFamily) {
        return;
    }
    if (changes.added.empty() && changes.removed.empty() && changes.changed.isEmpty()) {
        refreshSourceTips(); // only the 戸籍 changed
    } else {
        followChanges(byCode(*records_, changes));
    }
    Q_EMIT trees_.followed();
}

void Selection::followChanges(const CodeChanges& changes) {
    const auto now = [&changes](const QString& code) {
        return code.isEmpty() ? QString() : changes.current(code).value_or(QString());
    };
    const QString mainShown = now(trees_.details(0).text(grid_row::kCode, 1));
    const QString subShown = now(trees_.details(1).text(grid_row::kCode, 1));
    const QString spouse = now(state_.spouseFamilyCode);
    const TreeSide tree = state_.currentTree;
    const QString selected = now(state_.currentCode);

    state_.currentTree = kMainTree;
    trees_.refreshMainTree(changes);
    fillTable(0, mainShown);
    if (trees_.subTreeShown()) {
        if (!spouse.isEmpty() && records_->locateCode(spouse)) {
            // The sub tree's title comes from the spouse's column, which may have moved; when
            // the main table no longer shows her, the title stays as it was.
            const PersonGridModel& main = trees_.details(0);
            bool shown = false;
            for (int slot = 1; slot <= 9; ++slot) {
                if (main.text(grid_row::kCode, grid_row::spouseColumn(slot)) == spouse) {
                    state_.subTreeColumn = grid_row::spouseColumn(slot);
                    shown = true;
                }
            }
            const QString title = trees_.tree(1).text(lineage::kSubRootKey);
            state_.currentTree = kSubTree;
            state_.spouseFamilyCode = spouse;
            if (shown) {
                trees_.buildSubTree(spouse);
            } else {
                trees_.buildSubTree(spouse, title);
            }
        } else {
            trees_.removeSubTree();
        }
    }
    fillTable(1, subShown);

    state_.currentTree = tree;
    LineageTreeModel& model = trees_.tree(tree);
    if (!selected.isEmpty() && model.contains(selected)) {
        state_.currentCode = selected;
        state_.currentNodeText = model.text(selected);
        refreshSelection();
    } else {
        state_.currentCode.clear();
        state_.currentNodeText.clear();
        trees_.clearDetails(tree);
        // Nobody is selected now: the line must not name the person who went.
        trees_.setSelectionLine(tree == 1 ? FamilyTrees::kSubLinePrefix
                                          : FamilyTrees::kMainLinePrefix);
    }
}

void Selection::refreshSourceTips() {
    if (records_ == nullptr) {
        return;
    }
    const Listings& shownListings = listings();
    for (int t = 0; t < 2; ++t) {
        PersonGridModel& table = trees_.details(t);
        for (int column = 1; column < PersonGridModel::kColumns; ++column) {
            const QString code = table.text(grid_row::kCode, column);
            const auto row = code.isEmpty() ? std::nullopt : records_->rowWithCode(code);
            if (row) {
                table.setToolTip(
                    grid_row::kGivenName, column,
                    kosekiTip(shownListings.value(row->text(Column::PersonUid).toString())));
            }
        }
    }
}

void Selection::showSubTree(const QString& spouseCode) {
    trees_.buildSubTree(spouseCode);
    refreshSelection();
}

QDate Selection::livingCutoff() {
    if (QDateTime::currentMSecsSinceEpoch() >= todayEnds_) {
        today_ = QDate::currentDate();
        todayEnds_ = today_.addDays(1).startOfDay().toMSecsSinceEpoch();
    }
    return today_.addYears(-privacy_.yearsOfLife());
}

void Selection::fillColumn(int tableIndex, int column, const QDate& livingCutoff,
                           const Listings& listings) {
    PersonGridModel& table = trees_.details(tableIndex);
    const Records& records = *records_;
    // Every row of the column is written (the family-tree cell aside), empty for a field the
    // person has not: the column is not emptied first.
    for (const auto& [row, field] : kTextRows) {
        table.setText(row, column, records.field(field).toString());
    }
    for (const auto& [row, field] :
         {std::pair{grid_row::kBirth, Column::Birth}, std::pair{grid_row::kDeath, Column::Death}}) {
        const QVariant value = records.field(field);
        table.setText(row, column, value.isNull() ? QString() : date_text::displayText(value));
    }
    // Each date is read once for the tooltips, the living rule and the age at death.
    const family::PartialDate born = family::parsePartialDate(records.textView(Column::Birth));
    const family::PartialDate died = family::parsePartialDate(records.textView(Column::Death));
    // The living rule by the person's own birth: its relatives' births would need the family's
    // graph, which the first click after opening a large family would wait for.
    family::LifeStatus status = family::LifeStatus::PresumedAlive;
    if (died.text.trimmed().isEmpty()) {
        const QDate latest = family::latestPossibleDay(born);
        if (latest.isValid() && latest < livingCutoff) {
            status = family::LifeStatus::PresumedDead;
        }
    }
    // The day livingCutoff() took from the clock for this fill.
    showLifeDates(table, column, born, died, status, today_);
    table.setToolTip(grid_row::kGivenName, column,
                     kosekiTip(listings.value(records.text(Column::PersonUid))));
    fact_rows::fill(table, column, records);
    table.setText(kPhotoRow, column, records.field(Column::PhotoFile).toString());
    table.setAlignment(kPhotoRow, column, Qt::AlignRight | Qt::AlignBottom);
    for (int slot = 1; slot <= 9; ++slot) {
        table.setText(grid_row::linkCode(slot), column,
                      records.field(spouseCodeColumn(slot)).toString());
        table.setText(grid_row::linkName(slot), column,
                      records.field(spouseNameColumn(slot)).toString());
    }
    table.setPicture(kPhotoRow, column, QImage());

    const QString photoName = table.text(kPhotoRow, column);
    if (!photoName.isEmpty()) {
        state_.imageName = photoName;
        const std::optional<QString> found =
            state_.photoFolder.isEmpty()
                ? std::nullopt
                : photoNames_.resolveIgnoringCase(state_.photoFolder, photoName);
        const QImage picture =
            found ? picture_reading::read(data_folder::withSeparator(state_.photoFolder) + *found)
                  : QImage();
        if (!picture.isNull()) {
            table.setPicture(kPhotoRow, column, picture);
            table.setAlignment(kPhotoRow, column, Qt::AlignHCenter | Qt::AlignBottom);
        }
    }
}
