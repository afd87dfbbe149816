#pragma once

#include "family/family_graph.h"
#include "store/family_changes.h"

#include <QHash>
#include <QString>
#include <QStringList>
#include <QStringView>
#include <deque>
#include <span>
#include <unordered_map>
#include <vector>

// At entry: who in the family a person being registered may already be. The family's persons
// are put in blocks by their name keys once (as the scan blocks them) and follow each commit;
// each check then folds only what was typed and judges the few persons of its blocks, by names
// and dates as the scan does. A family holds far fewer different names than persons, so each
// written name and reading is folded once and a block is named by two numbers.
namespace duplicates {

// What is typed for the new person: the texts of the entry boxes.
struct Entry {
    QString surname;
    QString formerName;
    QString givenName;
    QString surnameReading;
    QString givenNameReading;
    QString birth;
    QString death;
    QString sex; // as the sex column holds it: "男", "女" or empty
};

struct LikelyPerson {
    FamilyGraph::PersonId person;
    int score = 0;
    QStringList reasons;

    // "読み一致・生年一致"
    QString reasonText() const;
};

class EntryCheck {
public:
    // Names alone are enough here: the user decides at once, and 同姓同名 already entered is
    // worth a look before a second one is saved.
    static constexpr int kThreshold = 60;

    // No person yet: they join by read() and follow().
    EntryCheck() = default;
    // Reads every person of `graph`.
    explicit EntryCheck(const FamilyGraph& graph);

    // Puts `persons` of `graph` in their blocks, so that a big family can be read a part at a
    // time; a person no longer in `graph` is passed over.
    void read(const FamilyGraph& graph, std::span<const FamilyGraph::PersonId> persons);

    // Follows what a commit did, `graph` being the family after it: the persons it added or
    // whose names or code it changed join their blocks. Those it removed, or whose names left a
    // block, stay in it and are passed over when a check meets them. Not for a family read
    // again (changes.wholeFamily): that needs a check of its own.
    void follow(const FamilyGraph& graph, const FamilyChanges& changes);

    // The persons of `graph` (the family the blocks follow) the entry may be, highest score
    // first (then by code), at most `limit`; none while the entry has no given name and no
    // surname or 旧姓.
    std::vector<LikelyPerson> likely(const FamilyGraph& graph, const Entry& entry,
                                     size_t limit = 3) const;

private:
    struct ViewHash {
        size_t operator()(QStringView text) const { return qHash(text); }
    };
    // Written text to the number of what it folds to; -1 when it folds to nothing.
    using Folded = std::unordered_map<QStringView, int, ViewHash>;

    void add(const FamilyGraph& graph, FamilyGraph::PersonId person);
    // The number of `written`'s fold, `fold` run only for a text not met before.
    int numberOf(Folded& folded, QStringView written, QString (*fold)(QStringView));
    // The number of a folded key already met; -1 for one no person has.
    int knownNumber(const QString& key) const;
    static quint64 blockOf(bool reading, int first, int second);

    Folded names_;
    Folded readings_;
    std::deque<QString> written_; // the texts the views in names_ and readings_ show
    QHash<QString, int> numbers_; // a folded name or reading to its number
    std::unordered_map<quint64, std::vector<FamilyGraph::PersonId>> blocks_;
};

} // namespace duplicates
