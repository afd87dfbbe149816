#define SQLITE_ENABLE_PREUPDATE_HOOK
#include "store/change_history.h"

#include "store/change_log_tables.h"
#include "store/distinct_persons.h"
#include "store/family_file.h"
#include "store/records.h"
#include "store/source_tables.h"
#include "store/store_error.h"

#include <QFileInfo>
#include <QThreadPool>
#include <algorithm>
#include <cstring>
#include <map>
#include <memory>
#include <sqlite3.h>
#include <unordered_map>

namespace {

QString quoted(const QString& name) {
    QString escaped = name;
    escaped.replace(QLatin1Char('"'), QStringLiteral("\"\""));
    return QLatin1Char('"') + escaped + QLatin1Char('"');
}

// Equal in type and content: undo must restore a number as a number and text as text.
bool sameValue(sqlite3_value* a, sqlite3_value* b) {
    const int type = sqlite3_value_type(a);
    if (type != sqlite3_value_type(b)) {
        return false;
    }
    switch (type) {
    case SQLITE_NULL:
        return true;
    case SQLITE_INTEGER:
        return sqlite3_value_int64(a) == sqlite3_value_int64(b);
    case SQLITE_FLOAT:
        return sqlite3_value_double(a) == sqlite3_value_double(b);
    case SQLITE_TEXT: {
        const unsigned char* textA = sqlite3_value_text(a);
        const unsigned char* textB = sqlite3_value_text(b);
        const int bytes = sqlite3_value_bytes(a);
        return bytes == sqlite3_value_bytes(b) && std::memcmp(textA, textB, bytes) == 0;
    }
    default: {
        const void* blobA = sqlite3_value_blob(a);
        const void* blobB = sqlite3_value_blob(b);
        const int bytes = sqlite3_value_bytes(a);
        return bytes == sqlite3_value_bytes(b) &&
               (bytes == 0 || std::memcmp(blobA, blobB, bytes) == 0);
    }
    }
}

// The columns of an updated row the recorder hears even when the update left them alone:
// the 識別子 that names the person, and the code and links, which name someone else once a
// code changes holder. Reading the others of every renumbered row would cost a reorder
// more than the change log's whole comparison.
bool alwaysLeft(int column) {
    return column == static_cast<int>(Column::Code) ||
           column == static_cast<int>(Column::PersonUid) ||
           (column >= static_cast<int>(Column::SpouseCode1) &&
            column < static_cast<int>(Column::SpouseName1));
}

QVariant variantOf(sqlite3_value* value) {
    switch (sqlite3_value_type(value)) {
    case SQLITE_NULL:
        return {};
    case SQLITE_INTEGER:
        return QVariant::fromValue<qlonglong>(sqlite3_value_int64(value));
    case SQLITE_FLOAT:
        return sqlite3_value_double(value);
    case SQLITE_TEXT:
        return QString::fromUtf8(reinterpret_cast<const char*>(sqlite3_value_text(value)),
                                 sqlite3_value_bytes(value));
    default:
        return QByteArray(static_cast<const char*>(sqlite3_value_blob(value)),
                          sqlite3_value_bytes(value));
    }
}

} // namespace

void ChangeHistory::ValueFree::operator()(sqlite3_value* value) const {
    sqlite3_value_free(value);
}

void ChangeHistory::StatementFree::operator()(sqlite3_stmt* statement) const {
    sqlite3_finalize(statement);
}

ChangeHistory::ChangeHistory(Records& records)
    : db_(records.file().connection()), records_(&records),
      fileName_(QFileInfo(records.file().path()).fileName()) {
    // The person rows first: describeCodes and the rows read again are theirs. A decided
    // 食い違い opens again when its decision is undone.
    for (const QString& name :
         {QStringLiteral("登録"), source_tables::kDocuments, source_tables::kEntries,
          change_log_tables::kConflicts, distinct_persons::kTable}) {
        Table table{name.toUtf8(), quoted(name), {}};
        FamilyFile::Statement info(records.file(),
                                   QStringLiteral("PRAGMA table_info(%1)").arg(table.quotedName));
        while (info.step()) {
            table.columnNames.append(info.column(1).toString());
        }
        // A file whose format could not be updated lacks the source tables.
        if (!table.columnNames.isEmpty()) {
            tables_.push_back(std::move(table));
        }
    }
    const auto& known = columnNames();
    for (const QString& name : tables_[kPersonTable].columnNames) {
        const auto found = std::find(known.begin(), known.end(), name);
        personColumns_.push_back(found == known.end() ? -1
                                                      : static_cast<int>(found - known.begin()));
    }
    records_->setObserver(this);
}

ChangeHistory* ChangeHistory::of(const Records& records) {
    return dynamic_cast<ChangeHistory*>(records.observer());
}

