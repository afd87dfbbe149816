/*
 * Builds a scratch family file from a list of persons, then reads it back through the same layers
 * the outputs use. Each person's row is first written with only its code, surname and given name.
 * Every further column is then set by its own UPDATE, inside a block that ends before the file is
 * reopened for reading. On that read-only file the records, the family graph and the kinship are
 * built in that order, each from the one before, and the members keep them alive for the fixture's
 * lifetime.
 */
#pragma once

#include "family/family_graph.h"
#include "family/kinship.h"
#include "family/living_persons.h"
#include "family/person_facts.h"
#include "store/family_file.h"
#include "store/records.h"
#include "support/temp_family.h"

#include <memory>

// A small family of the dead and the living, written to a scratch file with the columns each
// person's row holds, and read back as every output reads it.
class MemorialFixture {
public:
    // One person to write: code is the row's 当事者 key, which the updates and id() both look up;
    // columns are applied after all rows exist, in the order given.
    struct Person {
        const char* code;
        const char* surname;
        const char* givenName;
        std::vector<std::pair<const char*, const char*>> columns; // column name, value
    };

    explicit MemorialFixture(const std::vector<Person>& persons) {
        std::vector<TempFamily::Row> rows;
        for (const Person& person : persons) {
            rows.push_back({QString::fromUtf8(person.code), QString::fromUtf8(person.surname),
                            QString::fromUtf8(person.givenName)});
        }
        // Only the three name columns go in here; every other column comes from the updates below.
        path_ = folder_.writeRows(QStringLiteral("佐藤家.mdb"), rows);
        {
            // The writable file lives only in this block, so it goes out of scope before the
            // read-only open below.
            FamilyFile file = FamilyFile::open(path_);
            for (const Person& person : persons) {
                for (const auto& [column, value] : person.columns) {
                    // The column name is spliced into the SQL text as a quoted identifier, since a
                    // name cannot be bound; the value and the person's code are bound as
                    // parameters 1 and 2.
                    FamilyFile::Statement update(
                        file, QStringLiteral("UPDATE \"登録\" SET \"%1\" = ? WHERE \"当事者\" = ?")
                                  .arg(QString::fromUtf8(column)));
                    update.bind(1, QString::fromUtf8(value));
                    update.bind(2, QString::fromUtf8(person.code));
                    update.step();
                }
            }
        }
        // Each layer holds on to the one before, so these four steps must run in this order.
        file_ = std::make_unique<FamilyFile>(FamilyFile::openForReading(path_));
        records_ = std::make_unique<Records>(*file_);
        graph_ = std::make_unique<FamilyGraph>(FamilyGraph::build(*records_));
        kinship_ = std::make_unique<Kinship>(*graph_, family::factsFromRows(*graph_));
    }

    const QString& path() const { return path_; }
    const Kinship& kinship() const { return *kinship_; }
    FamilyGraph::PersonId id(const char* code) const {
        return graph_->byCode(QString::fromUtf8(code)).value();
    }
    family::PrivacyFilter filter(bool protectLiving) const {
        family::PrivacyOptions options;
        options.protectLiving = protectLiving;
        // The filter judges living and dead as of 14 December 2026, so the results do not depend
        // on the day the tests run.
        return family::PrivacyFilter(*kinship_, options, QDate(2026, 12, 14));
    }

private:
    // Members are destroyed in reverse order, so kinship_ goes first and the scratch folder last,
    // after the file that lives in it.
    TempFamily folder_;
    QString path_;
    std::unique_ptr<FamilyFile> file_;
    std::unique_ptr<Records> records_;
    std::unique_ptr<FamilyGraph> graph_;
    std::unique_ptr<Kinship> kinship_;
};
