#include "store/records.h"

#include "store/code_holders.h"
#include "store/code_point_order.h"
#include "store/family_file.h"
#include "store/lineage_codes.h"
#include "store/store_error.h"
#include "store/voiced_marks.h"

#include <algorithm>
#include <atomic>
#include <bit>
#include <numeric>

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

constexpr int kCode = static_cast<int>(Column::Code);

bool isIntegerType(int typeId) {
    switch (typeId) {
    case QMetaType::Int:
    case QMetaType::UInt:
    case QMetaType::LongLong:
    case QMetaType::ULongLong:
    case QMetaType::Long:
    case QMetaType::ULong:
    case QMetaType::Short:
    case QMetaType::UShort:
    case QMetaType::Bool:
        return true;
    default:
        return false;
    }
}

// Unique across every cursor of the process, so that nothing derived from the rows of one
// family is taken for another's opened at the same address.
quint64 freshRevision() {
    static std::atomic<quint64> last{0};
    return ++last;
}

} // namespace

namespace {

// Where each column stands in its group: among the columns read with the rows, or among the
// facts.
constexpr std::array<int, kColumnCount> kPlaces = [] {
    std::array<int, kColumnCount> places{};
    int core = 0;
    int facts = 0;
    for (int c = 0; c < kColumnCount; ++c) {
        places[static_cast<size_t>(c)] = (c > static_cast<int>(Column::GivenName) &&
                                          c < static_cast<int>(Column::SpouseCode1)) ||
                                                 c > static_cast<int>(Column::SpouseName1) + 8
                                             ? facts++
                                             : core++;
    }
    return places;
}();

constexpr int placeOf(int column) {
    return kPlaces[static_cast<size_t>(column)];
}

// Sets of columns, one bit each: those read with the rows, and the links.
constexpr quint64 kCoreColumns = [] {
    quint64 columns = 0;
    for (int c = 0; c < kColumnCount; ++c) {
        if (!((c > static_cast<int>(Column::GivenName) &&
               c < static_cast<int>(Column::SpouseCode1)) ||
              c > static_cast<int>(Column::SpouseName1) + 8)) {
            columns |= quint64{1} << c;
        }
    }
    return columns;
}();
constexpr quint64 kLinkColumns = [] {
    quint64 columns = 0;
    for (int slot = 1; slot <= lineage::kSpouseSlots; ++slot) {
        columns |= quint64{1} << static_cast<int>(spouseCodeColumn(slot));
    }
    return columns;
}();

} // namespace

const std::array<Column, Records::kCoreCount>& Records::coreColumns() {
    static const std::array<Column, kCoreCount> columns = [] {
        std::array<Column, kCoreCount> all{};
        for (int c = 0; c < kColumnCount; ++c) {
            if (!isFact(c)) {
                all[static_cast<size_t>(placeOf(c))] = static_cast<Column>(c);
            }
        }
        return all;
    }();
    return columns;
}

const std::array<Column, Records::kFactCount>& Records::factColumns() {
    static const std::array<Column, kFactCount> columns = [] {
        std::array<Column, kFactCount> all{};
        for (int c = 0; c < kColumnCount; ++c) {
            if (isFact(c)) {
                all[static_cast<size_t>(placeOf(c))] = static_cast<Column>(c);
            }
        }
        return all;
    }();
    return columns;
}

template <int N>
void Records::Texts<N>::assign(const Values& values, const std::array<Column, N>& columns) {
    nulls = 0;
    integers = 0;
    reals = 0;
    QString joined;
    for (int p = 0; p < N; ++p) {
        starts[static_cast<size_t>(p)] = static_cast<quint32>(joined.size());
        const QVariant& value = values[static_cast<size_t>(columns[static_cast<size_t>(p)])];
        if (value.isNull()) {
            nulls |= quint64{1} << p;
        } else if (isIntegerType(value.typeId())) {
            integers |= quint64{1} << p;
            joined += QString::number(value.toLongLong());
        } else if (value.typeId() == QMetaType::Double || value.typeId() == QMetaType::Float) {
            reals |= quint64{1} << p;
            joined += QString::number(value.toDouble(), 'g', 17);
        } else {
            joined += value.toString();
        }
    }
    starts[N] = static_cast<quint32>(joined.size());
    text = joined;
    text.squeeze();
}

template <int N> void Records::Texts<N>::read(const FamilyFile::Statement& statement, int first) {
    // Decoded straight into one buffer: no string per value. Types are read before any text,
    // as asking SQLite for a number's text converts the value; each text is asked for once.
    thread_local QVarLengthArray<QChar, 1024> buffer;
    std::array<FamilyFile::Statement::Type, N> types{};
    std::array<QByteArrayView, N> utf8{};
    std::array<QString, N> realDigits;
    qsizetype size = 0;
    for (int p = 0; p < N; ++p) {
        types[p] = statement.columnType(first + p);
        if (types[p] == FamilyFile::Statement::Type::Real) {
            // SQLite's own text of a real may round; keep every digit instead.
            realDigits[p] = QString::number(statement.column(first + p).toDouble(), 'g', 17);
            size += realDigits[p].size();
        } else if (types[p] != FamilyFile::Statement::Type::Null) {
            utf8[p] = statement.columnUtf8(first + p);
            size += utf8[p].size(); // UTF-16 units <= UTF-8 bytes
        }
    }
    buffer.resize(size);
    QChar* out = buffer.data();
    nulls = 0;
    integers = 0;
    reals = 0;
    for (int p = 0; p < N; ++p) {
        starts[static_cast<size_t>(p)] = static_cast<quint32>(out - buffer.data());
        switch (types[p]) {
        case FamilyFile::Statement::Type::Null:
            nulls |= quint64{1} << p;
            continue;
        case FamilyFile::Statement::Type::Real:
            reals |= quint64{1} << p;
            out = std::copy(realDigits[p].cbegin(), realDigits[p].cend(), out);
            continue;
        case FamilyFile::Statement::Type::Integer:
            integers |= quint64{1} << p;
            break;
        case FamilyFile::Statement::Type::Text:
            break;
        }
        const QByteArrayView bytes = utf8[p];
        // Codes, links and most names are ASCII or short: widened byte by byte.
        if (std::all_of(bytes.begin(), bytes.end(),
                        [](char c) { return static_cast<unsigned char>(c) < 0x80; })) {
            out = std::transform(bytes.begin(), bytes.end(), out, [](char c) {
                return QChar(static_cast<char16_t>(static_cast<unsigned char>(c)));
            });
            continue;
        }
        QStringDecoder decoder(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless |
                                                         QStringDecoder::Flag::ConvertInitialBom);
        out = decoder.appendToBuffer(out, bytes);
    }
    starts[N] = static_cast<quint32>(out - buffer.data());
    text = QString(buffer.data(), out - buffer.data());
}

