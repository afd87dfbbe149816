/*
 * Picks user commands at random with a seeded std::mt19937 and runs them on a Records table and a
 * ChangeHistory held by pointer, so attach can swap both after the family is reopened. run sends
 * each command to one private method. That method finds candidate codes through codes or
 * codesWhere, narrows them by the reach and offered options, picks a person and values, adds them
 * to the Step's description and hands the change to execute. execute makes it one history step,
 * turns a StoreError's effect into the Step's outcome and calls followUp when the change reached
 * the file. Each finished Step's text goes into the log.
 */
#include "support/random_commands.h"

#include "store/lineage_codes.h"
#include "store/store_error.h"
#include "tree/command_step.h"
#include "tree/deletion.h"
#include "tree/family_repairs.h"
#include "tree/new_codes.h"
#include "tree/overwrite_save.h"
#include "tree/parent_registration.h"
#include "tree/registration.h"
#include "tree/sex_and_readings.h"
#include "tree/sibling_reorder.h"

#include <algorithm>

namespace {

// Decodes a UTF-8 literal, so the Japanese labels and values below keep their characters.
QString q(const char* text) {
    return QString::fromUtf8(text);
}

// The facts a user types into the details table, some in the old calendar's short forms.
const std::vector<std::pair<Column, QString>>& facts() {
    // Built once on first use; edit picks one pair and may empty its value, so each pair gives two
    // possible typings.
    static const std::vector<std::pair<Column, QString>> facts = {
        {Column::Sex, column_values::kFemale},
        {Column::Sex, column_values::kMale},
        {Column::Adopted, column_values::kAdopted},
        {Column::OtherParentSlot, q("2")},
        {Column::AdoptionDate, q("昭和40年")},
        {Column::AdoptionDate, q("S60.1.1")},
        {Column::DissolutionDate, q("離縁")},
        {Column::MarriageDate, q("昭和30年4月1日")},
        {Column::MarriageDate, q("S50.4.1")},
        {Column::DivorceDate, q("不明")},
        {Column::DivorceDate, q("H2.1.1")},
        {Column::Disclosure, column_values::kDisclosurePrivate},
        {Column::Death, q("平成2年")},
        {Column::Death, q("死亡")},
        {Column::BuddhistName, q("釋浄信")},
        {Column::Grave, q("多磨霊園")},
        {Column::FamilyTemple, q("西福寺")},
        {Column::Sect, q("浄土真宗")},
        {Column::SurnameReading, q("さとう")},
    };
    return facts;
}

// Edit and Relink share the 上書登録 label because both write through saveEdits; the label opens each
// Step's description.
const char* labelOf(RandomCommands::Command command) {
    using Command = RandomCommands::Command;
    switch (command) {
    case Command::Child:
        return "新規登録";
    case Command::Spouse:
        return "配偶者登録";
    case Command::Edit:
    case Command::Relink:
        return "上書登録";
    case Command::QuickEntry:
        return "一括入力";
    case Command::SubtreeDeletion:
        return "削除";
    case Command::SpouseDeletion:
        return "配偶者削除";
    case Command::Reorder:
        return "並び換え";
    case Command::ParentAbove:
        return "上に親を登録";
    case Command::Repair:
        return "修復";
    case Command::Undo:
        return "元に戻す";
    case Command::Redo:
        return "やり直す";
    }
    return "";
}

const char* outcomeText(RandomCommands::Outcome outcome) {
    switch (outcome) {
    case RandomCommands::Outcome::Done:
        return "done";
    case RandomCommands::Outcome::Nothing:
        return "nothing to do";
    case RandomCommands::Outcome::Refused:
        return "refused";
    case RandomCommands::Outcome::Fault:
        return "FAULT";
    }
    return "";
}

} // namespace

std::string RandomCommands::Step::text() const {
    // For example, a refused deletion reads "削除 A010203 (refused): " followed by the error's
    // message; with no message the colon part is left off.
    QString line = what + QStringLiteral(" (") + q(outcomeText(outcome)) + QLatin1Char(')');
    if (!message.isEmpty()) {
        line += QStringLiteral(": ") + message;
    }
    return line.toStdString();
}

