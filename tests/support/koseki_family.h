#pragma once

// The family the 戸籍 tests work on: persons written to a scratch file and opened as the
// program opens it, each document saved as one undo step, and both source tables read back
// row by row. Header only: the test support library does not link the tree and records layers,
// the test programs that include it do.
#include "records/koseki.h"
#include "store/family_file.h"
#include "store/records.h"
#include "store/source_tables.h"
#include "support/temp_family.h"
#include "tree/command_step.h"
#include "tree/open_family.h"

#include <QStringList>
#include <QVariant>
#include <functional>
#include <memory>
#include <vector>

class KosekiFamily {
public:
    // Writes `rows` to 佐藤.mdb in a scratch folder, lets `prepare` write what the rows cannot
    // say, and opens the family.
    explicit KosekiFamily(const std::vector<TempFamily::Row>& rows,
                          const std::function<void(FamilyFile&)>& prepare = {})
        : path_(folder_.writeRows(QStringLiteral("佐藤.mdb"), rows)) {
        if (prepare) {
            FamilyFile file = FamilyFile::open(path_);
            prepare(file);
        }
        open_ = std::make_unique<OpenFamily>(path_);
    }

    const QString& path() const { return path_; }
    OpenFamily& open() { return *open_; }
    Records& records() { return open_->records(); }
    FamilyFile& file() { return records().file(); }
    // Lets go of the family, so that a program or an export can open the file.
    void close() { open_.reset(); }

    // The identifier of the person with `code`; empty when no row holds it.
    QString uidOf(const char* code) {
        const auto row = records().rowWithCode(QString::fromUtf8(code));
        return row ? row->text(Column::PersonUid).toString() : QString();
    }

    // Saves `document` as one undo step, as the form does; answers its identifier.
    QString save(const koseki::Document& document) {
        return runAsStep(records(), {QStringLiteral("戸籍の入力"), {}, {}},
                         [&] { return koseki::save(records(), document); });
    }

private:
    TempFamily folder_;
    QString path_;
    std::unique_ptr<OpenFamily> open_;
};

// Every row of both source tables in rowid order, each value with its type ("<null>" for
// none): equal lists mean the tables hold exactly the same.
inline QStringList sourceTableRows(FamilyFile& file) {
    QStringList rows;
    const std::pair<QString, QString> tables[] = {
        {source_tables::kDocuments, source_tables::documentColumnList()},
        {source_tables::kEntries, source_tables::entryColumnList()}};
    for (const auto& [table, columns] : tables) {
        FamilyFile::Statement select(
            file,
            QStringLiteral("SELECT rowid, %1 FROM \"%2\" ORDER BY rowid").arg(columns, table));
        const int count = static_cast<int>(columns.count(QLatin1Char(','))) + 2;
        while (select.step()) {
            QStringList values{table};
            for (int c = 0; c < count; ++c) {
                const QVariant value = select.column(c);
                values.append(value.isNull() ? QStringLiteral("<null>")
                                             : QString::fromLatin1(value.typeName()) +
                                                   QLatin1Char(':') + value.toString());
            }
            rows.append(values.join(QLatin1Char('|')));
        }
    }
    return rows;
}
