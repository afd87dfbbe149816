/*
 * Builds the family layout for a GEDCOM export: which persons are written, and which families join
 * them. The Builder first collects the persons the caller leaves out. It then drops placeholder
 * rows that have no name, link nobody and carry no data. Finally it walks the remaining persons in
 * code order, making one family per written couple, or a lone-parent family when a parent has no
 * written spouse, and puts each child into one of these. Families are looked up in maps keyed by
 * the couple or the lone parent, so each is created once and keeps a fixed index into the layout.
 */
#include "exchange/gedcom_families.h"

#include "store/person_columns.h"

#include <QSet>
#include <algorithm>
#include <map>
#include <utility>

namespace gedcom_families {
namespace {

// Whether a person row says anything besides its name and links, as it is to be written.
bool carriesData(const FamilyGraph& graph, PersonId person, const ShownText& shown) {
    for (const Column column :
         {Column::Birth, Column::Death, Column::Address, Column::Phone, Column::PhotoFile,
          Column::Remarks, Column::SurnameReading, Column::GivenNameReading}) {
        // The caller's shown text takes precedence over the stored row, so a field that will be
        // written empty does not count as data.
        const QString text =
            shown ? shown(person, column) : graph.row(person).text(column).toString();
        if (!text.trimmed().isEmpty()) {
            return true;
        }
    }
    return false;
}

class Builder {
public:
    explicit Builder(const Kinship& kinship) : kinship_(kinship), graph_(kinship.graph()) {}

    Layout build(const std::function<bool(PersonId)>& leftOut, const ShownText& shown) {
        const std::vector<PersonId> all = graph_.personsInCodeOrder();
        if (leftOut) {
            for (PersonId person : all) {
                if (leftOut(person)) {
                    leftOut_.insert(person);
                }
            }
        }
        // A placeholder's children come after it in code order, so walking backwards
        // decides theirs first.
        for (auto it = all.rbegin(); it != all.rend(); ++it) {
            // The placeholder's children have already been decided, so linksPeople sees only the
            // children that stay written.
            if (graph_.kind(*it) == FamilyGraph::Kind::Placeholder && !leftOut_.contains(*it) &&
                !linksPeople(*it) && !carriesData(graph_, *it, shown)) {
                leftOut_.insert(*it);
                layout_.placeholdersLeftOut.push_back(*it);
            }
        }
        // The loop above collected placeholders in reverse code order; reversing the list puts
        // them back in code order.
        std::reverse(layout_.placeholdersLeftOut.begin(), layout_.placeholdersLeftOut.end());
        for (PersonId person : all) {
            if (!leftOut_.contains(person)) {
                layout_.persons.push_back(person);
            }
        }
        // leftOut_ is final by this point, so every couple and child placed below is a written
        // person.
        for (PersonId person : layout_.persons) {
            const std::vector<FamilyGraph::Couple> couples = writtenCouples(person);
            for (const FamilyGraph::Couple& couple : couples) {
                coupleFamily(person, couple.spouse);
            }
            placeChildren(person, couples);
        }
        return std::move(layout_);
    }

private:
    // A placeholder links people when it is named, has a written non-placeholder child, has two or
    // more written placeholder children, or has any written spouse. With exactly one written
    // placeholder child and no spouse it does not.
    bool linksPeople(PersonId placeholder) const {
        if (hasOwnName(graph_, placeholder)) {
            return true;
        }
        int written = 0;
        for (PersonId child : graph_.children(placeholder)) {
            if (leftOut_.contains(child)) {
                continue;
            }
            if (graph_.kind(child) != FamilyGraph::Kind::Placeholder) {
                return true;
            }
            ++written;
        }
        return written >= 2 || !writtenCouples(placeholder).empty();
    }