template <int N> QVariant Records::Texts<N>::value(int place) const {
    if (isNull(place)) {
        return {};
    }
    const QStringView shown = view(place);
    if ((integers >> place & 1U) != 0) {
        return QVariant::fromValue<qlonglong>(shown.toLongLong());
    }
    if (isReal(place)) {
        return shown.toDouble();
    }
    return shown.toString();
}

void Records::Row::assign(const Values& values, quint64 changed) {
    if ((changed & kCoreColumns) != 0) {
        core_.assign(values, coreColumns());
    }
    if ((changed & ~kCoreColumns) != 0 || facts_ == nullptr) {
        auto facts = std::make_shared<Facts>();
        facts->assign(values, factColumns());
        facts_ = std::move(facts);
    }
}

bool Records::Row::holds(int column, const QVariant& value) const {
    if (value.isNull() || isNull(column)) {
        return value.isNull() && isNull(column);
    }
    // Text against text, the common case, without a copy of the kept value.
    if (value.typeId() == QMetaType::QString && !isReal(column) && !isInteger(column)) {
        return view(column) == *static_cast<const QString*>(value.constData());
    }
    return sameValue(this->value(column), value);
}

void Records::Row::read(const FamilyFile::Statement& statement, int first, bool withFacts) {
    core_.read(statement, first);
    facts_.reset();
    if (withFacts) {
        readFacts(statement, first + kCoreCount);
    }
}

void Records::Row::readFacts(const FamilyFile::Statement& statement, int first) const {
    auto facts = std::make_shared<Facts>();
    facts->read(statement, first);
    facts_ = std::move(facts);
}

void Records::Row::setNoFacts() const {
    facts_ = std::make_shared<Facts>();
}

QVariant Records::Row::value(int column) const {
    return isFact(column) ? facts_->value(placeOf(column)) : core_.value(placeOf(column));
}

bool Records::Row::isNull(int column) const {
    return isFact(column) ? facts_->isNull(placeOf(column)) : core_.isNull(placeOf(column));
}

bool Records::Row::isReal(int column) const {
    return isFact(column) ? facts_->isReal(placeOf(column)) : core_.isReal(placeOf(column));
}

bool Records::Row::isInteger(int column) const {
    return isFact(column) ? facts_->isInteger(placeOf(column)) : core_.isInteger(placeOf(column));
}

QStringView Records::Row::view(int column) const {
    return isFact(column) ? facts_->view(placeOf(column)) : core_.view(placeOf(column));
}

Records::Values Records::Row::values() const {
    Values values;
    for (int c = 0; c < kColumnCount; ++c) {
        values[c] = value(c);
    }
    return values;
}

void Records::needFacts(qsizetype index) const {
    // A click asks for one person and her spouses; a walk over every row asks for all.
    constexpr int kSingleReads = 128;
    if (rows_[static_cast<size_t>(index)].hasFacts()) {
        return;
    }
    if (singleFactReads_ >= kSingleReads) {
        readAllFacts();
        return;
    }
    ++singleFactReads_;
    const Row& row = rows_[static_cast<size_t>(index)];
    try {
        FamilyFile::Statement& select = factsByRowIds(false);
        select.bind(1, row.rowId);
        if (select.step()) {
            row.readFacts(select, 1);
        } else {
            // Only while an undo has written the file and not yet read its rows back.
            row.setNoFacts();
        }
        select.reset();
    } catch (const StoreError&) {
        // An unreadable page shows the facts empty; nothing is written from them, as a save
        // writes only the columns it changes.
        row.setNoFacts();
    }
}

FamilyFile::Statement& Records::factsByRowIds(bool batch) const {
    FamilyFile::Statement*& kept = batch ? factsOfBatch_ : factsOfOne_;
    if (kept == nullptr) {
        const QStringList marks(batch ? kFactBatch : 1, QStringLiteral("?"));
        kept = &statement(
            QStringLiteral("SELECT rowid, %1 FROM \"登録\" WHERE rowid IN (%2)")
                .arg(file_.selectColumnList(factColumns()), marks.join(QLatin1Char(','))));
    }
    kept->reset();
    return *kept;
}

void Records::prefetchFacts(std::span<const qsizetype> indexes) const {
    std::vector<const Row*> wanted;
    for (const qsizetype index : indexes) {
        if (index < 0 || index >= static_cast<qsizetype>(rows_.size())) {
            continue;
        }
        const Row& row = rows_[static_cast<size_t>(index)];
        if (!row.deleted && !row.hasFacts() &&
            std::find(wanted.begin(), wanted.end(), &row) == wanted.end()) {
            wanted.push_back(&row);
        }
    }
    for (size_t first = 0; first < wanted.size(); first += kFactBatch) {
        const size_t end = std::min(wanted.size(), first + kFactBatch);
        try {
            FamilyFile::Statement& select = factsByRowIds(true);
            for (int place = 0; place < kFactBatch; ++place) {
                const size_t at = first + static_cast<size_t>(place);
                select.bind(place + 1, at < end ? QVariant(wanted[at]->rowId) : QVariant());
            }
            while (select.step()) {
                const qint64 rowId = select.columnInt(0);
                for (size_t at = first; at < end; ++at) {
                    if (wanted[at]->rowId == rowId && !wanted[at]->hasFacts()) {
                        wanted[at]->readFacts(select, 1);
                    }
                }
            }
            select.reset();
        } catch (const StoreError&) {
            // Left to be read one by one, which shows them empty when the file fails again.
            if (factsOfBatch_ != nullptr) {
                factsOfBatch_->reset();
            }
        }
    }
}

bool Records::query(const QString& sql, const QVariantList& parameters,
                    const std::function<void(const FamilyFile::Statement&)>& visit) const {
    FamilyFile::Statement* select = nullptr;
    try {
        select = &statement(sql);
    } catch (const StoreError&) {
        return false;
    }
    // Reset however the visit ends: a statement left on a row keeps the file's read lock.
    struct Reset {
        FamilyFile::Statement& statement;
        ~Reset() { statement.reset(); }
    } reset{*select};
    for (int i = 0; i < parameters.size(); ++i) {
        select->bind(i + 1, parameters[i]);
    }
    while (select->step()) {
        visit(*select);
    }
    return true;
}

