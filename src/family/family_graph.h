#pragma once

#include "store/family_changes.h"
#include "store/records.h"

#include <QString>
#include <QStringView>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

// Who is whose parent, child and spouse, read from the person rows in one pass and never
// written back. Readers ask it instead of taking codes apart; the commands still write rows
// through the rewrite engine, and the graph is built again from what they left.
//
// A person is known by its row's rowid. Commands update rows in place (by rowid), renumbering
// rewrites codes and IDs but never the rowid, and undo puts a deleted row back under its old
// rowid; so the same person keeps the same identity through every command and undo, while
// its code may come to name someone else.
//
// The graph reads codes and names from the rows it was built from and is valid while they
// are unchanged (`isCurrentFor`), or once told what changed (`follow`); it keeps the codes and
// indexes, not copies of the other texts.
class FamilyGraph {
public:
    using PersonId = qint64;

    enum class Kind : quint8 {
        MainLineage,        // "A…": a person of the family whose file this is
        Spouse,             // married in: named by a main-lineage person's link, or "K…"-"T…"
        SpouseFamilyMember, // a sibling or descendant in a spouse's own family
        Placeholder, // "先々代" (…_01) and "先代" (…_0101) heading a spouse's family
        Unplaced,    // a code the grammar does not place (see problems())
    };

    struct Couple {
        int slot; // 1..9, the link column of the person asked about
        PersonId spouse;
    };

    enum class ProblemKind {
        DuplicateCode,      // a later row holding a code an earlier row holds
        MissingParent,      // the row its code hangs under (or its family's principal) is missing
        DanglingLink,       // a link names a code no row holds
        OneWayLink,         // a link to a row that links nowhere back
        MissingPlaceholder, // a spouse's family without its "先々代" or "先代" row
        ReorderMarker,      // a code still marked by an interrupted reorder
        MalformedCode,      // a code outside the grammar, or none
    };
    struct Problem {
        ProblemKind kind;
        PersonId person; // the row the problem was met on
        QString code;    // the code in question: the person's, the missing one or the link's
        int slot = 0;    // the link's slot, for link problems
    };

    // Reads every row once; the cursor does not move.
    static FamilyGraph build(const Records& records);

    // Whether the rows are still the ones the graph was built from.
    bool isCurrentFor(const Records& records) const;
    // Brings the graph up to the rows as they are now, told what changed since it was built
    // or last followed: only the persons added, removed, moved or relinked are read again,
    // and the persons linking to their codes resolved again. Builds again when the rows were
    // read again or the account says the whole family changed.
    void follow(const Records& records, const FamilyChanges& changes);

    qsizetype personCount() const { return static_cast<qsizetype>(nodes_.size()); }
    // Every person, in code order (persons without a code first, equal codes in file order).
    std::vector<PersonId> personsInCodeOrder() const;
    bool contains(PersonId person) const { return positionOf(person) >= 0; }
    // The person's place in personsInCodeOrder(), 0..personCount()-1, for tables kept beside
    // the graph; -1 for a person the graph does not hold.
    qint32 indexOf(PersonId person) const { return positionOf(person); }

    // The first row in file order holding `code`, as the cursor would find it.
    std::optional<PersonId> byCode(QStringView code) const;
    QStringView code(PersonId person) const { return row(person).text(Column::Code); }
    Kind kind(PersonId person) const { return node(person).kind; }
    // The row itself, for names and the other columns.
    Records::RowView row(PersonId person) const;

    // The person the code hangs under, when that row exists; none for a top person, a family's
    // first placeholder, a spouse of a family member and anyone unplaced.
    std::optional<PersonId> parent(PersonId person) const;
    // In child-number order.
    std::vector<PersonId> children(PersonId person) const;
    // The links that name a row, in slot order.
    std::vector<Couple> couples(PersonId person) const;
    // The same, each handed to `visit` without a list made: for passes over every person.
    template <typename Visit> void forEachCouple(PersonId person, Visit&& visit) const {
        const Node& holder = node(person);
        for (qint32 c = holder.couplesBegin; c < holder.couplesBegin + holder.coupleCount; ++c) {
            const StoredCouple& couple = couples_[static_cast<size_t>(c)];
            visit(Couple{couple.slot, idAt(couple.spouse)});
        }
    }

    // The spouse's family a person belongs to (a member, a placeholder, the spouse herself, or
    // a family member's own spouse); none for the main lineage.
    struct Family {
        QString key;                       // the spouse letter and the principal's code: "BA0102"
        std::optional<PersonId> principal; // the main-lineage person she married
        std::optional<PersonId> spouse;    // the member the principal's link names
        std::vector<PersonId> members;     // placeholders, spouse, siblings and descendants,
                                           // in code order
    };
    std::optional<Family> familyOf(PersonId person) const;
    // The family whose key is `key` ("BA0102"); none when no member row has it.
    std::optional<Family> familyByKey(QStringView key) const;

