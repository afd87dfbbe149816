#include "exchange/gedcom_import_support.h"

#include "store/family_file.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <gtest/gtest.h>

namespace import_test {

QString writeFile(const QString& folder, const QString& name, const QByteArray& bytes) {
    const QString path = QDir(folder).filePath(name);
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile file(path);
    EXPECT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(bytes);
    return path;
}

std::map<QString, StoredRow> familyRows(const QString& path) {
    FamilyFile file = FamilyFile::open(path);
    FamilyFile::Statement select(file,
                                 QStringLiteral("SELECT %1 FROM \"登録\"").arg(quotedColumnList()));
    std::map<QString, StoredRow> rows;
    while (select.step()) {
        StoredRow row;
        for (int c = 0; c < kColumnCount; ++c) {
            row.push_back(select.column(c).toString());
        }
        const QString code = row[static_cast<size_t>(Column::Code)];
        EXPECT_FALSE(rows.count(code)) << "code twice: " << code.toStdString();
        rows.emplace(code, std::move(row));
    }
    return rows;
}

QString value(const StoredRow& row, Column column) {
    return row[static_cast<size_t>(column)];
}

QStringList entries(const QString& folder) {
    QStringList found;
    QDirIterator it(folder, QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot,
                    QDirIterator::Subdirectories);
    while (it.hasNext()) {
        found.append(QDir(folder).relativeFilePath(it.next()));
    }
    found.sort();
    return found;
}

} // namespace import_test
