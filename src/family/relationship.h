#pragma once

#include "family/kinship.h"

#include <QString>
#include <optional>
#include <vector>

// How one person is related to another, in the terms of Japanese kinship: blood relatives
// within six degrees, in-laws within three, spouses; everyone else is no kin.
namespace family {

enum class RelationKind {
    Self,   // the same person
    Blood,  // 血族, adoption included
    InLaw,  // 姻族
    Spouse, // 配偶者
    None,   // 親族外: distant blood, a former spouse's side, in-laws of in-laws, strangers
};

// The person relationships are seen from: the one of `chosenCode` when the family has them,
// else the top person (the main-lineage person no code hangs above); none in an empty family.
std::optional<FamilyGraph::PersonId> relationBase(const FamilyGraph& graph, QStringView chosenCode);
// The same for a person chosen by identity, who stays the base when codes move; none, or a
// person no longer in the family, gives the top person.
std::optional<FamilyGraph::PersonId> relationBase(const FamilyGraph& graph,
                                                  std::optional<FamilyGraph::PersonId> chosen);

// "本人", "血族", "姻族", "配偶者", "親族外".
QString kindName(RelationKind kind);

struct RelationStep {
    FamilyGraph::PersonId person;
    QString term; // what the person on the way is to the first person
};

struct Relationship {
    RelationKind kind = RelationKind::None;
    std::optional<int> degree; // 親等: for blood and in-law relatives, and distant blood
    QString term;              // empty when nothing joins the two
    QString reading;
    std::vector<RelationStep> path; // from the first person ("本人") to the second

    // "本人 → 父 → 祖父 → 叔父".
    QString pathText() const;
};

// What `other` is to `self`.
Relationship relationship(const Kinship& kinship, FamilyGraph::PersonId self,
                          FamilyGraph::PersonId other);

// The ties the Civil Code bars a marriage between (734 to 736).
enum class MarriageBarKind {
    LinealBlood,     // 直系血族, an adoptive parent or child included
    CollateralBlood, // 傍系血族 within three degrees, except the adopted child and the
                     // adoptive side's collateral relatives
    LinealInLaw,     // 直系姻族, also once the marriage that made them in-laws has ended
    FormerAdoption,  // the two sides of an adoption since dissolved (離縁)
};

struct MarriageBar {
    MarriageBarKind kind;
    int degree;   // 親等; none for a dissolved adoption, whose kin ties ended
    QString term; // what the second person is to the first: "姪", "義父"; for a dissolved
                  // adoption, the second's side of it: "養子の配偶者"

    // An in-law bar comes of another marriage, of one of the two: only a marriage made after
    // it is barred. That marriage's two persons, and whether the dates show it came first
    // (none when they do not tell).
    std::optional<std::pair<FamilyGraph::PersonId, FamilyGraph::PersonId>> through;
    std::optional<bool> throughFirst;

    // A dissolved adoption's adopted child, and the first person's side of it: "養親".
    std::optional<FamilyGraph::PersonId> adoptee;
    QString firstSide;
};

// What bars `first` and `second` from marrying each other, or from the marriage they made;
// none when nothing does. An in-law bar through a marriage the dates show to be later than
// theirs concerns that later marriage, not theirs.
std::optional<MarriageBar> marriageBar(const Kinship& kinship, FamilyGraph::PersonId first,
                                       FamilyGraph::PersonId second);

// "直系血族", "三親等内の傍系血族", "直系姻族", "離縁した養子縁組の当事者".
QString barKindName(MarriageBarKind kind);

// The article of the Civil Code that sets the bar: 734, 735 or 736.
int barArticle(MarriageBarKind kind);

} // namespace family