ChangeHistory::~ChangeHistory() {
    if (records_ != nullptr) {
        if (recording_) {
            sqlite3_preupdate_hook(db_, nullptr, nullptr);
        }
        if (records_->observer() == this) {
            records_->setObserver(nullptr);
        }
    }
    letGo(std::move(undo_));
    letGo(std::move(redo_));
}

void ChangeHistory::letGo(std::vector<Step>&& steps) {
    // A large step holds hundreds of thousands of copied values, and letting them go took
    // the window's thread a third of a second on leaving the family, and a tenth of a reorder
    // that followed an undone deletion. Nothing else refers to them, and a thread-safe SQLite
    // frees values from any thread: a worker does it.
    if (steps.empty()) {
        return;
    }
    if (sqlite3_threadsafe() == 0) {
        steps.clear();
        return;
    }
    auto held = std::make_shared<std::vector<Step>>(std::move(steps));
    steps.clear();
    QThreadPool::globalInstance()->start([held] { held->clear(); });
}

void ChangeHistory::recordsClosed() {
    if (recording_) {
        sqlite3_preupdate_hook(db_, nullptr, nullptr);
        recording_ = false;
    }
    records_ = nullptr;
    undo_.clear();
    redo_.clear();
    notify();
}

QString ChangeHistory::undoLabel() const {
    return undo_.empty() ? QString() : undo_.back().name.label;
}

QString ChangeHistory::redoLabel() const {
    return redo_.empty() ? QString() : redo_.back().name.label;
}

void ChangeHistory::transactionStarted() {
    recording_ = true;
    captureFailed_ = false;
    pending_.clear();
    leftRows_.clear();
    sqlite3_preupdate_hook(db_, &ChangeHistory::preupdate, this);
}

void ChangeHistory::transactionCommitting() {
    if (!recording_ || captureFailed_ || pending_.empty()) {
        return;
    }
    if (nextName_) {
        record(pending_, Direction::Forward, CommittedStep::Kind::Command, nextName_->label,
               &leftRows_);
    } else {
        record(pending_, Direction::Forward, CommittedStep::Kind::Unnamed, QString(), &leftRows_);
    }
}