RandomCommands::RandomCommands(Records& records, ChangeHistory& history, unsigned seed,
                               Options options)
    : records_(&records), history_(&history), random_(seed), options_(std::move(options)) {}

void RandomCommands::attach(Records& records, ChangeHistory& history) {
    // Only the pointers change; the random sequence, the given-name counter, the log and the
    // cached graph carry on across the reopening.
    records_ = &records;
    history_ = &history;
}

std::vector<RandomCommands::Command>
RandomCommands::weighted(std::initializer_list<std::pair<Command, int>> weights) {
    std::vector<Command> commands;
    for (const auto& [command, weight] : weights) {
        // Weight n inserts n copies, so with Edit at 3 and Undo at 1, pick returns Edit about
        // three times in four; a weight of 0 adds nothing.
        commands.insert(commands.end(), static_cast<size_t>(weight), command);
    }
    return commands;
}

RandomCommands::Step RandomCommands::step(const std::vector<Command>& commands) {
    // The pick and the command's own choices draw from the same engine, so a different command set
    // shifts every later random choice too.
    return run(pick(commands));
}

RandomCommands::Step RandomCommands::run(Command command) {
    Step step;
    step.command = command;
    step.what = q(labelOf(command));
    // Each method below leaves the outcome at Nothing when it finds nobody to act on; such Steps
    // are still logged.
    switch (command) {
    case Command::Child:
        registerChild(step);
        break;
    case Command::Spouse:
        registerSpouse(step);
        break;
    case Command::Edit:
        edit(step);
        break;
    case Command::Relink:
        relink(step);
        break;
    case Command::QuickEntry:
        quickEntry(step);
        break;
    case Command::SubtreeDeletion:
        deleteSubtree(step);
        break;
    case Command::SpouseDeletion:
        deleteSpouse(step);
        break;
    case Command::Reorder:
        reorder(step);
        break;
    case Command::ParentAbove:
        parentAbove(step);
        break;
    case Command::Repair:
        repair(step);
        break;
    case Command::Undo:
        undoOrRedo(step, true);
        break;
    case Command::Redo:
        undoOrRedo(step, false);
        break;
    }
    // Logged after the command has run, so the line carries its outcome and message.
    log_.append(QString::fromStdString(step.text()));
    return step;
}

std::vector<QString>
RandomCommands::codes(const std::function<bool(const QString&)>& wanted) const {
    // Adapts a code-only filter to codesWhere by ignoring the row.
    return codesWhere([&](const QString& code, const Records::RowView&) { return wanted(code); });
}

std::vector<QString> RandomCommands::codesWhere(
    const std::function<bool(const QString&, const Records::RowView&)>& wanted) const {
    std::vector<QString> found;
    // Rows with an empty code are skipped before the filter is asked, so callers only ever see
    // coded persons, in the order Records walks them.
    records_->forEachRowInCodeOrder([&](const Records::RowView& row) {
        const QString code = row.text(Column::Code).toString();
        if (!code.isEmpty() && wanted(code, row)) {
            found.push_back(code);
        }
    });
    return found;
}

QString RandomCommands::field(const QString& code, Column column) const {
    const std::optional<Records::RowView> row = records_->rowWithCode(code);
    // An unknown code gives an empty string rather than an error.
    return row ? row->text(column).toString() : QString();
}

QStringList RandomCommands::childrenOf(const QString& parent) const {
    QStringList children;
    records_->forEachRowWithCodePrefix(parent, [&](const Records::RowView& row) {
        const QStringView code = row.text(Column::Code);
        // Only codes exactly two characters longer than the parent and of the main lineage count:
        // under A01, A0101 is a child but A010101 is not.
        if (code.size() == parent.size() + 2 && lineage::isMainLineage(code.toString())) {
            children.append(code.toString());
        }
    });
    return children;
}

