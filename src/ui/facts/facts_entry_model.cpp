/*
 * Builds the quick-entry list from the family graph and holds the user's entries over the stored
 * values. Each row keeps three layers per fact: the stored text, a proposed reading, and the
 * optional unsaved entry. data() shows the entry first, then a proposal where nothing is stored,
 * then the stored text. load() rebuilds every row and carries entries over by person id. entries()
 * turns the edited rows into write entries, or into a message refusing them. factOf() maps a
 * column to its Row member, so data, setData, hasEdits and dropEdits share one table of facts.
 */
#include "ui/facts/facts_entry_model.h"

#include "family/death_text.h"
#include "family/reading_proposal.h"
#include "family/reading_text.h"
#include "store/person_columns.h"

#include <algorithm>

namespace {

// Order must follow ListColumn. The static_assert checks only the count, not the order.
const char* const kHeaders[] = {"氏名",     "生年月日", "性別", "姓よみ", "名よみ",
                                "没年月日", "戒名",     "墓所", "菩提寺", "宗派"};
static_assert(std::size(kHeaders) == FactsEntryModel::ColumnCount);

// Every column that holds a fact a user fills.
constexpr int kFactColumns[] = {FactsEntryModel::SexColumn,
                                FactsEntryModel::SurnameReadingColumn,
                                FactsEntryModel::GivenNameReadingColumn,
                                FactsEntryModel::BuddhistNameColumn,
                                FactsEntryModel::GraveColumn,
                                FactsEntryModel::FamilyTempleColumn,
                                FactsEntryModel::SectColumn};

// A name that is there to be read: not empty, not the "-" of a name not given.
bool isNameGiven(QStringView name) {
    // A blank or a " - " with spaces counts as not given, just like an empty name.
    const QStringView trimmed = name.trimmed();
    return !trimmed.isEmpty() && trimmed != u"-";
}

bool isSex(const QString& text) {
    // Empty or any other text is not a sex, so load() lists a person whose sex is blank or
    // unusual.
    return text == column_values::kMale || text == column_values::kFemale;
}

} // namespace

FactsEntryModel::FactsEntryModel(QObject* parent) : QAbstractTableModel(parent) {}

FactsEntryModel::Fact FactsEntryModel::Row::*FactsEntryModel::factOf(int column) {
    // The name, birth and death columns, and any column out of range, yield nullptr. Callers treat
    // nullptr as "not a fact cell".
    switch (column) {
    case SexColumn:
        return &Row::sex;
    case SurnameReadingColumn:
        return &Row::surnameReading;
    case GivenNameReadingColumn:
        return &Row::givenNameReading;
    case BuddhistNameColumn:
        return &Row::buddhistName;
    case GraveColumn:
        return &Row::grave;
    case FamilyTempleColumn:
        return &Row::familyTemple;
    case SectColumn:
        return &Row::sect;
    default:
        return nullptr;
    }
}

bool FactsEntryModel::hasEdits(const Row& row) {
    // An entry counts even when it is an empty string, for example a cell emptied with Delete.
    return std::any_of(std::begin(kFactColumns), std::end(kFactColumns),
                       [&row](int column) { return (row.*factOf(column)).entered.has_value(); });
}

bool FactsEntryModel::isShown(int column, Facts facts) {
    // The name column shows for both sets of facts.
    if (column == NameColumn) {
        return true;
    }
    if (facts == Facts::Buddhist) {
        // Buddhist shows columns 5 to 9, death through sect. Otherwise columns 1 to 4, birth
        // through given-name reading, are shown.
        return column >= DeathColumn && column <= SectColumn;
    }
    return column >= BirthColumn && column <= GivenNameReadingColumn;
}

int FactsEntryModel::firstFillColumn() const {
    // Together with lastFillColumn, this bounds the editable columns shown for the current facts.
    return facts_ == Facts::Buddhist ? BuddhistNameColumn : SexColumn;
}

int FactsEntryModel::lastFillColumn() const {
    return facts_ == Facts::Buddhist ? SectColumn : GivenNameReadingColumn;
}