void ChangeHistory::record(const std::vector<Change>& changes, Direction direction,
                           CommittedStep::Kind kind, const QString& label,
                           std::map<qint64, std::unique_ptr<CommittedRow::Values>>* left) {
    if (!recorder_) {
        return;
    }
    using Values = CommittedRow::Values;
    using Row = std::unique_ptr<Values>;
    const bool forward = direction == Direction::Forward;
    CommittedStep step{kind, label, {}, {}, {}};
    std::map<qint64, Row> rows;
    for (const Change& change : changes) {
        if (change.table == kPersonTable) {
            for (const std::optional<qint64>& rowId : {change.rowidBefore, change.rowidAfter}) {
                if (rowId) {
                    rows.try_emplace(*rowId);
                }
            }
        } else if (tables_[static_cast<size_t>(change.table)].name ==
                       distinct_persons::kTable.toUtf8() &&
                   change.columns.size() == 2) {
            // A pair's row is only ever added or removed, with both its columns.
            const bool added = !(forward ? change.rowidBefore : change.rowidAfter);
            const std::vector<Value>& values = added == forward ? change.after : change.before;
            const std::pair<QString, QString> pair{variantOf(values[0].get()).toString(),
                                                   variantOf(values[1].get()).toString()};
            (added ? step.distinctMarked : step.distinctUnmarked).push_back(pair);
        }
    }
    if (rows.empty()) {
        if (!step.distinctMarked.empty() || !step.distinctUnmarked.empty()) {
            recorder_(step);
        }
        return;
    }
    // An undo or redo knows every row it puts back whole (the undo of a deletion brings a
    // branch back): those are taken as written, the others read back.
    std::map<qint64, Row> written;
    if (left == nullptr) {
        const size_t count = changes.size();
        for (size_t n = 0; n < count; ++n) {
            const Change& change = changes[forward ? n : count - 1 - n];
            if (change.table != kPersonTable) {
                continue;
            }
            const std::optional<qint64>& from = forward ? change.rowidBefore : change.rowidAfter;
            const std::optional<qint64>& to = forward ? change.rowidAfter : change.rowidBefore;
            if (from) {
                written.erase(*from);
            }
            if (to && !from) {
                Row values = std::make_unique<Values>();
                const std::vector<Value>& side = forward ? change.after : change.before;
                for (size_t i = 0; i < change.columns.size(); ++i) {
                    if (const int column = personColumns_[static_cast<size_t>(change.columns[i])];
                        column >= 0) {
                        (*values)[static_cast<size_t>(column)] = variantOf(side[i].get());
                    }
                }
                written[*to] = std::move(values);
            } else if (to) {
                written.erase(*to);
            }
        }
        left = &written;
    }
    // The rows as the commit leaves them, from the file.
    const Table& persons = tables_[kPersonTable];
    QStringList names;
    for (const QString& name : persons.columnNames) {
        names.append(quoted(name));
    }
    const QString sql = QStringLiteral("SELECT %1 FROM %2 WHERE rowid = ?")
                            .arg(names.join(QLatin1Char(',')), persons.quotedName);
    for (auto& [rowId, values] : rows) {
        if (left != nullptr) {
            if (const auto found = left->find(rowId); found != left->end()) {
                // Taken, not copied: the transaction's rows are not needed after its commit.
                values = std::move(found->second);
                continue;
            }
        }
        sqlite3_stmt* select = statement(sql);
        sqlite3_bind_int64(select, 1, rowId);
        const int rc = sqlite3_step(select);
        if (rc == SQLITE_ROW) {
            values = std::make_unique<Values>();
            for (int i = 0; i < static_cast<int>(personColumns_.size()); ++i) {
                if (const int column = personColumns_[static_cast<size_t>(i)]; column >= 0) {
                    (*values)[static_cast<size_t>(column)] =
                        variantOf(sqlite3_column_value(select, i));
                }
            }
        } else if (rc != SQLITE_DONE) {
            fail();
        }
        // A statement left on a row holds the file's read lock: after a failed commit SQLite
        // could not put the file back from its journal and every later read would fail.
        sqlite3_reset(select);
    }
    std::map<qint64, Row> after = std::move(rows);
    // Each row on its way back, and the columns written on the way.
    struct Rewound {
        Row values;
        CommittedRow::Columns written;
    };
    std::map<qint64, Rewound> rewound;
    for (const auto& [rowId, values] : after) {
        rewound.emplace_hint(rewound.end(), rowId,
                             Rewound{values ? std::make_unique<Values>(*values) : Row(), {}});
    }
    // Back through the changes, in the reverse of the order they were made, to the rows as
    // the commit found them.
    const size_t count = changes.size();
    for (size_t n = 0; n < count; ++n) {
        const Change& change = changes[forward ? count - 1 - n : n];
        if (change.table != kPersonTable) {
            continue;
        }
        const std::optional<qint64>& from = forward ? change.rowidBefore : change.rowidAfter;
        const std::optional<qint64>& to = forward ? change.rowidAfter : change.rowidBefore;
        const std::vector<Value>& found = forward ? change.before : change.after;
        if (!from) {
            rewound[*to] = {};
            continue;
        }
        Rewound row;
        if (to) {
            row = std::move(rewound[*to]);
        }
        if (!row.values) {
            row.values = std::make_unique<Values>();
        }
        if (!to || *to != *from) {
            // Paired by rowid with what another row (or none) left: any column may differ.
            row.written.set();
        }
        for (size_t i = 0; i < change.columns.size(); ++i) {
            if (const int column = personColumns_[static_cast<size_t>(change.columns[i])];
                column >= 0) {
                (*row.values)[static_cast<size_t>(column)] = variantOf(found[i].get());
                row.written.set(static_cast<size_t>(column));
            }
        }
        rewound[*from] = std::move(row);
    }
    step.rows.reserve(after.size());
    for (auto& [rowId, values] : after) {
        Rewound& before = rewound[rowId];
        if (before.values || values) {
            step.rows.push_back(
                CommittedRow{std::move(before.values), std::move(values), before.written});
        }
    }
    recorder_(step);
}

void ChangeHistory::rowUpdating(quint64 columns) {
    updatingColumns_ = columns;
}

void ChangeHistory::transactionEnded(Ending ending) {
    sqlite3_preupdate_hook(db_, nullptr, nullptr);
    recording_ = false;
    leftRows_.clear();
    // A name belongs to one transaction, whether it was kept or not.
    const auto name = std::exchange(nextName_, std::nullopt);
    std::vector<Change> changes = std::exchange(pending_, {});
    if (ending == Ending::RolledBack || changes.empty()) {
        return;
    }
    if (ending == Ending::Unknown || captureFailed_) {
        changes_.everything();
        // What the file holds is no longer what the steps describe.
        undo_.clear();
        redo_.clear();
        notify();
        return;
    }
    collect(changes, Direction::Forward);
    // Rows changed since the undone steps were taken back: repeating them could clash.
    letGo(std::move(redo_));
    if (name) {
        undo_.push_back(Step{*name, std::move(changes)});
    } else if (!undo_.empty()) {
        // Written on the way to showing the step's result: taken back with it.
        auto& steps = undo_.back().changes;
        steps.insert(steps.end(), std::make_move_iterator(changes.begin()),
                     std::make_move_iterator(changes.end()));
    }
    notify();
}