    const std::vector<Problem>& problems() const { return problems_; }

private:
    // The rowid is read from the row when asked for (idAt) rather than kept: 8 bytes a person.
    // What the code alone says of a row, decided once when the row is read.
    enum class Form : quint8 { Empty, Marker, Malformed, Placed };
    struct Node {
        qint32 rowIndex = 0;      // where Records keeps the row
        qint32 parent = -1;       // position of the parent
        qint32 childrenBegin = 0; // into children_
        qint32 couplesBegin = 0;  // into couples_
        qint32 family = -1;       // into families_
        quint8 childCount = 0;    // at most 100: two digits per generation
        quint8 coupleCount = 0;
        Kind kind = Kind::Unplaced;
        bool laterHolder = false; // of a code an earlier row holds; not linked into the tree
        Form form = Form::Empty;
        Kind codeKind = Kind::Unplaced; // the kind the code gives, before the families tell
    };
    // A link naming a code no row holds, by the position of the row holding the link.
    struct Dangling {
        qint32 position;
        int slot;
        QString code;
    };
    struct StoredCouple {
        qint32 spouse; // position
        qint32 slot;
    };
    struct StoredFamily {
        qint32 membersBegin; // into members_
        qint32 membersEnd;
        qint32 principal = -1;
        qint32 spouse = -1;
    };

    explicit FamilyGraph(const Records& records) : records_(&records) {}
    qint32 positionOf(PersonId person) const;
    PersonId idAt(qint32 position) const;
    const Node& node(PersonId person) const;
    // The code at `position` in UTF-8, whose byte order is the code point order the rows
    // are sorted in.
    std::string_view codeAt(qint32 position) const {
        const auto p = static_cast<size_t>(position);
        return std::string_view(codes_).substr(codeStarts_[p], codeStarts_[p + 1] - codeStarts_[p]);
    }
    qint32 findCode(std::string_view code) const;
    // The first position whose code is not before `code`.
    qint32 findFirstAtLeast(std::string_view code) const;
    Family familyAt(qint32 family) const;
    // The first holder of `code`, found among the persons the row at `position` (or the first
    // members of `family`) links to before it is searched for: the code is usually theirs.
    qint32 linkedHolder(qint32 position, std::string_view code) const;
    qint32 linkedHolder(const StoredFamily& family, std::string_view code) const;

    // Notes a problem met on the row at `position`.
    void addProblem(ProblemKind kind, qint32 position, QString code, int slot = 0);
    // Decides form and codeKind from the node's code.
    void classify(qint32 position, QString& scratch);
    // The passes that derive everything else from the codes and the couples; each goes over
    // the graph's own arrays, not the rows.
    void linkParents();
    // Positions by rowid, from the pairs (rowid, position) in rowid order.
    void indexById(const std::vector<std::pair<PersonId, qint32>>& byId);
    // The pairs (rowid, position) the index holds, in rowid order.
    std::vector<std::pair<PersonId, qint32>> idsInOrder() const;
    // Reads the links of the row at `position` and finds the persons they name.
    void resolveLinks(qint32 position);
    void noteOneWayLinks();
    void gatherFamilies();
    // The passes after the couples, problems in the order a build meets them.
    void derive();

    const Records* records_;
    quint64 revision_ = 0;
    quint64 reading_ = 0; // of the rows: a row's index means nothing after they were read again
    // Persons by (code, file order), as the code-ordered row source gives them; the codes
    // copied one after another, so that every pass after the first reads them in sequence.
    // In UTF-8: codes are ASCII when well formed, and half the size of their UTF-16 text.
    std::vector<Node> nodes_;
    std::string codes_;               // exactly as long as the codes: it is kept
    std::vector<quint32> codeStarts_; // where each code starts in codes_, and the end
    // Positions by rowid: a table over the range of the rowids from firstId_ (-1 for none),
    // or when that would be sparse, the rowids in order beside their positions.
    PersonId firstId_ = 0;
    std::vector<qint32> positionById_;
    std::vector<PersonId> sparseIds_;
    std::vector<qint32> sparsePositions_;
    std::vector<qint32> children_;       // positions, grouped by parent, in child-number order
    std::vector<StoredCouple> couples_;  // grouped by person
    std::vector<qint32> members_;        // positions, grouped by family, in code order
    std::vector<StoredFamily> families_; // in code order of their members
    std::vector<Dangling> dangling_;     // in position order
    std::vector<Problem> problems_;
};