void Records::readAllFacts() const {
    try {
        FamilyFile::Statement select(file_, QStringLiteral("SELECT rowid, %1 FROM \"登録\" ORDER "
                                                           "BY rowid")
                                                .arg(file_.selectColumnList(factColumns())));
        // The rows kept in rowid order are met in turn; those kept after a rowid was taken
        // again are found by it.
        size_t next = 0;
        const auto sortedEnd = static_cast<size_t>(sortedRows_);
        while (select.step()) {
            const qint64 rowId = select.columnInt(0);
            while (next < sortedEnd && rows_[next].rowId < rowId) {
                ++next;
            }
            if (next < sortedEnd && rows_[next].rowId == rowId && !rows_[next].deleted &&
                !rows_[next].hasFacts()) {
                rows_[next].readFacts(select, 1);
            }
            if (const auto later = laterSlots_.find(rowId); later != laterSlots_.end()) {
                for (const qsizetype slot : later->second) {
                    const Row& row = rows_[static_cast<size_t>(slot)];
                    if (!row.deleted && !row.hasFacts()) {
                        row.readFacts(select, 1);
                    }
                }
            }
        }
    } catch (const StoreError&) {
        // Shown empty, as for one row.
    }
    for (const Row& row : rows_) {
        if (!row.deleted && !row.hasFacts()) {
            row.setNoFacts();
        }
    }
}

Records::Records(FamilyFile& file, const ProgressStep& progress) : file_(file) {
    if (!loadRows(progress)) {
        throw WorkCancelled();
    }
}

Records::~Records() {
    if (observer_ != nullptr) {
        observer_->recordsClosed();
    }
}

void Records::invalidateRows() {
    codeOrder_.clear();
    unsorted_.clear();
    deletedSince_.clear();
    linkOrder_.clear();
    relinked_.clear();
    linkOrderValid_ = false;
    codeOrderValid_ = false;
    codeIndex_.clear();
    sharedCodes_.clear();
    codeIndexValid_ = false;
}

void Records::markRowsLost() noexcept {
    rows_.clear();
    order_.clear();
    position_ = 0;
    pending_.reset();
    invalidateRows();
    liveRows_ = 0;
    forgetRowIdSlots();
    rowsLost_ = true;
    // Nothing derived from the rows that were shown holds any longer.
    revision_ = freshRevision();
    reading_ = revision_;
}

void Records::forgetRowIdSlots() {
    sortedRows_ = 0;
    laterSlots_.clear();
}

bool Records::loadRows(const ProgressStep& progress) {
    revision_ = freshRevision();
    reading_ = revision_;
    rows_.clear();
    forgetRowIdSlots();
    invalidateRows();
    qint64 lastRowId = 0;
    {
        // The largest rowid bounds the number of rows: one allocation instead of many, with
        // room for the rows a session adds, so the first registration does not copy them all.
        FamilyFile::Statement last(file_, QStringLiteral("SELECT max(rowid) FROM \"登録\""));
        if (last.step()) {
            lastRowId = last.columnInt(0);
            const qint64 bound = std::clamp<qint64>(lastRowId, 0, 1 << 24);
            rows_.reserve(static_cast<size_t>(bound + std::max<qint64>(1024, bound / 16)));
        }
    }
    singleFactReads_ = 0;
    FamilyFile::Statement select(file_,
                                 QStringLiteral("SELECT rowid, %1 FROM \"登録\" ORDER BY rowid")
                                     .arg(file_.selectColumnList(coreColumns())));
    // Reading is most of the work; the index and the code order take the rest of the bar.
    // Row ids count up to the largest in file order, so they tell how far the reading is.
    ProgressTicker ticker(progressPart(progress, 0, 600), lastRowId);
    while (select.step()) {
        Row& row = rows_.emplace_back();
        row.rowId = select.columnInt(0);
        row.read(select, 1, false);
        if (!ticker.tick(row.rowId)) {
            rows_.clear();
            return false;
        }
    }
    liveRows_ = static_cast<qsizetype>(rows_.size());
    sortedRows_ = liveRows_;
    // Built now, while the rows are fresh in the cache, so that no click pays for it; the
    // code order too, as the main tree is built from it right after opening.
    if (!rebuildCodeIndex(progressPart(progress, 600, 750)) ||
        !sortCodeOrder(progressPart(progress, 750, 1000))) {
        rows_.clear();
        invalidateRows();
        return false;
    }
    buildLinkOrder();
    if (open_) {
        orderRows();
    }
    return true;
}

void Records::openRecords(const QString& sourceName) {
    if (sourceName != kTableSource && sourceName != kCodeOrderSource) {
        throw StoreError(QStringLiteral("行の取り出し元 [ %1 ] はありません。").arg(sourceName));
    }
    sourceName_ = sourceName;
    open_ = true;
    orderRows();
}

bool Records::codeLess(qsizetype a, qsizetype b) const {
    // Binary order of the codes with null first, as SQLite's ORDER BY gives it; equal codes
    // in file order, as its sort is stable over the table.
    const Row& ra = rows_[a];
    const Row& rb = rows_[b];
    if (ra.isNull(kCode) != rb.isNull(kCode)) {
        return ra.isNull(kCode);
    }
    if (!ra.isNull(kCode)) {
        const int order = compareInCodePointOrder(ra.view(kCode), rb.view(kCode));
        if (order != 0) {
            return order < 0;
        }
    }
    return a < b;
}

bool Records::readCodeOrderFromIndex() {
    // Only right after the rows were read: then the rows are in rowid order, each once.
    if (static_cast<qsizetype>(rows_.size()) != liveRows_ || sortedRows_ != liveRows_) {
        return false;
    }
    std::vector<qint64> rowIds(rows_.size());
    std::transform(rows_.begin(), rows_.end(), rowIds.begin(),
                   [](const Row& row) { return row.rowId; });
    std::vector<qsizetype> order;
    order.reserve(rows_.size());
    try {
        // The index keeps equal codes by rowid, so this is the order "当事者クエリー" gives
        // without SQLite sorting anything. A file without the index fails to prepare.
        FamilyFile::Statement select(
            file_, QStringLiteral("SELECT rowid FROM \"登録\" INDEXED BY %1 ORDER BY \"当事者\", "
                                  "rowid")
                       .arg(quoted(kCodeIndexName)));
        while (select.step()) {
            const auto found = std::lower_bound(rowIds.begin(), rowIds.end(), select.columnInt(0));
            if (found == rowIds.end() || *found != select.columnInt(0)) {
                return false;
            }
            order.push_back(found - rowIds.begin());
        }
    } catch (const StoreError&) {
        return false;
    }
    if (order.size() != rows_.size()) {
        return false;
    }
    // SQLite orders codes by their UTF-8 bytes; the rows hold them decoded. The two agree for
    // every well-formed text; a code stored as bytes that are no UTF-8, or as a blob, may sort
    // otherwise, and then the rows are sorted here.
    for (size_t p = 1; p < order.size(); ++p) {
        if (!codeLess(order[p - 1], order[p])) {
            return false;
        }
    }
    codeOrder_ = std::move(order);
    return true;
}