QString FactsEntryModel::proposalFor(const QString& name, KanjiReader* reader) {
    // Cached by name alone, empty proposals included. A name is read once per model, however many
    // loads follow.
    const auto known = proposals_.constFind(name);
    if (known != proposals_.constEnd()) {
        return *known;
    }
    const QString proposal = reading_proposal::propose(name, reader);
    proposals_.insert(name, proposal);
    return proposal;
}

void FactsEntryModel::load(const FamilyGraph& graph, KanjiReader* reader) {
    // Pointers into the old rows_. They stay valid because rows_ is replaced only after the loop.
    QHash<FamilyGraph::PersonId, const Row*> edited;
    for (const Row& row : rows_) {
        if (hasEdits(row)) {
            edited.insert(row.person, &row);
        }
    }
    std::vector<FamilyGraph::PersonId> persons = graph.personsInCodeOrder();
    // stable_partition keeps code order inside each group. Example: A1 (other), A2 (main), A3
    // (main) becomes A2, A3, A1.
    std::stable_partition(persons.begin(), persons.end(), [&graph](FamilyGraph::PersonId person) {
        return graph.kind(person) == FamilyGraph::Kind::MainLineage;
    });

    std::vector<Row> rows;
    for (const FamilyGraph::PersonId person : persons) {
        // Only rows a save can reach.
        if (!sex_and_readings::isWritable(graph, person)) {
            continue;
        }
        const Records::RowView stored = graph.row(person);
        const QStringView surname = stored.text(Column::Surname);
        const QStringView givenName = stored.text(Column::GivenName);
        // A "先代" standing for a spouse's parents is no one to ask about.
        if (graph.kind(person) == FamilyGraph::Kind::Placeholder && !isNameGiven(givenName)) {
            continue;
        }
        Row row;
        row.person = person;
        row.code = graph.code(person).toString();
        // Trimmed so that a missing given name leaves no trailing space: "佐藤" plus "" becomes
        // "佐藤".
        row.name = QStringLiteral("%1 %2").arg(surname, givenName).trimmed();
        row.birth = stored.text(Column::Birth).toString();
        row.death = stored.text(Column::Death).toString();
        const std::pair<Fact Row::*, Column> storedFacts[] = {
            {&Row::sex, Column::Sex},
            {&Row::surnameReading, Column::SurnameReading},
            {&Row::givenNameReading, Column::GivenNameReading},
            {&Row::buddhistName, Column::BuddhistName},
            {&Row::grave, Column::Grave},
            {&Row::familyTemple, Column::FamilyTemple},
            {&Row::sect, Column::Sect}};
        for (const auto& [fact, column] : storedFacts) {
            (row.*fact).stored = stored.text(column).toString();
        }
        // Buddhist facts: a person who died and lacks any of the four facts. Otherwise: a sex
        // other than 男 or 女, or a given name with no stored reading. A surname of "-" never counts
        // as missing its reading.
        const bool missing =
            facts_ == Facts::Buddhist
                ? family::saysDied(row.death) &&
                      (row.buddhistName.stored.isEmpty() || row.grave.stored.isEmpty() ||
                       row.familyTemple.stored.isEmpty() || row.sect.stored.isEmpty())
                : !isSex(row.sex.stored) ||
                      (isNameGiven(surname) && row.surnameReading.stored.isEmpty()) ||
                      (isNameGiven(givenName) && row.givenNameReading.stored.isEmpty());
        const Row* before = edited.value(person);
        // A complete row is still kept while it carries entries. This way entries survive a switch
        // of facts, or a change that filled the stored value.
        if (!missing && before == nullptr) {
            continue;
        }
        // Readings are proposed only where the list asks for them: reading names is slow.
        if (facts_ == Facts::SexAndReadings) {
            // Proposed only over an empty stored reading, because data() shows a proposal only
            // there.
            if (isNameGiven(surname) && row.surnameReading.stored.isEmpty()) {
                row.surnameReading.proposal = proposalFor(surname.toString(), reader);
            }
            if (isNameGiven(givenName) && row.givenNameReading.stored.isEmpty()) {
                row.givenNameReading.proposal = proposalFor(givenName.toString(), reader);
            }
        }
        if (before != nullptr) {
            // Every fact column is copied, including those of the facts now hidden, so entries
            // made under the other set stay.
            for (const int column : kFactColumns) {
                (row.*factOf(column)).entered = (before->*factOf(column)).entered;
            }
        }
        rows.push_back(std::move(row));
    }
    // The reset lets the window save and restore its current cell around it.
    beginResetModel();
    rows_ = std::move(rows);
    endResetModel();
}

