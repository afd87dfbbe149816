#pragma once

#include "family/family_graph.h"
#include "family/kinship.h"
#include "family/person_facts.h"
#include "store/family_file.h"
#include "store/records.h"
#include "support/temp_family.h"

#include <QHash>
#include <map>
#include <memory>

// A family written to a scratch file, with the facts of its persons given by code, so that a
// test states sexes, dates and adoptions without the columns that hold them.
class KinFixture {
public:
    KinFixture(const std::vector<TempFamily::Row>& rows,
               const std::map<QString, family::PersonFacts>& factsByCode)
        : file_(FamilyFile::open(
              folder_.writeRows(QStringLiteral("kin.mdb"), withBirths(rows, factsByCode)))),
          records_(std::make_unique<Records>(file_)),
          graph_(std::make_unique<FamilyGraph>(FamilyGraph::build(*records_))) {
        for (const auto& [code, facts] : factsByCode) {
            facts_.insert(id(code), facts);
        }
        kinship_ = std::make_unique<Kinship>(
            *graph_, [this](FamilyGraph::PersonId person) { return facts_.value(person); });
    }

    FamilyGraph::PersonId id(const QString& code) const { return graph_->byCode(code).value(); }
    const FamilyGraph& graph() const { return *graph_; }
    const Kinship& kinship() const { return *kinship_; }
    Records& records() { return *records_; }

private:
    // The rows hold the births the facts give, as a family file would.
    static std::vector<TempFamily::Row>
    withBirths(std::vector<TempFamily::Row> rows,
               const std::map<QString, family::PersonFacts>& factsByCode) {
        for (TempFamily::Row& row : rows) {
            if (const auto found = factsByCode.find(row.code); found != factsByCode.end()) {
                row.birth = found->second.birth;
            }
        }
        return rows;
    }

    TempFamily folder_;
    FamilyFile file_;
    std::unique_ptr<Records> records_;
    std::unique_ptr<FamilyGraph> graph_;
    QHash<FamilyGraph::PersonId, family::PersonFacts> facts_;
    std::unique_ptr<Kinship> kinship_;
};