bool Records::sortCodeOrder(const ProgressStep& progress) {
    if (!codeOrderValid_) {
        if (readCodeOrderFromIndex()) {
            // A few milliseconds where a sort takes a good part of the reading: told done at
            // once, and stopped there when asked.
            if (progress && !progress(1, 1)) {
                codeOrder_.clear();
                return false;
            }
            unsorted_.clear();
            deletedSince_.clear();
            codeOrderValid_ = true;
            return true;
        }
        // Null codes first in file order, then the others by code and file order. Each row's
        // code is looked up once, not at every comparison.
        codeOrder_.clear();
        codeOrder_.reserve(rows_.size());
        std::vector<std::pair<QStringView, qsizetype>> keyed;
        keyed.reserve(rows_.size());
        for (qsizetype i = 0; i < static_cast<qsizetype>(rows_.size()); ++i) {
            const Row& row = rows_[i];
            if (row.deleted) {
                continue;
            }
            if (row.isNull(kCode)) {
                codeOrder_.push_back(i);
            } else {
                keyed.emplace_back(row.view(kCode), i);
            }
        }
        // A sort makes about n·log2(n) comparisons; counting them tells how far it is.
        const auto count = static_cast<qint64>(keyed.size());
        const qint64 estimate =
            count * std::max(1, static_cast<int>(std::bit_width(static_cast<quint64>(count))));
        ProgressTicker ticker(progress, estimate, 8192);
        qint64 compared = 0;
        bool stopAsked = false;
        std::sort(keyed.begin(), keyed.end(), [&](const auto& a, const auto& b) {
            stopAsked = !ticker.tick(++compared) || stopAsked;
            const int order = compareInCodePointOrder(a.first, b.first);
            return order != 0 ? order < 0 : a.second < b.second;
        });
        if (stopAsked) {
            codeOrder_.clear();
            return false;
        }
        for (const auto& [code, row] : keyed) {
            codeOrder_.push_back(row);
        }
        unsorted_.clear();
        deletedSince_.clear();
        codeOrderValid_ = true;
        return true;
    }
    if (unsorted_.empty() && static_cast<qsizetype>(codeOrder_.size()) == liveRows_) {
        return true;
    }
    codeOrder_ = mergedCodeOrder();
    unsorted_.clear();
    deletedSince_.clear();
    return true;
}

std::vector<qsizetype> Records::mergedCodeOrder() const {
    // Take out the deleted rows and those waiting for their place, sort these few and merge.
    const auto less = [this](qsizetype a, qsizetype b) { return codeLess(a, b); };
    // Flags by row rather than a look at each row itself: rows lie far apart in memory.
    std::vector<char> leaving(rows_.size(), 0);
    for (const std::vector<qsizetype>* rows : {&unsorted_, &deletedSince_}) {
        for (qsizetype row : *rows) {
            leaving[static_cast<size_t>(row)] = 1;
        }
    }
    std::vector<qsizetype> kept;
    kept.reserve(codeOrder_.size());
    std::copy_if(codeOrder_.begin(), codeOrder_.end(), std::back_inserter(kept),
                 [&leaving](qsizetype row) { return leaving[static_cast<size_t>(row)] == 0; });
    std::vector<qsizetype> waiting;
    for (qsizetype row : unsorted_) {
        if (!rows_[row].deleted) {
            waiting.push_back(row);
        }
    }
    std::sort(waiting.begin(), waiting.end(), less);
    waiting.erase(std::unique(waiting.begin(), waiting.end()), waiting.end());
    return mergedWithFew(kept, waiting, less);
}

std::vector<qsizetype>
Records::mergedWithFew(const std::vector<qsizetype>& many, const std::vector<qsizetype>& few,
                       const std::function<bool(qsizetype, qsizetype)>& less) {
    std::vector<qsizetype> merged;
    merged.reserve(many.size() + few.size());
    if (few.size() * 32 > many.size()) {
        std::merge(many.begin(), many.end(), few.begin(), few.end(), std::back_inserter(merged),
                   less);
        return merged;
    }
    // Each of the few finds its place by a search that gallops from the place of the one
    // before: the few come mostly together (a branch put back), so each is placed after a
    // comparison or two instead of a search over all the many, which lie far apart in memory.
    // The rest is copied around them.
    auto from = many.cbegin();
    for (qsizetype entry : few) {
        auto lower = from;
        auto upper = from;
        for (std::ptrdiff_t step = 1; upper != many.cend() && !less(entry, *upper); step *= 2) {
            lower = upper + 1;
            upper = lower + std::min(step, many.cend() - lower);
        }
        const auto to = std::upper_bound(lower, upper, entry, less);
        merged.insert(merged.end(), from, to);
        merged.push_back(entry);
        from = to;
    }
    merged.insert(merged.end(), from, many.cend());
    return merged;
}

void Records::orderRows() {
    order_.clear();
    positionOf_.clear();
    openOrderStale_ = false;
    if (sourceName_ == kCodeOrderSource) {
        sortCodeOrder();
        order_ = codeOrder_;
        positionOf_.assign(rows_.size(), 0);
        for (qsizetype p = 0; p < static_cast<qsizetype>(order_.size()); ++p) {
            positionOf_[static_cast<size_t>(order_[p])] = p;
        }
    } else {
        // Table order is file order; deleted rows stay in it and are skipped.
        order_.resize(rows_.size());
        std::iota(order_.begin(), order_.end(), 0);
    }
    pending_.reset();
    addingNew_ = false;
    position_ = 0;
    skipDeleted();
}

