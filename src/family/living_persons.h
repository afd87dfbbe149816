#pragma once

#include "family/kinship.h"
#include "family/partial_date.h"

#include <QDate>
#include <QSet>
#include <QString>
#include <QStringView>

// Which persons are presumed living, and what a printout or export may show of them.
//
// A person whose death column says so (a date, or words such as "故": family/death_text.h) has
// died; "健在", "-" or "不明" there say nothing of the kind. Otherwise
// the person is presumed dead when the latest day the birth may be lies more than
// `yearsOfLife` years back, or a relative's birth lies further back than a living person's
// relative's could: a child's `yearsOfLife` − 13 years (a grandchild's − 26, and so on), a
// sibling's + 20, a spouse's + 40, a parent's + 45. Anyone else, someone without any date too, is
// taken to be living. The user's "公開" or "非公開" on a person comes before all of this.
namespace family {

enum class LifeStatus {
    Died,          // the death column says so
    PresumedDead,  // by the person's or a relative's birth
    PresumedAlive, // nothing tells otherwise
};

struct LivingRule {
    static constexpr int kDefaultYearsOfLife = 110;
    int yearsOfLife = kDefaultYearsOfLife;

    // The fewest years between a parent's birth and a child's.
    static constexpr int kYearsBetweenGenerations = 13;

    int childYears() const { return yearsOfLife - kYearsBetweenGenerations; }
    int siblingYears() const { return yearsOfLife + 20; }
    int spouseYears() const { return yearsOfLife + 40; }
    int parentYears() const { return yearsOfLife + 45; }
};

// The latest day a typed birth may be: a month's last day for "1970/3", the year's for
// "S45", five years on for "1970頃"; invalid when the text does not bound it ("不明",
// "1970以降", "3/12").
QDate latestPossibleDay(QStringView typedDate);
// The same for a date already read.
QDate latestPossibleDay(const PartialDate& date);

LifeStatus lifeStatus(const Kinship& kinship, FamilyGraph::PersonId person, const LivingRule& rule,
                      QDate today);

// How a protected person appears.
enum class ProtectedName {
    Kept,        // the name as it is
    SurnameOnly, // the surname, and "○○" for the given name
    LeftOut,     // not at all, nor anyone descending from the person
};

struct PrivacyOptions {
    bool protectLiving = false;
    LivingRule rule;
    ProtectedName names = ProtectedName::Kept;
    bool birthYearOnly = false; // else the birth date is removed
};

inline const QString kHiddenGivenName = QStringLiteral("○○");

// The one filter every printout and export reads persons through. With protection off it
// passes everything.
class PrivacyFilter {
public:
    using PersonId = FamilyGraph::PersonId;

    PrivacyFilter(const Kinship& kinship, const PrivacyOptions& options, QDate today);

    const PrivacyOptions& options() const { return options_; }
    const Kinship& kinship() const { return kinship_; }
    // Living by the rule, or marked "非公開", and not marked "公開"; always false with
    // protection off.
    bool isProtected(PersonId person) const { return protected_.contains(person); }
    // Not to be shown at all: protected with names left out, or descending from such a person
    // (with the spouses married in to them).
    bool isLeftOut(PersonId person) const { return leftOut_.contains(person); }
    qsizetype protectedCount() const { return protected_.size(); }
    qsizetype leftOutCount() const { return leftOut_.size(); }

    // The column of the person's row as it may be shown: names by the options (the given
    // name's reading goes with the given name); birth and death removed or cut to the year;
    // address, telephone, photo and remarks removed; the dates of a marriage removed when
    // either partner is protected; a link to a left-out spouse removed and a link's name
    // shortened like the spouse's own. Empty for a left-out person.
    QString text(PersonId person, Column column) const;
    // The same for a text of that column shown somewhere else than in the row, such as an
    // edit not yet saved in a table.
    QString text(PersonId person, Column column, const QString& shown) const;

private:
    QString shownBirth(const QString& typed) const;
    bool marriageProtected(PersonId person) const;

    const Kinship& kinship_;
    PrivacyOptions options_;
    QSet<PersonId> protected_;
    QSet<PersonId> leftOut_;
};

} // namespace family
