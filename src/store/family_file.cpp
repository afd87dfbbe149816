#include "store/family_file.h"

#include "store/change_log_tables.h"
#include "store/distinct_persons.h"
#include "store/family_file_set.h"
#include "store/person_columns.h"
#include "store/sharing_tables.h"
#include "store/source_tables.h"
#include "store/store_error.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSet>
#include <QUuid>
#include <array>
#include <sqlite3.h>
#include <unistd.h>

namespace {

QString quoted(const QString& name) {
    return QLatin1Char('"') + name + QLatin1Char('"');
}

QString nameOf(const QString& path) {
    return QFileInfo(path).fileName();
}

QString refusal(const QString& path, const QString& reason) {
    return QStringLiteral("家系図ファイル [ %1 ] を開けません。\r\n%2").arg(nameOf(path), reason);
}

// Refuses a folder and a missing file, and reads the first bytes without opening the file as a
// database, so that a foreign file is recognised before SQLite touches it.
void checkFileKind(const QString& path) {
    if (QFileInfo(path).isDir()) {
        throw StoreError(
            refusal(path, QStringLiteral("フォルダです。家系図ファイルではありません。")));
    }
    if (!QFileInfo(path).isFile()) {
        throw StoreError(refusal(path, QStringLiteral("ファイルが見つかりません。")));
    }
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        throw StoreError(refusal(path, QStringLiteral("ファイルを読み込めません。")));
    }
    const QByteArray head = file.read(32);
    if (head.startsWith(QByteArray("SQLite format 3\0", 16))) {
        return;
    }
    if (head.mid(4, 15) == QByteArray("Standard Jet DB") ||
        head.mid(4, 15) == QByteArray("Standard ACE DB")) {
        throw StoreError(refusal(
            path, QStringLiteral("Microsoft Access 形式のファイルです。このプログラムで作成した"
                                 "家系図ファイルだけを開くことができます。")));
    }
    throw StoreError(refusal(path, QStringLiteral("家系図ファイルではありません。")));
}

StoreError readOnlyRefusal(const QString& path) {
    return StoreError(refusal(path, QStringLiteral("読み取り専用のため、変更を保存できません。"
                                                   "書き込みを許可してから開いてください。")));
}

StoreError inUseRefusal(const QString& path) {
    return StoreError(
        refusal(path, QStringLiteral("他のプログラムが使用中です。"
                                     "そのプログラムを終了してから開いてください。")));
}

StoreError damagedRefusal(const QString& path) {
    return StoreError(refusal(
        path, QStringLiteral("ファイルが壊れています。バックアップから回復してください。")));
}

void checkWritable(const QString& path) {
    const QFileInfo info(path);
    if (!info.isWritable() || !QFileInfo(info.absolutePath()).isWritable()) {
        throw readOnlyRefusal(path);
    }
}

QString schemaSql() {
    QStringList columns;
    for (const QString& name : columnNames()) {
        const bool isId = name == columnName(Column::Id);
        columns.append(quoted(name) +
                       (isId ? QStringLiteral(" INTEGER") : QStringLiteral(" TEXT")));
    }
    // The source tables first: the person rows then end the file, as in every family file
    // written before them, and a file cut short loses rows, which the opening check sees.
    return QStringLiteral("%1%5%6CREATE TABLE \"登録\" (%2);"
                          "CREATE VIEW \"当事者クエリー\" AS SELECT * FROM \"登録\" "
                          "ORDER BY \"当事者\";"
                          "CREATE INDEX %3 ON \"登録\" (\"当事者\");"
                          "PRAGMA user_version = %4;")
        .arg(source_tables::createSql(), columns.join(QStringLiteral(", ")), quoted(kCodeIndexName))
        .arg(kFamilySchemaVersion)
        .arg(change_log_tables::createSql())
        .arg(distinct_persons::createSql() + QLatin1Char(';') + sharing_tables::createSql() +
             QLatin1Char(';'));
}

} // namespace

QString quotedColumnList() {
    QStringList names;
    for (const QString& name : columnNames()) {
        names.append(quoted(name));
    }
    return names.join(QStringLiteral(", "));
}

void FamilyFile::checkIntact(FamilyFile& file, const QString& path) {
    try {
        Statement check(file, QStringLiteral("PRAGMA quick_check"));
        if (!check.step() || check.column(0).toString() != QStringLiteral("ok")) {
            throw StoreError(QString());
        }
    } catch (const StoreError&) {
        throw damagedRefusal(path);
    }
}

