/*
 * Wraps SQLite's default VFS. Every opened file gets a FaultyFile header, and the real file's
 * structure sits right behind it. Each I/O method forwards to the real one, except that writes and
 * syncs are numbered in the shared Faults counters and can be failed, turned into SIGKILL, or
 * refused as a full disk. The constructor registers the copy as the default and calls reset, and
 * the destructor makes the real VFS the default again. Numbers count from 1 after each reset, so a
 * trigger of 0 never fires.
 */
#include "support/faulty_vfs.h"

#include <csignal>
#include <set>
#include <sqlite3.h>

namespace {

// Shared by every open file and by the FaultyVfs accessors, held in atomics so that counters and
// triggers may be read and set from any thread.
struct Faults {
    std::atomic<int> syncs{0};
    std::atomic<int> failSync{0};
    std::atomic<bool> unreadableAfter{false};
    std::atomic<bool> failed{false};
    std::atomic<int> writes{0};
    std::atomic<int> killWrite{0};
    std::atomic<int> killSync{0};
    std::atomic<int> failWrite{0};
    std::atomic<int> writeError{0};
    std::atomic<int> fullFrom{0};
};
Faults faults;
sqlite3_vfs* realVfs = nullptr;
sqlite3_vfs faultyVfs;

// Our file: SQLite's header, then the real file's own structure right behind it.
struct FaultyFile {
    sqlite3_file base;
    // Set when a write or sync fails with unreadableAfter on; from then on every read of this file
    // fails with SQLITE_IOERR_READ.
    bool unreadable;
    // Points just past this header, where szOsFile leaves room for the real VFS's file structure.
    sqlite3_file* real() { return reinterpret_cast<sqlite3_file*>(this + 1); }
};

FaultyFile* self(sqlite3_file* file) {
    return reinterpret_cast<FaultyFile*>(file);
}

std::set<FaultyFile*> openFiles;

int fileClose(sqlite3_file* f) {
    openFiles.erase(self(f));
    return self(f)->real()->pMethods->xClose(self(f)->real());
}
int fileRead(sqlite3_file* f, void* buffer, int amount, sqlite3_int64 offset) {
    if (self(f)->unreadable) {
        return SQLITE_IOERR_READ;
    }
    return self(f)->real()->pMethods->xRead(self(f)->real(), buffer, amount, offset);
}
int fileWrite(sqlite3_file* f, const void* buffer, int amount, sqlite3_int64 offset) {
    // The checks run kill, then fail, then full. With killWrite 5, failWrite 5 and fullFrom 3,
    // write 5 kills the process, while writes 3 and 4 fail only if they would lengthen their file.
    const int number = ++faults.writes;
    if (number == faults.killWrite) {
        std::raise(SIGKILL);
    }
    if (number == faults.failWrite) {
        faults.failed = true;
        if (faults.unreadableAfter) {
            for (FaultyFile* file : openFiles) {
                file->unreadable = true;
            }
        }
        return faults.writeError;
    }
    // The real file's size is read before each write, so only writes that end past it fail.
    // Writing 4096 bytes at offset 0 of an 8192-byte file succeeds; writing them at offset 8192
    // fails.
    if (faults.fullFrom > 0 && number >= faults.fullFrom) {
        sqlite3_int64 size = 0;
        self(f)->real()->pMethods->xFileSize(self(f)->real(), &size);
        if (offset + amount > size) {
            faults.failed = true;
            return SQLITE_FULL;
        }
    }
    return self(f)->real()->pMethods->xWrite(self(f)->real(), buffer, amount, offset);
}
int fileTruncate(sqlite3_file* f, sqlite3_int64 size) {
    return self(f)->real()->pMethods->xTruncate(self(f)->real(), size);
}
int fileSync(sqlite3_file* f, int flags) {
    // Syncs are counted apart from writes, with the same kill-then-fail order but no disk-full
    // case.
    const int number = ++faults.syncs;
    if (number == faults.killSync) {
        std::raise(SIGKILL);
    }
    if (number == faults.failSync) {
        faults.failed = true;
        if (faults.unreadableAfter) {
            for (FaultyFile* file : openFiles) {
                file->unreadable = true;
            }
        }
        return SQLITE_IOERR_FSYNC;
    }
    return self(f)->real()->pMethods->xSync(self(f)->real(), flags);
}
int fileSize(sqlite3_file* f, sqlite3_int64* size) {
    return self(f)->real()->pMethods->xFileSize(self(f)->real(), size);
}
int fileLock(sqlite3_file* f, int level) {
    return self(f)->real()->pMethods->xLock(self(f)->real(), level);
}
int fileUnlock(sqlite3_file* f, int level) {
    return self(f)->real()->pMethods->xUnlock(self(f)->real(), level);
}
int fileCheckLock(sqlite3_file* f, int* result) {
    return self(f)->real()->pMethods->xCheckReservedLock(self(f)->real(), result);
}
int fileControl(sqlite3_file* f, int op, void* arg) {
    return self(f)->real()->pMethods->xFileControl(self(f)->real(), op, arg);
}
int fileSectorSize(sqlite3_file* f) {
    return self(f)->real()->pMethods->xSectorSize(self(f)->real());
}
int fileCharacteristics(sqlite3_file* f) {
    return self(f)->real()->pMethods->xDeviceCharacteristics(self(f)->real());
}

// Version 1: no shared memory and no memory mapping, so every access goes through here.
const sqlite3_io_methods kMethods = {1,
                                     fileClose,
                                     fileRead,
                                     fileWrite,
                                     fileTruncate,
                                     fileSync,
                                     fileSize,
                                     fileLock,
                                     fileUnlock,
                                     fileCheckLock,
                                     fileControl,
                                     fileSectorSize,
                                     fileCharacteristics,
                                     nullptr,
                                     nullptr,
                                     nullptr,
                                     nullptr,
                                     nullptr,
                                     nullptr};

int vfsOpen(sqlite3_vfs*, sqlite3_filename name, sqlite3_file* file, int flags, int* outFlags) {
    FaultyFile* ours = self(file);
    const int rc = realVfs->xOpen(realVfs, name, ours->real(), flags, outFlags);
    // On failure pMethods stays null, so SQLite does not call xClose on this file, and the file
    // never enters openFiles.
    ours->base.pMethods = rc == SQLITE_OK ? &kMethods : nullptr;
    ours->unreadable = false;
    if (rc == SQLITE_OK) {
        openFiles.insert(ours);
    }
    return rc;
}

} // namespace