void ChangeHistory::preupdate(void* context, sqlite3* db, int op, const char* database,
                              const char* table, long long key1, long long key2) {
    if (std::strcmp(database, "main") != 0) {
        return;
    }
    auto* history = static_cast<ChangeHistory*>(context);
    for (size_t t = 0; t < history->tables_.size(); ++t) {
        if (history->tables_[t].name == table) {
            history->capture(db, static_cast<int>(t), op, key1, key2);
            return;
        }
    }
}

void ChangeHistory::capture(sqlite3* db, int table, int op, long long key1, long long key2) {
    const int count = sqlite3_preupdate_count(db);
    if (captureFailed_ || count != tables_[static_cast<size_t>(table)].columnNames.size()) {
        captureFailed_ = true;
        return;
    }
    Change change;
    change.table = table;
    const auto keep = [this](std::vector<Value>& side, sqlite3_value* value) {
        Value copy(sqlite3_value_dup(value));
        if (copy == nullptr) {
            captureFailed_ = true;
        }
        side.push_back(std::move(copy));
    };
    // The whole row as the write leaves it, for the recorder: the capture reads every value
    // of it anyway.
    const bool keepRow = recorder_ && table == kPersonTable;
    std::unique_ptr<CommittedRow::Values> left;
    // Taken from the rows left by earlier writes; put back when this write changes nothing.
    bool leftEarlier = false;
    const auto leave = [&](int i, sqlite3_value* value) {
        if (const int column = personColumns_[static_cast<size_t>(i)]; column >= 0) {
            (*left)[static_cast<size_t>(column)] = variantOf(value);
        }
    };
    if (keepRow && op != SQLITE_DELETE) {
        // A row written earlier in the transaction keeps the columns written then.
        if (const auto earlier = leftRows_.find(key1);
            op == SQLITE_UPDATE && earlier != leftRows_.end() && earlier->second) {
            left = std::move(earlier->second);
            leftEarlier = true;
        } else {
            left = std::make_unique<CommittedRow::Values>();
        }
    }
    if (op == SQLITE_INSERT || op == SQLITE_DELETE) {
        const bool inserted = op == SQLITE_INSERT;
        (inserted ? change.rowidAfter : change.rowidBefore) = inserted ? key2 : key1;
        std::vector<Value>& side = inserted ? change.after : change.before;
        for (int i = 0; i < count; ++i) {
            sqlite3_value* value = nullptr;
            if ((inserted ? sqlite3_preupdate_new(db, i, &value)
                          : sqlite3_preupdate_old(db, i, &value)) != SQLITE_OK) {
                captureFailed_ = true;
                return;
            }
            change.columns.push_back(i);
            keep(side, value);
            if (left) {
                leave(i, value);
            }
        }
    } else {
        change.rowidBefore = key1;
        change.rowidAfter = key2;
        // The cursor tells which columns its update may change: reading the others costs
        // a copy of each value, most of a renumbering's capture.
        const bool toldColumns = table == kPersonTable && updatingColumns_ != 0 && key1 == key2;
        for (int i = 0; i < count; ++i) {
            const int column = personColumns_[static_cast<size_t>(i)];
            const bool leftAlone =
                toldColumns && (column < 0 || (updatingColumns_ >> column & 1U) == 0);
            if (leftAlone && !(left && alwaysLeft(column))) {
                continue;
            }
            sqlite3_value* old = nullptr;
            sqlite3_value* now = nullptr;
            if (sqlite3_preupdate_old(db, i, &old) != SQLITE_OK ||
                sqlite3_preupdate_new(db, i, &now) != SQLITE_OK) {
                captureFailed_ = true;
                return;
            }
            const bool changed = !leftAlone && !sameValue(old, now);
            if (changed) {
                change.columns.push_back(i);
                keep(change.before, old);
                keep(change.after, now);
            }
            if (left && (changed || alwaysLeft(personColumns_[static_cast<size_t>(i)]))) {
                leave(i, now);
            }
        }
        if (change.columns.empty() && key1 == key2) {
            if (leftEarlier) {
                leftRows_[key1] = std::move(left);
            }
            return;
        }
    }
    if (keepRow) {
        if (op != SQLITE_INSERT) {
            leftRows_[key1].reset();
        }
        if (op != SQLITE_DELETE) {
            leftRows_[key2] = std::move(left);
        }
    }
    pending_.push_back(std::move(change));
}

ChangeHistory::Result ChangeHistory::undo(const ProgressStep& progress) {
    return move(Direction::Back, progress);
}

