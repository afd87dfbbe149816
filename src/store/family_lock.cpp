#include "store/family_lock.h"

#include "store/store_error.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <sqlite3.h>
#include <utility>

#include <fcntl.h>
#include <unistd.h>

namespace {

// SQLite's lock bytes (os_unix.c): the pending byte, the reserved byte after it, then the
// range of shared locks. A writer takes write locks there; a read lock over all of them
// keeps every writer out and is refused while one is in.
constexpr off_t kPendingByte = 0x40000000;
constexpr off_t kLockBytes = 2 + 510;

StoreError heldRefusal(const QString& familyFile) {
    return StoreError(QStringLiteral("家系図ファイル [ %1 ] は他のプログラムが使用中です。"
                                     "そのプログラムでファイルを閉じてから、もう一度行って"
                                     "ください。")
                          .arg(familyFile));
}

// Asks SQLite itself first: it knows the locks this program's own connections hold, and
// opening and closing a second descriptor of a file this process has locked would drop them.
// Not a file with a write-ahead log: reading it would create its shared-memory file, and this
// program never opens its families in that mode.
bool heldAccordingToSqlite(const QString& path) {
    if (QFileInfo::exists(path + QStringLiteral("-wal"))) {
        return false;
    }
    sqlite3* db = nullptr;
    int rc =
        sqlite3_open_v2(QFile::encodeName(path).constData(), &db, SQLITE_OPEN_READONLY, nullptr);
    if (rc == SQLITE_OK) {
        rc = sqlite3_exec(db, "BEGIN; SELECT count(*) FROM sqlite_master; COMMIT", nullptr, nullptr,
                          nullptr);
    }
    sqlite3_close(db);
    const int code = rc & 0xff;
    return code == SQLITE_BUSY || code == SQLITE_LOCKED;
}

// A lock of this open file description, not of the process: closing other descriptors of the
// same file, as copying it does, leaves it in place.
bool lockForReading(int fd) {
    struct flock lock {};
    lock.l_type = F_RDLCK;
    lock.l_whence = SEEK_SET;
    lock.l_start = kPendingByte;
    lock.l_len = kLockBytes;
    return ::fcntl(fd, F_OFD_SETLK, &lock) == 0;
}

} // namespace

FamilyLocks FamilyLocks::take(const QString& folder, const QStringList& familyFiles) {
    FamilyLocks locks;
    for (const QString& familyFile : familyFiles) {
        const QString path = QDir(folder).filePath(familyFile);
        if (heldAccordingToSqlite(path)) {
            throw heldRefusal(familyFile);
        }
        const int fd = ::open(QFile::encodeName(path).constData(), O_RDONLY | O_CLOEXEC);
        if (fd < 0) {
            continue; // gone meanwhile, or unreadable: nobody holds it through this name
        }
        locks.descriptors_.push_back(fd);
        if (!lockForReading(fd)) {
            throw heldRefusal(familyFile);
        }
    }
    return locks;
}

FamilyLocks::FamilyLocks(FamilyLocks&& other) noexcept
    : descriptors_(std::exchange(other.descriptors_, {})) {}

FamilyLocks::~FamilyLocks() {
    for (const int fd : descriptors_) {
        ::close(fd);
    }
}
