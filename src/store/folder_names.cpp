#include "store/folder_names.h"

#include <QDir>
#include <QFile>
#include <algorithm>
#include <ctime>
#include <sys/stat.h>

namespace {

// A modification time this close to now may be followed by a change the clock cannot tell.
constexpr qint64 kUnsettledNs = 2'000'000'000;

qint64 nanoseconds(const timespec& time) {
    return static_cast<qint64>(time.tv_sec) * 1'000'000'000 + time.tv_nsec;
}

// The folder's modification time; -1 when it is not a folder that can be read.
qint64 modifiedNs(const QString& folder) {
    struct stat info {};
    if (::stat(QFile::encodeName(folder).constData(), &info) != 0 || !S_ISDIR(info.st_mode)) {
        return -1;
    }
    return nanoseconds(info.st_mtim);
}

qint64 nowNs() {
    timespec now{};
    clock_gettime(CLOCK_REALTIME, &now);
    return nanoseconds(now);
}

} // namespace

bool FolderNames::read(const QString& folder) {
    const qint64 modified = modifiedNs(folder);
    if (modified >= 0 && folder == folder_ && modified == modifiedNs_) {
        return true;
    }
    folder_ = folder;
    modifiedNs_ = -1;
    exact_.clear();
    folded_.clear();
    upper_.clear();
    entries_.clear();
    if (modified < 0) {
        return false;
    }
    entries_ = QDir(folder).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot);
    for (qsizetype i = 0; i < entries_.size(); ++i) {
        exact_.insert(entries_[i], i);
    }
    // Backwards, so that the first entry in listing order wins a shared key.
    for (qsizetype i = entries_.size() - 1; i >= 0; --i) {
        folded_.insert(entries_[i].toCaseFolded(), i);
        upper_.insert(entries_[i].toUpper(), i);
    }
    if (nowNs() - modified >= kUnsettledNs) {
        modifiedNs_ = modified;
    }
    return true;
}

std::optional<QString> FolderNames::resolveIgnoringCase(const QString& folder,
                                                        const QString& name) {
    // Only an entry of the folder itself: a stored photo name such as "../x.jpg" or "/etc/x"
    // must not reach a file elsewhere.
    if (name.isEmpty() || name.contains(QLatin1Char('/')) || name == QStringLiteral(".") ||
        name == QStringLiteral("..") || !read(folder)) {
        return std::nullopt;
    }
    if (exact_.contains(name)) {
        return name;
    }
    const qsizetype none = entries_.size();
    const qsizetype byFold = folded_.value(name.toCaseFolded(), none);
    const qsizetype byUpper = upper_.value(name.toUpper(), none);
    const qsizetype first = std::min(byFold, byUpper);
    if (first == none) {
        return std::nullopt;
    }
    return entries_[first];
}
