#pragma once

#include "family_generator.h"
#include "store/family_file.h"

#include <QString>

// A generated family written to `path`; with `spreadRowIds`, its rowids moved far apart and
// below zero, as no family the editor writes has them but a file may.
inline void writeGeneratedFamily(const QString& path, int rows, quint64 seed, bool spreadRowIds) {
    writeRealisticFamily(path, rows, seed);
    if (spreadRowIds) {
        FamilyFile file = FamilyFile::open(path);
        file.execute(QStringLiteral("UPDATE \"登録\" SET rowid = -rowid"));
        file.execute(QStringLiteral("UPDATE \"登録\" SET rowid = -rowid * 1000003 - 3000000000"));
    }
}
