/*
 * Decides who is presumed living from the birth dates of the person and of their relatives, and
 * filters row texts for printouts and exports. `lifeStatus` looks at the death fact first. It then
 * compares the latest possible birth day of the person, descendants, parents, siblings and spouses
 * against cutoffs taken from the LivingRule. PrivacyFilter runs it once per person when
 * constructed, filling the protected set and, when names are left out, a left-out set spread down
 * each branch. `text` then answers each column from those two sets and the options.
 */
#include "family/living_persons.h"

#include "family/partial_date.h"
#include "store/lineage_codes.h"

#include <span>
#include <vector>

namespace family {

namespace {

// A given name as a protected person's is shown cut to the surname: "○○", but no name where
// there is none ("-" stands for a name not given).
QString hidden(const QString& givenName) {
    const QString trimmed = givenName.trimmed();
    return trimmed.isEmpty() || trimmed == u"-" ? givenName : kHiddenGivenName;
}

// "頃" leaves five years either way.
constexpr int kAboutYears = 5;

bool bornBefore(const Kinship& kinship, FamilyGraph::PersonId person, QDate cutoff) {
    const QDate latest = latestPossibleDay(kinship.facts(person).birth);
    // A birth that bounds nothing (no date, or "以降") gives an invalid day, so it never makes
    // anyone presumed dead.
    return latest.isValid() && latest < cutoff;
}

// Whether a child was born more than `childYears` ago, a grandchild 13 years less, and so
// on down: a forebear is that much older than the descendant. The unnamed "先々代" of a
// family whose grandchild was born a century ago is no living person.
bool descendantBornLongAgo(const Kinship& kinship, FamilyGraph::PersonId person,
                           const LivingRule& rule, QDate today) {
    const std::span<const FamilyGraph::PersonId> children = kinship.children(person);
    std::vector<FamilyGraph::PersonId> generation(children.begin(), children.end());
    // With the default 110 years, the cutoffs run 97, 84, 71, 58, 45, 32, 19 and 6 years back, one
    // per generation. The walk stops when the years reach zero or a generation has no children.
    for (int years = rule.childYears(); years > 0 && !generation.empty();
         years -= LivingRule::kYearsBetweenGenerations) {
        const QDate cutoff = today.addYears(-years);
        std::vector<FamilyGraph::PersonId> next;
        for (const FamilyGraph::PersonId child : generation) {
            if (bornBefore(kinship, child, cutoff)) {
                return true;
            }
            const std::span<const FamilyGraph::PersonId> below = kinship.children(child);
            next.insert(next.end(), below.begin(), below.end());
        }
        generation = std::move(next);
    }
    return false;
}

} // namespace

QDate latestPossibleDay(QStringView typedDate) {
    return latestPossibleDay(parsePartialDate(typedDate));
}

QDate latestPossibleDay(const PartialDate& date) {
    if (!date.isDate() || date.qualifier == DateQualifier::After) {
        return {};
    }
    const QDate latest = date.latestDay();
    // "1970頃" has its latest day on the last day of 1970, and so five years on at the end of 1975.
    // A date with "以降" has no latest day at all.
    return date.qualifier == DateQualifier::About ? latest.addYears(kAboutYears) : latest;
}

LifeStatus lifeStatus(const Kinship& kinship, FamilyGraph::PersonId person, const LivingRule& rule,
                      QDate today) {
    if (kinship.facts(person).died) {
        return LifeStatus::Died;
    }
    const auto anyBornBefore = [&](const auto& persons, int years) {
        const QDate cutoff = today.addYears(-years);
        for (const auto& relative : persons) {
            if (bornBefore(kinship, relative, cutoff)) {
                return true;
            }
        }
        return false;
    };
    std::vector<FamilyGraph::PersonId> spouses;
    for (const Kinship::Marriage& marriage : kinship.marriages(person)) {
        spouses.push_back(marriage.spouse);
    }
    // With the default 110, the cutoffs lie 110 years back for the person, 130 for a sibling, 150
    // for a spouse and 155 for a parent. One relative born before their cutoff is enough.
    const bool presumedDead = bornBefore(kinship, person, today.addYears(-rule.yearsOfLife)) ||
                              descendantBornLongAgo(kinship, person, rule, today) ||
                              anyBornBefore(kinship.parents(person), rule.parentYears()) ||
                              anyBornBefore(kinship.siblings(person), rule.siblingYears()) ||
                              anyBornBefore(spouses, rule.spouseYears());
    return presumedDead ? LifeStatus::PresumedDead : LifeStatus::PresumedAlive;
}

PrivacyFilter::PrivacyFilter(const Kinship& kinship, const PrivacyOptions& options, QDate today)
    : kinship_(kinship), options_(options) {
    // Both sets stay empty, so `text` passes every column unchanged.
    if (!options.protectLiving) {
        return;
    }
    const FamilyGraph& graph = kinship.graph();
    const std::vector<PersonId> persons = graph.personsInCodeOrder();
    std::vector<PersonId> pending;
    for (PersonId person : persons) {
        const Disclosure disclosure = kinship.facts(person).disclosure;
        const bool isProtected =
            disclosure == Disclosure::Private ||
            (disclosure == Disclosure::Automatic &&
             lifeStatus(kinship, person, options.rule, today) == LifeStatus::PresumedAlive);
        if (isProtected) {
            protected_.insert(person);
            // Only the left-out mode seeds the branch walk below; the other modes leave leftOut_
            // empty.
            if (options.names == ProtectedName::LeftOut) {
                pending.push_back(person);
            }
        }
    }
    // Leaving a person out leaves out the branch below: descendants, the spouses who married
    // into it and their own families.
    while (!pending.empty()) {
        const PersonId person = pending.back();
        pending.pop_back();
        // A person reached twice, such as through a spouse's family, is walked only once, which
        // also lets the loop end.
        if (leftOut_.contains(person)) {
            continue;
        }
        leftOut_.insert(person);
        for (PersonId child : kinship.children(person)) {
            pending.push_back(child);
        }
        // A child whose adoption was dissolved still hangs below in every output.
        for (PersonId child : graph.children(person)) {
            pending.push_back(child);
        }
        for (const Kinship::Marriage& marriage : kinship.marriages(person)) {
            const QStringView spouseCode = graph.code(marriage.spouse);
            const QStringView code = graph.code(person);
            // A spouse goes with the branch only when the spouse's code is longer and, past its
            // first character, starts with the person's code. For code "12", a spouse coded "512"
            // goes and one coded "7" stays. A person with no code takes no spouse along.
            if (!code.isEmpty() && spouseCode.size() > code.size() &&
                spouseCode.mid(1).startsWith(code)) {
                pending.push_back(marriage.spouse);
                // When that spouse's family has this person as principal, its members go with the
                // branch as well.
                if (const auto family = graph.familyOf(marriage.spouse);
                    family && family->principal == person) {
                    pending.insert(pending.end(), family->members.begin(), family->members.end());
                }
            }
        }
    }
}

QString PrivacyFilter::shownBirth(const QString& typed) const {
    // Without the year-only option, a protected birth is removed.
    if (!options_.birthYearOnly) {
        return {};
    }
    PartialDate date = parsePartialDate(typed);
    if (!date.isDate()) {
        return {};
    }
    // A western date is cut to its start year, so "1970/3/12～1975" becomes "1970". An era date
    // keeps its era but loses qualifier, range, month and day, so "昭和45年3月12日頃" becomes "昭和45年".
    if (!date.start.era) {
        return QString::number(date.start.year);
    }
    date.qualifier = DateQualifier::Exact;
    date.end.reset();
    date.start.precision = DatePrecision::Year;
    date.start.month = 0;
    date.start.day = 0;
    return toJapaneseEra(date);
}

bool PrivacyFilter::marriageProtected(PersonId person) const {
    // The person's own protection, or any spouse's, hides the dates of the marriage.
    if (protected_.contains(person)) {
        return true;
    }
    for (const FamilyGraph::Couple& couple : kinship_.graph().couples(person)) {
        if (protected_.contains(couple.spouse)) {
            return true;
        }
    }
    return false;
}

QString PrivacyFilter::text(PersonId person, Column column) const {
    return text(person, column, kinship_.graph().row(person).text(column).toString());
}

QString PrivacyFilter::text(PersonId person, Column column, const QString& stored) const {
    if (leftOut_.contains(person)) {
        return {};
    }
    const FamilyGraph& graph = kinship_.graph();
    const int columnNumber = static_cast<int>(column);
    const int firstCode = static_cast<int>(spouseCodeColumn(1));
    const int firstName = static_cast<int>(spouseNameColumn(1));
    const bool isLinkCode =
        columnNumber >= firstCode && columnNumber < firstCode + lineage::kSpouseSlots;
    const bool isLinkName =
        columnNumber >= firstName && columnNumber < firstName + lineage::kSpouseSlots;
    if (isLinkCode || isLinkName) {
        // Slots count from 1: the column two past the first code column is slot 3.
        const int slot = columnNumber - (isLinkCode ? firstCode : firstName) + 1;
        for (const FamilyGraph::Couple& couple : graph.couples(person)) {
            // Only the couple in that slot decides; with no couple there, the stored link stays.
            if (couple.slot != slot) {
                continue;
            }
            if (leftOut_.contains(couple.spouse)) {
                return {};
            }
            // A link's name is shortened only in surname-only mode; a kept name stays as typed.
            if (isLinkName && protected_.contains(couple.spouse) &&
                options_.names == ProtectedName::SurnameOnly) {
                return hidden(stored);
            }
        }
        return stored;
    }
    // This is checked before the person's own protection, so an unprotected partner of a protected
    // person also loses these dates.
    if ((column == Column::MarriageDate || column == Column::DivorceDate) &&
        marriageProtected(person)) {
        return {};
    }
    if (!protected_.contains(person)) {
        return stored;
    }
    switch (column) {
    case Column::GivenName:
        return options_.names == ProtectedName::SurnameOnly ? hidden(stored) : stored;
    case Column::GivenNameReading:
        // The reading cannot be cut like the name, so in surname-only mode it is removed whole.
        return options_.names == ProtectedName::SurnameOnly ? QString() : stored;
    case Column::Birth:
        return shownBirth(stored);
    case Column::Death:
    case Column::AdoptionDate:
    case Column::DissolutionDate:
    case Column::BuddhistName:
    case Column::Grave:
    case Column::FamilyTemple:
    case Column::Sect:
    case Column::Address:
    case Column::Phone:
    case Column::PhotoFile:
    case Column::Remarks:
        return {};
    // Columns not listed pass unchanged even for a protected person.
    default:
        return stored;
    }
}

} // namespace family
