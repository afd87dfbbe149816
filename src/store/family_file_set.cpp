/*
 * Handles a family file and its "-journal", "-wal" and "-shm" companions in one folder by name.
 * ownerOf maps a companion back to its family file. presentCompanions and hasPendingPages look at
 * the files without opening the family through SQLite. settle opens it through SQLite to fold
 * pending pages back into the file. claimForRemoval runs settle only between two lock takes, and
 * removeStrayCompanions deletes companions only while the family file itself is absent.
 */
#include "store/family_file_set.h"

#include "store/data_folder.h"
#include "store/store_error.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <array>
#include <sqlite3.h>

namespace family_file_set {

namespace {

// The first bytes of a rollback journal whose header SQLite has written: a journal that is
// merely kept (emptied or zeroed after its transaction ended) does not start with them.
constexpr std::array<unsigned char, 8> kJournalMagic = {0xd9, 0xd5, 0x05, 0xf9,
                                                        0x20, 0xa1, 0x63, 0xd7};

QString pathOf(const QString& folder, const QString& name) {
    return QDir(folder).filePath(name);
}

} // namespace

const QStringList& companionSuffixes() {
    static const QStringList suffixes = {QStringLiteral("-journal"), QStringLiteral("-wal"),
                                         QStringLiteral("-shm")};
    return suffixes;
}

std::optional<QString> ownerOf(const QString& name) {
    for (const QString& suffix : companionSuffixes()) {
        // For a name ending in "-wal", the last four characters are cut, and the rest must end in
        // the family extension and be longer than it, so the bare extension plus a suffix names no
        // owner. A name shorter than the suffix fails the endsWith test, whatever left() returns.
        const QString owner = name.left(name.size() - suffix.size());
        if (name.endsWith(suffix) &&
            owner.endsWith(data_folder::kFamilyExtension, Qt::CaseInsensitive) &&
            owner.size() > data_folder::kFamilyExtension.size()) {
            return owner;
        }
    }
    return std::nullopt;
}

QStringList presentCompanions(const QString& folder, const QString& familyFile) {
    QStringList present;
    for (const QString& suffix : companionSuffixes()) {
        const QFileInfo companion(pathOf(folder, familyFile + suffix));
        // isSymLink also counts a link whose target is gone, which exists() reports as absent
        // because it follows the link.
        if (companion.exists() || companion.isSymLink()) {
            present.append(familyFile + suffix);
        }
    }
    return present;
}

bool hasHotJournal(const QString& folder, const QString& familyFile) {
    QFile journal(pathOf(folder, familyFile + QStringLiteral("-journal")));
    if (!journal.open(QIODevice::ReadOnly)) {
        return false;
    }
    // Only the first bytes are compared; a missing, unreadable or shorter journal counts as not
    // hot.
    const QByteArray head = journal.read(kJournalMagic.size());
    return head ==
           QByteArray(reinterpret_cast<const char*>(kJournalMagic.data()), kJournalMagic.size());
}

bool hasPendingPages(const QString& folder, const QString& familyFile) {
    // A log of any nonzero size counts; an absent log has size 0.
    return hasHotJournal(folder, familyFile) ||
           QFileInfo(pathOf(folder, familyFile + QStringLiteral("-wal"))).size() > 0;
}

void settle(const QString& folder, const QString& familyFile) {
    const QString path = pathOf(folder, familyFile);
    sqlite3* db = nullptr;
    int rc =
        sqlite3_open_v2(QFile::encodeName(path).constData(), &db, SQLITE_OPEN_READWRITE, nullptr);
    if (rc == SQLITE_OK) {
        // Reading anything makes SQLite put the journal's pages back before it answers; the
        // last connection to close writes the log into the file and removes it.
        rc = sqlite3_exec(db, "SELECT count(*) FROM sqlite_master", nullptr, nullptr, nullptr);
    }
    // A failed close becomes SQLITE_BUSY, so the refusal below fires even when the read succeeded;
    // when the open failed, its code is kept.
    rc = sqlite3_close(db) == SQLITE_OK ? rc : SQLITE_BUSY;
    // Checked again after the close, since only the last connection's close writes the log into
    // the file and removes it.
    if (rc != SQLITE_OK || hasPendingPages(folder, familyFile)) {
        throw StoreError(
            QStringLiteral("家系図ファイル [ %1 ] は書き込みの途中で止まったままです。"
                           "一度このファイルを開いて元に戻してから、もう一度行ってください。")
                .arg(familyFile));
    }
}

FamilyLocks claimForRemoval(const QString& folder, const QString& familyFile) {
    if (hasPendingPages(folder, familyFile)) {
        // Checked first: settling needs the file to itself.
        { const FamilyLocks check = FamilyLocks::take(folder, {familyFile}); }
        settle(folder, familyFile);
    }
    return FamilyLocks::take(folder, {familyFile});
}

void removeStrayCompanions(const QString& folder, const QString& familyFile) {
    // Companions beside an existing family may hold its pages, so nothing is deleted then.
    if (QFileInfo::exists(pathOf(folder, familyFile))) {
        return;
    }
    for (const QString& stray : presentCompanions(folder, familyFile)) {
        if (!QFile::remove(pathOf(folder, stray))) {
            throw StoreError(
                QStringLiteral("以前のファイルの残り [ %1 ] を削除できません。"
                               "このファイルが残っていると、新しい家系図ファイルが壊れます。")
                    .arg(stray));
        }
    }
}

} // namespace family_file_set