bool RandomCommands::inReach(const QString& code) const {
    // With no reach option, every code is in reach.
    return !options_.reach || options_.reach(code);
}

std::vector<QString> RandomCommands::offered(Command command, std::vector<QString> found) const {
    // found is moved into the option, which may reorder or drop codes; with no option the list
    // passes through unchanged.
    return options_.offered ? options_.offered(command, std::move(found)) : found;
}

RowValues RandomCommands::person(const QString& code, const QString& surname,
                                 const QString& given) const {
    RowValues row;
    row[static_cast<size_t>(Column::Code)] = code;
    row[static_cast<size_t>(Column::Surname)] = surname;
    row[static_cast<size_t>(Column::GivenName)] = given;
    return row;
}

QString RandomCommands::nextGivenName() {
    // Counted up before use, so names start at 名1; edit advances the same counter for its remarks,
    // so the given-name numbers skip those values.
    ++names_;
    return options_.givenName ? options_.givenName(names_) : QStringLiteral("名%1").arg(names_);
}

void RandomCommands::execute(Step& step, const QString& label, const QString& focus,
                             const std::function<void()>& command) {
    try {
        // The whole command runs inside one history step, so a later undo takes all of it back
        // together.
        runAsStep(*records_, StepName{label, focus, focus}, command);
        step.outcome = Outcome::Done;
    } catch (const StoreError& error) {
        // A refusal (a full family, a code taken) leaves everything as it was; a change that
        // reached the file in spite of an error is announced all the same.
        step.message = error.message();
        // For example, a registration into a full family reports NotApplied and becomes Refused
        // with no follow-up; Applied counts as Done and still reaches followUp; Unknown becomes
        // Fault and skips it.
        switch (error.effect()) {
        case StoreError::Effect::NotApplied:
            step.outcome = Outcome::Refused;
            return;
        case StoreError::Effect::Applied:
            step.outcome = Outcome::Done;
            break;
        case StoreError::Effect::Unknown:
            step.outcome = Outcome::Fault;
            return;
        }
    }
    // Reached both on success and on an error whose effect is Applied.
    if (options_.followUp) {
        options_.followUp(step);
    }
}

void RandomCommands::registerChild(Step& step) {
    const std::vector<QString> parents = offered(
        Command::Child,
        codes([&](const QString& code) { return lineage::isMainLineage(code) && inReach(code); }));
    // With no eligible parent, the Step stays Nothing and its description is just the label.
    if (parents.empty()) {
        return;
    }
    const QString parent = pick(parents);
    // The code is worked out before the history step runs; when no free code exists, the Step
    // names only the parent and stays Nothing.
    const std::optional<QString> code = newChildCode(parent, *records_);
    step.what += QStringLiteral(" under ") + parent;
    if (!code) {
        return;
    }
    step.parent = parent;
    step.code = *code;
    step.givenName = nextGivenName();
    RowValues child = person(*code, q("佐藤"), step.givenName);
    std::vector<RowValues> spouses;
    // upTo(1) returns 0 or 1, so a main-lineage parent's new child gets a wife about half the
    // time.
    if (lineage::isMainLineage(parent) && upTo(1) == 0) {
        // The wife takes the code for the child's first spouse slot, and the two rows name each
        // other in slot 1, so both are registered already linked.
        const QString wife = *lineage::spouseCode(*code, 1, false);
        step.wifeGivenName = nextGivenName();
        child[static_cast<size_t>(spouseCodeColumn(1))] = wife;
        child[static_cast<size_t>(spouseNameColumn(1))] = step.wifeGivenName;
        RowValues row = person(wife, q("鈴木"), step.wifeGivenName);
        row[static_cast<size_t>(spouseCodeColumn(1))] = *code;
        row[static_cast<size_t>(spouseNameColumn(1))] = step.givenName;
        spouses.push_back(row);
        step.what += QStringLiteral(" with his wife");
    }
    step.what += QStringLiteral(": ") + *code;
    execute(step, q("新規登録"), *code,
            [&] { registration::registerPersons(*records_, child, spouses); });
}

