#include "store/folder_copy.h"

#include "store/store_error.h"

#include <QFile>
#include <QRegularExpression>
#include <algorithm>
#include <array>
#include <cerrno>
#include <cstdio>
#include <filesystem>
#include <random>
#include <system_error>
#include <vector>

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

namespace folder_copy {

namespace {

namespace fs = std::filesystem;

fs::path toPath(const QString& text) {
    fs::path path(QFile::encodeName(text).toStdString());
    // "a/b/" names the folder b; without this its file name would be empty.
    while (path.has_parent_path() && !path.has_filename() && path != path.root_path()) {
        path = path.parent_path();
    }
    return path;
}

QString toText(const fs::path& path) {
    return QFile::decodeName(path.c_str());
}

std::error_code lastError() {
    return {errno, std::generic_category()};
}

// Why an operation failed, in the user's words.
QString reason(const std::error_code& error) {
    const int code = error.value();
    if (error.category() == std::generic_category() || error.category() == std::system_category()) {
        switch (code) {
        case ENOSPC:
        case EDQUOT:
            return QStringLiteral("ディスクに空きがありません。");
        case EACCES:
        case EPERM:
            return QStringLiteral("アクセスする権限がありません。");
        case EROFS:
            return QStringLiteral("書き込みのできない場所です。");
        case ENOENT:
            return QStringLiteral("ファイルまたはフォルダが見つかりません。");
        case ENOTDIR:
            return QStringLiteral("フォルダの代わりにファイルがあります。");
        case EEXIST:
            return QStringLiteral("同じ名前のファイルがあります。");
        case EIO:
            return QStringLiteral("ディスクの読み書きに失敗しました。");
        case ENAMETOOLONG:
            return QStringLiteral("名前が長すぎます。");
        default:
            break;
        }
    }
    return QStringLiteral("エラー %1（%2）").arg(code).arg(QString::fromLocal8Bit(error.message()));
}

[[noreturn]] void failReading(const fs::path& path, const std::error_code& error) {
    throw StoreError(
        QStringLiteral("[ %1 ] を読み込めませんでした。\r\n%2").arg(toText(path), reason(error)));
}

[[noreturn]] void failWriting(const fs::path& path, const std::error_code& error) {
    throw StoreError(
        QStringLiteral("[ %1 ] に書き込めませんでした。\r\n%2").arg(toText(path), reason(error)));
}

// A file descriptor closed on every path out.
class Descriptor {
public:
    explicit Descriptor(int fd) : fd_(fd) {}
    ~Descriptor() {
        if (fd_ >= 0) {
            ::close(fd_);
        }
    }
    Descriptor(const Descriptor&) = delete;
    Descriptor& operator=(const Descriptor&) = delete;
    int get() const { return fd_; }
    bool valid() const { return fd_ >= 0; }
    // Closes now and reports the error a delayed write may only show here.
    std::error_code close() {
        const int result = ::close(fd_);
        fd_ = -1;
        return result == 0 ? std::error_code{} : lastError();
    }

private:
    int fd_;
};

struct Entry {
    enum class Kind { Folder, File, Link };
    fs::path relative;
    Kind kind;
    bool followed = false; // reached through a link that is copied as what it points to
};

// Whether `head` is `whole` or a folder above it, compared component by component.
bool startsWith(const fs::path& whole, const fs::path& head) {
    auto [headEnd, wholeEnd] = std::mismatch(head.begin(), head.end(), whole.begin(), whole.end());
    return headEnd == head.end();
}

// The name of a work folder: "." + the target's name + "." + purpose + "-" + 8 hex digits.
const QRegularExpression& workFolderPattern() {
    static const QRegularExpression pattern(
        QStringLiteral("^\\.(.+)\\.(copying|old)-[0-9a-f]{8}$"));
    return pattern;
}

// Holds an exclusive lock on a folder while the descriptor is open: a copy holds its work
// folder and its target so that nobody takes them for leftovers or copies into them at the
// same time. False when another holds it.
bool lockFolder(const Descriptor& folder) {
    return folder.valid() && ::flock(folder.get(), LOCK_EX | LOCK_NB) == 0;
}

Descriptor openFolder(const fs::path& folder) {
    return Descriptor(::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
}

// A new, empty folder beside `target`, hidden, with a name no other entry has.
fs::path makeSibling(const fs::path& target, const char* purpose) {
    std::random_device random;
    for (int attempt = 0; attempt < 100; ++attempt) {
        char suffix[16];
        std::snprintf(suffix, sizeof suffix, "%08x", static_cast<unsigned>(random()));
        const fs::path candidate = target.parent_path() / ("." + target.filename().string() + "." +
                                                           purpose + "-" + suffix);
        std::error_code error;
        if (fs::create_directory(candidate, error)) {
            return candidate;
        }
        if (error) {
            failWriting(candidate.parent_path(), error);
        }
    }
    failWriting(target.parent_path(), std::make_error_code(std::errc::file_exists));
}

// One copy from a source tree into a fresh folder (`work`) that later becomes `target`.
// Write failures name the path the entry will have in `target`, which the user knows.
class Copier {
public:
    Copier(const fs::path& work, const fs::path& target, const ProgressCallback& progress,
           const Rules& rules)
        : work_(work), target_(target), progress_(progress), rules_(rules) {}

    // Lists every entry below `root`, folders before their contents, and adds up the bytes.
    std::vector<Entry> scan(const fs::path& root) {
        std::vector<Entry> entries;
        std::error_code error;
        const fs::path realRoot = fs::canonical(root, error);
        if (error) {
            failReading(root, error);
        }
        openFolders_ = {realRoot};
        scanFolder(root, {}, entries);
        return entries;
    }

    const QStringList& followedLinks() const { return followedLinks_; }

    // False when the user cancelled.
    bool copyAll(const fs::path& root, const std::vector<Entry>& entries) {
        if (!report()) {
            return false;
        }
        for (const Entry& entry : entries) {
            if (!copyEntry(root / entry.relative, work_ / entry.relative, entry.kind,
                           entry.followed)) {
                return false;
            }
        }
        return true;
    }

    // Brings the entries that only `existing` has into the work folder, so that the swap
    // keeps them. Files are hard links (the old tree is deleted after the swap) or, where the
    // file system has none, copies. False when the user cancelled.
    bool keepMissing(const fs::path& existing, const fs::path& relative = {}) {
        std::error_code error;
        fs::directory_iterator it(existing / relative, error);
        if (error) {
            failReading(existing / relative, error);
        }
        for (; it != fs::directory_iterator(); it.increment(error)) {
            const fs::path from = it->path();
            const fs::path to = work_ / relative / from.filename();
            if (rules_.keepFromTarget &&
                !rules_.keepFromTarget(toText((relative / from.filename()).generic_string()))) {
                continue;
            }
            std::error_code statusError;
            const fs::file_status status = it->symlink_status(statusError);
            if (statusError) {
                failReading(from, statusError);
            }
            std::error_code absent;
            const fs::file_status present = fs::symlink_status(to, absent);
            if (fs::exists(present)) {
                // The source's entry wins; folders on both sides are merged.
                if (fs::is_directory(present) && fs::is_directory(status) &&
                    !keepMissing(existing, relative / from.filename())) {
                    return false;
                }
                continue;
            }
            if (fs::is_directory(status)) {
                copyEntry(from, to, Entry::Kind::Folder);
                if (!keepMissing(existing, relative / from.filename())) {
                    return false;
                }
            } else if (fs::is_symlink(status)) {
                copyEntry(from, to, Entry::Kind::Link);
            } else if (fs::is_regular_file(status)) {
                std::error_code linkError;
                fs::create_hard_link(from, to, linkError);
                if (linkError) {
                    total_ += fileSize(from);
                    if (!copyEntry(from, to, Entry::Kind::File)) {
                        return false;
                    }
                }
            }
        }
        if (error) {
            failReading(existing / relative, error);
        }
        return report();
    }

private:
    void scanFolder(const fs::path& root, const fs::path& relative, std::vector<Entry>& entries) {
        std::error_code error;
        fs::directory_iterator it(root / relative, error);
        if (error) {
            failReading(root / relative, error);
        }
        for (; it != fs::directory_iterator(); it.increment(error)) {
            const fs::path rel = relative / it->path().filename();
            if (rules_.leaveOut && rules_.leaveOut(toText(rel.generic_string()))) {
                continue;
            }
            const fs::file_status status = it->symlink_status(error);
            if (error) {
                failReading(it->path(), error);
            }
            if (fs::is_directory(status)) {
                entries.push_back({rel, Entry::Kind::Folder});
                scanFolder(root, rel, entries);
            } else if (fs::is_regular_file(status)) {
                entries.push_back({rel, Entry::Kind::File});
                total_ += fileSize(it->path());
            } else if (fs::is_symlink(status)) {
                scanLink(root, rel, entries);
            }
            // Sockets, pipes and devices hold no data to keep; reading a pipe would block.
        }
        if (error) {
            failReading(root / relative, error);
        }
    }

    // A link that leads to the same entry within the copy stays a link. One that leads out
    // (a photo folder on another disk) is copied as what it points to: a copy of the data
    // must hold the data, not a way back to the live folder. A dangling link holds nothing
    // to copy and stays; so does one back to a folder being copied or one holding the
    // source (it would never end).
    void scanLink(const fs::path& root, const fs::path& rel, std::vector<Entry>& entries) {
        const fs::path path = root / rel;
        std::error_code error;
        const fs::path link = fs::read_symlink(path, error);
        if (error) {
            failReading(path, error);
        }
        const fs::path pointed = fs::canonical(path, error);
        if (error) {
            entries.push_back({rel, Entry::Kind::Link});
            return;
        }
        // Inside: the same entry is reached in the copy by the same relative path (links on
        // the way may lead elsewhere; the copy holds what they point to).
        const fs::path withinCopy = (rel.parent_path() / link).lexically_normal();
        if (link.is_relative() && !withinCopy.empty() && *withinCopy.begin() != "..") {
            const fs::path sameInCopy = fs::canonical(root / withinCopy, error);
            if (!error && sameInCopy == pointed) {
                entries.push_back({rel, Entry::Kind::Link});
                return;
            }
        }
        const fs::file_status status = fs::status(path, error);
        if (fs::is_directory(status)) {
            // A folder that holds the source (the home folder, "/") would hold the copy too.
            if (startsWith(openFolders_.front(), pointed) ||
                std::find(openFolders_.begin(), openFolders_.end(), pointed) !=
                    openFolders_.end()) {
                entries.push_back({rel, Entry::Kind::Link});
                return;
            }
            entries.push_back({rel, Entry::Kind::Folder, true});
            openFolders_.push_back(pointed);
            scanFolder(root, rel, entries);
            openFolders_.pop_back();
        } else if (fs::is_regular_file(status)) {
            entries.push_back({rel, Entry::Kind::File, true});
            total_ += fileSize(path);
        } else {
            return;
        }
        followedLinks_.append(toText(rel.generic_string()));
    }

    static std::uint64_t fileSize(const fs::path& file) {
        std::error_code error;
        const std::uintmax_t size = fs::file_size(file, error);
        if (error) {
            failReading(file, error);
        }
        return size;
    }

    fs::path shown(const fs::path& inWork) const {
        return target_ / inWork.lexically_relative(work_);
    }

    bool report() { return !progress_ || progress_(Progress{std::min(done_, total_), total_}); }

    bool copyEntry(const fs::path& from, const fs::path& to, Entry::Kind kind,
                   bool followed = false) {
        std::error_code error;
        switch (kind) {
        case Entry::Kind::Folder:
            fs::create_directory(to, error);
            if (error) {
                failWriting(shown(to), error);
            }
            return true;
        case Entry::Kind::Link: {
            const fs::path link = fs::read_symlink(from, error);
            if (error) {
                failReading(from, error);
            }
            fs::create_symlink(link, to, error);
            if (error) {
                failWriting(shown(to), error);
            }
            return true;
        }
        case Entry::Kind::File:
            return copyFile(from, to, followed);
        }
        return true;
    }

    // Copies in chunks so that progress moves and a cancel is prompt on large files. The
    // kernel copies where it can (and shares blocks on file systems that allow it).
    bool copyFile(const fs::path& from, const fs::path& to, bool followed) {
        Descriptor in(::open(from.c_str(), O_RDONLY | O_CLOEXEC | (followed ? 0 : O_NOFOLLOW)));
        if (!in.valid()) {
            failReading(from, lastError());
        }
        struct stat info {};
        if (::fstat(in.get(), &info) != 0) {
            failReading(from, lastError());
        }
        Descriptor out(::open(to.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600));
        if (!out.valid()) {
            failWriting(shown(to), lastError());
        }
        constexpr size_t kChunk = 8 << 20;
        bool kernelCopy = true;
        for (;;) {
            ssize_t copied = 0;
            if (kernelCopy) {
                copied = ::copy_file_range(in.get(), nullptr, out.get(), nullptr, kChunk, 0);
                if (copied < 0 &&
                    (errno == EXDEV || errno == ENOSYS || errno == EINVAL || errno == EOPNOTSUPP)) {
                    kernelCopy = false;
                    continue;
                }
                if (copied < 0) {
                    // Either side may be at fault; a read tells which.
                    std::array<char, 1> probe{};
                    if (::pread(in.get(), probe.data(), probe.size(), 0) < 0) {
                        failReading(from, lastError());
                    }
                    failWriting(shown(to), lastError());
                }
            } else {
                copied = copyChunk(in.get(), out.get(), from, to);
            }
            if (copied == 0) {
                break;
            }
            done_ += static_cast<std::uint64_t>(copied);
            if (!report()) {
                return false;
            }
        }
        if (::fchmod(out.get(), info.st_mode & 07777) != 0) {
            failWriting(shown(to), lastError());
        }
        const std::array<timespec, 2> times{info.st_atim, info.st_mtim};
        if (::futimens(out.get(), times.data()) != 0) {
            failWriting(shown(to), lastError());
        }
        if (const std::error_code closed = out.close()) {
            failWriting(shown(to), closed);
        }
        return true;
    }

    ssize_t copyChunk(int in, int out, const fs::path& from, const fs::path& to) {
        buffer_.resize(1 << 20);
        const ssize_t got = ::read(in, buffer_.data(), buffer_.size());
        if (got < 0) {
            failReading(from, lastError());
        }
        for (ssize_t written = 0; written < got;) {
            const ssize_t put = ::write(out, buffer_.data() + written, got - written);
            if (put < 0) {
                failWriting(shown(to), lastError());
            }
            written += put;
        }
        return got;
    }

    fs::path work_;
    fs::path target_;
    const ProgressCallback& progress_;
    const Rules& rules_;
    std::vector<fs::path> openFolders_; // the real folders being scanned, outermost first
    QStringList followedLinks_;
    std::uint64_t done_ = 0;
    std::uint64_t total_ = 0;
    std::vector<char> buffer_;
};

// Everything written below `folder` reaches the disk before it replaces anything: one sync
// of the file system rather than one per file, which would make many small files slow.
void syncTree(const fs::path& folder, const fs::path& shownAs) {
    Descriptor fd(::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (!fd.valid() || ::syncfs(fd.get()) != 0) {
        failWriting(shownAs, lastError());
    }
}

void syncFolderEntry(const fs::path& folder) {
    Descriptor fd(::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (fd.valid()) {
        ::fsync(fd.get());
    }
}

// Puts the finished `work` folder in the place of `target` and returns where the old target
// now is (empty when there was none). The exchange is one atomic step, so no moment passes
// without a complete `target`; where the file system cannot exchange, the old folder is moved
// aside first and moved back if the second rename fails.
fs::path swapIn(const fs::path& work, const fs::path& target, bool targetExists) {
    std::error_code error;
    if (!targetExists) {
        fs::rename(work, target, error);
        if (error) {
            failWriting(target, error);
        }
        return {};
    }
    if (::renameat2(AT_FDCWD, work.c_str(), AT_FDCWD, target.c_str(), RENAME_EXCHANGE) == 0) {
        return work;
    }
    const fs::path aside = makeSibling(target, "old");
    fs::remove(aside, error);
    fs::rename(target, aside, error);
    if (error) {
        failWriting(target, error);
    }
    fs::rename(work, target, error);
    if (error) {
        std::error_code ignored;
        fs::rename(aside, target, ignored);
        failWriting(target, error);
    }
    return aside;
}

// Deletes `path` and everything below it, calling `tick` now and then; throws StoreError
// naming the first entry that could not be deleted.
void removeTree(const fs::path& path, const std::function<void()>& tick) {
    std::error_code error;
    const fs::file_status status = fs::symlink_status(path, error);
    if (!error && fs::is_directory(status)) {
        fs::directory_iterator it(path, error);
        for (; !error && it != fs::directory_iterator(); it.increment(error)) {
            removeTree(it->path(), tick);
        }
    }
    if (!error) {
        fs::remove(path, error);
    }
    if (error) {
        throw StoreError(QStringLiteral("[ %1 ] を削除できませんでした。\r\n%2")
                             .arg(toText(path), reason(error)));
    }
    if (tick) {
        tick();
    }
}

fs::path resolved(const fs::path& path) {
    std::error_code error;
    fs::path result = fs::weakly_canonical(fs::absolute(path), error);
    if (error) {
        result = fs::absolute(path).lexically_normal();
    }
    return toPath(toText(result));
}

} // namespace

Relation relation(const QString& a, const QString& b) {
    const fs::path pa = resolved(toPath(a));
    const fs::path pb = resolved(toPath(b));
    if (pa == pb) {
        return Relation::Same;
    }
    if (startsWith(pa, pb)) {
        return Relation::Inside;
    }
    if (startsWith(pb, pa)) {
        return Relation::Contains;
    }
    return Relation::Apart;
}

Result copyInto(const QString& sourceText, const QString& targetText,
                const ProgressCallback& progress, const Rules& rules, Summary* summary) {
    const fs::path source = toPath(sourceText);
    fs::path target = toPath(targetText);
    std::error_code error;
    if (!fs::is_directory(source, error)) {
        throw StoreError(QStringLiteral("フォルダ [ %1 ] が見つかりません。").arg(toText(source)));
    }
    const Relation where = relation(targetText, sourceText);
    if (where == Relation::Same || where == Relation::Inside) {
        throw StoreError(QStringLiteral("[ %1 ] を、その中の [ %2 ] へはコピーできません。")
                             .arg(toText(source), toText(target)));
    }
    // A data folder kept elsewhere and linked in: the folder it points to is filled, beside
    // which the work folder is made (a rename cannot cross disks), and the link stays.
    if (fs::is_symlink(fs::symlink_status(target, error))) {
        const fs::path pointed = fs::canonical(target, error);
        if (error) {
            failWriting(target, error);
        }
        target = pointed;
    }
    const fs::file_status targetStatus = fs::status(target, error);
    const bool targetExists = fs::exists(targetStatus);
    if (targetExists && !fs::is_directory(targetStatus)) {
        failWriting(target, std::make_error_code(std::errc::file_exists));
    }
    const Descriptor targetLock = targetExists ? openFolder(target) : Descriptor(-1);
    if (targetExists && !lockFolder(targetLock)) {
        throw StoreError(QStringLiteral("[ %1 ] には、他のプログラムがいまコピーしています。"
                                        "終わってから、もう一度行ってください。")
                             .arg(toText(target)));
    }

    const fs::path work = makeSibling(target, "copying");
    const Descriptor workLock = openFolder(work);
    lockFolder(workLock);
    fs::path replaced;
    Progress lastProgress;
    const ProgressCallback recording = [&](const Progress& p) {
        lastProgress = p;
        return !progress || progress(p);
    };
    try {
        Copier copier(work, target, recording, rules);
        const std::vector<Entry> entries = copier.scan(source);
        if (!copier.copyAll(source, entries) || (targetExists && !copier.keepMissing(target))) {
            fs::remove_all(work, error);
            return Result::Cancelled;
        }
        syncTree(work, target);
        if (rules.beforeSwap) {
            rules.beforeSwap();
        }
        replaced = swapIn(work, target, targetExists);
        if (summary) {
            summary->followedLinks = copier.followedLinks();
        }
    } catch (...) {
        fs::remove_all(work, error);
        throw;
    }
    syncFolderEntry(target.parent_path());
    // Deleting many files can take long on a slow disk; the caller hears of it, but the copy
    // is in place and can no longer be cancelled. A leftover costs space, not data: the next
    // start finds it (leftoversIn) and removes it.
    if (!replaced.empty()) {
        Progress finishing = lastProgress;
        finishing.finishing = true;
        unsigned removed = 0;
        try {
            removeTree(replaced, [&] {
                if (progress && ++removed % 64 == 0) {
                    progress(finishing);
                }
            });
        } catch (const StoreError&) {
        }
    }
    return Result::Done;
}

std::vector<Leftover> leftoversIn(const QString& folderText) {
    const fs::path folder = toPath(folderText);
    std::vector<Leftover> found;
    std::error_code error;
    for (fs::directory_iterator it(folder, error), end; !error && it != end; it.increment(error)) {
        const QString name = toText(it->path().filename());
        const QRegularExpressionMatch match = workFolderPattern().match(name);
        std::error_code statusError;
        if (!match.hasMatch() || !fs::is_directory(it->symlink_status(statusError))) {
            continue;
        }
        // A running copy holds its work folder locked.
        if (!lockFolder(openFolder(it->path()))) {
            continue;
        }
        const fs::path target = folder / toPath(match.captured(1));
        const bool targetMissing = !fs::exists(fs::symlink_status(target, statusError));
        found.push_back({toText(it->path()), toText(target),
                         match.captured(2) == QStringLiteral("old") && targetMissing});
    }
    return found;
}

void removeLeftover(const Leftover& leftover) {
    const Descriptor lock = openFolder(toPath(leftover.path));
    if (!lockFolder(lock)) {
        throw StoreError(
            QStringLiteral("[ %1 ] は、いま他のプログラムが使っています。").arg(leftover.path));
    }
    removeTree(toPath(leftover.path), {});
}

void putBackLeftover(const Leftover& leftover) {
    const Descriptor lock = openFolder(toPath(leftover.path));
    std::error_code error;
    if (!lockFolder(lock) || fs::exists(fs::symlink_status(toPath(leftover.target), error))) {
        throw StoreError(QStringLiteral("[ %1 ] を [ %2 ] に戻せませんでした。")
                             .arg(leftover.path, leftover.target));
    }
    fs::rename(toPath(leftover.path), toPath(leftover.target), error);
    if (error) {
        failWriting(toPath(leftover.target), error);
    }
    syncFolderEntry(toPath(leftover.target).parent_path());
}

std::uint64_t sizeOf(const QString& folder) {
    std::uint64_t bytes = 0;
    std::error_code error;
    for (fs::recursive_directory_iterator it(toPath(folder), error), end; !error && it != end;
         it.increment(error)) {
        std::error_code statusError;
        if (fs::is_regular_file(it->symlink_status(statusError))) {
            bytes += it->file_size(statusError);
        }
    }
    return bytes;
}

void removeFolder(const QString& folder, const ProgressStep& progress) {
    ProgressTicker ticker(progress, 0, 64);
    qint64 removed = 0;
    removeTree(toPath(folder), [&] { ticker.tick(++removed); });
}

} // namespace folder_copy
