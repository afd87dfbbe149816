#include "store/schema_migration.h"

#include "store/change_log_tables.h"
#include "store/data_folder.h"
#include "store/distinct_persons.h"
#include "store/family_file.h"
#include "store/family_file_set.h"
#include "store/family_lock.h"
#include "store/person_columns.h"
#include "store/sharing_tables.h"
#include "store/source_tables.h"
#include "store/store_error.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QUuid>
#include <algorithm>
#include <cerrno>
#include <sqlite3.h>
#include <vector>

#include <fcntl.h>
#include <unistd.h>

namespace schema_migration {

namespace {

const QString kKeptSuffix = QStringLiteral(".移行前");
const QString kPartSuffix = QStringLiteral(".part");

// A file name may have this many bytes. Beside the copy's own name its number ("-" and up to
// seven digits), its part name and the journal SQLite writes beside the part must fit.
constexpr qsizetype kNameLimit = 255;
const qsizetype kDerivedBytes = kKeptSuffix.toUtf8().size() + 8 + kPartSuffix.size() + 8;

QString quoted(const QString& name) {
    return QLatin1Char('"') + name + QLatin1Char('"');
}

qsizetype bytesOf(const QString& name) {
    return QFile::encodeName(name).size();
}

// What the kept copies of `familyFile` are named after: the file's own name, or when that
// leaves no room, its beginning with a digest of the whole name and the extension.
QString stemOf(const QString& familyFile) {
    if (bytesOf(familyFile) + kDerivedBytes <= kNameLimit) {
        return familyFile;
    }
    const qsizetype dot = familyFile.lastIndexOf(QLatin1Char('.'));
    const QString extension =
        dot > 0 && familyFile.size() - dot <= 8 ? familyFile.mid(dot) : QString();
    const QString tail = QLatin1Char('~') +
                         QString::fromLatin1(QCryptographicHash::hash(QFile::encodeName(familyFile),
                                                                      QCryptographicHash::Sha256)
                                                 .toHex()
                                                 .left(8)) +
                         extension;
    const qsizetype room = kNameLimit - kDerivedBytes - bytesOf(tail);
    const QString base = familyFile.left(familyFile.size() - extension.size());
    qsizetype end = 0;
    while (end < base.size()) {
        // Whole characters only: a surrogate pair stays together.
        const qsizetype next = end + (base[end].isHighSurrogate() ? 2 : 1);
        if (bytesOf(base.left(next)) > room) {
            break;
        }
        end = next;
    }
    return base.left(end) + tail;
}

// Why SQLite refused, in words for the user.
QString reasonOf(int code, int systemError, const QString& detail) {
    if (systemError == ENOSPC || systemError == EDQUOT) {
        code = SQLITE_FULL;
    }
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

// The file is as it was: it opens in its older form, and the user is told why.
QString failure(const QString& fileName, const QString& reason) {
    return QStringLiteral("家系図ファイル [ %1 ] を、性別・よみ・養子・婚姻年月日などを記録できる"
                          "新しい形式に更新できませんでした。ファイルは元のままで、何も変更して"
                          "いません。\r\n理由: %2\r\n家系図は以前の形式のまま開きます。性別や"
                          "よみなどは、形式を更新できるまで記録できません。")
        .arg(fileName, reason);
}

void removeWithCompanions(const QString& path) {
    QFile::remove(path);
    for (const QString& suffix : family_file_set::companionSuffixes()) {
        QFile::remove(path + suffix);
    }
}

// A renamed file is in its folder for good only once the folder itself is synced.
void syncFolder(const QString& folder) {
    const int fd =
        ::open(QFile::encodeName(folder).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd >= 0) {
        ::fsync(fd);
        ::close(fd);
    }
}

// Copies the database page for page through the open connection, which holds the file's
// lock: reading the file through a handle of our own and closing it would let go of that lock.
// Written under a part name and renamed, so that a copy under the kept name is whole. Returns
// why it could not be made; empty when it was.
QString keepCopy(FamilyFile& file, const QString& target) {
    const QString part = target + kPartSuffix;
    removeWithCompanions(part);
    sqlite3* copy = nullptr;
    int rc = sqlite3_open_v2(QFile::encodeName(part).constData(), &copy,
                             SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE, nullptr);
    if (rc == SQLITE_OK) {
        sqlite3_extended_result_codes(copy, 1);
        sqlite3_backup* backup = sqlite3_backup_init(copy, "main", file.connection(), "main");
        if (backup == nullptr) {
            rc = sqlite3_extended_errcode(copy);
        } else {
            sqlite3_backup_step(backup, -1);
            rc = sqlite3_backup_finish(backup);
        }
    }
    const int systemError = copy != nullptr ? sqlite3_system_errno(copy) : 0;
    const QString detail = QString::fromUtf8(sqlite3_errmsg(copy));
    sqlite3_close(copy);
    if (rc != SQLITE_OK || !QFile::rename(part, target)) {
        removeWithCompanions(part);
        return QStringLiteral("更新前の控え [ %1 ] を作れませんでした。")
                   .arg(QFileInfo(target).fileName()) +
               (rc != SQLITE_OK ? reasonOf(rc, systemError, detail) : QString());
    }
    syncFolder(QFileInfo(target).absolutePath());
    return {};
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

// Version 2: the dates of an adoption and of its dissolution (離縁).
void addAdoptionDates(FamilyFile& file) {
    file.readColumns();
    for (const Column column : {Column::AdoptionDate, Column::DissolutionDate}) {
        if (!file.hasColumn(column)) {
            file.execute(QStringLiteral("ALTER TABLE \"登録\" ADD COLUMN %1 TEXT")
                             .arg(quoted(columnName(column))));
        }
    }
}

// Version 3: an index on the codes, so that the rows come in code order without a sort.
void indexCodes(FamilyFile& file) {
    file.execute(QStringLiteral("CREATE INDEX IF NOT EXISTS %1 ON \"登録\" (\"当事者\")")
                     .arg(quoted(kCodeIndexName)));
}

// Version 4: the 戸籍 a family keeps as its sources, and the persons each lists.
void addSourceTables(FamilyFile& file) {
    if (source_tables::present(file)) {
        return;
    }
    for (const QString& statement :
         source_tables::createSql().split(QLatin1Char(';'), Qt::SkipEmptyParts)) {
        file.execute(statement);
    }
}

// Version 5: the Buddhist facts of a person: 戒名, 墓所, 菩提寺 and 宗派.
void addMemorialFacts(FamilyFile& file) {
    file.readColumns();
    for (const Column column :
         {Column::BuddhistName, Column::Grave, Column::FamilyTemple, Column::Sect}) {
        if (!file.hasColumn(column)) {
            file.execute(QStringLiteral("ALTER TABLE \"登録\" ADD COLUMN %1 TEXT")
                             .arg(quoted(columnName(column))));
        }
    }
}

// Version 6: the change log, and the id that names the family wherever its copies go.
void addChangeLog(FamilyFile& file) {
    if (!change_log_tables::present(file)) {
        change_log_tables::create(file);
    }
}

// Version 7: the pairs the user said are two people, by their identifiers.
void addDistinctPersons(FamilyFile& file) {
    if (!distinct_persons::present(file)) {
        file.execute(distinct_persons::createSql());
    }
}

// Version 8: where the family is shared, and how far this copy is in step with the server.
void addSharingState(FamilyFile& file) {
    if (!sharing_tables::present(file)) {
        file.execute(sharing_tables::createSql());
    }
}

} // namespace

QString notice(const Outcome& outcome) {
    const QFileInfo kept(outcome.keptCopy);
    QString text = QStringLiteral("家系図ファイルを、性別・よみ・養子・婚姻年月日などを記録できる"
                                  "新しい形式に更新しました。\r\n更新前のファイルは [ %1 ] として、"
                                  "同じフォルダ（%2）に残してあります。")
                       .arg(kept.fileName(), QDir::toNativeSeparators(kept.absolutePath()));
    if (!outcome.diskError.isEmpty()) {
        text += QStringLiteral("\r\nディスクが異常を知らせましたが（%1）、更新は家系図ファイルに"
                               "保存されています。")
                    .arg(outcome.diskError);
    }
    return text;
}

int schemaVersion(FamilyFile& file) {
    FamilyFile::Statement version(file, QStringLiteral("PRAGMA user_version"));
    return version.step() ? static_cast<int>(version.columnInt(0)) : 0;
}

QString keptCopyName(const QString& folder, const QString& familyFile) {
    const QDir dir(folder);
    const QString stem = stemOf(familyFile);
    QString name = stem + kKeptSuffix;
    for (int n = 2; QFileInfo::exists(dir.filePath(name)); ++n) {
        name = stem + kKeptSuffix + QStringLiteral("-%1").arg(n);
    }
    return name;
}

QStringList keptCopiesOf(const QString& folder, const QString& familyFile) {
    // Copies kept before names were shortened carry the whole name.
    const QRegularExpression copyName(QStringLiteral("^(?:%1|%2)%3(?:-[0-9]+)?$")
                                          .arg(QRegularExpression::escape(stemOf(familyFile)),
                                               QRegularExpression::escape(familyFile),
                                               QRegularExpression::escape(kKeptSuffix)));
    return QDir(folder)
        .entryList(QDir::Files | QDir::Hidden | QDir::System, QDir::Name)
        .filter(copyName);
}

QStringList removeLeftoverParts(const QString& folder) {
    const QRegularExpression partName(
        QStringLiteral("^(.+)%1(?:-[0-9]+)?%2(?:-journal|-wal|-shm)?$")
            .arg(QRegularExpression::escape(kKeptSuffix), QRegularExpression::escape(kPartSuffix)));
    const QStringList families = data_folder::familyFiles(folder);
    QStringList stays;
    for (const QString& name :
         QDir(folder).entryList(QDir::Files | QDir::Hidden | QDir::System, QDir::Name)) {
        const QRegularExpressionMatch match = partName.match(name);
        if (!match.hasMatch()) {
            continue;
        }
        const QString stem = match.captured(1);
        const auto owner = std::find_if(families.begin(), families.end(), [&](const QString& f) {
            return f == stem || stemOf(f) == stem;
        });
        if (owner != families.end()) {
            // A migration holds its family for as long as it writes the part.
            try {
                const FamilyLocks free = FamilyLocks::take(folder, {*owner});
            } catch (const StoreError&) {
                continue;
            }
        }
        if (!QFile::remove(QDir(folder).filePath(name))) {
            stays.append(name);
        }
    }
    return stays;
}

Outcome migrate(FamilyFile& file) {
    const int version = schemaVersion(file);
    if (version >= kFamilySchemaVersion) {
        return {};
    }
    const QFileInfo info(file.path());
    const QString kept = info.dir().filePath(keptCopyName(info.absolutePath(), info.fileName()));
    if (const QString refused = keepCopy(file, kept); !refused.isEmpty()) {
        return {false, QString(), failure(info.fileName(), refused), QString()};
    }
    try {
        file.execute(QStringLiteral("BEGIN IMMEDIATE"));
        if (version < 1) {
            addPersonFacts(file);
        }
        if (version < 2) {
            addAdoptionDates(file);
        }
        if (version < 3) {
            indexCodes(file);
        }
        if (version < 4) {
            addSourceTables(file);
        }
        if (version < 5) {
            addMemorialFacts(file);
        }
        if (version < 6) {
            addChangeLog(file);
        }
        if (version < 7) {
            addDistinctPersons(file);
        }
        if (version < 8) {
            addSharingState(file);
        }
        file.execute(QStringLiteral("PRAGMA user_version = %1").arg(kFamilySchemaVersion));
        file.execute(QStringLiteral("COMMIT"));
    } catch (const StoreError& error) {
        const int code = sqlite3_extended_errcode(file.connection());
        const int systemError = sqlite3_system_errno(file.connection());
        const QString reason = reasonOf(code, systemError, error.message());
        // The disk failed part way, perhaps after the change reached the file: ask the file.
        int reached = -1;
        try {
            if (file.inTransaction()) {
                try {
                    file.execute(QStringLiteral("ROLLBACK"));
                } catch (const StoreError&) {
                    // SQLite puts the file back from its journal on the next read.
                }
            }
            reached = schemaVersion(file);
            file.readColumns();
        } catch (const StoreError&) {
            throw StoreError(
                QStringLiteral("家系図ファイル [ %1 ] を新しい形式に更新している途中でディスクが"
                               "異常を知らせ、更新されたかどうかを確かめられないため、開けません"
                               "でした。\r\n理由: %2\r\n更新前のファイルは [ %3 ] として、同じ"
                               "フォルダ（%4）に残してあります。")
                    .arg(info.fileName(), reason, QFileInfo(kept).fileName(),
                         QDir::toNativeSeparators(info.absolutePath())),
                StoreError::Effect::Unknown);
        }
        if (reached >= kFamilySchemaVersion) {
            return {true, kept, QString(), reason};
        }
        // Nothing changed, so the copy is not needed; left behind it would only puzzle.
        removeWithCompanions(kept);
        return {false, QString(), failure(info.fileName(), reason), QString()};
    }
    file.readColumns();
    return {true, kept, QString(), QString()};
}

} // namespace schema_migration
