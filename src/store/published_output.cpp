/*
 * Publishes an export's files and folders so that each target holds either its earlier content or
 * the complete new one. Each part is first written under a hidden name beside its target and
 * recorded as a Part in parts_. publish() then puts every part on disk, moves retired folders
 * aside, and renames the parts over their targets, folders before files. If any step throws,
 * putBack() undoes the placed parts in reverse order, and removeParts() deletes every hidden entry
 * left. The add and write calls must all come before publish(); after a successful publish() the
 * entries the targets held are removed.
 */
#include "store/published_output.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QRandomGenerator>
#include <QSet>
#include <cerrno>
#include <cstdio>
#include <cstring>

#include <fcntl.h>
#include <unistd.h>

namespace published_output {

namespace {

QByteArray encoded(const QString& path) {
    return QFile::encodeName(path);
}

// The path is shown with native separators and followed by reasonFor's text, and errno travels
// with the exception as its reason.
[[noreturn]] void fail(const QString& path, int error) {
    throw PublishError(QStringLiteral("「%1」を書き込めませんでした。\n%2")
                           .arg(QDir::toNativeSeparators(path), reasonFor(error)),
                       error);
}

// Reason 0 tells this refusal apart from every errno failure.
[[noreturn]] void refuseFolder(const QString& target) {
    throw PublishError(
        QStringLiteral("「%1」は既にあり、このプログラムが作ったものではないため、置き換え"
                       "ませんでした。中のファイルはそのままです。\n"
                       "別の名前で出力するか、このフォルダーを別の場所に移してから、もう一度"
                       "出力してください。")
            .arg(QDir::toNativeSeparators(target)),
        0);
}

// A hidden name beside `target`, not yet taken, for something written before it takes the
// target's place.
QString hiddenBeside(const QString& target, const char* purpose) {
    // The name starts with a dot and carries the pid and eight random hex digits, as in
    // ".out.csv.1234-0a1b2c3d.part". A new random value is drawn until the name is free.
    const QFileInfo info(target);
    for (;;) {
        QString path = info.absolutePath() +
                       QStringLiteral("/.%1.%2-%3.%4")
                           .arg(info.fileName())
                           .arg(QCoreApplication::applicationPid())
                           .arg(QRandomGenerator::global()->generate(), 8, 16, QLatin1Char('0'))
                           .arg(QLatin1String(purpose));
        // exists() follows links, so the isSymLink() check also counts a dangling link at the name
        // as taken.
        if (!QFileInfo::exists(path) && !QFileInfo(path).isSymLink()) {
            return path;
        }
    }
}

// errno of the failure, 0 on success.
int writeNew(const QString& path, const QByteArray& bytes) {
    // With O_CREAT, O_EXCL fails with EEXIST instead of reusing any entry, symlinks included, that
    // appeared at the name after it was chosen. The mode 0644 is further reduced by the umask.
    const int fd = ::open(encoded(path).constData(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0644);
    if (fd < 0) {
        return errno;
    }
    qsizetype written = 0;
    // write may store fewer bytes than asked, so the loop continues from the count written so far;
    // EINTR is retried.
    while (written < bytes.size()) {
        const ssize_t step =
            ::write(fd, bytes.constData() + written, static_cast<size_t>(bytes.size() - written));
        if (step < 0) {
            if (errno == EINTR) {
                continue;
            }
            const int error = errno;
            ::close(fd);
            return error;
        }
        written += step;
    }
    // A failing close is reported as a write failure as well.
    return ::close(fd) == 0 ? 0 : errno;
}

// Puts a file or a folder's own entry on disk; errno of the failure, 0 on success.
int synced(const QString& path, bool folder) {
    const int fd =
        ::open(encoded(path).constData(), O_RDONLY | O_CLOEXEC | (folder ? O_DIRECTORY : 0));
    if (fd < 0) {
        return errno;
    }
    const int result = ::fsync(fd) == 0 ? 0 : errno;
    ::close(fd);
    return result;
}

int renamed(const QString& from, const QString& to) {
    // POSIX rename replaces an existing file in one step. Over a non-empty folder it fails, which
    // is why publish moves an old folder aside or exchanges it.
    return std::rename(encoded(from).constData(), encoded(to).constData()) == 0 ? 0 : errno;
}

// Swaps two entries in one step, so that `to` is never missing; false where the file system
// cannot.
bool exchanged(const QString& a, const QString& b) {
    // renameat2 is Linux-specific, and RENAME_EXCHANGE needs both entries to exist.
    return ::renameat2(AT_FDCWD, encoded(a).constData(), AT_FDCWD, encoded(b).constData(),
                       RENAME_EXCHANGE) == 0;
}

bool present(const QString& path) {
    const QFileInfo info(path);
    // Unlike exists(), this counts a dangling symlink as present.
    return info.exists() || info.isSymLink();
}

bool isRealFolder(const QString& path) {
    const QFileInfo info(path);
    // A symlink to a folder is not a real folder, so removeRecursively() never descends through
    // one.
    return info.isDir() && !info.isSymLink();
}

void removeEntry(const QString& path) {
    if (isRealFolder(path)) {
        QDir(path).removeRecursively();
    } else {
        QFile::remove(path);
    }
}

} // namespace

// Each list line is "size<TAB>name", as in "120\ta.jpg". One malformed line rejects the folder.
// Every entry other than the list must be a plain file named in the list with exactly that size.
// Names listed but absent are accepted, so a folder holding only its list passes.
bool madeByThisProgram(const QString& folder) {
    if (!isRealFolder(folder)) {
        return false;
    }
    QFile list(folder + QLatin1Char('/') + kFolderListName);
    if (!list.open(QIODevice::ReadOnly)) {
        return false;
    }
    QHash<QString, qint64> sizes;
    for (const QByteArray& line : list.readAll().split('\n')) {
        if (line.isEmpty()) {
            continue;
        }
        const qsizetype tab = line.indexOf('\t');
        bool number = false;
        const qint64 size = line.left(tab).toLongLong(&number);
        // With no tab, left(-1) yields the whole line, which may still parse as a number; the tab
        // test rejects that line anyway.
        if (tab < 0 || !number) {
            return false;
        }
        sizes.insert(QString::fromUtf8(line.mid(tab + 1)), size);
    }
    const QFileInfoList entries = QDir(folder).entryInfoList(QDir::AllEntries | QDir::Hidden |
                                                             QDir::System | QDir::NoDotAndDotDot);
    for (const QFileInfo& entry : entries) {
        if (entry.fileName() == kFolderListName) {
            continue;
        }
        const auto size = sizes.constFind(entry.fileName());
        if (size == sizes.constEnd() || entry.isSymLink() || !entry.isFile() ||
            entry.size() != *size) {
            return false; // something this program did not put there
        }
    }
    return true;
}

// When publish() threw, removeParts() has already emptied parts_; this covers a publication
// dropped without publish().
Publication::~Publication() {
    if (!published_) {
        removeParts();
    }
}

Publication::Part* Publication::partFor(const QString& target) {
    // Targets are compared as absolute paths, so a relative and an absolute spelling of one path
    // match.
    const QString absolute = QFileInfo(target).absoluteFilePath();
    for (Part& part : parts_) {
        if (part.target == absolute) {
            return &part;
        }
    }
    return nullptr;
}

// Nothing is created: the caller writes the hidden path itself. A symlink to a folder passes the
// real-folder check.
QString Publication::addFile(const QString& target) {
    const QFileInfo info(target);
    if (!QFileInfo(info.absolutePath()).isDir()) {
        fail(target, ENOENT);
    }
    if (isRealFolder(target)) {
        fail(target, EISDIR);
    }
    Part part;
    part.target = info.absoluteFilePath();
    part.hidden = hiddenBeside(part.target, "part");
    parts_.push_back(part);
    return part.hidden;
}

void Publication::writeFile(const QString& target, const QByteArray& bytes) {
    const QString hidden = addFile(target);
    if (const int error = writeNew(hidden, bytes); error != 0) {
        // Whatever writeNew left behind is removed before the failure is thrown.
        QFile::remove(hidden);
        fail(target, error);
    }
}

void Publication::addFolder(const QString& target) {
    const QFileInfo info(target);
    if (!QFileInfo(info.absolutePath()).isDir()) {
        fail(target, ENOENT);
    }
    // Both checks run before any hidden folder is made, so a refusal leaves nothing on disk.
    if (present(target) && !isRealFolder(target)) {
        fail(target, EEXIST);
    }
    if (present(target) && !madeByThisProgram(target)) {
        refuseFolder(target);
    }
    Part part;
    part.target = info.absoluteFilePath();
    part.hidden = hiddenBeside(part.target, "part");
    part.folder = true;
    if (!QDir().mkdir(part.hidden)) {
        fail(target, errno);
    }
    parts_.push_back(part);
}

void Publication::writeIntoFolder(const QString& target, const QString& name,
                                  const QByteArray& bytes) {
    Part* part = partFor(target);
    const QString shown = target + QLatin1Char('/') + name;
    // Every rejection uses EINVAL: an unknown or non-folder target, a name with '/', the list's
    // own name, or a name already written.
    if (part == nullptr || !part->folder || name.contains(QLatin1Char('/')) ||
        name == kFolderListName || part->names.contains(name)) {
        fail(shown, EINVAL);
    }
    if (const int error = writeNew(part->hidden + QLatin1Char('/') + name, bytes); error != 0) {
        fail(shown, error);
    }
    // names and sizes grow together, so index i of each describes the same file when the list is
    // built.
    part->names.append(name);
    part->sizes.push_back(bytes.size());
}

void Publication::retireFolder(const QString& target) {
    // Only the path is kept; whether the folder is removed is decided in publish().
    retired_.append(QFileInfo(target).absoluteFilePath());
}

void Publication::publish() {
    if (published_) {
        return;
    }
    try {
        // Everything on disk before anything is replaced.
        for (Part& part : parts_) {
            if (!part.folder) {
                if (const int error = synced(part.hidden, false); error != 0) {
                    fail(part.target, error);
                }
                continue;
            }
            // For sizes {120, 4096} and names {a.jpg, b.jpg}, the list reads
            // "120\ta.jpg\n4096\tb.jpg\n".
            QByteArray list;
            for (size_t i = 0; i < part.sizes.size(); ++i) {
                list += QByteArray::number(part.sizes[i]) + '\t' +
                        part.names[static_cast<qsizetype>(i)].toUtf8() + '\n';
            }
            const QString listPath = part.hidden + QLatin1Char('/') + kFolderListName;
            if (const int error = writeNew(listPath, list); error != 0) {
                fail(part.target, error);
            }
            // The folder's files and its list are synced before the folder's own entry, so the
            // synced folder names complete files.
            for (const QString& name : part.names + QStringList{kFolderListName}) {
                if (const int error = synced(part.hidden + QLatin1Char('/') + name, false);
                    error != 0) {
                    fail(part.target + QLatin1Char('/') + name, error);
                }
            }
            if (const int error = synced(part.hidden, true); error != 0) {
                fail(part.target, error);
            }
        }
        // An earlier folder of this program goes with the output it belonged to.
        for (const QString& target : retired_) {
            // A folder that a part of this publication replaces is skipped, and so is one this
            // program did not make.
            if (partFor(target) != nullptr || !madeByThisProgram(target)) {
                continue;
            }
            Part part;
            part.target = target;
            part.folder = true;
            part.hidden = hiddenBeside(target, "old");
            // The target is then absent, which is what putBack's retiredOnly case checks before
            // renaming it back.
            if (const int error = renamed(target, part.hidden); error != 0) {
                fail(target, error);
            }
            // Placed as "nothing": putting it back is renaming it back.
            part.placed = true;
            part.earlier = part.hidden;
            part.hidden.clear();
            parts_.push_back(part);
        }
        // Folders first: the file that names their contents comes last.
        for (const bool folders : {true, false}) {
            for (Part& part : parts_) {
                // Retired folders are already marked placed and are skipped here.
                if (part.folder != folders || part.placed) {
                    continue;
                }
                if (part.folder && present(part.target)) {
                    // Checked again: the folder may have changed since the part was made.
                    if (!madeByThisProgram(part.target)) {
                        refuseFolder(part.target);
                    }
                    // After the exchange the old folder sits under the hidden name, which becomes
                    // `earlier`. Where the exchange fails, the old folder is moved aside first, so
                    // the target is briefly missing.
                    if (exchanged(part.hidden, part.target)) {
                        part.earlier = part.hidden;
                        part.hidden.clear();
                        part.placed = true;
                        continue;
                    }
                    const QString aside = hiddenBeside(part.target, "old");
                    if (const int error = renamed(part.target, aside); error != 0) {
                        fail(part.target, error);
                    }
                    part.earlier = aside;
                } else if (!part.folder && QFileInfo(part.target).isFile()) {
                    // Kept under a second name until the new file is in place, so that it
                    // can be put back when a later part fails: a second link where the file
                    // system has them (the target is never missing), else moved aside.
                    const QString aside = hiddenBeside(part.target, "old");
                    // If link fails, the file is moved aside instead, leaving the target missing
                    // until the rename below.
                    if (::link(encoded(part.target).constData(), encoded(aside).constData()) != 0) {
                        if (const int error = renamed(part.target, aside); error != 0) {
                            fail(part.target, error);
                        }
                    }
                    part.earlier = aside;
                }
                if (const int error = renamed(part.hidden, part.target); error != 0) {
                    // Only this part is restored here; the throw then makes putBack() undo the
                    // parts placed before it.
                    if (!part.earlier.isEmpty()) {
                        if (!present(part.target)) {
                            // The target is absent only when the old entry was moved aside.
                            // Otherwise `earlier` is a second link to a file still in place, and
                            // only that link is removed.
                            renamed(part.earlier, part.target); // moved aside: back again
                        } else {
                            QFile::remove(part.earlier); // the second link
                        }
                        part.earlier.clear();
                    }
                    fail(part.target, error);
                }
                part.hidden.clear();
                part.placed = true;
            }
        }
    } catch (...) {
        // putBack() returns each new entry to a hidden name, so removeParts() then deletes it.
        putBack();
        removeParts();
        throw;
    }
    // Everything is already in place, so failures syncing the parent folders are ignored. Each
    // parent is synced once, making the renames durable.
    published_ = true;
    QSet<QString> folders;
    for (const Part& part : parts_) {
        folders.insert(QFileInfo(part.target).absolutePath());
    }
    for (const QString& folder : folders) {
        synced(folder, true);
    }
    // These are the replaced files and folders, or second links, and retired folders.
    for (const Part& part : parts_) {
        if (!part.earlier.isEmpty()) {
            removeEntry(part.earlier);
        }
    }
}

// Parts are undone newest first. For a folder that was swapped, the new folder returns to a hidden
// name and is deleted by removeParts(). For a file, renaming `earlier` over the target discards
// the new file. A part with no `earlier` was new, so its target is moved to a fresh hidden name.
// Rename failures are ignored.
void Publication::putBack() {
    for (auto part = parts_.rbegin(); part != parts_.rend(); ++part) {
        if (!part->placed) {
            continue;
        }
        const bool retiredOnly = part->earlier.isEmpty() ? false : !present(part->target);
        if (retiredOnly) {
            renamed(part->earlier, part->target);
        } else if (!part->earlier.isEmpty()) {
            if (part->folder && exchanged(part->earlier, part->target)) {
                part->hidden = part->earlier;
            } else if (part->folder) {
                part->hidden = hiddenBeside(part->target, "part");
                renamed(part->target, part->hidden);
                renamed(part->earlier, part->target);
            } else {
                renamed(part->earlier, part->target); // replaces the new file in one step
            }
        } else {
            part->hidden = hiddenBeside(part->target, "part");
            renamed(part->target, part->hidden);
        }
        part->earlier.clear();
        part->placed = false;
    }
}

void Publication::removeParts() {
    for (Part& part : parts_) {
        // Parts whose hidden name was cleared are already in place.
        if (!part.hidden.isEmpty()) {
            removeEntry(part.hidden);
            part.hidden.clear();
        }
    }
    // With parts_ empty, the destructor finds nothing left to remove.
    parts_.clear();
}

QString reasonFor(int error) {
    // Related errno values share a message: ENOSPC and EDQUOT, or EACCES, EPERM and EROFS. Values
    // not listed append the system's strerror text.
    switch (error) {
    case ENOSPC:
    case EDQUOT:
        return QStringLiteral("ディスクの空きが足りません。");
    case EFBIG:
        return QStringLiteral("ファイルが大きすぎるか、ディスクの空きが足りません。");
    case EACCES:
    case EPERM:
    case EROFS:
        return QStringLiteral("このフォルダーには書き込めません。");
    case ENOENT:
        return QStringLiteral("フォルダーが見つかりません。");
    case EISDIR:
        return QStringLiteral("同じ名前のフォルダーがあります。");
    case ENOTDIR:
    case EEXIST:
        return QStringLiteral("同じ名前のファイルがあります。");
    case EIO:
        return QStringLiteral("ディスクの読み書きに失敗しました。");
    case 0:
        return QStringLiteral("ファイルを作成できませんでした。");
    default:
        return QStringLiteral("ファイルを作成できませんでした。(%1)")
            .arg(QString::fromLocal8Bit(std::strerror(error)));
    }
}

} // namespace published_output