ChangeHistory::Result ChangeHistory::redo(const ProgressStep& progress) {
    return move(Direction::Forward, progress);
}

ChangeHistory::Result ChangeHistory::move(Direction direction, const ProgressStep& progress) {
    std::vector<Step>& from = direction == Direction::Back ? undo_ : redo_;
    std::vector<Step>& to = direction == Direction::Back ? redo_ : undo_;
    if (from.empty() || records_ == nullptr) {
        return {};
    }
    const Step& step = from.back();
    const QString verb = direction == Direction::Back ? QStringLiteral("元に戻せません")
                                                      : QStringLiteral("やり直せません");
    Result result;
    result.outcome = Outcome::Done;
    result.focusCode = direction == Direction::Back ? step.name.focusBefore : step.name.focusAfter;
    if (sqlite3_exec(db_, "BEGIN IMMEDIATE", nullptr, nullptr, nullptr) != SQLITE_OK) {
        result.outcome = Outcome::Failed;
        result.message = QStringLiteral("家系図ファイル [ %1 ] に書き込めないため、%2。\r\n(%3)")
                             .arg(fileName_, verb, QString::fromUtf8(sqlite3_errmsg(db_)));
        return result;
    }
    try {
        if (!apply(step, direction, progressPart(progress, 0, 500))) {
            sqlite3_exec(db_, "ROLLBACK", nullptr, nullptr, nullptr);
            result.outcome = Outcome::Conflict;
            result.message =
                QStringLiteral("「%1」の後で家系図ファイルの内容が変わっているため、%2。\r\n"
                               "何も変更していません。")
                    .arg(step.name.label, verb);
            return result;
        }
        record(step.changes, direction,
               direction == Direction::Back ? CommittedStep::Kind::Undo : CommittedStep::Kind::Redo,
               step.name.label);
    } catch (const StoreError& error) {
        sqlite3_exec(db_, "ROLLBACK", nullptr, nullptr, nullptr);
        result.outcome = Outcome::Failed;
        result.message = error.message() + QStringLiteral("\r\n何も変更していません。");
        return result;
    }
    if (sqlite3_exec(db_, "COMMIT", nullptr, nullptr, nullptr) != SQLITE_OK) {
        const QString reason = QString::fromUtf8(sqlite3_errmsg(db_));
        // A statement left standing on a row keeps SQLite from recovering after the failed
        // commit, and every later read would fail as well.
        for (const auto& [sql, prepared] : statements_) {
            sqlite3_reset(prepared.get());
        }
        if (sqlite3_get_autocommit(db_) == 0) {
            sqlite3_exec(db_, "ROLLBACK", nullptr, nullptr, nullptr);
        }
        // Whether the end of the transaction reached the disk is asked of the file.
        const std::optional<bool> reached = stepReachedFile(step, direction);
        if (reached && !*reached && records_->reload()) {
            changes_.everything();
            result.outcome = Outcome::Failed;
            result.message =
                QStringLiteral("家系図ファイル [ %1 ] に書き込めないため、%2。\r\n(%3)\r\n"
                               "何も変更していません。")
                    .arg(fileName_, verb, reason);
            return result;
        }
        if (!reached) {
            // The history no longer describes the file for certain.
            undo_.clear();
            redo_.clear();
            records_->reload();
            changes_.everything();
            notify();
            result.outcome = Outcome::Unknown;
            result.message = QStringLiteral("家系図ファイル [ %1 ] への書き込みを確かめられません"
                                            "でした。家系図を開き直します。\r\n(%2)")
                                 .arg(fileName_, reason);
            return result;
        }
        result.message = QStringLiteral("ディスクが異常を知らせましたが、変更は家系図ファイルに"
                                        "保存されています。\r\n(%1)")
                             .arg(reason);
    }
    // Only the person rows the step wrote are read again.
    std::vector<qint64> written;
    for (const Change& change : step.changes) {
        if (change.table != kPersonTable) {
            result.sourcesChanged = true;
            continue;
        }
        for (const std::optional<qint64>& rowId : {change.rowidBefore, change.rowidAfter}) {
            if (rowId) {
                written.push_back(*rowId);
            }
        }
    }
    std::sort(written.begin(), written.end());
    written.erase(std::unique(written.begin(), written.end()), written.end());
    to.push_back(std::move(from.back()));
    from.pop_back();
    if (records_->reloadRows(written, progressPart(progress, 500, 1000))) {
        describeCodes(to.back(), direction, result);
        collect(to.back().changes, direction);
    } else {
        changes_.everything();
        result.outcome = Outcome::Unknown;
        result.message = QStringLiteral("家系図ファイル [ %1 ] を読み直せませんでした。"
                                        "家系図を開き直します。")
                             .arg(fileName_);
    }
    notify();
    return result;
}

