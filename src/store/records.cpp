#include "store/records.h"

#include "store/family_file.h"
#include "store/store_error.h"

#include <algorithm>

namespace {
QString quoted(const QString& name) {
    return QLatin1Char('"') + name + QLatin1Char('"');
}

// Text equality as the file compares it: null differs from every text, "" included.
bool sameValue(const QVariant& a, const QVariant& b) {
    if (a.isNull() || b.isNull()) {
        return a.isNull() && b.isNull();
    }
    return a.toString() == b.toString() && a.typeId() == b.typeId();
}
} // namespace

Records::Records(FamilyFile& file) : file_(file) {
    loadRows();
}

void Records::loadRows() {
    rows_.clear();
    FamilyFile::Statement select(
        file_,
        QStringLiteral("SELECT rowid, %1 FROM \"登録\" ORDER BY rowid").arg(quotedColumnList()));
    while (select.step()) {
        Row row;
        row.rowId = select.columnInt(0);
        for (int c = 0; c < kColumnCount; ++c) {
            row.values[c] = select.column(c + 1);
        }
        rows_.push_back(std::move(row));
    }
    if (open_) {
        orderRows();
    }
}

void Records::openRecords(const QString& sourceName) {
    if (sourceName != kTableSource && sourceName != kCodeOrderSource) {
        throw StoreError(QStringLiteral("行の取り出し元 [ %1 ] はありません。").arg(sourceName));
    }
    sourceName_ = sourceName;
    open_ = true;
    orderRows();
}

void Records::orderRows() {
    order_.clear();
    order_.reserve(rows_.size());
    for (qsizetype i = 0; i < static_cast<qsizetype>(rows_.size()); ++i) {
        if (!rows_[i].deleted) {
            order_.push_back(i);
        }
    }
    if (sourceName_ == kCodeOrderSource) {
        // Binary order of the codes with null first, as SQLite's ORDER BY gives it.
        const int code = static_cast<int>(Column::Code);
        std::stable_sort(order_.begin(), order_.end(), [&](qsizetype a, qsizetype b) {
            const QVariant& ca = rows_[a].values[code];
            const QVariant& cb = rows_[b].values[code];
            if (ca.isNull() || cb.isNull()) {
                return ca.isNull() && !cb.isNull();
            }
            return ca.toString().toUtf8() < cb.toString().toUtf8();
        });
    }
    codeIndexValid_ = false;
    pending_.reset();
    addingNew_ = false;
    position_ = 0;
    skipDeleted();
}

void Records::closeRecords() {
    open_ = false;
    order_.clear();
    pending_.reset();
    addingNew_ = false;
    codeIndexValid_ = false;
}

void Records::skipDeleted() {
    while (position_ < static_cast<qsizetype>(order_.size()) && rows_[order_[position_]].deleted) {
        ++position_;
    }
}

void Records::moveFirst() {
    position_ = 0;
    pending_.reset();
    addingNew_ = false;
    skipDeleted();
}

void Records::moveNext() {
    if (position_ < static_cast<qsizetype>(order_.size())) {
        ++position_;
    }
    pending_.reset();
    addingNew_ = false;
    skipDeleted();
}

bool Records::atEnd() const {
    return position_ >= static_cast<qsizetype>(order_.size());
}

const Records::Row* Records::currentRow() const {
    if (!open_ || atEnd()) {
        return nullptr;
    }
    const Row& row = rows_[order_[position_]];
    return row.deleted ? nullptr : &row;
}

void Records::requireRow(const char* operation) const {
    if (!addingNew_ && currentRow() == nullptr) {
        throw StoreError(QStringLiteral("現在の行がないため %1 できません。")
                             .arg(QString::fromLatin1(operation)));
    }
}

int Records::columnIndex(const QString& name) {
    const auto& names = columnNames();
    const auto found = std::find(names.begin(), names.end(), name);
    if (found == names.end()) {
        throw StoreError(QStringLiteral("列 [ %1 ] はありません。").arg(name));
    }
    return static_cast<int>(found - names.begin());
}

QVariant Records::field(Column column) const {
    if (pending_) {
        return (*pending_)[static_cast<int>(column)];
    }
    const Row* row = currentRow();
    return row ? row->values[static_cast<int>(column)] : QVariant();
}

QVariant Records::field(const QString& name) const {
    return field(static_cast<Column>(columnIndex(name)));
}

void Records::setField(Column column, const QVariant& value) {
    requireRow("setField");
    if (!pending_) {
        pending_ = currentRow()->values;
    }
    (*pending_)[static_cast<int>(column)] = value;
}

void Records::setField(const QString& name, const QVariant& value) {
    setField(static_cast<Column>(columnIndex(name)), value);
}

void Records::addNew() {
    if (!open_) {
        throw StoreError(QStringLiteral("行を追加できません。"));
    }
    pending_ = Values{};
    addingNew_ = true;
}