namespace {

// Beside the family file while a program has it open for editing; a clean close removes it.
// Found by the next opening, it says the family was not closed cleanly (a crash, a kill, a
// power cut), and the file is checked before it is used. It is written only once the file's
// lock is held, so a program refused the family never touches it, and it holds a token of its
// own opening, so only the opening that wrote it takes it away.
QString crashMarkerPath(const QString& path) {
    return path + QStringLiteral("-open");
}

// Writes the marker, synced, and returns its token; empty when it could not be written (the
// next opening then cannot tell a crash, which costs nothing but the check it saves).
QByteArray writeCrashMarker(const QString& path) {
    const QByteArray token = QByteArray::number(QCoreApplication::applicationPid()) + ' ' +
                             QUuid::createUuid().toByteArray(QUuid::WithoutBraces);
    QFile marker(crashMarkerPath(path));
    if (!marker.open(QIODevice::WriteOnly | QIODevice::Truncate) ||
        marker.write(token) != token.size() || !marker.flush() || ::fsync(marker.handle()) != 0) {
        return {};
    }
    return token;
}

void removeCrashMarker(const QString& path, const QByteArray& token) {
    QFile marker(crashMarkerPath(path));
    if (marker.open(QIODevice::ReadOnly) && marker.readAll() == token) {
        marker.close();
        marker.remove();
    }
}

// What a previous opening left that says it did not end cleanly: its marker, a hot rollback
// journal or a write-ahead log with pages not yet in the file. Looked at before SQLite opens
// the file, which would put a hot journal back and leave no trace of it.
bool leftUnclean(const QString& path) {
    const QFileInfo info(path);
    return QFileInfo::exists(crashMarkerPath(path)) ||
           family_file_set::hasPendingPages(info.absolutePath(), info.fileName());
}

void checkLength(FamilyFile& file, const QString& path) {
    // What the file's header says it holds against what the disk holds: a file cut short (a
    // copy stopped part way) is found at once, without reading every page.
    qint64 pages = 0;
    qint64 pageSize = 0;
    try {
        FamilyFile::Statement count(file, QStringLiteral("PRAGMA page_count"));
        pages = count.step() ? count.columnInt(0) : 0;
        FamilyFile::Statement size(file, QStringLiteral("PRAGMA page_size"));
        pageSize = size.step() ? size.columnInt(0) : 0;
    } catch (const StoreError&) {
        throw damagedRefusal(path);
    }
    if (QFileInfo(path).size() < pages * pageSize) {
        throw damagedRefusal(path);
    }
}

} // namespace

FamilyFile FamilyFile::connect(const QString& path, int openFlags) {
    sqlite3* db = nullptr;
    const int rc = sqlite3_open_v2(QFile::encodeName(path).constData(), &db,
                                   openFlags | SQLITE_OPEN_NOMUTEX, nullptr);
    FamilyFile file(db, path);
    if (rc != SQLITE_OK) {
        throw StoreError(refusal(path, QStringLiteral("ファイルを開けませんでした。")));
    }
    sqlite3_extended_result_codes(db, 1);
    sqlite3_busy_timeout(db, 1000);
    return file;
}

FamilyFile FamilyFile::open(const QString& path) {
    checkFileKind(path);
    checkWritable(path);
    const bool unclean = leftUnclean(path);
    FamilyFile file = connect(path, SQLITE_OPEN_READWRITE);
    sqlite3* db = file.db_;

    // Take the write lock before reading anything, so that a read-only medium or another
    // user shows up here, not in the middle of the first command. In the normal locking mode
    // a refused attempt lets go of its read lock while it waits: of two programs starting
    // together, one gets the file and the other is told it is in use, never both.
    const int lockRc = sqlite3_exec(db, "BEGIN EXCLUSIVE", nullptr, nullptr, nullptr);
    if (lockRc != SQLITE_OK) {
        const int code = lockRc & 0xff;
        if (code == SQLITE_READONLY) {
            throw readOnlyRefusal(path);
        }
        if (code == SQLITE_BUSY || code == SQLITE_LOCKED) {
            throw inUseRefusal(path);
        }
        if (code == SQLITE_NOTADB || code == SQLITE_CORRUPT) {
            throw damagedRefusal(path);
        }
        throw StoreError(refusal(path, QStringLiteral("ファイルに書き込めません。")));
    }
    try {
        // Held until the file is closed: a second program (or a second window of this one)
        // is refused instead of overwriting edits it cannot see.
        file.execute(QStringLiteral("PRAGMA locking_mode = EXCLUSIVE"));
    } catch (const StoreError&) {
        throw damagedRefusal(path);
    }
    // SQLite's whole-file check reads every page: only after an opening that did not end
    // cleanly. A damaged page met later is reported as damage all the same (fail()).
    if (unclean) {
        checkIntact(file, path);
    }
    checkLength(file, path);
    checkColumns(file);
    // Ends the read-only transaction; the exclusive lock stays until the file is closed.
    file.execute(QStringLiteral("COMMIT"));
    file.markerToken_ = writeCrashMarker(path);
    return file;
}