void ChangeHistory::describeCodes(const Step& step, Direction direction, Result& result) const {
    constexpr int kCodeColumn = 0;
    const auto codeIn = [](const std::vector<int>& columns,
                           const std::vector<Value>& side) -> std::optional<QString> {
        for (size_t i = 0; i < columns.size(); ++i) {
            if (columns[i] == kCodeColumn) {
                const auto* text = sqlite3_value_text(side[i].get());
                return text == nullptr ? QString()
                                       : QString::fromUtf8(reinterpret_cast<const char*>(text));
            }
        }
        return std::nullopt;
    };
    // Per row: its code when the step began and when it ended; none for a row that did not
    // exist then. A row may change several times in one step (a reorder moves codes through
    // marked ones), so the first and the last code count.
    struct Ends {
        std::optional<std::optional<QString>> start;
        std::optional<QString> end;
        bool endKnown = false;
    };
    std::map<qint64, Ends> rows;
    for (const Change& change : step.changes) {
        if (change.table != kPersonTable) {
            continue;
        }
        if (change.rowidBefore) {
            Ends& ends = rows[*change.rowidBefore];
            if (!ends.start) {
                const std::optional<QString> code = codeIn(change.columns, change.before);
                if (code) {
                    ends.start = code;
                }
            }
        } else {
            Ends& ends = rows[*change.rowidAfter];
            if (!ends.start) {
                ends.start.emplace(std::nullopt); // the row did not exist yet
            }
        }
        if (change.rowidAfter) {
            Ends& ends = rows[*change.rowidAfter];
            if (const std::optional<QString> code = codeIn(change.columns, change.after)) {
                ends.end = code;
                ends.endKnown = true;
            }
        } else {
            Ends& ends = rows[*change.rowidBefore];
            ends.end.reset();
            ends.endKnown = true;
        }
    }
    const bool back = direction == Direction::Back;
    for (const auto& [rowid, ends] : rows) {
        if (!ends.start || !ends.endKnown) {
            // The code did not change: the row holds it now.
            if (const std::optional<Records::RowView> row = records_->rowWithId(rowid);
                row && !row->text(Column::Code).isEmpty()) {
                result.rewrittenCodes.insert(row->text(Column::Code).toString());
            }
            continue;
        }
        const std::optional<QString>& shownBefore = back ? ends.end : *ends.start;
        const std::optional<QString>& nowHeld = back ? *ends.start : ends.end;
        if (!shownBefore || shownBefore->isEmpty()) {
            // Nobody showed this row: it comes (back) now, or holds no code.
            if (nowHeld && !nowHeld->isEmpty()) {
                result.addedCodes.insert(*nowHeld);
            }
            continue;
        }
        if (!nowHeld) {
            result.removedCodes.insert(*shownBefore);
        } else if (*nowHeld != *shownBefore) {
            result.movedCodes.insert(*shownBefore, *nowHeld);
        } else {
            result.rewrittenCodes.insert(*nowHeld);
        }
    }
}

std::optional<bool> ChangeHistory::stepReachedFile(const Step& step, Direction direction) {
    const Direction reverse = direction == Direction::Back ? Direction::Forward : Direction::Back;
    try {
        const auto all = [&step](const auto& holds) {
            return std::all_of(step.changes.begin(), step.changes.end(), holds);
        };
        // Every row still as the step found it: nothing was written.
        if (all([&](const Change& change) { return matches(change, direction); })) {
            return false;
        }
        // Every row as the step leaves it: the whole step is in the file.
        if (all([&](const Change& change) { return matches(change, reverse); })) {
            return true;
        }
    } catch (const StoreError&) {
        // Unreadable: not known.
    }
    return std::nullopt;
}

bool ChangeHistory::apply(const Step& step, Direction direction, const ProgressStep& progress) {
    // Each change is checked against the file before it is written back: a slow step, so
    // reported often; it cannot stop part way, whatever the answer.
    ProgressTicker ticker(progress, static_cast<qint64>(step.changes.size()), 64);
    qint64 applied = 0;
    const auto write = [&](const Change& change) {
        ticker.tick(++applied);
        if (!matches(change, direction)) {
            return false;
        }
        this->write(change, direction);
        return true;
    };
    if (direction == Direction::Back) {
        for (auto it = step.changes.rbegin(); it != step.changes.rend(); ++it) {
            if (!write(*it)) {
                return false;
            }
        }
        return true;
    }
    for (const Change& change : step.changes) {
        if (!write(change)) {
            return false;
        }
    }
    return true;
}