void RandomCommands::registerSpouse(Step& step) {
    // Returns the lowest slot whose code column is empty, or 0 when all kSpouseSlots slots are
    // filled.
    const auto freeSlot = [&](const Records::RowView& row) {
        for (int slot = 1; slot <= lineage::kSpouseSlots; ++slot) {
            if (row.text(spouseCodeColumn(slot)).isEmpty()) {
                return slot;
            }
        }
        return 0;
    };
    const std::vector<QString> principals =
        offered(Command::Spouse, codesWhere([&](const QString& code, const Records::RowView& row) {
                    return lineage::isMainLineage(code) && inReach(code) && freeSlot(row) != 0;
                }));
    if (principals.empty()) {
        return;
    }
    const QString principal = pick(principals);
    // The slot is looked up again from the current row; a code that is offered but no longer
    // present gives slot 0, and the Step stays Nothing.
    const std::optional<Records::RowView> row = records_->rowWithCode(principal);
    const int slot = row ? freeSlot(*row) : 0;
    if (slot == 0) {
        return;
    }
    step.code = principal;
    step.slot = slot;
    step.givenName = nextGivenName();
    step.what += QStringLiteral(" %1 slot %2").arg(principal).arg(slot);
    const RowValues spouse = person({}, q("高橋"), step.givenName);
    execute(step, q("配偶者登録"), principal,
            [&] { registration::registerSpouse(*records_, principal, slot, spouse); });
}

void RandomCommands::edit(Step& step) {
    const std::vector<QString> persons =
        offered(Command::Edit, codes([&](const QString& code) { return inReach(code); }));
    if (persons.empty()) {
        return;
    }
    const QString code = pick(persons);
    // Remarks are always written, so every edit changes at least one column; the counter makes the
    // text differ from one edit to the next.
    std::vector<std::pair<Column, QString>> fields = {
        {Column::Remarks, QStringLiteral("備考%1").arg(++names_)}};
    if (upTo(1) == 0) {
        // A new name, or one typed with a separate voiced mark (し + ゛).
        fields.emplace_back(Column::GivenName, upTo(2) == 0 ? q("し\u3099ろう") : nextGivenName());
    }
    if (upTo(2) == 0) {
        // One edit in three gets a birth date, in the full era form or the short S form, half
        // each.
        fields.emplace_back(Column::Birth, upTo(1) == 0 ? q("昭和10年3月") : q("S45.3.12"));
    }
    if (upTo(2) == 0) {
        fields.emplace_back(Column::Phone, QStringLiteral("03-%1").arg(names_));
    }
    // Two edits in three add a fact, and one of those in three has its value emptied, as clearing
    // the cell does.
    if (upTo(2) != 0) { // a fact from the facts rows of the table, set or emptied
        std::pair<Column, QString> fact = pick(facts());
        if (upTo(2) == 0) {
            fact.second.clear();
        }
        fields.push_back(fact);
    }
    step.code = code;
    step.what += QLatin1Char(' ') + code;
    for (const auto& [column, value] : fields) {
        // The description lists each written column as name=value after the code, e.g. "上書登録 A0101
        // " followed by the remarks pair.
        step.what += QLatin1Char(' ') + columnName(column) + QLatin1Char('=') + value;
    }
    execute(step, q("上書登録"), code, [&] { saveEdits(*records_, {PersonEdit{code, fields}}); });
}

void RandomCommands::relink(Step& step) {
    const std::vector<QString> main =
        codes([&](const QString& code) { return lineage::isMainLineage(code) && inReach(code); });
    const std::vector<QString> principals = offered(Command::Relink, main);
    if (principals.empty()) {
        return;
    }
    const QString code = pick(principals);
    // Slot 1, 2 or 3.
    const int slot = 1 + upTo(2);
    // One time in four the link is emptied; otherwise it points to any main-lineage person in
    // reach, which may be the principal himself.
    const QString other = upTo(3) == 0 ? QString() : pick(main);
    step.code = code;
    step.what += QStringLiteral(" %1 slot %2 link to '%3'").arg(code).arg(slot).arg(other);
    execute(step, q("上書登録"), code, [&] {
        saveEdits(*records_, {PersonEdit{code, {{spouseCodeColumn(slot), other}}}});
    });
}

