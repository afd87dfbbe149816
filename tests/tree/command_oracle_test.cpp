// Deletion, spouse deletion, reordering and a parent above the top compared row by row with an
// independent computation: the families are kept as trees of persons, an operation changes the
// tree, and the expected rows are the codes derived afresh from the changed tree. No string
// rewriting is shared with the code under test.
#include "store/change_history.h"
#include "store/family_file.h"
#include "store/lineage_codes.h"
#include "store/records.h"
#include "support/qt_printers.h"
#include "support/random_commands.h"
#include "support/temp_family.h"
#include "tree/deletion.h"
#include "tree/parent_registration.h"
#include "tree/sibling_reorder.h"

#include <algorithm>
#include <functional>
#include <gtest/gtest.h>
#include <random>

namespace {

// A member of a spouse's family; `subSpouses` are the member's own spouses.
struct Member {
    // The id serves as both surname and given name in the rows the Generator writes, so a row's
    // surname tells which tree node it came from.
    QString id;
    std::vector<Member> children;
    std::vector<QString> subSpouses;
};
// The family of a main-lineage person's spouse: 先々代 → 先代 → children, one of which (by
// id) is the spouse.
struct Family {
    // The root of the family: its code is the family prefix plus "01", and each level below
    // appends two digits.
    Member grandparents;
    QString spouseId;
};
struct Person {
    QString id;
    std::vector<Person> children;
    // Kept in link order. Position n (0-based) gives the spouse's family the letter at index n +
    // 2.
    std::vector<Family> spouses;
};

// Zero-padded child number: 3 becomes "03". Callers pass 1-based indices.
QString two(int n) {
    return QStringLiteral("%1").arg(n, 2, 10, QLatin1Char('0'));
}
// Picks a letter from lineage::spouseLetters by index. The index is chosen by the caller according
// to the spouse's slot.
QString letter(int index) {
    return QString(QLatin1Char(lineage::spouseLetters[static_cast<size_t>(index)]));
}

using Expected = std::map<QString, TempFamily::Stored>;

// Builds the rows to write and the rows to expect in a single walk, so a file written from a tree
// always matches that tree before any command runs.
struct Generator {
    Expected rows;
    std::vector<TempFamily::Row> fileRows;

    // Fills exactly nine link slots, each "code:name" or empty; links beyond nine are dropped. For
    // example, {{"X", "P3"}} gives "X:P3" followed by eight empty strings.
    void add(const QString& code, const QString& id,
             const std::vector<std::pair<QString, QString>>& links) {
        TempFamily::Stored stored{id, id, {}};
        for (int slot = 0; slot < 9; ++slot) {
            stored.links.append(slot < static_cast<int>(links.size())
                                    ? links[static_cast<size_t>(slot)].first + QLatin1Char(':') +
                                          links[static_cast<size_t>(slot)].second
                                    : QString());
        }
        rows[code] = stored;
        fileRows.push_back({code, id, id, links});
    }

    // Searches depth first, parent before children, building each child's code as the parent's
    // code plus two(i + 1). A match two levels down under the first child, then the second child,
    // from "X01" is "X010102". On no match it returns null and leaves *out untouched.
    static const Member* find(const Member& m, const QString& id, QString code, QString* out) {
        if (m.id == id) {
            *out = code;
            return &m;
        }
        for (size_t i = 0; i < m.children.size(); ++i) {
            if (const Member* found =
                    find(m.children[i], id, code + two(static_cast<int>(i) + 1), out)) {
                return found;
            }
        }
        return nullptr;
    }

    // The spouse herself names the main person in her first link, her own spouses after it.
    void member(const Member& m, const QString& code, const QString& spouseId,
                const QString& mainCode, const QString& mainId) {
        std::vector<std::pair<QString, QString>> links;
        int firstSlot = 1;
        if (m.id == spouseId) {
            links.emplace_back(mainCode, mainId);
            firstSlot = 2;
        }
        // The letter index is the member's slot plus 10, so a member who is not the spouse gives
        // her first spouse index 11, and the spouse, whose slot 1 holds the main person, gives
        // index 12. Each such spouse's row links back only to the member.
        for (size_t j = 0; j < m.subSpouses.size(); ++j) {
            const QString spouseCode = letter(firstSlot + static_cast<int>(j) + 10) + code;
            links.emplace_back(spouseCode, m.subSpouses[j]);
            add(spouseCode, m.subSpouses[j], {{code, m.id}});
        }
        add(code, m.id, links);
        for (size_t i = 0; i < m.children.size(); ++i) {
            member(m.children[i], code + two(static_cast<int>(i) + 1), spouseId, mainCode, mainId);
        }
    }

