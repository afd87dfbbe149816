// Another running program, for tests: holds a family file open as this program does, or stops
// in the middle of writing a family or copying a folder, as a crash or a power cut does.
//   other_program hold <file>          opens the family, prints "held", keeps it until stdin
//                                      closes
//   other_program crash <file>         writes part of a change to the file and dies
//   other_program copy <from> <to>     copies a folder as a backup does, prints "copying" at
//                                      the first progress report and waits there to be killed
//   other_program import <ged> <folder> <write>
//                                      imports the GEDCOM as the family "取込" into the folder
//                                      and dies before its write number <write>; with 0, prints
//                                      "importing" once the family is written and waits there
//                                      to be killed
//   other_program migrate <file> <write>
//                                      updates an older family's format and dies before its
//                                      write number <write>
#include "exchange/gedcom_import.h"
#include "store/family_file.h"
#include "store/folder_copy.h"
#include "store/schema_migration.h"
#include "store/store_error.h"
#include "support/faulty_vfs.h"

#include <QFile>
#include <QString>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <sqlite3.h>
#include <unistd.h>

namespace {

int hold(const QString& path) {
    try {
        const FamilyFile family = FamilyFile::open(path);
        std::puts("held");
        std::fflush(stdout);
        char byte = 0;
        while (::read(STDIN_FILENO, &byte, 1) > 0) {
        }
    } catch (const StoreError& error) {
        std::fprintf(stderr, "%s\n", error.message().toUtf8().constData());
        return 1;
    }
    return 0;
}

// A change larger than the page cache: SQLite writes some of it into the file before the
// commit, keeping the old pages in the journal, which the sudden end leaves hot.
int crash(const QString& path) {
    sqlite3* db = nullptr;
    if (sqlite3_open_v2(QFile::encodeName(path).constData(), &db, SQLITE_OPEN_READWRITE, nullptr) !=
        SQLITE_OK) {
        return 1;
    }
    const char* sql = "PRAGMA cache_size = 10;"
                      "BEGIN;"
                      "UPDATE \"登録\" SET \"名\" = '上書き';"
                      "CREATE TABLE filler(x);"
                      "WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n "
                      "WHERE i < 400) INSERT INTO filler SELECT randomblob(4000) FROM n;";
    if (sqlite3_exec(db, sql, nullptr, nullptr, nullptr) != SQLITE_OK) {
        std::fprintf(stderr, "%s\n", sqlite3_errmsg(db));
        return 1;
    }
    ::_exit(0);
}

int copyAndWait(const QString& from, const QString& to) {
    folder_copy::copyInto(from, to, [](const folder_copy::Progress&) {
        std::puts("copying");
        std::fflush(stdout);
        for (;;) {
            ::pause();
        }
        return true;
    });
    return 1;
}

int importAndDie(const QString& gedcom, const QString& folder, int write) {
    try {
        const GedcomImport import = GedcomImport::read(gedcom);
        FaultyVfs vfs;
        vfs.killBefore(write, 0);
        import.write(folder, QStringLiteral("取込"), import.suggestedTop().value_or(0),
                     [write](qint64 done, qint64 total) {
                         if (write == 0 && done * 10 >= total * 9) {
                             std::puts("importing");
        std::fflush(stdout);
        for (;;) {
            ::pause();
        }
    }
    return true;
});
} // namespace
catch (const StoreError& error) {
    std::fprintf(stderr, "%s\n", error.message().toUtf8().constData());
}
return 1;
}

int migrateAndDie(const QString& path, int write) {
    try {
        FamilyFile file = FamilyFile::open(path);
        FaultyVfs vfs;
        vfs.killBefore(write, 0);
        schema_migration::migrate(file);
    } catch (const StoreError& error) {
        std::fprintf(stderr, "%s\n", error.message().toUtf8().constData());
    }
    return 1;
}

} // namespace

int main(int argc, char** argv) {
    if (argc == 4 && std::strcmp(argv[1], "copy") == 0) {
        return copyAndWait(QFile::decodeName(argv[2]), QFile::decodeName(argv[3]));
    }
    if (argc == 5 && std::strcmp(argv[1], "import") == 0) {
        return importAndDie(QFile::decodeName(argv[2]), QFile::decodeName(argv[3]),
                            std::atoi(argv[4]));
    }
    if (argc == 4 && std::strcmp(argv[1], "migrate") == 0) {
        return migrateAndDie(QFile::decodeName(argv[2]), std::atoi(argv[3]));
    }
    if (argc != 3) {
        return 2;
    }
    const QString path = QFile::decodeName(argv[2]);
    if (std::strcmp(argv[1], "hold") == 0) {
        return hold(path);
    }
    if (std::strcmp(argv[1], "crash") == 0) {
        return crash(path);
    }
    return 2;
}
