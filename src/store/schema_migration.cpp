#include "store/schema_migration.h"

#include "store/family_file.h"
#include "store/family_file_set.h"
#include "store/person_columns.h"
#include "store/store_error.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QUuid>
#include <sqlite3.h>
#include <vector>

namespace schema_migration {

namespace {

const QString kKeptSuffix = QStringLiteral(".移行前");

QString quoted(const QString& name) {
    return QLatin1Char('"') + name + QLatin1Char('"');
}

// Why SQLite refused, in words for the user.
QString reasonOf(int code, const QString& detail) {
    switch (code & 0xff) {
    case SQLITE_FULL:
        return QStringLiteral("ディスクの空きが足りません。");
    case SQLITE_READONLY:
    case SQLITE_PERM:
    case SQLITE_CANTOPEN:
        return QStringLiteral("ファイルやフォルダに書き込むことができません。");
    case SQLITE_IOERR:
        return QStringLiteral("ディスクへの読み書きに失敗しました。");
    default:
        return detail;
    }
}

StoreError failure(const QString& fileName, const QString& reason) {
    return StoreError(QStringLiteral("家系図ファイル [ %1 ] を、性別やよみなどの項目を持つ新しい"
                                     "形式に更新できなかったため、開けませんでした。"
                                     "ファイルは元のままです。\r\n理由: %2")
                          .arg(fileName, reason));
}

void removeWithCompanions(const QString& path) {
    QFile::remove(path);
    for (const QString& suffix : family_file_set::companionSuffixes()) {
        QFile::remove(path + suffix);
    }
}

// Copies the database page for page through the open connection, which holds the file's
// lock: reading the file through a handle of our own and closing it would let go of that lock.
// Written under a part name and renamed, so that a copy under the kept name is whole.
void keepCopy(FamilyFile& file, const QString& target) {
    const QString part = target + QStringLiteral(".part");
    removeWithCompanions(part);
    sqlite3* copy = nullptr;
    int rc = sqlite3_open_v2(QFile::encodeName(part).constData(), &copy,
                             SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE, nullptr);
    if (rc == SQLITE_OK) {
        sqlite3_backup* backup = sqlite3_backup_init(copy, "main", file.connection(), "main");
        if (backup == nullptr) {
            rc = sqlite3_extended_errcode(copy);
        } else {
            sqlite3_backup_step(backup, -1);
            rc = sqlite3_backup_finish(backup);
        }
    }
    const QString detail = QString::fromUtf8(sqlite3_errmsg(copy));
    sqlite3_close(copy);
    if (rc != SQLITE_OK || !QFile::rename(part, target)) {
        removeWithCompanions(part);
        throw failure(QFileInfo(file.path()).fileName(),
                      QStringLiteral("更新前の控え [ %1 ] を作れませんでした。")
                              .arg(QFileInfo(target).fileName()) +
                          (rc != SQLITE_OK ? reasonOf(rc, detail) : QString()));
    }
}

// Version 1: the person facts, and an identifier for every person already there.
void addPersonFacts(FamilyFile& file) {
    file.readColumns();
    for (int c = kBaseColumnCount; c < kColumnCount; ++c) {
        const auto column = static_cast<Column>(c);
        if (!file.hasColumn(column)) {
            file.execute(QStringLiteral("ALTER TABLE \"登録\" ADD COLUMN %1 TEXT")
                             .arg(quoted(columnName(column))));
        }
    }
    const QString uid = quoted(columnName(Column::PersonUid));
    std::vector<qint64> rowIds;
    {
        FamilyFile::Statement select(
            file,
            QStringLiteral("SELECT rowid FROM \"登録\" WHERE %1 IS NULL OR %1 = ''").arg(uid));
        while (select.step()) {
            rowIds.push_back(select.columnInt(0));
        }
    }
    FamilyFile::Statement update(
        file, QStringLiteral("UPDATE \"登録\" SET %1 = ? WHERE rowid = ?").arg(uid));
    for (const qint64 rowId : rowIds) {
        update.bind(1, QUuid::createUuid().toString(QUuid::WithoutBraces));
        update.bind(2, rowId);
        update.step();
        update.reset();
    }
}

} // namespace

QString notice(const Outcome& outcome) {
    const QFileInfo kept(outcome.keptCopy);
    return QStringLiteral("家系図ファイルを、性別・よみ・養子・婚姻年月日などを記録できる新しい"
                          "形式に更新しました。\r\n更新前のファイルは [ %1 ] として、同じフォルダ"
                          "（%2）に残してあります。")
        .arg(kept.fileName(), QDir::toNativeSeparators(kept.absolutePath()));
}

int schemaVersion(FamilyFile& file) {
    FamilyFile::Statement version(file, QStringLiteral("PRAGMA user_version"));
    return version.step() ? static_cast<int>(version.columnInt(0)) : 0;
}

QString keptCopyName(const QString& folder, const QString& familyFile) {
    const QDir dir(folder);
    QString name = familyFile + kKeptSuffix;
    for (int n = 2; QFileInfo::exists(dir.filePath(name)); ++n) {
        name = familyFile + kKeptSuffix + QStringLiteral("-%1").arg(n);
    }
    return name;
}

Outcome migrate(FamilyFile& file) {
    if (schemaVersion(file) >= kFamilySchemaVersion) {
        return {};
    }
    const QFileInfo info(file.path());
    const QString kept = info.dir().filePath(keptCopyName(info.absolutePath(), info.fileName()));
    keepCopy(file, kept);
    try {
        file.execute(QStringLiteral("BEGIN IMMEDIATE"));
        addPersonFacts(file);
        file.execute(QStringLiteral("PRAGMA user_version = %1").arg(kFamilySchemaVersion));
        file.execute(QStringLiteral("COMMIT"));
    } catch (const StoreError& error) {
        const int code = sqlite3_extended_errcode(file.connection());
        if (file.inTransaction()) {
            try {
                file.execute(QStringLiteral("ROLLBACK"));
            } catch (const StoreError&) {
                // The journal puts the file back when it is next opened.
            }
        }
        file.readColumns();
        // Nothing changed, so the copy is not needed; left behind it would only puzzle.
        removeWithCompanions(kept);
        throw failure(info.fileName(), reasonOf(code, error.message()));
    }
    file.readColumns();
    return {true, kept};
}

} // namespace schema_migration