    // The nth spouse's family lives under letter(n + 2) + code + "_", with its root at that prefix
    // plus "01". The spouse's own code is found by walking that family, and the person's links
    // list the spouses in order.
    void person(const Person& p, const QString& code) {
        std::vector<std::pair<QString, QString>> links;
        for (size_t n = 0; n < p.spouses.size(); ++n) {
            const Family& family = p.spouses[n];
            const QString prefix = letter(static_cast<int>(n) + 2) + code + QLatin1Char('_');
            QString spouseCode;
            find(family.grandparents, family.spouseId, prefix + QStringLiteral("01"), &spouseCode);
            links.emplace_back(spouseCode, family.spouseId);
            member(family.grandparents, prefix + QStringLiteral("01"), family.spouseId, code, p.id);
        }
        add(code, p.id, links);
        for (size_t i = 0; i < p.children.size(); ++i) {
            person(p.children[i], code + two(static_cast<int>(i) + 1));
        }
    }
};

// The expected state is always derived afresh from the tree with the top person at A01, never from
// the file.
Expected expectedRows(const Person& top) {
    Generator g;
    g.person(top, QStringLiteral("A01"));
    return g.rows;
}

// A family with second marriages, spouses' siblings with their own (second) spouses and
// spouses of the parents' placeholder, so that codes of one spouse are prefixes of another's.
struct Builder {
    std::mt19937 random;
    int next = 0;
    QString id() { return QStringLiteral("P%1").arg(++next); }
    int upTo(int n) { return std::uniform_int_distribution<int>(0, n)(random); }

    // Up to two spouses of its own and, while depth remains, up to two children.
    Member member(int depth) {
        Member m{id(), {}, {}};
        for (int k = upTo(2); k > 0; --k) {
            m.subSpouses.push_back(id());
        }
        if (depth > 0) {
            for (int c = upTo(2); c > 0; --c) {
                m.children.push_back(member(depth - 1));
            }
        }
        return m;
    }

    // The root gets exactly one child, the parents' placeholder, with up to two spouses and one to
    // three children, each built with member(1). The spouse is one of those children, so her code
    // always lies two levels below the root.
    Family family() {
        Family f;
        f.grandparents = Member{id(), {}, {}};
        Member parents{id(), {}, {}};
        for (int k = upTo(2); k > 0; --k) {
            parents.subSpouses.push_back(id());
        }
        const int children = 1 + upTo(2);
        for (int c = 0; c < children; ++c) {
            parents.children.push_back(member(1));
        }
        f.spouseId = parents.children[static_cast<size_t>(upTo(children - 1))].id;
        f.grandparents.children.push_back(parents);
        return f;
    }

    Person person(int depth) {
        Person p{id(), {}, {}};
        for (int s = upTo(3) - 1; s > 0; --s) { // up to two spouses, often one, sometimes none
            p.spouses.push_back(family());
        }
        if (depth > 0) {
            // One to four children per level; person(2) gives three generations of the main
            // lineage.
            for (int c = 1 + upTo(3); c > 0; --c) {
                p.children.push_back(person(depth - 1));
            }
        }
        return p;
    }
};

// Paths to every main-lineage person below the top (child indices from the top person).
void mainPaths(const Person& p, std::vector<int>& path, std::vector<std::vector<int>>& out) {
    for (size_t i = 0; i < p.children.size(); ++i) {
        path.push_back(static_cast<int>(i));
        out.push_back(path);
        mainPaths(p.children[i], path, out);
        path.pop_back();
    }
}

// Follows child indices from the top; every index must be in range for the current tree.
Person& at(Person& top, const std::vector<int>& path) {
    Person* p = &top;
    for (int i : path) {
        p = &p->children[static_cast<size_t>(i)];
    }
    return *p;
}

// The path to the main-lineage person `code` names.
std::vector<int> pathOf(const QString& code) {
    std::vector<int> path;
    for (qsizetype at = 3; at + 2 <= code.size(); at += 2) {
        path.push_back(code.mid(at, 2).toInt() - 1);
    }
    return path;
}

// The inverse of pathOf: {1, 2} gives "A010203".
QString codeOf(const std::vector<int>& path) {
    QString code = QStringLiteral("A01");
    for (int i : path) {
        code += two(i + 1);
    }
    return code;
}

class CommandOracle : public ::testing::TestWithParam<unsigned> {
protected:
    void SetUp() override {
        Builder builder{std::mt19937(GetParam())};
        top = builder.person(2);
        std::vector<int> path;
        mainPaths(top, path, paths);
    }

