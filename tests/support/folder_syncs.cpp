/*
 * Defines fsync and fdatasync in the program so calls by name reach these first. Each looks up the
 * next definition once with dlsym and RTLD_NEXT, tells the listener about directory descriptors,
 * then makes the real call.
 */
#include "support/folder_syncs.h"

#include <QFile>
#include <dlfcn.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

std::function<void(const QString&)> listener;

void hear(int fd) {
    struct stat status {};
    if (!listener || ::fstat(fd, &status) != 0 || !S_ISDIR(status.st_mode)) {
        return;
    }
    char target[4096];
    const QByteArray link = "/proc/self/fd/" + QByteArray::number(fd);
    // The folder's path comes from the descriptor's /proc link; readlink writes no terminating
    // zero, so only size bytes are used.
    const ssize_t size = ::readlink(link.constData(), target, sizeof target);
    if (size > 0) {
        listener(QFile::decodeName(QByteArray(target, static_cast<int>(size))));
    }
}

template <typename Call> Call next(const char* name) {
    return reinterpret_cast<Call>(::dlsym(RTLD_NEXT, name));
}

} // namespace

// The C library's calls, seen first here: the program and SQLite call them by name.
extern "C" int fsync(int fd) {
    static const auto real = next<int (*)(int)>("fsync");
    hear(fd);
    return real(fd);
}

extern "C" int fdatasync(int fd) {
    static const auto real = next<int (*)(int)>("fdatasync");
    hear(fd);
    return real(fd);
}

FolderSyncs::FolderSyncs(std::function<void(const QString& folder)> heard) {
    listener = std::move(heard);
}

FolderSyncs::~FolderSyncs() {
    listener = nullptr;
}
