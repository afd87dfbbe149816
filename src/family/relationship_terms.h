#pragma once

#include "family/person_facts.h"

#include <QString>
#include <optional>

// The Japanese names of kin, looked up in a table by how the relative is reached.
namespace family {

// How the relative is reached from the person asking.
enum class KinRoute {
    Blood,             // up `up` generations to a common ancestor, down `down`
    Adoption,          // an adoptive parent (1, 0) or adopted child (0, 1)
    FormerAdoption,    // likewise, after the adoption was dissolved (離縁)
    Spouse,            // a husband or wife
    FormerSpouse,      // after a divorce
    SpouseBlood,       // a blood relative (up, down) of one's spouse
    BloodSpouse,       // the spouse of one's blood relative (up, down)
    SpouseBloodSpouse, // the spouse of one's spouse's blood relative (up, down)
    BloodSpouseBlood,  // (up2, down2) from the spouse of one's blood relative (up, down)
};

// Of the two persons the term's 伯/叔, 兄/弟 or 義兄/義弟 weigh against each other: whether
// the relative (or, for a relative's spouse, the relative) is the elder.
enum class Seniority { Unknown, Elder, Younger };

struct KinTerm {
    QString term;
    QString reading;
};

// The most precise term the table holds for the route: by sex and seniority, else by sex,
// else the neutral one; none when the table names no such relative.
std::optional<KinTerm> kinTerm(KinRoute route, int up, int down, Sex sex, Seniority seniority,
                               int up2 = 0, int down2 = 0);

} // namespace family