FamilyFile FamilyFile::openForReading(const QString& path) {
    checkFileKind(path);
    const bool unclean = leftUnclean(path);
    FamilyFile file = connect(path, SQLITE_OPEN_READONLY);
    sqlite3* db = file.db_;
    // The first read meets a family another program holds, and a write of another program
    // cut short: its journal would have to be rolled back, which a reader must not do.
    const int readRc =
        sqlite3_exec(db, "BEGIN; SELECT count(*) FROM sqlite_master", nullptr, nullptr, nullptr);
    if (readRc != SQLITE_OK) {
        const int code = readRc & 0xff;
        if (code == SQLITE_BUSY || code == SQLITE_LOCKED) {
            throw inUseRefusal(path);
        }
        if (code == SQLITE_READONLY) {
            throw StoreError(refusal(
                path, QStringLiteral("前回の書き込みが途中で止まった跡があります。一度ケイフナで"
                                     "開いて元に戻してから、もう一度行ってください。")));
        }
        throw damagedRefusal(path);
    }
    // A reader leaves a marker where it found it: the next opening for editing checks too.
    if (unclean) {
        checkIntact(file, path);
    }
    checkLength(file, path);
    checkColumns(file);
    file.execute(QStringLiteral("COMMIT"));
    return file;
}

void FamilyFile::checkColumns(FamilyFile& file) {
    file.readColumns();
    // The columns added since are filled in by the migration when the family is opened for
    // editing; the first program's columns must all be there.
    for (int c = 0; c < kBaseColumnCount; ++c) {
        if (!file.hasColumn(static_cast<Column>(c))) {
            throw StoreError(
                refusal(file.path(), QStringLiteral("家系図の表「登録」に列「%1」がありません。")
                                         .arg(columnNames()[c])));
        }
    }
}

void FamilyFile::writeTemplate(const QString& path) {
    // Build the database in a scratch file beside the target, then move it into place.
    const QString scratch = path + QStringLiteral(".tmp");
    QFile::remove(scratch);
    sqlite3* db = nullptr;
    int rc = sqlite3_open_v2(QFile::encodeName(scratch).constData(), &db,
                             SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE, nullptr);
    bool ok = rc == SQLITE_OK;
    if (ok) {
        const QString sql =
            QStringLiteral("BEGIN;") + schemaSql() +
            QStringLiteral("INSERT INTO \"登録\" (\"当事者\", \"氏名(姓)\", \"名\", "
                           "\"ID\") VALUES ('A01', '-', '-', 1);"
                           "INSERT INTO \"家系情報\" (\"項目\", \"値\") VALUES ('%1', '%2');"
                           "COMMIT;")
                .arg(change_log_tables::kFamilyIdKey,
                     QUuid::createUuid().toString(QUuid::WithoutBraces));
        ok = sqlite3_exec(db, sql.toUtf8().constData(), nullptr, nullptr, nullptr) == SQLITE_OK;
    }
    sqlite3_close(db);
    if (!ok || !QFile::rename(scratch, path)) {
        QFile::remove(scratch);
        throw StoreError(
            QStringLiteral("雛形ファイル [ %1 ] を作成できませんでした。").arg(nameOf(path)));
    }
}

void FamilyFile::readColumns() {
    QSet<QString> present;
    Statement info(*this, QStringLiteral("PRAGMA table_info(\"登録\")"));
    while (info.step()) {
        present.insert(info.column(1).toString());
    }
    columns_ = 0;
    for (int c = 0; c < kColumnCount; ++c) {
        if (present.contains(columnNames()[c])) {
            columns_ |= quint64{1} << c;
        }
    }
}

QString FamilyFile::selectColumnList() const {
    std::array<Column, kColumnCount> all{};
    for (int c = 0; c < kColumnCount; ++c) {
        all[static_cast<size_t>(c)] = static_cast<Column>(c);
    }
    return selectColumnList(all);
}

QString FamilyFile::selectColumnList(std::span<const Column> columns) const {
    QStringList names;
    for (const Column column : columns) {
        names.append(hasColumn(column) ? quoted(columnName(column)) : QStringLiteral("NULL"));
    }
    return names.join(QStringLiteral(", "));
}

FamilyFile::FamilyFile(FamilyFile&& other) noexcept
    : db_(std::exchange(other.db_, nullptr)), path_(std::move(other.path_)),
      columns_(other.columns_), markerToken_(std::exchange(other.markerToken_, {})) {}

FamilyFile& FamilyFile::operator=(FamilyFile&& other) noexcept {
    if (this != &other) {
        close();
        db_ = std::exchange(other.db_, nullptr);
        path_ = std::move(other.path_);
        columns_ = other.columns_;
        markerToken_ = std::exchange(other.markerToken_, {});
    }
    return *this;
}

FamilyFile::~FamilyFile() {
    close();
}

