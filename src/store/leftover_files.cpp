#include "store/leftover_files.h"

#include "store/schema_migration.h"

#include <QDir>
#include <QFile>
#include <QRegularExpression>
#include <QUuid>
#include <map>

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

namespace leftover_files {

namespace {

// The scratch file (group 1), the scratch SQLite writes while it makes it (".tmp" again), and
// the journal, write-ahead log and shared-memory index of either, and the marker an opening
// keeps beside the scratch while it writes it.
const QRegularExpression& importScratchPattern() {
    static const QRegularExpression pattern(QStringLiteral(
        "^(\\.gedcom-import-[0-9a-f]{12}\\.tmp)(?:\\.tmp)?(?:-journal|-wal|-shm|-open)?$"));
    return pattern;
}

// Whether an import holds the scratch file: its lock cannot be had.
bool inUse(const QString& path) {
    const int fd = ::open(QFile::encodeName(path).constData(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) {
        return false;
    }
    const bool held = ::flock(fd, LOCK_EX | LOCK_NB) != 0;
    ::close(fd);
    return held;
}

} // namespace

QString importScratchPath(const QString& folder) {
    return QDir(folder).filePath(QStringLiteral(".gedcom-import-%1.tmp")
                                     .arg(QUuid::createUuid().toString(QUuid::Id128).left(12)));
}

// A lock of its own kind (flock), apart from SQLite's byte-range locks on the same file.
InUse::InUse(const QString& path)
    : fd_(::open(QFile::encodeName(path).constData(), O_RDONLY | O_CLOEXEC)) {
    if (fd_ >= 0) {
        ::flock(fd_, LOCK_SH);
    }
}

InUse::~InUse() {
    if (fd_ >= 0) {
        ::close(fd_);
    }
}

QStringList tidy(const QString& folder) {
    const QDir dir(folder);
    std::map<QString, QStringList> scratches; // scratch file -> its entries
    for (const QString& name : dir.entryList(QDir::Files | QDir::Hidden | QDir::System)) {
        const QRegularExpressionMatch match = importScratchPattern().match(name);
        if (match.hasMatch()) {
            scratches[match.captured(1)].append(name);
        }
    }
    QStringList stays;
    for (const auto& [scratch, names] : scratches) {
        if (inUse(dir.filePath(scratch))) {
            continue;
        }
        for (const QString& name : names) {
            if (!QFile::remove(dir.filePath(name))) {
                stays.append(name);
            }
        }
    }
    return stays + schema_migration::removeLeftoverParts(folder);
}

} // namespace leftover_files