    // std::minmax makes (A, B) and (B, A) the same key. marriedIn is always the second argument.
    // For example, a first partner of unknown sex with a male second partner becomes the wife.
    int coupleFamily(PersonId first, PersonId second) {
        const auto key = std::minmax(first, second);
        if (const auto found = couples_.find(key); found != couples_.end()) {
            return found->second;
        }
        Family family;
        const family::Sex firstSex = kinship_.facts(first).sex;
        const family::Sex secondSex = kinship_.facts(second).sex;
        // With neither sex known the first partner (the one of the lineage) is the husband.
        const bool firstIsWife =
            firstSex == family::Sex::Female ||
            (firstSex == family::Sex::Unknown && secondSex == family::Sex::Male);
        family.husband = firstIsWife ? second : first;
        family.wife = firstIsWife ? first : second;
        family.marriedIn = second;
        const int index = addFamily(std::move(family));
        layout_.spouseIn[first].push_back(index);
        layout_.spouseIn[second].push_back(index);
        couples_.emplace(key, index);
        return index;
    }

    // A parent whose sex is anything but Female, Unknown included, is written as the husband.
    int aloneFamily(PersonId parent) {
        if (const auto found = alone_.find(parent); found != alone_.end()) {
            return found->second;
        }
        Family family;
        if (kinship_.facts(parent).sex == family::Sex::Female) {
            family.wife = parent;
        } else {
            family.husband = parent;
        }
        const int index = addFamily(std::move(family));
        layout_.spouseIn[parent].push_back(index);
        alone_.emplace(parent, index);
        return index;
    }

    int addFamily(Family family) {
        layout_.families.push_back(std::move(family));
        // Families are only ever appended, so an index, once returned, keeps pointing at the same
        // family.
        return static_cast<int>(layout_.families.size()) - 1;
    }

    // The person's links to persons written, in slot order.
    std::vector<FamilyGraph::Couple> writtenCouples(PersonId person) const {
        std::vector<FamilyGraph::Couple> couples = graph_.couples(person);
        std::erase_if(couples,
                      [this](const auto& couple) { return leftOut_.contains(couple.spouse); });
        return couples;
    }

    // Each child goes to the couple whose slot matches the child's otherParentSlot. If none
    // matches, for example because that spouse was left out, the child goes to the first written
    // couple in slot order. That fallback is counted only when there were two or more couples to
    // choose from.
    void placeChildren(PersonId parent, const std::vector<FamilyGraph::Couple>& couples) {
        for (PersonId child : graph_.children(parent)) {
            if (leftOut_.contains(child)) {
                continue;
            }
            int family = -1;
            if (couples.empty()) {
                family = aloneFamily(parent);
            } else {
                const int named = kinship_.facts(child).otherParentSlot;
                const auto other =
                    std::find_if(couples.begin(), couples.end(),
                                 [named](const auto& couple) { return couple.slot == named; });
                if (other != couples.end()) {
                    family = coupleFamily(parent, other->spouse);
                } else {
                    family = coupleFamily(parent, couples.front().spouse);
                    if (couples.size() >= 2) {
                        ++layout_.childrenWithFirstSpouse;
                    }
                }
            }
            layout_.families[static_cast<size_t>(family)].children.push_back(child);
            layout_.childIn.insert(child, family);
        }
    }

    const Kinship& kinship_;
    const FamilyGraph& graph_;
    Layout layout_;
    QSet<PersonId> leftOut_;
    // Key is the ordered pair of partners, so a couple seen from either side resolves to one
    // family index.
    std::map<std::pair<PersonId, PersonId>, int> couples_;
    std::map<PersonId, int> alone_;
};

} // namespace

// A name in any one of surname, given name or former name is enough.
bool hasOwnName(const FamilyGraph& graph, PersonId person) {
    const Records::RowView row = graph.row(person);
    return isNameGiven(row.text(Column::Surname)) || isNameGiven(row.text(Column::GivenName)) ||
           isNameGiven(row.text(Column::FormerName));
}

Layout layOut(const Kinship& kinship, const std::function<bool(PersonId)>& leftOut,
              const ShownText& shown) {
    return Builder(kinship).build(leftOut, shown);
}

// A blank value, "-" and the two fixed words count as no name.
bool isNameGiven(QStringView name) {
    const QStringView trimmed = name.trimmed();
    return !trimmed.isEmpty() && trimmed != u"-" && trimmed != u"先々代" && trimmed != u"先代";
}

} // namespace gedcom_families