// close_v2: a statement a cursor still holds neither keeps the file open nor fails the close;
// the connection goes when its last statement is finalised. A transaction still open is
// rolled back by SQLite from its journal; the marker then stays, and the next opening checks.
void FamilyFile::close() noexcept {
    if (db_ == nullptr) {
        return;
    }
    const bool clean = sqlite3_get_autocommit(db_) != 0;
    const bool closed = sqlite3_close_v2(db_) == SQLITE_OK;
    db_ = nullptr;
    if (clean && closed && !markerToken_.isEmpty()) {
        removeCrashMarker(path_, markerToken_);
    }
    markerToken_.clear();
}

void FamilyFile::fail(const QString& what) const {
    const int code = sqlite3_errcode(db_) & 0xff;
    if (code == SQLITE_CORRUPT || code == SQLITE_NOTADB) {
        throw StoreError(QStringLiteral("家系図ファイル [ %1 ] が壊れています。バックアップから"
                                        "回復してください。")
                             .arg(nameOf(path_)));
    }
    throw StoreError(QStringLiteral("家系図ファイル [ %1 ] の%2に失敗しました。\r\n(%3)")
                         .arg(nameOf(path_), what, QString::fromUtf8(sqlite3_errmsg(db_))));
}

void FamilyFile::execute(const QString& sql, const QVariantList& parameters) {
    Statement statement(*this, sql);
    for (int i = 0; i < parameters.size(); ++i) {
        statement.bind(i + 1, parameters[i]);
    }
    while (statement.step()) {
    }
}

qint64 FamilyFile::lastInsertRowId() const {
    return sqlite3_last_insert_rowid(db_);
}

bool FamilyFile::inTransaction() const {
    return sqlite3_get_autocommit(db_) == 0;
}

FamilyFile::Statement::Statement(FamilyFile& file, const QString& sql) : file_(file) {
    const QByteArray utf8 = sql.toUtf8();
    if (sqlite3_prepare_v2(file_.db_, utf8.constData(), static_cast<int>(utf8.size()), &statement_,
                           nullptr) != SQLITE_OK) {
        file_.fail(QStringLiteral("読み書き"));
    }
}

FamilyFile::Statement::~Statement() {
    sqlite3_finalize(statement_);
}

void FamilyFile::Statement::bind(int index, const QVariant& value) {
    int rc = SQLITE_OK;
    if (value.isNull()) {
        rc = sqlite3_bind_null(statement_, index);
    } else if (value.typeId() == QMetaType::QString) {
        const QByteArray utf8 = value.toString().toUtf8();
        rc = sqlite3_bind_text(statement_, index, utf8.constData(), static_cast<int>(utf8.size()),
                               SQLITE_TRANSIENT);
    } else if (value.typeId() == QMetaType::Double || value.typeId() == QMetaType::Float) {
        rc = sqlite3_bind_double(statement_, index, value.toDouble());
    } else {
        rc = sqlite3_bind_int64(statement_, index, value.toLongLong());
    }
    if (rc != SQLITE_OK) {
        file_.fail(QStringLiteral("読み書き"));
    }
}

bool FamilyFile::Statement::step() {
    const int rc = sqlite3_step(statement_);
    if (rc == SQLITE_ROW) {
        return true;
    }
    if (rc == SQLITE_DONE) {
        return false;
    }
    file_.fail(QStringLiteral("書き込み"));
}

void FamilyFile::Statement::reset() {
    sqlite3_reset(statement_);
    sqlite3_clear_bindings(statement_);
}

QVariant FamilyFile::Statement::column(int index) const {
    switch (sqlite3_column_type(statement_, index)) {
    case SQLITE_NULL:
        return {};
    case SQLITE_INTEGER:
        return QVariant::fromValue<qlonglong>(sqlite3_column_int64(statement_, index));
    case SQLITE_FLOAT:
        return sqlite3_column_double(statement_, index);
    default: {
        const auto* text = reinterpret_cast<const char*>(sqlite3_column_text(statement_, index));
        return QString::fromUtf8(text, sqlite3_column_bytes(statement_, index));
    }
    }
}

qint64 FamilyFile::Statement::columnInt(int index) const {
    return sqlite3_column_int64(statement_, index);
}

FamilyFile::Statement::Type FamilyFile::Statement::columnType(int index) const {
    switch (sqlite3_column_type(statement_, index)) {
    case SQLITE_NULL:
        return Type::Null;
    case SQLITE_INTEGER:
        return Type::Integer;
    case SQLITE_FLOAT:
        return Type::Real;
    default:
        return Type::Text;
    }
}

QByteArrayView FamilyFile::Statement::columnUtf8(int index) const {
    const auto* text = reinterpret_cast<const char*>(sqlite3_column_text(statement_, index));
    return {text, sqlite3_column_bytes(statement_, index)};
}
