#pragma once

#include "family/kinship.h"
#include "family/living_persons.h"

#include <QDate>

// 「存命者を保護」 for a chart: the persons presumed living (by the family's dates, the years
// of the living-person rule and their 公開 marks) keep their names in the boxes, but their
// dates and photos are left out. Decided once from the family; valid while the graph is.
class ChartPrivacy {
public:
    ChartPrivacy(const FamilyGraph& graph, QDate today,
                 int yearsOfLife = family::LivingRule::kDefaultYearsOfLife);
    ChartPrivacy(const ChartPrivacy&) = delete;
    ChartPrivacy& operator=(const ChartPrivacy&) = delete;

    const family::PrivacyFilter& filter() const { return filter_; }

private:
    static family::PrivacyOptions options(int yearsOfLife);

    Kinship kinship_;
    family::PrivacyFilter filter_;
};
