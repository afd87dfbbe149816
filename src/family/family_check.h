#pragma once

#include "family/family_graph.h"

#include <QString>
#include <vector>

// What is wrong, or looks wrong, in a family: the faults of its codes and links that the family
// graph meets, and dates that cannot be true. Each finding names the person it is about and
// says in one line of Japanese what a user would want to know. Nothing is written.
namespace family_check {

enum class FindingKind {
    DuplicateCode,      // a second row holds a code an earlier row holds
    MissingParent,      // the row a code hangs under is missing
    MissingPrincipal,   // a spouse's family whose main-lineage person is missing
    DanglingLink,       // a spouse link names a code no row holds
    OneWayLink,         // a spouse link the other row does not return
    MissingPlaceholder, // a spouse's family without its "先々代" or "先代" row
    ReorderMarker,      // a code still marked by an interrupted reorder
    MalformedCode,      // a code outside the grammar, or none
    CodeTooLong,        // longer than lineage::kMaxCodeLength
    UnreadableDate,     // a birth or death text that is no date ("不明", "3/12", "70/3/12")
    UnclearDeath,       // a death text that is neither a date nor words for died or living
    ImpossibleDate,     // a day no calendar has ("2月30日", "昭和64年2月1日")
    DeathBeforeBirth,
    BornBeforeParent,
    BornLongAfterParent, // more than kLongAfterParentYears after a parent's birth
    BarredMarriage,      // spouses the Civil Code bars from marrying (family/relationship.h)
    // The 戸籍 the family keeps as sources (records/koseki_check.h), about no person's row:
    KosekiEntryOfMissingPerson, // an entry names a person the family no longer holds
    KosekiMissingDocument,      // entries of a document the family does not hold
    KosekiMissingLink,    // a 従前戸籍 or 転籍先 names a document the family does not hold
    KosekiWithoutEntries, // a document that lists nobody
};

enum class Severity {
    Problem, // certainly wrong
    Warning, // possibly right, worth a look
};

inline constexpr int kLongAfterParentYears = 70;

struct Finding {
    FindingKind kind;
    Severity severity;
    FamilyGraph::PersonId person;
    QString code;        // the person's code as stored (empty for a row without one)
    QString description; // one line for the user
    QString name{};      // for a finding about no person (person 0): the name to list
};

// Every finding, grouped by person in code order. One pass over the graph; each date is read
// once. A barred marriage is told once, on whichever of the two comes first.
std::vector<Finding> check(const FamilyGraph& graph);

// Whether any finding is a problem rather than a warning.
bool hasProblems(const std::vector<Finding>& findings);

// The person's name for a list: surname and given name, a placeholder's "-" left out.
QString personName(const FamilyGraph& graph, FamilyGraph::PersonId person);

} // namespace family_check