void RandomCommands::quickEntry(Step& step) {
    const std::vector<QString> persons =
        offered(Command::QuickEntry, codes([&](const QString& code) { return inReach(code); }));
    if (persons.empty()) {
        return;
    }
    // Without a graph option, the graph is rebuilt from the rows on every quick entry so that it
    // reflects all earlier commands; graph_ keeps it alive while write uses it.
    if (!options_.graph) {
        graph_ = FamilyGraph::build(*records_);
    }
    const FamilyGraph& graph = options_.graph ? options_.graph() : *graph_;
    std::vector<sex_and_readings::Entry> entries;
    // Makes one to four draws; a person drawn twice, unknown to the graph or not writable is
    // skipped, so fewer entries may result.
    for (int n = 1 + upTo(3); n > 0; --n) {
        const QString code = pick(persons);
        const std::optional<FamilyGraph::PersonId> id = graph.byCode(code);
        if (id && sex_and_readings::isWritable(graph, *id) &&
            std::none_of(entries.begin(), entries.end(),
                         [&](const auto& entry) { return entry.person == *id; })) {
            const QString sex = upTo(1) == 0 ? q("男") : q("女");
            entries.push_back({*id, sex, q("さとう"), {}});
            step.what += QLatin1Char(' ') + code + QLatin1Char('=') + sex;
        }
    }
    // If every draw was skipped, nothing runs and the Step stays Nothing.
    if (entries.empty()) {
        return;
    }
    // No single person is the focus, so an empty focus code is given.
    execute(step, q("一括入力"), QString(),
            [&] { sex_and_readings::write(*records_, graph, entries); });
}

void RandomCommands::deleteSubtree(Step& step) {
    const std::vector<QString> persons =
        offered(Command::SubtreeDeletion, codes([&](const QString& code) {
                    // The length floor keeps deletions away from codes near the top: with the
                    // default 5, A01 (3 characters) is filtered out but A0101 passes.
                    return lineage::isMainLineage(code) && inReach(code) &&
                           code.size() >= options_.shortestDeletedCode;
                }));
    if (persons.empty()) {
        return;
    }
    const QString code = pick(persons);
    step.code = code;
    step.what += QLatin1Char(' ') + code;
    execute(step, q("削除"), code, [&] { deletion::deleteSubtree(*records_, code); });
}

void RandomCommands::deleteSpouse(Step& step) {
    // A principal is of the main lineage or a member of a spouse's family ("B".."J"), not a
    // member's spouse ("K".."T"); a slot of his is a spouse's when it names no one of the main
    // lineage (a spouse's first link names her husband).
    const auto spouseSlots = [&](const Records::RowView& row) {
        std::vector<int> filled;
        for (int slot = 1; slot <= lineage::kSpouseSlots; ++slot) {
            const QString link = row.text(spouseCodeColumn(slot)).toString();
            if (!link.isEmpty() && !lineage::isMainLineage(link)) {
                filled.push_back(slot);
            }
        }
        return filled;
    };
    const std::vector<QString> principals = offered(
        Command::SpouseDeletion, codesWhere([&](const QString& code, const Records::RowView& row) {
            // Codes from K on are excluded, and a principal needs at least one slot whose link
            // lies outside the main lineage.
            return inReach(code) && lineage::isWellFormed(code) &&
                   code.front() < QLatin1Char('K') && !spouseSlots(row).empty();
        }));
    if (principals.empty()) {
        return;
    }
    const QString code = pick(principals);
    // Checked again against the current row, as in registerSpouse.
    const std::optional<Records::RowView> row = records_->rowWithCode(code);
    const std::vector<int> filled = row ? spouseSlots(*row) : std::vector<int>();
    if (filled.empty()) {
        return;
    }
    const int slot = pick(filled);
    step.code = code;
    step.slot = slot;
    step.what += QStringLiteral(" %1 slot %2").arg(code).arg(slot);
    execute(step, q("配偶者削除"), code, [&] { deletion::deleteSpouse(*records_, code, slot); });
}