void Records::closeRecords() {
    open_ = false;
    order_.clear();
    positionOf_.clear();
    pending_.reset();
    addingNew_ = false;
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

QVariant Records::value(Column column) const {
    if (pending_) {
        return (*pending_)[static_cast<int>(column)];
    }
    const Row* row = currentRow();
    return row ? rowFor(order_[position_], static_cast<int>(column)).value(static_cast<int>(column))
               : QVariant();
}

QVariant Records::field(Column column) const {
    return value(column);
}

QStringView Records::textView(Column column) const {
    if (pending_) {
        const QVariant& value = (*pending_)[static_cast<int>(column)];
        return value.typeId() == QMetaType::QString
                   ? QStringView(*static_cast<const QString*>(value.constData()))
                   : QStringView();
    }
    const Row* row = currentRow();
    return row ? rowFor(order_[position_], static_cast<int>(column)).view(static_cast<int>(column))
               : QStringView();
}

QString Records::text(Column column) const {
    if (pending_) {
        return (*pending_)[static_cast<int>(column)].toString();
    }
    const Row* row = currentRow();
    if (row == nullptr) {
        return {};
    }
    // A real keeps all its digits in the row; as text it reads as QVariant writes it.
    const int c = static_cast<int>(column);
    rowFor(order_[position_], c);
    return row->isReal(c) ? row->value(c).toString() : row->view(c).toString();
}

QVariant Records::field(const QString& name) const {
    return field(static_cast<Column>(columnIndex(name)));
}

void Records::setField(Column column, const QVariant& value) {
    requireRow("setField");
    if (!pending_) {
        needFacts(*currentRow());
        pending_ = currentRow()->values();
    }
    // Every value typed or imported passes here: the one place a kana with a combining
    // mark is made the precomposed kana.
    (*pending_)[static_cast<int>(column)] = voiced_marks::compose(value);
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

FamilyFile::Statement& Records::updateStatement(quint64 columns) {
    auto found = updateStatements_.find(columns);
    if (found == updateStatements_.end()) {
        QString sql = QStringLiteral("UPDATE \"登録\" SET ");
        bool first = true;
        for (int c = 0; c < kColumnCount; ++c) {
            if ((columns >> c & 1U) != 0) {
                if (!first) {
                    sql += QStringLiteral(", ");
                }
                first = false;
                sql += quoted(columnNames()[c]) + QStringLiteral(" = ?");
            }
        }
        sql += QStringLiteral(" WHERE rowid = ?");
        found = updateStatements_.emplace(columns, &statement(sql)).first;
    }
    found->second->reset();
    return *found->second;
}

FamilyFile::Statement& Records::statement(const QString& sql) const {
    auto found = statements_.find(sql);
    if (found == statements_.end()) {
        found = statements_.emplace(sql, std::make_unique<FamilyFile::Statement>(file_, sql)).first;
    }
    found->second->reset();
    return *found->second;
}

void Records::forgetCode(const QVariant& code, qsizetype row) {
    if (!codeIndexValid_ || code.isNull()) {
        return;
    }
    const QString text = code.toString();
    const auto shared = sharedCodes_.find(text);
    if (shared != sharedCodes_.end()) {
        // Another row holds the code too: the first of those left is the one found.
        std::vector<qsizetype>& holders = shared.value();
        holders.erase(std::remove(holders.begin(), holders.end(), row), holders.end());
        codeIndex_[text] = *std::min_element(holders.begin(), holders.end());
        if (holders.size() == 1) {
            sharedCodes_.erase(shared);
        }
        return;
    }
    const auto found = codeIndex_.constFind(text);
    if (found != codeIndex_.constEnd() && found.value() == row) {
        codeIndex_.erase(found);
    }
}

void Records::shareCode(const QString& code, qsizetype first, qsizetype row) {
    std::vector<qsizetype>& holders = sharedCodes_[code];
    if (holders.empty()) {
        holders.push_back(first);
    }
    holders.push_back(row);
}

void Records::learnCode(const QVariant& code, qsizetype row) {
    if (!codeIndexValid_ || code.isNull()) {
        return;
    }
    const auto found = codeIndex_.find(code.toString());
    if (found == codeIndex_.end()) {
        codeIndex_.insert(code.toString(), row);
        return;
    }
    // Also while a command renumbers: a code stays shared until its old holder moves on.
    shareCode(code.toString(), found.value(), row);
    found.value() = std::min(found.value(), row);
}

void Records::update() {
    if (!pending_) {
        return;
    }
    const Values& values = *pending_;
    const int code = static_cast<int>(Column::Code);
    revision_ = freshRevision();
    if (addingNew_) {
        // Only the columns the file has: an older file reads the others as empty.
        QStringList names;
        QStringList marks;
        for (int c = 0; c < kColumnCount; ++c) {
            if (file_.hasColumn(static_cast<Column>(c))) {
                names.append(quoted(columnNames()[c]));
                marks.append(QStringLiteral("?"));
            }
        }
        FamilyFile::Statement& insert =
            statement(QStringLiteral("INSERT INTO \"登録\" (%1) VALUES (%2)")
                          .arg(names.join(QStringLiteral(", ")), marks.join(QLatin1Char(','))));
        int parameter = 0;
        for (int c = 0; c < kColumnCount; ++c) {
            if (file_.hasColumn(static_cast<Column>(c))) {
                insert.bind(++parameter, values[c]);
            }
        }
        insert.step();
        insert.reset();
        const qint64 rowId = file_.lastInsertRowId();
        rows_.emplace_back(rowId, values);
        ++liveRows_;
        const qsizetype row = static_cast<qsizetype>(rows_.size()) - 1;
        // SQLite gives a new row the rowid after the largest one held, which an undo may
        // have freed while its row stays kept, deleted, in its place.
        if (sortedRows_ == row && (row == 0 || rows_[row - 1].rowId < rowId)) {
            sortedRows_ = row + 1;
        } else {
            laterSlots_[rowId].push_back(row);
        }
        // A dynamic cursor shows a new row at the end of its source and stands on it.
        order_.push_back(row);
        position_ = static_cast<qsizetype>(order_.size()) - 1;
        if (sourceName_ == kCodeOrderSource) {
            positionOf_.push_back(position_);
        }
        unsorted_.push_back(row);
        openOrderStale_ = true;
        noteRelinked(row);
        // The new row comes last in file order: it is found only when its code is not taken.
        learnCode(values[code], row);
    } else {
        const qsizetype rowIndex = order_[position_];
        Row& row = rows_[rowIndex];
        needFacts(rowIndex);
        quint64 changed = 0;
        for (int c = 0; c < kColumnCount; ++c) {
            if (!row.holds(c, values[c])) {
                changed |= quint64{1} << c;
            }
        }
        if (changed != 0) {
            FamilyFile::Statement& update = updateStatement(changed);
            int parameter = 0;
            for (int c = 0; c < kColumnCount; ++c) {
                if ((changed >> c & 1U) != 0) {
                    update.bind(++parameter, values[c]);
                }
            }
            update.bind(++parameter, row.rowId);
            {
                // Whoever records the write need not compare the columns left alone.
                struct Told {
                    TransactionObserver* observer;
                    ~Told() {
                        if (observer != nullptr) {
                            observer->rowUpdating(0);
                        }
                    }
                } told{observer_};
                if (observer_ != nullptr) {
                    observer_->rowUpdating(changed);
                }
                update.step();
            }
            update.reset();
            const bool recoded = (changed >> code & 1U) != 0;
            if (recoded) {
                forgetCode(row.value(code), rowIndex);
            }
            if ((changed & kLinkColumns) != 0) {
                noteRelinked(rowIndex);
            }
            row.assign(values, changed);
            if (recoded) {
                unsorted_.push_back(rowIndex);
                openOrderStale_ = true;
                learnCode(values[code], rowIndex);
            }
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
    FamilyFile::Statement& remove =
        statement(QStringLiteral("DELETE FROM \"登録\" WHERE rowid = ?"));
    remove.bind(1, row->rowId);
    remove.step();
    remove.reset();
    const qsizetype rowIndex = order_[position_];
    rows_[rowIndex].deleted = true;
    deletedSince_.push_back(rowIndex);
    noteRelinked(rowIndex);
    --liveRows_;
    revision_ = freshRevision();
    pending_.reset();
    forgetCode(rows_[rowIndex].value(kCode), rowIndex);
}

bool Records::rebuildCodeIndex(const ProgressStep& progress) {
    codeIndex_.clear();
    codeIndex_.reserve(liveRows_);
    sharedCodes_.clear();
    ProgressTicker ticker(progress, static_cast<qint64>(rows_.size()));
    for (qsizetype r = 0; r < static_cast<qsizetype>(rows_.size()); ++r) {
        if (!ticker.tick(r)) {
            codeIndex_.clear();
            return false;
        }
        const Row& row = rows_[r];
        if (row.deleted || row.isNull(kCode)) {
            continue;
        }
        // The first row in file order wins for a duplicated code.
        const QString code = row.view(kCode).toString();
        if (const auto found = codeIndex_.constFind(code); found == codeIndex_.constEnd()) {
            codeIndex_.insert(code, r);
        } else {
            shareCode(code, found.value(), r);
        }
    }
    codeIndexValid_ = true;
    return true;
}

bool Records::locateCode(const QString& code) {
    pending_.reset();
    addingNew_ = false;
    const auto notFound = [this] {
        position_ = static_cast<qsizetype>(order_.size());
        return false;
    };
    if (!open_) {
        return notFound();
    }
    if (!codeIndexValid_) {
        rebuildCodeIndex();
    }
    if (!sharedCodes_.isEmpty() && sourceName_ == kCodeOrderSource && openOrderStale_) {
        // Rows re-coded while this order was open keep their old places: with two holders of
        // a code, which one a scan meets first is decided by walking, as the scan would.
        for (qsizetype p = 0; p < static_cast<qsizetype>(order_.size()); ++p) {
            const Row& row = rows_[order_[p]];
            if (!row.deleted && !row.isNull(kCode) && row.view(kCode) == code) {
                position_ = p;
                return true;
            }
        }
        return notFound();
    }
    const auto found = codeIndex_.constFind(code);
    if (found == codeIndex_.constEnd()) {
        return notFound();
    }
    const qsizetype row = found.value();
    position_ = sourceName_ == kCodeOrderSource ? positionOf_[static_cast<size_t>(row)] : row;
    return true;
}

int Records::rowCount() const {
    return static_cast<int>(liveRows_);
}

bool Records::anyCodeStartsWith(QStringView prefix) const {
    return std::any_of(rows_.begin(), rows_.end(), [&](const Row& row) {
        return !row.deleted && row.view(kCode).startsWith(prefix);
    });
}

bool Records::reloadAfterFailure(const ProgressStep& progress) {
    const QString source = sourceName_;
    const bool wasOpen = open_;
    rowsLost_ = false;
    // Rows half read are no rows: whatever the progress answers, the reading goes on.
    const ProgressStep carryOn =
        !progress ? ProgressStep() : [&progress](qint64 done, qint64 total) {
            progress(done, total);
            return true;
        };
    try {
        loadRows(carryOn);
    } catch (const StoreError&) {
        // Unreadable right after a failed write: show nothing rather than rows that may
        // not be in the file, and say so to whoever asks.
        markRowsLost();
    }
    if (wasOpen) {
        openRecords(source);
    }
    return !rowsLost_;
}

std::vector<qsizetype> Records::slotsWithId(qint64 rowId) const {
    std::vector<qsizetype> places;
    const auto sortedEnd = rows_.begin() + sortedRows_;
    const auto at = std::lower_bound(rows_.begin(), sortedEnd, rowId,
                                     [](const Row& row, qint64 id) { return row.rowId < id; });
    if (at != sortedEnd && at->rowId == rowId) {
        places.push_back(at - rows_.begin());
    }
    if (const auto later = laterSlots_.find(rowId); later != laterSlots_.end()) {
        places.insert(places.end(), later->second.begin(), later->second.end());
    }
    return places;
}

bool Records::inFileOrder(qsizetype index) const {
    const qint64 rowId = rows_[static_cast<size_t>(index)].rowId;
    for (qsizetype before = index - 1; before >= 0; --before) {
        if (!rows_[static_cast<size_t>(before)].deleted) {
            if (rows_[static_cast<size_t>(before)].rowId >= rowId) {
                return false;
            }
            break;
        }
    }
    for (auto after = static_cast<size_t>(index) + 1; after < rows_.size(); ++after) {
        if (!rows_[after].deleted) {
            return rows_[after].rowId > rowId;
        }
    }
    return true;
}

bool Records::reloadRows(const std::vector<qint64>& rowIds, const ProgressStep& progress) {
    // Each row is read into the slot that shows it now, or for a row the file holds again
    // into a slot kept for its rowid; a rowid with no slot, or shown twice, leaves no place
    // to read the row into.
    std::vector<qsizetype> indexes;
    indexes.reserve(rowIds.size());
    for (const qint64 rowId : rowIds) {
        const std::vector<qsizetype> places = slotsWithId(rowId);
        std::vector<qsizetype> live;
        std::copy_if(places.begin(), places.end(), std::back_inserter(live),
                     [this](qsizetype slot) { return !rows_[static_cast<size_t>(slot)].deleted; });
        if (places.empty() || live.size() > 1) {
            return reloadAfterFailure(progress);
        }
        indexes.push_back(live.empty() ? places.front() : live.front());
    }
    std::vector<qsizetype> cameBack;
    try {
        FamilyFile::Statement& select = statement(
            QStringLiteral("SELECT rowid, %1, %2 FROM \"登録\" WHERE rowid = ?")
                .arg(file_.selectColumnList(coreColumns()), file_.selectColumnList(factColumns())));
        revision_ = freshRevision();
        for (const qsizetype index : indexes) {
            Row& row = rows_[index];
            const bool wasShown = !row.deleted;
            if (wasShown) {
                forgetCode(row.value(kCode), index);
                row.deleted = true;
                deletedSince_.push_back(index);
                --liveRows_;
            }
            noteRelinked(index);
            select.reset();
            select.bind(1, row.rowId);
            if (select.step()) {
                row.read(select, 1, true);
                row.deleted = false;
                ++liveRows_;
                learnCode(row.value(kCode), index);
                if (!wasShown) {
                    cameBack.push_back(index);
                }
            }
            unsorted_.push_back(index);
            openOrderStale_ = true;
        }
        select.reset();
    } catch (const StoreError&) {
        return reloadAfterFailure(progress);
    }
    // A row back in a slot out of file order would be walked out of turn: read every row.
    if (!std::all_of(cameBack.begin(), cameBack.end(),
                     [this](qsizetype index) { return inFileOrder(index); })) {
        return reloadAfterFailure(progress);
    }
    // The views search the code order for what came back next.
    sortCodeOrder();
    if (open_) {
        openRecords(sourceName_);
    }
    return true;
}

Records::Transaction::Transaction(Records& records) : records_(records) {
    records_.file_.execute(QStringLiteral("BEGIN IMMEDIATE"));
    if (records_.observer_ != nullptr) {
        records_.observer_->transactionStarted();
    }
}

void Records::Transaction::commit() {
    const auto ended = [this](TransactionObserver::Ending ending) {
        if (records_.observer_ != nullptr) {
            records_.observer_->transactionEnded(ending);
        }
    };
    // Outside the try: what the observer refuses is rolled back like a failed command.
    if (records_.observer_ != nullptr) {
        records_.observer_->transactionCommitting();
    }
    try {
        records_.file_.execute(QStringLiteral("COMMIT"));
        done_ = true;
        ended(TransactionObserver::Ending::Committed);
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
        std::vector<Row> intended;
        for (const Row& row : records_.rows_) {
            if (!row.deleted) {
                intended.push_back(row);
            }
        }
        if (!records_.reloadAfterFailure()) {
            ended(TransactionObserver::Ending::Unknown);
            throw StoreError(error.message(), StoreError::Effect::Unknown);
        }
        bool applied = intended.size() == records_.rows_.size();
        for (size_t i = 0; applied && i < intended.size(); ++i) {
            const Row& row = records_.rows_[i];
            applied = row.rowId == intended[i].rowId;
            // Facts never read were never written through the cursor.
            for (int c = 0; applied && c < kColumnCount; ++c) {
                if (!isFact(c) || intended[i].hasFacts()) {
                    applied = sameValue(records_.rowFor(static_cast<qsizetype>(i), c).value(c),
                                        intended[i].value(c));
                }
            }
        }
        ended(applied ? TransactionObserver::Ending::Committed
                      : TransactionObserver::Ending::RolledBack);
        throw StoreError(error.message(),
                         applied ? StoreError::Effect::Applied : StoreError::Effect::NotApplied);
    }
}

Records::Transaction::~Transaction() {
    if (done_) {
        return;
    }
    // Runs while a command's failure unwinds: nothing may escape from here.
    try {
        records_.file_.execute(QStringLiteral("ROLLBACK"));
    } catch (const StoreError&) {
        // SQLite rolls back by itself when a statement fails badly; nothing left to undo.
    }
    try {
        if (records_.observer_ != nullptr) {
            records_.observer_->transactionEnded(TransactionObserver::Ending::RolledBack);
        }
        // The file is back as it was; so must be the rows the cursor shows.
        records_.reloadAfterFailure();
    } catch (...) {
        records_.markRowsLost();
    }
}

qint64 Records::RowView::rowId() const {
    return records_.rows_[static_cast<std::size_t>(index_)].rowId;
}

QStringView Records::RowView::text(Column column) const {
    return records_.rowFor(index_, static_cast<int>(column)).view(static_cast<int>(column));
}

QVariant Records::RowView::value(Column column) const {
    return records_.rowFor(index_, static_cast<int>(column)).value(static_cast<int>(column));
}

bool Records::RowView::isNull(Column column) const {
    return records_.rowFor(index_, static_cast<int>(column)).isNull(static_cast<int>(column));
}

void Records::forEachRowInCodeOrder(const std::function<void(const RowView&)>& visit) const {
    // The kept order serves as it is, or put right in a copy: the cursor may walk it now.
    const bool kept = codeOrderValid_ && unsorted_.empty() &&
                      static_cast<qsizetype>(codeOrder_.size()) == liveRows_;
    std::vector<qsizetype> merged;
    if (!codeOrderValid_) {
        for (qsizetype row = 0; row < static_cast<qsizetype>(rows_.size()); ++row) {
            if (!rows_[row].deleted) {
                merged.push_back(row);
            }
        }
        std::sort(merged.begin(), merged.end(),
                  [this](qsizetype a, qsizetype b) { return codeLess(a, b); });
    } else if (!kept) {
        merged = mergedCodeOrder();
    }
    for (const qsizetype row : kept ? codeOrder_ : merged) {
        visit(RowView(*this, row));
    }
}

void Records::forEachRowWithCodePrefix(QStringView prefix,
                                       const std::function<void(const RowView&)>& visit) const {
    // Rows deleted since keep their place (and are passed over); rows added or re-coded wait
    // for theirs, and then the kept order cannot be searched.
    if (!codeOrderValid_ || !unsorted_.empty()) {
        forEachRowInCodeOrder([&](const RowView& row) {
            if (row.text(Column::Code).startsWith(prefix)) {
                visit(row);
            }
        });
        return;
    }
    // Codes with the prefix follow one another in code order (null codes come first).
    const auto first =
        std::partition_point(codeOrder_.begin(), codeOrder_.end(), [&](qsizetype row) {
            const Row& r = rows_[row];
            return r.isNull(kCode) || compareInCodePointOrder(r.view(kCode), prefix) < 0;
        });
    for (auto at = first; at != codeOrder_.end(); ++at) {
        const Row& r = rows_[*at];
        if (r.deleted) {
            continue;
        }
        if (r.isNull(kCode) || !r.view(kCode).startsWith(prefix)) {
            break;
        }
        visit(RowView(*this, *at));
    }
}

void Records::noteRelinked(qsizetype row) {
    // Nothing to keep before the link order is first asked for.
    if (linkOrderValid_) {
        relinked_.push_back(row);
    }
}

QStringView Records::linkText(qsizetype entry) const {
    return rows_[static_cast<size_t>(entry / 16)].view(
        static_cast<int>(spouseCodeColumn(static_cast<int>(entry % 16))));
}

bool Records::linkLess(qsizetype a, qsizetype b) const {
    const int order = compareInCodePointOrder(linkText(a), linkText(b));
    return order != 0 ? order < 0 : a < b;
}

void Records::addLinkEntries(qsizetype row, std::vector<qsizetype>& entries) const {
    const Row& kept = rows_[static_cast<size_t>(row)];
    for (int slot = 1; slot <= lineage::kSpouseSlots; ++slot) {
        if (!kept.view(static_cast<int>(spouseCodeColumn(slot))).isEmpty()) {
            entries.push_back(row * 16 + slot);
        }
    }
}

void Records::sortLinkOrder() {
    const auto less = [this](qsizetype a, qsizetype b) { return linkLess(a, b); };
    if (!linkOrderValid_) {
        buildLinkOrder();
        return;
    }
    if (relinked_.empty()) {
        return;
    }
    std::sort(relinked_.begin(), relinked_.end());
    relinked_.erase(std::unique(relinked_.begin(), relinked_.end()), relinked_.end());
    std::vector<qsizetype> fresh;
    for (qsizetype row : relinked_) {
        if (!rows_[static_cast<size_t>(row)].deleted) {
            addLinkEntries(row, fresh);
        }
    }
    std::sort(fresh.begin(), fresh.end(), less);
    std::vector<char> relinked(rows_.size(), 0);
    for (qsizetype row : relinked_) {
        relinked[static_cast<size_t>(row)] = 1;
    }
    std::erase_if(linkOrder_, [&relinked](qsizetype entry) {
        return relinked[static_cast<size_t>(entry / 16)] != 0;
    });
    linkOrder_ = mergedWithFew(linkOrder_, fresh, less);
    relinked_.clear();
}

void Records::buildLinkOrder() {
    // Nearly every link names a row's code, whose place in the code order is known: links
    // are put in that order by counting, without comparing texts (a sort comparing them
    // reads rows scattered over memory, ten times slower). Links that name no row are
    // sorted among themselves and merged in.
    sortCodeOrder();
    if (!codeIndexValid_) {
        rebuildCodeIndex();
    }
    std::vector<qint32> place(rows_.size(), 0);
    for (size_t p = 0; p < codeOrder_.size(); ++p) {
        place[static_cast<size_t>(codeOrder_[p])] = static_cast<qint32>(p);
    }
    std::vector<std::pair<qint32, qsizetype>> named; // (place of the named row, entry)
    std::vector<qsizetype> unnamed;
    std::vector<qsizetype> entries;
    for (qsizetype row = 0; row < static_cast<qsizetype>(rows_.size()); ++row) {
        if (rows_[static_cast<size_t>(row)].deleted) {
            continue;
        }
        entries.clear();
        addLinkEntries(row, entries);
        for (qsizetype entry : entries) {
            const QStringView link = linkText(entry);
            const auto found = codeIndex_.constFind(QString::fromRawData(link.data(), link.size()));
            if (found == codeIndex_.constEnd()) {
                unnamed.push_back(entry);
            } else {
                named.emplace_back(place[static_cast<size_t>(found.value())], entry);
            }
        }
    }
    // Counting by place keeps each place's entries in file order, as ties are ordered.
    std::vector<qint32> starts(codeOrder_.size() + 1, 0);
    for (const auto& [at, entry] : named) {
        ++starts[static_cast<size_t>(at) + 1];
    }
    std::partial_sum(starts.begin(), starts.end(), starts.begin());
    std::vector<qsizetype> ordered(named.size());
    for (const auto& [at, entry] : named) {
        ordered[static_cast<size_t>(starts[static_cast<size_t>(at)]++)] = entry;
    }
    const auto less = [this](qsizetype a, qsizetype b) { return linkLess(a, b); };
    std::sort(unnamed.begin(), unnamed.end(), less);
    linkOrder_ = mergedWithFew(ordered, unnamed, less);
    relinked_.clear();
    linkOrderValid_ = true;
}

void Records::forEachRowHolding(const QStringList& texts,
                                const std::function<void(const RowView&)>& visit) {
    if (texts.isEmpty() || std::any_of(texts.cbegin(), texts.cend(),
                                       [](const QString& text) { return text.isEmpty(); })) {
        forEachRow(visit);
        return;
    }
    sortCodeOrder();
    sortLinkOrder();
    std::vector<qsizetype> holders;
    code_holders::forEachHolder(
        codeOrder_, [this](qsizetype row) { return rows_[static_cast<size_t>(row)].view(kCode); },
        texts, [&holders](qsizetype row) { holders.push_back(row); });
    code_holders::forEachHolder(
        linkOrder_, [this](qsizetype entry) { return linkText(entry); }, texts,
        [&holders](qsizetype entry) { holders.push_back(entry / 16); });
    std::sort(holders.begin(), holders.end());
    holders.erase(std::unique(holders.begin(), holders.end()), holders.end());
    for (qsizetype row : holders) {
        if (!rows_[static_cast<size_t>(row)].deleted) {
            visit(RowView(*this, row));
        }
    }
}

void Records::forEachRowLinkingTo(const QStringList& codes,
                                  const std::function<void(const RowView&)>& visit) {
    sortLinkOrder();
    std::vector<qsizetype> linking;
    for (const QString& code : codes) {
        const auto first =
            std::partition_point(linkOrder_.begin(), linkOrder_.end(), [&](qsizetype entry) {
                return compareInCodePointOrder(linkText(entry), code) < 0;
            });
        for (auto at = first; at != linkOrder_.end() && linkText(*at) == code; ++at) {
            linking.push_back(*at / 16);
        }
    }
    std::sort(linking.begin(), linking.end());
    linking.erase(std::unique(linking.begin(), linking.end()), linking.end());
    for (qsizetype row : linking) {
        visit(RowView(*this, row));
    }
}

void Records::moveToRow(qsizetype index) {
    Q_ASSERT(open_ && sourceName_ == kTableSource);
    // In table order a row's position is its index.
    position_ = index;
    pending_.reset();
    addingNew_ = false;
}

std::optional<Records::RowView> Records::rowWithCode(const QString& code) const {
    if (code.isEmpty()) {
        return std::nullopt;
    }
    if (codeIndexValid_) {
        const auto found = codeIndex_.constFind(code);
        if (found == codeIndex_.constEnd()) {
            return std::nullopt;
        }
        return RowView(*this, found.value());
    }
    // Equal codes stand in file order in the code order.
    std::optional<RowView> first;
    forEachRowWithCodePrefix(code, [&](const RowView& row) {
        if (!first && row.text(Column::Code) == code) {
            first.emplace(row);
        }
    });
    return first;
}

std::optional<Records::RowView> Records::rowWithId(qint64 rowId) const {
    for (const qsizetype slot : slotsWithId(rowId)) {
        if (!rows_[static_cast<size_t>(slot)].deleted) {
            return RowView(*this, slot);
        }
    }
    return std::nullopt;
}

void Records::forEachRow(const std::function<void(const RowView&)>& visit) const {
    for (std::size_t index = 0; index < rows_.size(); ++index) {
        if (!rows_[index].deleted) {
            visit(RowView(*this, static_cast<qsizetype>(index)));
        }
    }
}
