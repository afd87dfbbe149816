#include "store/family_file.h"
#include "store/records.h"
#include "support/temp_family.h"

#include <gtest/gtest.h>
#include <random>

namespace {

using P = TempFamily::Person;

// Where a walk of the source finds a code first: the surname of that row, empty for none.
QString foundByWalking(Records& records, const QString& code) {
    for (records.moveFirst(); !records.atEnd(); records.moveNext()) {
        if (!records.field(Column::Code).isNull() && records.text(Column::Code) == code) {
            return records.text(Column::Surname);
        }
    }
    return {};
}

QString foundByLocating(Records& records, const QString& code) {
    return records.locateCode(code) ? records.text(Column::Surname) : QString();
}

// Commands renumber codes one row at a time, so a code is held by two rows for a while, and
// families may hold duplicates for good. Whatever the writes, locating a code finds the row a
// walk of the source meets first.
TEST(CodeIndex, LocatingFindsWhatAWalkFindsThroughSharedAndRenumberedCodes) {
    const QStringList codes = {QStringLiteral("A01"), QStringLiteral("A0101"),
                               QStringLiteral("A0102"), QStringLiteral("A0103")};
    for (const unsigned seed : {1U, 2U, 3U, 4U, 5U}) {
        TempFamily family;
        std::vector<P> rows;
        for (int i = 0; i < 8; ++i) {
            rows.push_back(P{codes[i % codes.size()], QStringLiteral("人%1").arg(i), {}});
        }
        const QString path = family.write(QStringLiteral("f.mdb"), rows);
        FamilyFile file = FamilyFile::open(path);
        Records records(file);
        std::mt19937 random(seed);
        const auto any = [&random](int count) {
            return std::uniform_int_distribution<int>(0, count - 1)(random);
        };
        int added = 0;
        for (int step = 0; step < 60; ++step) {
            const QString& source = any(2) == 0 ? Records::kTableSource : Records::kCodeOrderSource;
            records.openRecords(source);
            // Stand on some row and renumber, delete or add one.
            const int skip = any(records.rowCount());
            records.moveFirst();
            for (int i = 0; i < skip && !records.atEnd(); ++i) {
                records.moveNext();
            }
            switch (any(4)) {
            case 0:
                if (records.rowCount() > 2) {
                    records.deleteCurrent();
                }
                break;
            case 1:
                records.addNew();
                records.setField(Column::Code, codes[any(codes.size())]);
                records.setField(Column::Surname, QStringLiteral("新%1").arg(++added));
                records.update();
                break;
            default:
                records.setField(Column::Code, codes[any(codes.size())]);
                records.update();
                break;
            }
            for (const QString& code : codes) {
                const QString expected = foundByWalking(records, code);
                ASSERT_EQ(foundByLocating(records, code), expected)
                    << "seed " << seed << " step " << step << " " << code.toStdString() << " in "
                    << source.toStdString();
            }
        }
    }
}

} // namespace