int FactsEntryModel::rowCount(const QModelIndex& parent) const {
    // A flat table: only the invisible root has rows.
    return parent.isValid() ? 0 : static_cast<int>(rows_.size());
}

int FactsEntryModel::columnCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : ColumnCount;
}

QVariant FactsEntryModel::data(const QModelIndex& index, int role) const {
    if (!checkIndex(index, CheckIndexOption::IndexIsValid)) {
        return {};
    }
    const Row& row = rows_[static_cast<size_t>(index.row())];
    const auto member = factOf(index.column());
    // Non-fact columns show text only; default covers DeathColumn.
    if (member == nullptr) {
        if (role == Qt::DisplayRole) {
            switch (index.column()) {
            case NameColumn:
                return row.name;
            case BirthColumn:
                return row.birth;
            default:
                return row.death;
            }
        }
        if (role == Qt::ToolTipRole && index.column() == NameColumn) {
            // The code is shown only as a tooltip, since the person, not the code, identifies the
            // row.
            return QStringLiteral("整理番号 %1").arg(row.code);
        }
        return {};
    }
    const Fact* cell = &(row.*member);
    // A proposal yields to any entry, even an empty one, and to any stored text.
    const bool proposed = !cell->entered && cell->stored.isEmpty() && !cell->proposal.isEmpty();
    const bool reading =
        index.column() == SurnameReadingColumn || index.column() == GivenNameReadingColumn;
    // Only readings are checked here. Sex is refused in setData, and Buddhist text is taken as
    // typed.
    const bool invalid = cell->entered && reading && !reading_text::isReading(*cell->entered);
    switch (role) {
    case Qt::DisplayRole:
        // Example: stored "さとう" with no entry shows "さとう". An empty entry shows empty, even over a
        // stored value.
        return cell->entered ? *cell->entered : proposed ? cell->proposal : cell->stored;
    case Qt::EditRole:
        // The editor starts from what the cell shows, so a proposal is corrected, not retyped.
        return cell->entered ? *cell->entered : proposed ? cell->proposal : cell->stored;
    case Qt::ToolTipRole:
        if (invalid) {
            return QStringLiteral("かなで入力してください。");
        }
        if (proposed) {
            return QStringLiteral("名前から読んだ候補です。Enter か「候補を採用」で入力されます。");
        }
        return {};
    case ProposalRole:
        return proposed;
    case EditedRole:
        return cell->entered.has_value();
    case InvalidRole:
        return invalid;
    default:
        return {};
    }
}

QVariant FactsEntryModel::headerData(int section, Qt::Orientation orientation, int role) const {
    if (role != Qt::DisplayRole) {
        return {};
    }
    if (orientation == Qt::Vertical) {
        // Rows are numbered from 1, matching the row numbers in entries()'s message.
        return section + 1;
    }
    return section >= 0 && section < ColumnCount ? QString::fromUtf8(kHeaders[section])
                                                 : QVariant();
}

Qt::ItemFlags FactsEntryModel::flags(const QModelIndex& index) const {
    if (!index.isValid()) {
        return Qt::NoItemFlags;
    }
    const Qt::ItemFlags flags = Qt::ItemIsEnabled | Qt::ItemIsSelectable;
    // The name, birth and death cells are never editable.
    return isEditable(index.column()) ? flags | Qt::ItemIsEditable : flags;
}

