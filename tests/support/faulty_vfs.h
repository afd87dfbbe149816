#pragma once

#include <atomic>

// A file-system layer for SQLite that passes everything to the real one, except the calls
// a test tells it to fail: the disk errors a family file can meet while a command commits.
// While an instance lives it is SQLite's default, so every family file opened meanwhile
// goes through it.
class FaultyVfs {
public:
    FaultyVfs();
    ~FaultyVfs();
    FaultyVfs(const FaultyVfs&) = delete;
    FaultyVfs& operator=(const FaultyVfs&) = delete;

    // Syncs counted since the last reset; the one with number `failSync` (from 1) fails. With
    // `unreadableAfter`, every file open at that moment fails its reads from then on, while
    // files opened later read as usual (the disk came back for a fresh start).
    void reset(int failSync = 0, bool unreadableAfter = false);
    int syncs() const;
    bool failedOne() const;

    // Writes counted since the last reset (to any file: the family and its journal).
    int writes() const;
    // The process kills itself (SIGKILL) just before the write, or the sync, with this number
    // (from 1) since the last reset; 0 for never. For a child process that stands for a crash
    // or a power cut at that moment.
    void killBefore(int write, int sync);
    // The write with this number (from 1) since the last reset fails with `error` (an SQLite
    // I/O result code such as SQLITE_FULL or SQLITE_IOERR_WRITE) instead of being made; with
    // `unreadableAfter` given to reset(), the files open then can no longer be read.
    void failWrite(int write, int error);
    // The disk is full from the write with this number (from 1) since the last reset: from
    // then on every write that would make its file longer fails with SQLITE_FULL, while writes
    // within a file's present size are made, as on a real disk.
    void fillDiskAt(int write);
};