void RandomCommands::reorder(Step& step) {
    const std::vector<QString> parents = offered(Command::Reorder, codes([&](const QString& code) {
                                                     return lineage::isMainLineage(code) &&
                                                            inReach(code) &&
                                                            childrenOf(code).size() > 1;
                                                 }));
    if (parents.empty()) {
        return;
    }
    const QString parent = pick(parents);
    const QStringList children = childrenOf(parent);
    // An order that changes something: the same order writes nothing.
    QStringList order = children;
    // Each retry draws from the same engine, so the number of shuffles also shifts every later
    // random choice.
    while (order == children) {
        std::shuffle(order.begin(), order.end(), random_);
    }
    step.code = parent;
    step.order = order;
    step.what += QLatin1Char(' ') + parent + QStringLiteral(": ") + order.join(QLatin1Char(' '));
    execute(step, q("並び換え"), parent,
            [&] { sibling_reorder::reorder(*records_, parent, order); });
}

void RandomCommands::parentAbove(Step& step) {
    // The command is always about A01, so no candidate list or offered filter is consulted.
    const QString top = q("A01");
    step.what += QLatin1Char(' ') + top;
    try {
        // The room check comes before execute: a family with no room above leaves the Step at
        // Nothing, with the error's message and no history step, rather than Refused.
        parent_registration::checkRoomAbove(*records_, top);
    } catch (const StoreError& error) {
        // The window says why before anything is typed.
        step.message = error.message();
        return;
    }
    step.code = top;
    step.givenName = nextGivenName();
    const RowValues parent = person({}, q("佐藤"), step.givenName);
    execute(step, q("上に親を登録"), top,
            [&] { parent_registration::registerParentAbove(*records_, top, parent, {}); });
}

void RandomCommands::repair(Step& step) {
    // Filled in by whichever repair runs; its contents are not read here.
    family_repairs::Outcome outcome;
    // upTo(2) gives 0, 1 or 2, and the default case takes 2.
    switch (upTo(2)) {
    case 0:
        step.what += QStringLiteral(" placeholders");
        execute(step, q("修復"), QString(),
                [&] { family_repairs::restorePlaceholders(*records_, outcome); });
        return;
    case 1:
        step.what += QStringLiteral(" spouse links");
        execute(step, q("修復"), QString(),
                [&] { family_repairs::completeSpouseLinks(*records_, outcome); });
        return;
    default:
        step.what += QStringLiteral(" reorder marks");
        execute(step, q("修復"), QString(),
                [&] { family_repairs::stripReorderMarkers(*records_, outcome); });
        return;
    }
}

void RandomCommands::undoOrRedo(Step& step, bool back) {
    // One to deepestUndo attempts: with the default 3, upTo(2) gives 0 to 2, so 1 to 3 attempts.
    for (int n = 1 + upTo(options_.deepestUndo - 1); n > 0; --n) {
        step.taken = back ? history_->undo() : history_->redo();
        // An empty history ends the loop and keeps the outcome set by an earlier pass, or Nothing
        // if there was none.
        if (step.taken.outcome == ChangeHistory::Outcome::Nothing) {
            break;
        }
        // Any other history outcome is a Fault and stops further steps; the steps already taken
        // stay counted.
        if (step.taken.outcome != ChangeHistory::Outcome::Done) {
            step.outcome = Outcome::Fault;
            step.message = step.taken.message;
            break;
        }
        ++step.stepsTaken;
        step.outcome = Outcome::Done;
        step.code = step.taken.focusCode;
        // followUp runs after each step rather than once per command, as the window reacts to each
        // announcement.
        if (options_.followUp) {
            options_.followUp(step);
        }
    }
    // For example, two undos followed by an empty history give "元に戻す ×2".
    step.what += QStringLiteral(" ×%1").arg(step.stepsTaken);
}