    // Writes the family as it is now, runs `command` on the file, applies `change` to the
    // tree, and compares every row.
    void check(const std::function<void(Records&)>& command, const std::function<void()>& change,
               const std::string& what) {
        Generator g;
        g.person(top, QStringLiteral("A01"));
        const QString path = family.writeRows(QStringLiteral("f%1.mdb").arg(++files), g.fileRows);
        {
            FamilyFile file = FamilyFile::open(path);
            Records records(file);
            command(records);
        }
        change();
        const Expected expected = expectedRows(top);
        const Expected actual = TempFamily::rows(path);
        for (const auto& [code, row] : expected) {
            const auto found = actual.find(code);
            if (found == actual.end()) {
                ADD_FAILURE() << what << ": missing " << code.toStdString() << " ("
                              << row.surname.toStdString() << ")";
            } else {
                EXPECT_EQ(found->second.surname, row.surname)
                    << what << " at " << code.toStdString();
                EXPECT_EQ(found->second.links, row.links) << what << " at " << code.toStdString();
            }
        }
        for (const auto& [code, row] : actual) {
            EXPECT_TRUE(expected.count(code)) << what << ": unexpected " << code.toStdString();
        }
    }

    TempFamily family;
    int files = 0;
    Person top;
    std::vector<std::vector<int>> paths;
};

TEST_P(CommandOracle, SubtreeDeletionOfEveryMainLineagePerson) {
    for (const auto& path : paths) {
        // The tree is restored after each check, so every deletion starts from the untouched
        // family.
        const Person saved = top;
        // Erasing the child shifts the later siblings down in the tree, and expectedRows renumbers
        // them. The command must therefore renumber those siblings' codes and everything below
        // them too.
        const std::vector<int> parentPath(path.begin(), path.end() - 1);
        check([&](Records& r) { deletion::deleteSubtree(r, codeOf(path)); },
              [&] {
                  auto& siblings = at(top, parentPath).children;
                  siblings.erase(siblings.begin() + path.back());
              },
              "delete " + codeOf(path).toStdString());
        top = saved;
    }
}

TEST_P(CommandOracle, SpouseDeletionOfEverySlot) {
    std::vector<std::vector<int>> everyone = paths;
    // The empty path adds the top person, so his spouses are deleted as well. Slots are 1-based.
    everyone.insert(everyone.begin(), std::vector<int>());
    for (const auto& path : everyone) {
        for (size_t slot = 1; slot <= at(top, path).spouses.size(); ++slot) {
            const Person saved = top;
            check(
                [&](Records& r) {
                    deletion::deleteSpouse(r, codeOf(path), static_cast<int>(slot));
                },
                [&] {
                    auto& spouses = at(top, path).spouses;
                    // Later spouses move down one position, so their families take the previous
                    // letter in the expected codes.
                    spouses.erase(spouses.begin() + static_cast<long>(slot) - 1);
                },
                "delete spouse " + std::to_string(slot) + " of " + codeOf(path).toStdString());
            top = saved;
        }
    }
}

TEST_P(CommandOracle, SubLineageSpouseDeletion) {
    // Every spouse of every member of the first family found, the spouse herself included.
    for (const auto& path : paths) {
        Person& p = at(top, path);
        if (p.spouses.empty()) {
            continue;
        }
        // The code of the first spouse's family root; every member's code is derived from it by
        // appending two digits per level.
        const QString prefix = QStringLiteral("B") + codeOf(path) + QStringLiteral("_01");
        std::vector<std::pair<QString, Member*>> members;
        std::function<void(Member&, const QString&)> walk = [&](Member& m, const QString& code) {
            members.emplace_back(code, &m);
            for (size_t i = 0; i < m.children.size(); ++i) {
                walk(m.children[i], code + two(static_cast<int>(i) + 1));
            }
        };
        walk(p.spouses[0].grandparents, prefix);
        for (const auto& [memberCode, member] : members) {
            // The binding is copied into a named reference so the command lambda can capture it.
            const QString& code = memberCode; // a lambda may not capture a structured binding
            const bool isSpouse = member->id == p.spouses[0].spouseId;
            for (size_t j = 0; j < member->subSpouses.size(); ++j) {
                const Person saved = top;
                // The spouse's own spouses start at slot 2 because her slot 1 holds the main
                // person; every other member's spouses start at 1.
                const int slot = static_cast<int>(j) + (isSpouse ? 2 : 1);
                const QString memberId = member->id;
                check([&](Records& r) { deletion::deleteSpouse(r, code, slot); },
                      [&] {
                          // The change finds the member again by id in whatever tree top holds
                          // when it runs, instead of using the pointer collected from the walk.
                          QString ignored;
                          // find returns a const pointer, but the tree is owned here and may be
                          // changed.
                          auto* m = const_cast<Member*>(
                              Generator::find(at(top, path).spouses[0].grandparents, memberId,
                                              QString(), &ignored));
                          m->subSpouses.erase(m->subSpouses.begin() + static_cast<long>(j));
                      },
                      "delete sub spouse " + std::to_string(slot) + " of " + code.toStdString());
                top = saved;
            }
        }
        // Only the first main-lineage person who has a spouse is exercised.
        return;
    }
}

// The order names the current children from last to first: three children of A01 give A0103,
// A0102, A0101. The tree is reversed to match.
TEST_P(CommandOracle, ReorderingReversesEveryGroupOfSiblings) {
    std::vector<std::vector<int>> everyone = paths;
    everyone.insert(everyone.begin(), std::vector<int>());
    for (const auto& path : everyone) {
        const size_t n = at(top, path).children.size();
        if (n < 2) {
            continue;
        }
        const Person saved = top;
        QStringList order;
        for (size_t i = n; i > 0; --i) {
            order.append(codeOf(path) + two(static_cast<int>(i)));
        }
        check([&](Records& r) { sibling_reorder::reorder(r, codeOf(path), order); },
              [&] {
                  auto& children = at(top, path).children;
                  std::reverse(children.begin(), children.end());
              },
              "reverse children of " + codeOf(path).toStdString());
        top = saved;
    }
}

TEST_P(CommandOracle, ReorderingTheSpouseAmongHerSiblings) {
    for (const auto& path : paths) {
        Person& p = at(top, path);
        // children[0] is the parents' placeholder that Builder::family always creates under the
        // root.
        if (p.spouses.empty() || p.spouses[0].grandparents.children[0].children.size() < 2) {
            continue;
        }
        // The root ("01") followed by the placeholder ("01"), whose children include the spouse.
        const QString parentCode = QStringLiteral("B") + codeOf(path) + QStringLiteral("_0101");
        const size_t n = p.spouses[0].grandparents.children[0].children.size();
        QStringList order;
        for (size_t i = 0; i < n; ++i) {
            // Moves each child up one place and the first to the end: for n = 3 the order is 02,
            // 03, 01, which matches std::rotate by one below. The spouse moves too, so the main
            // person's link to her must follow her new code.
            order.append(parentCode + two(static_cast<int>((i + 1) % n) + 1)); // rotate
        }
        check([&](Records& r) { sibling_reorder::reorder(r, parentCode, order); },
              [&] {
                  auto& children = at(top, path).spouses[0].grandparents.children[0].children;
                  std::rotate(children.begin(), children.begin() + 1, children.end());
              },
              "rotate siblings of " + parentCode.toStdString());
        return;
    }
}

TEST_P(CommandOracle, AParentAboveTheTopPersonWithHisWife) {
    // The parent's wife comes with the two placeholders of her family above her.
    const Member wife{QStringLiteral("とめ"), {}, {}};
    const Member parents{QStringLiteral("先代"), {wife}, {}};
    const Family family{Member{QStringLiteral("先々代"), {parents}, {}}, wife.id};
    const QString topCode = QStringLiteral("A01");
    // Computed for A01, the code the new parent holds once the old top moves beneath him. The tree
    // side places the wife two levels below her family root, so both sides must agree on that
    // code.
    const QString wifeCode = *lineage::spouseCode(topCode, 1, false);
    // The parent row carries no code of its own, while the wife's row carries hers and links back
    // to the top code.
    RowValues parent;
    parent[static_cast<size_t>(Column::Surname)] = QStringLiteral("NEW");
    parent[static_cast<size_t>(Column::GivenName)] = QStringLiteral("NEW");
    parent[static_cast<size_t>(spouseCodeColumn(1))] = wifeCode;
    parent[static_cast<size_t>(spouseNameColumn(1))] = wife.id;
    RowValues spouse;
    spouse[static_cast<size_t>(Column::Code)] = wifeCode;
    spouse[static_cast<size_t>(Column::Surname)] = wife.id;
    spouse[static_cast<size_t>(Column::GivenName)] = wife.id;
    spouse[static_cast<size_t>(spouseCodeColumn(1))] = topCode;
    spouse[static_cast<size_t>(spouseNameColumn(1))] = QStringLiteral("NEW");
    check(
        [&](Records& r) { parent_registration::registerParentAbove(r, topCode, parent, {spouse}); },
        [&] {
            // The expected tree has NEW as the top with the old top as his only child, so every
            // existing code gains a level. His one family includes the two placeholders, so those
            // rows must be created too.
            top = Person{QStringLiteral("NEW"), {top}, {family}};
        },
        "parent above");
}

// The same commands at random, one after another on one file with undo and redo in between: the
// tree takes each command's change, an undo gives back the tree from before the step and a redo
// the one after it; every row is compared after every step.
TEST_P(CommandOracle, RandomSequencesWithUndoAndRedo) {
    Generator generator;
    generator.person(top, QStringLiteral("A01"));
    const QString path = family.writeRows(QStringLiteral("sequence.mdb"), generator.fileRows);
    FamilyFile file = FamilyFile::open(path);
    Records records(file);
    ChangeHistory history(records);
    RandomCommands::Options options;
    // Limits targets to main-lineage codes, the only ones pathOf can map onto the tree.
    options.reach = [](const QString& code) { return lineage::isMainLineage(code); };
    RandomCommands commands(records, history, GetParam(), options);
    using Command = RandomCommands::Command;
    // Relative weights: a reorder is drawn three times as often as a subtree deletion.
    const std::vector<Command> set = RandomCommands::weighted({
        {Command::SubtreeDeletion, 1},
        {Command::SpouseDeletion, 2},
        {Command::Reorder, 3},
        {Command::ParentAbove, 1},
        {Command::Undo, 2},
        {Command::Redo, 1},
    });
    std::vector<Person> before; // the tree before each step the history can take back
    std::vector<Person> after;  // the tree after each step taken back
    for (int n = 0; n < 30; ++n) {
        const RandomCommands::Step step = commands.step(set);
        const std::string what = "seed " + std::to_string(GetParam()) + " step " +
                                 std::to_string(n) + ": " + step.text();
        // A fault stops the run at once. Other outcomes that are not Done, such as having nothing
        // to undo, leave both the file and the tree as they were and skip the comparison.
        ASSERT_NE(step.outcome, RandomCommands::Outcome::Fault) << what;
        if (step.outcome != RandomCommands::Outcome::Done) {
            continue;
        }
        switch (step.command) {
        case Command::Undo:
            // One command may take several history steps, and each step moves one tree from before
            // to after.
            for (int k = 0; k < step.stepsTaken; ++k) {
                after.push_back(top);
                top = before.back();
                before.pop_back();
            }
            break;
        case Command::Redo:
            for (int k = 0; k < step.stepsTaken; ++k) {
                before.push_back(top);
                top = after.back();
                after.pop_back();
            }
            break;
        default: {
            before.push_back(top);
            // A new change drops everything that could have been redone, as the history does.
            after.clear();
            const std::vector<int> place = pathOf(step.code);
            if (step.command == Command::SubtreeDeletion) {
                auto& siblings = at(top, {place.begin(), place.end() - 1}).children;
                siblings.erase(siblings.begin() + place.back());
            } else if (step.command == Command::SpouseDeletion) {
                auto& spouses = at(top, place).spouses;
                spouses.erase(spouses.begin() + step.slot - 1);
            } else if (step.command == Command::Reorder) {
                auto& children = at(top, place).children;
                std::vector<Person> reordered;
                // The order names the current children in their new sequence, and each code's last
                // index picks the old child. For example, A0102, A0101 gives old children [1] then
                // [0].
                for (const QString& child : step.order) {
                    reordered.push_back(children[static_cast<size_t>(pathOf(child).back())]);
                }
                children = reordered;
            } else if (step.command == Command::ParentAbove) {
                // The expected new top has the id 佐藤 and no spouse, with the old top as his only
                // child.
                top = Person{QStringLiteral("佐藤"), {top}, {}};
            }
            break;
        }
        }
        const Expected expected = expectedRows(top);
        const Expected actual = TempFamily::rows(file);
        // Asserted here, not expected, because every later step builds on this file and a wrong
        // file would make all further comparisons meaningless.
        ASSERT_EQ(actual.size(), expected.size()) << what;
        for (const auto& [code, row] : expected) {
            const auto found = actual.find(code);
            ASSERT_NE(found, actual.end()) << what << ": missing " << code.toStdString();
            EXPECT_EQ(found->second.surname, row.surname) << what << " at " << code.toStdString();
            EXPECT_EQ(found->second.links, row.links) << what << " at " << code.toStdString();
        }
    }
}

// Five seeds, each giving a different generated family and, in the random test, a different
// command sequence.
INSTANTIATE_TEST_SUITE_P(GeneratedFamilies, CommandOracle, ::testing::Values(1U, 2U, 3U, 7U, 11U));

} // namespace