bool FactsEntryModel::setData(const QModelIndex& index, const QVariant& value, int role) {
    if (role != Qt::EditRole || !checkIndex(index, CheckIndexOption::IndexIsValid)) {
        return false;
    }
    const auto member = factOf(index.column());
    if (member == nullptr) {
        return false;
    }
    Fact* cell = &(rows_[static_cast<size_t>(index.row())].*member);
    const QString text = value.toString();
    if (index.column() == SexColumn) {
        // Anything but 男, 女 or empty is refused, and the cell keeps its previous entry.
        if (!text.isEmpty() && !isSex(text)) {
            return false;
        }
        cell->entered = text;
    } else if (index.column() == SurnameReadingColumn || index.column() == GivenNameReadingColumn) {
        // Text that does not fold stays as typed, so InvalidRole marks it and entries() refuses it
        // at saving.
        cell->entered = reading_text::folded(text).value_or(text);
    } else {
        cell->entered = text.trimmed();
    }
    // The window recounts its summary on this signal.
    Q_EMIT dataChanged(index, index);
    return true;
}

bool FactsEntryModel::acceptProposal(const QModelIndex& index) {
    // When ProposalRole is true, DisplayRole holds the proposal. Passing it through setData
    // applies the same kana folding as typing.
    if (!index.data(ProposalRole).toBool()) {
        return false;
    }
    return setData(index, index.data(Qt::DisplayRole), Qt::EditRole);
}

int FactsEntryModel::acceptProposals(const QList<int>& rows) {
    int accepted = 0;
    for (const int row : rows) {
        // Only the reading columns can hold proposals. Two rows with both readings proposed count
        // 4.
        for (const int column : {SurnameReadingColumn, GivenNameReadingColumn}) {
            accepted += acceptProposal(this->index(row, column)) ? 1 : 0;
        }
    }
    return accepted;
}

bool FactsEntryModel::hasEdits() const {
    return std::any_of(rows_.begin(), rows_.end(), [](const Row& row) { return hasEdits(row); });
}

void FactsEntryModel::dropEdits() {
    for (Row& row : rows_) {
        for (const int column : kFactColumns) {
            (row.*factOf(column)).entered.reset();
        }
    }
    // Skipped on an empty list, where index(-1, ...) would be invalid. One signal covers every
    // cell.
    if (!rows_.empty()) {
        Q_EMIT dataChanged(index(0, 0), index(rowCount() - 1, ColumnCount - 1));
    }
}

std::variant<std::vector<sex_and_readings::Entry>, QString> FactsEntryModel::entries() const {
    std::vector<sex_and_readings::Entry> entries;
    for (size_t r = 0; r < rows_.size(); ++r) {
        const Row& row = rows_[r];
        // Rows without entries produce no entry, so complete persons are never rewritten.
        if (!hasEdits(row)) {
            continue;
        }
        for (const int column : {SurnameReadingColumn, GivenNameReadingColumn}) {
            const std::optional<QString>& entered = (row.*factOf(column)).entered;
            // The first non-kana reading, in row order, stops the whole list.
            if (entered && !reading_text::isReading(*entered)) {
                // Example: the third row (r = 2) is reported as "3行目".
                return QStringLiteral("%1行目（%2）の%3「%4」は、かなではありません。\r\n"
                                      "ひらがなかカタカナで入力してください。")
                    .arg(QString::number(r + 1), row.name, QString::fromUtf8(kHeaders[column]),
                         *entered);
            }
        }
        // Facts the user did not enter go as empty optionals, separate from an entry emptied on
        // purpose.
        entries.push_back({row.person, row.sex.entered, row.surnameReading.entered,
                           row.givenNameReading.entered, row.buddhistName.entered,
                           row.grave.entered, row.familyTemple.entered, row.sect.entered});
    }
    return entries;
}

FamilyGraph::PersonId FactsEntryModel::person(int row) const {
    // `row` must be within rowCount().
    return rows_[static_cast<size_t>(row)].person;
}

int FactsEntryModel::rowOf(FamilyGraph::PersonId person) const {
    // Linear search over the listed rows.
    const auto found = std::find_if(rows_.begin(), rows_.end(),
                                    [person](const Row& row) { return row.person == person; });
    return found == rows_.end() ? -1 : static_cast<int>(found - rows_.begin());
}

QString FactsEntryModel::name(int row) const {
    return rows_[static_cast<size_t>(row)].name;
}
