// Opening a family file that is damaged in any way: it is refused with a StoreError or it
// opens, and then every row can be read, found by its code, searched and checked for
// interrupted reorders without a crash or undefined behaviour.
//
// The input patches bytes of a small valid family (three bytes per patch: offset high, offset
// low, value), so that the fuzzer explores files that are nearly right; an input starting
// with 0xFF is taken as the whole file instead.
#include "family/person_search.h"
#include "store/family_file.h"
#include "store/records.h"
#include "store/store_error.h"
#include "tree/code_rewriting.h"
#include "tree/text_search.h"

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <cstddef>
#include <cstdint>

namespace {

QTemporaryDir* folder = nullptr;
QByteArray* validFile = nullptr;

QString scratchPath() {
    return folder->filePath(QStringLiteral("fuzz.mdb"));
}

void writeFile(const QByteArray& bytes) {
    QFile file(scratchPath());
    if (file.open(QIODevice::WriteOnly | QIODevice::Truncate)) {
        file.write(bytes);
    }
}

QByteArray makeValidFile() {
    const QString path = folder->filePath(QStringLiteral("seed.mdb"));
    FamilyFile::writeTemplate(path);
    {
        FamilyFile file = FamilyFile::open(path);
        const QString insert =
            QStringLiteral("INSERT INTO \"登録\" (\"当事者\", \"氏名(姓)\", \"名\", \"生年月日\", "
                           "\"連帯者(1)\", \"連帯者(1)名\") VALUES (?,?,?,?,?,?)");
        file.execute(insert,
                     {QStringLiteral("A0101"), QStringLiteral("佐藤"), QStringLiteral("一郎"),
                      QStringLiteral("S30.4.1"), QStringLiteral("BA0101"), QStringLiteral("花子")});
        file.execute(insert,
                     {QStringLiteral("BA0101"), QStringLiteral("鈴木"), QStringLiteral("花子"),
                      QStringLiteral("1957/3/3"), QVariant(), QVariant()});
        file.execute(insert, {QStringLiteral("BA0101_0101"), QStringLiteral("鈴木"),
                              QStringLiteral("ﾀｶｼ"), QVariant(), QVariant(), QVariant()});
        file.execute(insert, {QStringLiteral("chekA0102"), QStringLiteral("佐藤"),
                              QStringLiteral("𠮷"), QVariant(), QVariant(), QVariant()});
    }
    QFile file(path);
    file.open(QIODevice::ReadOnly);
    return file.readAll();
}

void exercise(FamilyFile& file) {
    Records records(file);
    QStringList codes;
    for (const QString& source : {Records::kTableSource, Records::kCodeOrderSource}) {
        records.openRecords(source);
        for (records.moveFirst(); !records.atEnd(); records.moveNext()) {
            for (int column = 0; column < kColumnCount; ++column) {
                (void)records.field(static_cast<Column>(column));
            }
            codes.append(records.text(Column::Code));
        }
    }
    records.openRecords(Records::kTableSource);
    for (const QString& code : codes) {
        (void)records.locateCode(code);
    }
    (void)text_search::search(PersonSearch::build(records), records, QStringLiteral("たかし"), 100);
    Records::Transaction transaction(records);
    (void)code_rewriting::repairReorderMarkers(records);
    // Not committed: the file stays as it was.
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int* /*argc*/, char*** /*argv*/) {
    folder = new QTemporaryDir();
    validFile = new QByteArray(makeValidFile());
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    QByteArray bytes;
    if (size > 0 && data[0] == 0xFF) {
        bytes =
            QByteArray(reinterpret_cast<const char*>(data) + 1, static_cast<qsizetype>(size - 1));
    } else {
        bytes = *validFile;
        for (size_t i = 0; i + 2 < size; i += 3) {
            const qsizetype offset = ((data[i] << 8) | data[i + 1]) % bytes.size();
            bytes[offset] = static_cast<char>(data[i + 2]);
        }
    }
    writeFile(bytes);
    try {
        FamilyFile file = FamilyFile::open(scratchPath());
        exercise(file);
    } catch (const StoreError&) {
        // Refused with a message: what the program does with a bad file.
    }
    return 0;
}
