#pragma once

#include "family/kinship.h"

#include <QHash>
#include <functional>
#include <optional>
#include <vector>

// Who becomes a GEDCOM person and which families join them, decided from the family graph
// and the persons' facts (sex, 養子, 親の配偶者) before anything is written.
//
// Every person row is a person, except a placeholder ("先々代", "先代") that carries nothing
// (no name of its own, no date, remark or other detail) and links nobody: it is written,
// with no name, only while it stands for the parents of someone written or says something. A person
// and each of its spouses, in slot order, make a family; a person's children go to the family with
// the spouse their "親の配偶者" names, else to the one with the first spouse, and to a family of
// the person alone when there is none.
namespace gedcom_families {

using PersonId = FamilyGraph::PersonId;

struct Family {
    std::optional<PersonId> husband;
    std::optional<PersonId> wife;
    std::vector<PersonId> children; // in child-number order
    // The spouse whose row holds the marriage and divorce dates: the one the first partner
    // links to. None for a parent with children and no spouse.
    std::optional<PersonId> marriedIn;
};

struct Layout {
    std::vector<PersonId> persons;              // in code order
    std::vector<Family> families;               // in code order of their first partner
    QHash<PersonId, std::vector<int>> spouseIn; // indexes into families, in family order
    QHash<PersonId, int> childIn;
    // Children of a parent with two or more spouses whose "親の配偶者" names none of them,
    // put with the first spouse.
    int childrenWithFirstSpouse = 0;
    // Placeholder rows left out because they carry nothing and link nobody, in code order.
    std::vector<PersonId> placeholdersLeftOut;
};

// The text of a person's column as it is to be written.
using ShownText = std::function<QString(PersonId, Column)>;

// `leftOut` names persons not to be written at all (the privacy filter's); none are linked,
// and a placeholder that linked only them goes as well. `shown` gives the columns as they are
// to be written (the privacy filter's), so that a placeholder whose details are all held
// back says nothing; the rows as stored when not given.
Layout layOut(const Kinship& kinship, const std::function<bool(PersonId)>& leftOut = {},
              const ShownText& shown = {});

// Whether the row holds a name of its own, not a placeholder's word.
bool hasOwnName(const FamilyGraph& graph, PersonId person);

// Whether a name column holds a name: not empty, not "-" (a name not given) and not the word
// a placeholder row carries ("先々代", "先代").
bool isNameGiven(QStringView name);

} // namespace gedcom_families