sqlite3_stmt* ChangeHistory::statement(const QString& sql) {
    auto found = statements_.find(sql);
    if (found == statements_.end()) {
        const QByteArray utf8 = sql.toUtf8();
        sqlite3_stmt* prepared = nullptr;
        if (sqlite3_prepare_v2(db_, utf8.constData(), static_cast<int>(utf8.size()), &prepared,
                               nullptr) != SQLITE_OK) {
            fail();
        }
        found = statements_.emplace(sql, StatementPtr(prepared)).first;
    }
    sqlite3_stmt* prepared = found->second.get();
    sqlite3_reset(prepared);
    sqlite3_clear_bindings(prepared);
    return prepared;
}

sqlite3_stmt* ChangeHistory::rowStatement(RowStatement kind, const Change& change) {
    // The texts depend on the table and, but for a removal or a row's presence, on the columns
    // written: kept per both, as an undo writes thousands of rows alike.
    const bool byColumns = kind != RowStatement::Delete && kind != RowStatement::Exists;
    RowStatementKey key{change.table * 8 + static_cast<int>(kind),
                        byColumns ? change.columns : std::vector<int>()};
    const auto found = rowStatements_.find(key);
    if (found != rowStatements_.end()) {
        sqlite3_stmt* prepared = found->second;
        sqlite3_reset(prepared);
        sqlite3_clear_bindings(prepared);
        return prepared;
    }
    const Table& table = tables_[static_cast<size_t>(change.table)];
    QStringList names;
    for (const int column : key.second) {
        names.append(quoted(table.columnNames[column]));
    }
    QString sql;
    switch (kind) {
    case RowStatement::Exists:
        sql = QStringLiteral("SELECT 1 FROM %1 WHERE rowid = ?").arg(table.quotedName);
        break;
    case RowStatement::Select:
        sql = QStringLiteral("SELECT %1 FROM %2 WHERE rowid = ?")
                  .arg(names.isEmpty() ? QStringLiteral("1") : names.join(QLatin1Char(',')),
                       table.quotedName);
        break;
    case RowStatement::Delete:
        sql = QStringLiteral("DELETE FROM %1 WHERE rowid = ?").arg(table.quotedName);
        break;
    case RowStatement::Insert: {
        const QStringList marks(names.size() + 1, QStringLiteral("?"));
        sql =
            QStringLiteral("INSERT INTO %1 (rowid, %2) VALUES (%3)")
                .arg(table.quotedName, names.join(QLatin1Char(',')), marks.join(QLatin1Char(',')));
        break;
    }
    case RowStatement::Update: {
        QStringList sets;
        for (const QString& name : std::as_const(names)) {
            sets.append(name + QStringLiteral(" = ?"));
        }
        sets.append(QStringLiteral("rowid = ?"));
        sql = QStringLiteral("UPDATE %1 SET %2 WHERE rowid = ?")
                  .arg(table.quotedName, sets.join(QLatin1Char(',')));
        break;
    }
    }
    sqlite3_stmt* prepared = statement(sql);
    rowStatements_.emplace(std::move(key), prepared);
    return prepared;
}

void ChangeHistory::fail() {
    throw StoreError(QStringLiteral("家系図ファイル [ %1 ] の書き込みに失敗しました。\r\n(%2)")
                         .arg(fileName_, QString::fromUtf8(sqlite3_errmsg(db_))));
}

void ChangeHistory::run(sqlite3_stmt* prepared) {
    const int rc = sqlite3_step(prepared);
    if (rc != SQLITE_DONE && rc != SQLITE_ROW) {
        fail();
    }
}

// The step moves the row from side `direction` leaves behind: for an undo the row must hold
// what the command left, for a redo what it found.
bool ChangeHistory::matches(const Change& change, Direction direction) {
    const bool back = direction == Direction::Back;
    const std::optional<qint64>& sourceRowid = back ? change.rowidAfter : change.rowidBefore;
    const std::optional<qint64>& targetRowid = back ? change.rowidBefore : change.rowidAfter;
    const std::vector<Value>& source = back ? change.after : change.before;
    if (!sourceRowid) {
        // The row is to appear again: its place must be free.
        sqlite3_stmt* exists = rowStatement(RowStatement::Exists, change);
        sqlite3_bind_int64(exists, 1, *targetRowid);
        const int rc = sqlite3_step(exists);
        if (rc != SQLITE_DONE && rc != SQLITE_ROW) {
            fail();
        }
        return rc == SQLITE_DONE;
    }
    sqlite3_stmt* select = rowStatement(RowStatement::Select, change);
    sqlite3_bind_int64(select, 1, *sourceRowid);
    const int rc = sqlite3_step(select);
    if (rc == SQLITE_DONE) {
        return false;
    }
    if (rc != SQLITE_ROW) {
        fail();
    }
    bool same = true;
    for (size_t i = 0; same && i < source.size(); ++i) {
        same = sameValue(sqlite3_column_value(select, static_cast<int>(i)), source[i].get());
    }
    sqlite3_reset(select); // the read lock goes with the row (see record)
    return same;
}

