/*
 * Builds kinship from the graph's facts, then a privacy filter over it; kinship_ is declared
 * first, so it exists when filter_ is built.
 */
#include "chart/chart_privacy.h"

#include "family/person_facts.h"

ChartPrivacy::ChartPrivacy(const FamilyGraph& graph, QDate today, int yearsOfLife)
    : kinship_(graph, family::factsFromRows(graph)),
      filter_(kinship_, options(yearsOfLife), today) {}

family::PrivacyOptions ChartPrivacy::options(int yearsOfLife) {
    family::PrivacyOptions options;
    options.protectLiving = true;
    options.rule.yearsOfLife = yearsOfLife;
    options.names = family::ProtectedName::Kept;
    options.birthYearOnly = false;
    return options;
}
