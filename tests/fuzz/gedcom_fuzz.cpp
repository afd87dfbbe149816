// A GEDCOM file of any bytes: reading it gives a document or a ReadError with a message, and
// an import of what was read either writes a whole family within the limits of a family
// (every code well formed and no longer than the longest a code may be) or refuses with a
// StoreError, leaving no family file behind. Never a crash, a hang or undefined behaviour.
#include "exchange/gedcom_import.h"
#include "exchange/gedcom_reader.h"
#include "store/family_file.h"
#include "store/lineage_codes.h"
#include "store/records.h"
#include "store/store_error.h"

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <cstddef>
#include <cstdint>
#include <cstdlib>

namespace {

void require(bool condition) {
    if (!condition) {
        std::abort();
    }
}

// Every code and link of the imported family keeps to the grammar and the limit.
void checkFamily(const QString& path) {
    FamilyFile file = FamilyFile::open(path);
    Records records(file);
    records.openRecords(Records::kTableSource);
    for (records.moveFirst(); !records.atEnd(); records.moveNext()) {
        const QString code = records.text(Column::Code);
        require(lineage::isWellFormed(code) && lineage::fitsLength(code));
        for (int slot = 1; slot <= lineage::kSpouseSlots; ++slot) {
            require(lineage::fitsLength(records.text(spouseCodeColumn(slot))));
        }
    }
}

void import(const QByteArray& bytes) {
    QTemporaryDir source;
    QTemporaryDir data;
    const QString path = source.filePath(QStringLiteral("fuzz.ged"));
    {
        QFile file(path);
        if (!file.open(QIODevice::WriteOnly)) {
            return;
        }
        file.write(bytes);
    }
    try {
        const GedcomImport read = GedcomImport::read(path);
        require(!read.persons().empty());
        const int top = read.suggestedTop().value_or(0);
        const GedcomImport::Report report = read.write(data.path(), QStringLiteral("取込"), top);
        require(!report.summary.isEmpty());
        checkFamily(data.filePath(QStringLiteral("取込.mdb")));
    } catch (const gedcom::ReadError& error) {
        require(!error.message().isEmpty());
    } catch (const StoreError& error) {
        require(!error.message().isEmpty());
        require(!QFile::exists(data.filePath(QStringLiteral("取込.mdb"))));
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const QByteArray bytes(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size));
    try {
        const gedcom::Document document = gedcom::read(bytes);
        require(!document.encoding.isEmpty());
    } catch (const gedcom::ReadError& error) {
        require(!error.message().isEmpty());
    }
    import(bytes);
    return 0;
}