FaultyVfs::FaultyVfs() {
    realVfs = sqlite3_vfs_find(nullptr);
    faultyVfs = *realVfs;
    // The copy keeps the real VFS's other methods; version 1 keeps SQLite to the version-1
    // entries.
    faultyVfs.iVersion = 1;
    faultyVfs.zName = "keifuna-faulty";
    // Each file block SQLite allocates must hold the header plus the real VFS's own file
    // structure.
    faultyVfs.szOsFile = static_cast<int>(sizeof(FaultyFile)) + realVfs->szOsFile;
    faultyVfs.xOpen = vfsOpen;
    // The second argument 1 makes this VFS the default, so files opened without a VFS name go
    // through it.
    sqlite3_vfs_register(&faultyVfs, 1);
    reset();
}

FaultyVfs::~FaultyVfs() {
    sqlite3_vfs_unregister(&faultyVfs);
    // The real VFS is registered again as the default once this one is gone.
    sqlite3_vfs_register(realVfs, 1);
}

// Clears the counters and the kill, fail and full triggers; writeError stays but goes unused until
// failWrite sets a write number again.
void FaultyVfs::reset(int failSync, bool unreadableAfter) {
    faults.syncs = 0;
    faults.failSync = failSync;
    faults.unreadableAfter = unreadableAfter;
    faults.failed = false;
    faults.writes = 0;
    faults.killWrite = 0;
    faults.killSync = 0;
    faults.failWrite = 0;
    faults.fullFrom = 0;
}

int FaultyVfs::writes() const {
    return faults.writes;
}

void FaultyVfs::failWrite(int write, int error) {
    faults.failWrite = write;
    faults.writeError = error;
}

void FaultyVfs::fillDiskAt(int write) {
    faults.fullFrom = write;
}

void FaultyVfs::killBefore(int write, int sync) {
    faults.killWrite = write;
    faults.killSync = sync;
}

int FaultyVfs::syncs() const {
    return faults.syncs;
}

bool FaultyVfs::failedOne() const {
    return faults.failed;
}