void ChangeHistory::write(const Change& change, Direction direction) {
    const bool back = direction == Direction::Back;
    const std::optional<qint64>& sourceRowid = back ? change.rowidAfter : change.rowidBefore;
    const std::optional<qint64>& targetRowid = back ? change.rowidBefore : change.rowidAfter;
    const std::vector<Value>& target = back ? change.before : change.after;
    if (!targetRowid) {
        sqlite3_stmt* remove = rowStatement(RowStatement::Delete, change);
        sqlite3_bind_int64(remove, 1, *sourceRowid);
        run(remove);
        return;
    }
    sqlite3_stmt* prepared = nullptr;
    int next = 1;
    if (!sourceRowid) {
        // Back in its old place, so that the table keeps its order.
        prepared = rowStatement(RowStatement::Insert, change);
        sqlite3_bind_int64(prepared, next++, *targetRowid);
        for (const Value& value : target) {
            sqlite3_bind_value(prepared, next++, value.get());
        }
    } else {
        prepared = rowStatement(RowStatement::Update, change);
        for (const Value& value : target) {
            sqlite3_bind_value(prepared, next++, value.get());
        }
        sqlite3_bind_int64(prepared, next++, *targetRowid);
        sqlite3_bind_int64(prepared, next++, *sourceRowid);
    }
    run(prepared);
}

void ChangeHistory::collect(const std::vector<Change>& changes, Direction direction) {
    const bool forward = direction == Direction::Forward;
    const auto inOrder = [&](auto&& visit) {
        const size_t count = changes.size();
        for (size_t i = 0; i < count; ++i) {
            visit(changes[forward ? i : count - 1 - i]);
        }
    };
    // A column written twice in one step may end as it began: only the values it had before
    // the step and has after it tell whether it changed.
    std::unordered_map<qint64, std::map<int, std::pair<sqlite3_value*, sqlite3_value*>>> ends;
    inOrder([&](const Change& change) {
        if (change.table == kPersonTable && change.rowidBefore && change.rowidAfter &&
            *change.rowidBefore == *change.rowidAfter) {
            auto& columns = ends[*change.rowidBefore];
            const auto& from = forward ? change.before : change.after;
            const auto& to = forward ? change.after : change.before;
            for (size_t i = 0; i < change.columns.size(); ++i) {
                const auto end =
                    columns.try_emplace(change.columns[i], from[i].get(), nullptr).first;
                end->second.second = to[i].get();
            }
        }
    });
    inOrder([&](const Change& change) {
        if (change.table != kPersonTable) {
            changes_.sourcesWritten(); // a source's or a pair's row is no person's row
            return;
        }
        const std::optional<qint64>& from = forward ? change.rowidBefore : change.rowidAfter;
        const std::optional<qint64>& to = forward ? change.rowidAfter : change.rowidBefore;
        if (from && to && *from == *to) {
            const auto found = ends.find(*to);
            if (found == ends.end()) {
                return; // counted with the row's first write
            }
            FamilyChanges::Columns columns;
            QString codeBefore;
            for (const auto& [column, values] : found->second) {
                const int person = personColumns_[static_cast<size_t>(column)];
                if (person >= 0 && !sameValue(values.first, values.second)) {
                    columns.set(static_cast<size_t>(person));
                    if (person == static_cast<int>(Column::Code)) {
                        codeBefore = variantOf(values.first).toString();
                    }
                }
            }
            ends.erase(found);
            changes_.rowUpdated(*to, columns, codeBefore);
            return;
        }
        if (from) {
            // A row that goes holds every column on the side it goes from.
            const auto& side = forward ? change.before : change.after;
            QString codeBefore;
            for (size_t i = 0; i < change.columns.size(); ++i) {
                if (personColumns_[static_cast<size_t>(change.columns[i])] ==
                    static_cast<int>(Column::Code)) {
                    codeBefore = variantOf(side[i].get()).toString();
                }
            }
            changes_.rowDeleted(*from, codeBefore);
        }
        if (to) {
            changes_.rowInserted(*to);
        }
    });
}

void ChangeHistory::notify() const {
    if (listener_) {
        listener_();
    }
}

HistoryStep::HistoryStep(Records& records, const QString& label, const QString& focusBefore,
                         const QString& focusAfter)
    : history_(ChangeHistory::of(records)) {
    if (history_ != nullptr) {
        history_->nextName_ = ChangeHistory::Name{label, focusBefore, focusAfter};
    }
}

HistoryStep::~HistoryStep() {
    if (history_ != nullptr) {
        history_->nextName_.reset();
    }
}