void Records::update() {
    if (!pending_) {
        return;
    }
    const Values values = *pending_;
    if (addingNew_) {
        QStringList marks;
        for (int c = 0; c < kColumnCount; ++c) {
            marks.append(QStringLiteral("?"));
        }
        FamilyFile::Statement insert(file_,
                                     QStringLiteral("INSERT INTO \"登録\" (%1) VALUES (%2)")
                                         .arg(quotedColumnList(), marks.join(QLatin1Char(','))));
        for (int c = 0; c < kColumnCount; ++c) {
            insert.bind(c + 1, values[c]);
        }
        insert.step();
        rows_.push_back(Row{file_.lastInsertRowId(), values, false});
        // A dynamic cursor shows a new row at the end of its source and stands on it.
        order_.push_back(static_cast<qsizetype>(rows_.size()) - 1);
        position_ = static_cast<qsizetype>(order_.size()) - 1;
        // The new row comes last, so it is found only when its code is not taken already.
        const QVariant& code = values[static_cast<int>(Column::Code)];
        if (codeIndexValid_ && !code.isNull() && !codeIndex_.contains(code.toString())) {
            codeIndex_.insert(code.toString(), position_);
        }
    } else {
        Row& row = rows_[order_[position_]];
        QStringList assignments;
        QVariantList parameters;
        for (int c = 0; c < kColumnCount; ++c) {
            if (!sameValue(row.values[c], values[c])) {
                assignments.append(quoted(columnNames()[c]) + QStringLiteral(" = ?"));
                parameters.append(values[c]);
            }
        }
        if (!assignments.isEmpty()) {
            parameters.append(row.rowId);
            file_.execute(QStringLiteral("UPDATE \"登録\" SET %1 WHERE rowid = ?")
                              .arg(assignments.join(QStringLiteral(", "))),
                          parameters);
            if (!sameValue(row.values[0], values[0])) {
                codeIndexValid_ = false;
            }
            row.values = values;
        }
    }
    pending_.reset();
    addingNew_ = false;
}

void Records::deleteCurrent() {
    const Row* row = currentRow();
    if (row == nullptr) {
        throw StoreError(QStringLiteral("削除する行がありません。"));
    }
    file_.execute(QStringLiteral("DELETE FROM \"登録\" WHERE rowid = ?"), {row->rowId});
    rows_[order_[position_]].deleted = true;
    pending_.reset();
    codeIndexValid_ = false;
}

void Records::rebuildCodeIndex() {
    codeIndex_.clear();
    codeIndex_.reserve(static_cast<qsizetype>(order_.size()));
    const int code = static_cast<int>(Column::Code);
    // Walk backwards so that the first row in source order wins for a duplicated code,
    // just as a scan from the first row would find it.
    for (qsizetype p = static_cast<qsizetype>(order_.size()) - 1; p >= 0; --p) {
        const Row& row = rows_[order_[p]];
        if (!row.deleted && !row.values[code].isNull()) {
            codeIndex_.insert(row.values[code].toString(), p);
        }
    }
    codeIndexValid_ = true;
}

bool Records::locateCode(const QString& code) {
    pending_.reset();
    addingNew_ = false;
    if (!codeIndexValid_) {
        rebuildCodeIndex();
    }
    const auto found = codeIndex_.constFind(code);
    if (found == codeIndex_.constEnd()) {
        position_ = static_cast<qsizetype>(order_.size());
        return false;
    }
    position_ = found.value();
    return true;
}

int Records::rowCount() const {
    return static_cast<int>(
        std::count_if(rows_.begin(), rows_.end(), [](const Row& row) { return !row.deleted; }));
}

bool Records::reloadAfterFailure() {
    const QString source = sourceName_;
    const bool wasOpen = open_;
    rowsLost_ = false;
    try {
        loadRows();
    } catch (const StoreError&) {
        // Unreadable right after a failed write: show nothing rather than rows that may
        // not be in the file, and say so to whoever asks.
        rows_.clear();
        rowsLost_ = true;
    }
    if (wasOpen) {
        openRecords(source);
    }
    return !rowsLost_;
}

Records::Transaction::Transaction(Records& records) : records_(records) {
    records_.file_.execute(QStringLiteral("BEGIN IMMEDIATE"));
}

void Records::Transaction::commit() {
    try {
        records_.file_.execute(QStringLiteral("COMMIT"));
        done_ = true;
        return;
    } catch (const StoreError& error) {
        done_ = true;
        // The disk failed at the very end: the change may or may not be in the file.
        // Ask the file rather than guess.
        if (records_.file_.inTransaction()) {
            try {
                records_.file_.execute(QStringLiteral("ROLLBACK"));
            } catch (const StoreError&) {
                // Read back below; whatever the file holds is what counts.
            }
        }
        std::vector<std::pair<qint64, Values>> intended;
        for (const Row& row : records_.rows_) {
            if (!row.deleted) {
                intended.emplace_back(row.rowId, row.values);
            }
        }
        if (!records_.reloadAfterFailure()) {
            throw StoreError(error.message(), StoreError::Effect::Unknown);
        }
        bool applied = intended.size() == records_.rows_.size();
        for (size_t i = 0; applied && i < intended.size(); ++i) {
            const Row& row = records_.rows_[i];
            applied = row.rowId == intended[i].first;
            for (int c = 0; applied && c < kColumnCount; ++c) {
                applied = sameValue(row.values[c], intended[i].second[c]);
            }
        }
        throw StoreError(error.message(),
                         applied ? StoreError::Effect::Applied : StoreError::Effect::NotApplied);
    }
}

Records::Transaction::~Transaction() {
    if (done_) {
        return;
    }
    try {
        records_.file_.execute(QStringLiteral("ROLLBACK"));
    } catch (const StoreError&) {
        // SQLite rolls back by itself when a statement fails badly; nothing left to undo.
    }
    // The file is back as it was; so must be the rows the cursor shows.
    records_.reloadAfterFailure();
}
