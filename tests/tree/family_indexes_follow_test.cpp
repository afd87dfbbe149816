// The family graph, the kinship and the search index, kept up to date from what each commit,
// undo and redo changed, against ones built fresh from the rows: random command sequences on
// generated families, compared after every step.
#include "family/family_graph.h"
#include "family/kinship.h"
#include "family/kinship_cache.h"
#include "family/person_search.h"
#include "family_generator.h"
#include "store/change_history.h"
#include "store/family_file.h"
#include "store/records.h"
#include "support/qt_printers.h"
#include "support/random_commands.h"

#include <QTemporaryDir>
#include <functional>
#include <gtest/gtest.h>

namespace {

using PersonId = FamilyGraph::PersonId;

// Builds a QString from UTF-8 bytes, so the Japanese literals in this file arrive as the intended
// characters rather than being read as Latin-1.
QString q(const char* text) {
    return QString::fromUtf8(text);
}

// Flattens a problem into its kind number, person, code and slot, separated by spaces. Problem
// lists then compare as string lists, so both their contents and their order must match.
QString describe(const FamilyGraph::Problem& problem) {
    return QStringLiteral("%1 %2 %3 %4")
        .arg(static_cast<int>(problem.kind))
        .arg(problem.person)
        .arg(problem.code)
        .arg(problem.slot);
}

// Everything the graph answers about one person, as text, so that a difference names itself.
QString personText(const FamilyGraph& graph, PersonId person) {
    // Starts with the code and kind, so a mismatch in either shows first in the failure message.
    QString text = graph.code(person).toString() +
                   QStringLiteral(" kind %1").arg(static_cast<int>(graph.kind(person)));
    // Both the graph's own index and the row's index go in, so the kept graph must also place each
    // person on the same row as a fresh build.
    text += QStringLiteral(" index %1 row %2")
                .arg(graph.indexOf(person))
                .arg(graph.row(person).index());
    if (const auto parent = graph.parent(person)) {
        text += QStringLiteral(" parent %1").arg(*parent);
    }
    text += QStringLiteral(" children");
    for (const PersonId child : graph.children(person)) {
        text += QStringLiteral(" %1").arg(child);
    }
    text += QStringLiteral(" couples");
    for (const FamilyGraph::Couple& couple : graph.couples(person)) {
        text += QStringLiteral(" %1:%2").arg(couple.slot).arg(couple.spouse);
    }
    // Only persons with a family add this part; an absent principal or spouse prints as 0.
    if (const auto family = graph.familyOf(person)) {
        text += QStringLiteral(" family %1 %2 %3")
                    .arg(family->key)
                    .arg(family->principal.value_or(0))
                    .arg(family->spouse.value_or(0));
        for (const PersonId member : family->members) {
            text += QStringLiteral(" %1").arg(member);
        }
    }
    return text;
}

// Compares with ASSERT, so the first difference stops the comparison and names the step that
// caused it.
void expectSameGraph(const FamilyGraph& kept, const FamilyGraph& fresh, const QString& step) {
    // The lists hold ids, so the kept graph and the fresh one must give every person the same id
    // as well as the same order.
    ASSERT_EQ(kept.personsInCodeOrder(), fresh.personsInCodeOrder()) << step.toStdString();
    for (const PersonId person : fresh.personsInCodeOrder()) {
        ASSERT_EQ(personText(kept, person), personText(fresh, person))
            << step.toStdString() << " person " << person;
    }
    QStringList keptProblems;
    QStringList freshProblems;
    for (const auto& problem : kept.problems()) {
        keptProblems.append(describe(problem));
    }
    for (const auto& problem : fresh.problems()) {
        freshProblems.append(describe(problem));
    }
    ASSERT_EQ(keptProblems, freshProblems) << step.toStdString();
    // Looks up each fresh code in both graphs, so the kept code lookup must give the same answer
    // as a fresh build for every code present.
    for (const PersonId person : fresh.personsInCodeOrder()) {
        ASSERT_EQ(kept.byCode(fresh.code(person)), fresh.byCode(fresh.code(person)));
    }
}

// Turns everything a kinship answers about one person into one line: facts first, then parents
// (p), former parents (f), children (c), marriages (m) and siblings (s), each list in the order
// the kinship returns it.
QString kinText(const Kinship& kinship, PersonId person) {
    QString text;
    const Kinship::Facts facts = kinship.facts(person);
    text += QStringLiteral("sex %1 adopted %2 died %3 birth %4 marriage %5 divorced %6 dissolved "
                           "%7 adoption %8 slot %9")
                .arg(static_cast<int>(facts.sex))
                .arg(facts.adopted)
                .arg(facts.died)
                .arg(facts.birth)
                .arg(facts.marriageDate)
                .arg(facts.divorced)
                .arg(facts.dissolved)
                .arg(facts.adoptionDate)
                .arg(facts.otherParentSlot);
    text += QStringLiteral(" disclosure %1;").arg(static_cast<int>(facts.disclosure));
    for (const PersonId parent : kinship.parents(person)) {
        text += QStringLiteral(" p%1").arg(parent);
    }
    for (const PersonId parent : kinship.formerParents(person)) {
        text += QStringLiteral(" f%1").arg(parent);
    }
    for (const PersonId child : kinship.children(person)) {
        text += QStringLiteral(" c%1").arg(child);
    }
    for (const Kinship::Marriage& marriage : kinship.marriages(person)) {
        text += QStringLiteral(" m%1/%2/%3")
                    .arg(marriage.spouse)
                    .arg(marriage.divorced)
                    .arg(marriage.datesOn.value_or(0));
    }
    for (const PersonId sibling : kinship.siblings(person)) {
        text += QStringLiteral(" s%1").arg(sibling);
        // Asked for each sibling in turn, so a kept kinship must agree on seniority as well as on
        // who the siblings are.
        const std::optional<bool> elder = kinship.isElderSibling(person, sibling);
        // true prints "<", false prints ">", and no answer prints "?". A sibling whose seniority
        // is unknown therefore still differs from one with a known answer.
        text += elder ? (*elder ? QStringLiteral("<") : QStringLiteral(">")) : QStringLiteral("?");
    }
    return text;
}

// Writes person@row pairs in the order find returns them, so two searches match only if they agree
// on ranking as well as on hits.
QString foundText(const std::vector<PersonSearch::Found>& found) {
    QString text;
    for (const PersonSearch::Found& one : found) {
        text += QStringLiteral("%1@%2 ").arg(one.person).arg(one.row);
    }
    return text;
}

using Command = RandomCommands::Command;

// Deletions the most, so that persons leave as often as they come; a parent above now and
// then, since every code moves a generation down at once.
const std::vector<Command> kCommands = RandomCommands::weighted({
    {Command::Child, 4},
    {Command::Spouse, 4},
    {Command::Edit, 4},
    {Command::Relink, 4},
    {Command::SubtreeDeletion, 8},
    {Command::SpouseDeletion, 4},
    {Command::Reorder, 4},
    {Command::QuickEntry, 2},
    {Command::Repair, 2},
    {Command::ParentAbove, 1},
    {Command::Undo, 4},
    {Command::Redo, 4},
});

// The parameter is a seed. It feeds both the generated family and the command sequence, so each
// seed replays the same run.
class FamilyIndexesFollow : public ::testing::TestWithParam<quint64> {
public:
    void SetUp() override {
        path = dir.path() + q("/佐藤.mdb");
        // The test's seed drives the generator, so each parameter gets its own family.
        writeRealisticFamily(path, 600, GetParam());
        // Each object takes the one before it by reference: the file, then records on the file,
        // then history on the records, then commands on records and history. They are built in
        // that order.
        file = std::make_unique<FamilyFile>(FamilyFile::open(path));
        records = std::make_unique<Records>(*file);
        history = std::make_unique<ChangeHistory>(*records);
        RandomCommands::Options options;
        // Subtrees of a few dozen persons, so that the family lasts the sequence.
        options.shortestDeletedCode = 7;
        // Names the searches below look for.
        options.givenName = [](int n) { return n % 2 == 0 ? q("新") : q("桃子"); };
        // The same seed, narrowed to unsigned, drives the commands.
        commands = std::make_unique<RandomCommands>(*records, *history,
                                                    static_cast<unsigned>(GetParam()), options);
    }

    // Hands the draw to the command generator, so the sampled queries repeat with the seed.
    template <typename T> const T& pick(const std::vector<T>& items) {
        return commands->pick(items);
    }

    // Declared first, so it is destroyed last, after the unique_ptrs below release the commands,
    // history, records and the file opened inside this directory.
    QTemporaryDir dir;
    QString path;
    std::unique_ptr<FamilyFile> file;
    std::unique_ptr<Records> records;
    std::unique_ptr<ChangeHistory> history;
    std::unique_ptr<RandomCommands> commands;
};

TEST_P(FamilyIndexesFollow, KeptIndexesEqualFreshOnesAfterEveryStep) {
    // The graph, the kinship cache and the search are all built once from the starting rows; after
    // this they change only through follow.
    FamilyGraph graph = FamilyGraph::build(*records);
    KinshipCache kept;
    kept.of(*records);
    PersonSearch search = PersonSearch::build(*records);
    // The result is dropped. Only the changes taken after each step are fed to the indexes.
    history->takeChanges();
    for (int n = 0; n < 40; ++n) {
        const RandomCommands::Step step = commands->step(kCommands);
        const QString done = QStringLiteral("seed %1 step %2: ").arg(GetParam()).arg(n) +
                             QString::fromStdString(step.text());
        // Any outcome other than Fault is accepted, including steps that did not alter the rows.
        ASSERT_NE(step.outcome, RandomCommands::Outcome::Fault) << done.toStdString();
        // Taken once per step, so all three indexes follow exactly the same account of the
        // changes.
        const FamilyChanges changes = history->takeChanges();
        graph.follow(*records, changes);
        kept.follow(*records, changes);
        search.follow(*records, changes);

        const FamilyGraph fresh = FamilyGraph::build(*records);
        // Checked before comparing: the kept graph must consider itself current, not merely hold
        // equal contents.
        ASSERT_TRUE(graph.isCurrentFor(*records)) << done.toStdString();
        expectSameGraph(graph, fresh, done);
        // The cache keeps a graph of its own, which must also equal the fresh build.
        expectSameGraph(kept.graph(*records), fresh, done);

        // Every person's kin, the kept kinship reading its facts from the rows against a
        // fresh one given them as copies; every third step it is asked for everyone at once,
        // as an export asks. Now and then nobody asks for it, so that the next one follows
        // two steps at once.
        const std::vector<PersonId> persons = fresh.personsInCodeOrder();
        // n = 0, 3, 6… read of(); n = 2, 5, 8… read ofEveryone(); n = 1, 4, 7… skip the comparison
        // entirely.
        if (n % 3 != 1) {
            const Kinship freshKin(fresh, family::factsFromRows(fresh));
            const Kinship& kin = n % 3 == 2 ? kept.ofEveryone(*records) : kept.of(*records);
            // Binds only on the ofEveryone steps; on the others any answer passes.
            ASSERT_TRUE(kin.linksEveryone() || n % 3 != 2);
            for (const PersonId person : persons) {
                ASSERT_EQ(kinText(kin, person), kinText(freshKin, person))
                    << done.toStdString() << " person " << person;
            }
        }

        // Like the graph, the search must report itself current before its answers are compared.
        ASSERT_TRUE(search.isCurrentFor(*records));
        const PersonSearch freshSearch = PersonSearch::build(*records);
        ASSERT_EQ(search.personCount(), freshSearch.personCount()) << done.toStdString();
        QStringList queries{q("佐藤"), q("備考"), q("1970"), q("S45"), q("新"), q("桃子")};
        // Up to six random persons add two queries each: their given name, and their surname
        // reading followed by a space and the surname. The loop is skipped when no persons are
        // left.
        for (int sample = 0; sample < 6 && !persons.empty(); ++sample) {
            const Records::RowView row = fresh.row(pick(persons));
            queries.append(row.text(Column::GivenName).toString());
            queries.append(row.text(Column::SurnameReading).toString() + q(" ") +
                           row.text(Column::Surname).toString());
        }
        for (const QString& query : queries) {
            ASSERT_EQ(foundText(search.find(query)), foundText(freshSearch.find(query)))
                << done.toStdString() << " query " << query.toStdString();
        }
    }
}

// Writes no command makes, straight through the cursor, each followed and compared: codes that
// links name before any row holds them, codes two rows hold, codes outside the grammar, links
// left naming nobody, a principal's link turned to another member of the spouse's family.
TEST_P(FamilyIndexesFollow, KeptGraphFollowsCodesAndLinksNoCommandWrites) {
    const auto setCode = [](Records& records, const QString& from, const QString& to) {
        ASSERT_TRUE(records.locateCode(from)) << from.toStdString();
        records.setField(Column::Code, to);
        records.update();
    };
    const auto setLink = [](Records& records, const QString& code, int slot, const QString& link) {
        ASSERT_TRUE(records.locateCode(code)) << code.toStdString();
        // An empty link is written as a null value rather than an empty string.
        records.setField(spouseCodeColumn(slot), link.isEmpty() ? QVariant() : QVariant(link));
        records.update();
    };
    const auto addRow = [](Records& records, const QString& code) {
        records.addNew();
        records.setField(Column::Code, code);
        records.setField(Column::Surname, q("佐藤"));
        records.update();
    };
    // Both stay empty when no spouse of A01 has a family of at least four members. The two writes
    // that use them then change nothing.
    QString spouseOfTop;
    QString memberOfHerFamily;
    {
        const FamilyGraph graph = FamilyGraph::build(*records);
        const auto family = graph.familyOf(*graph.byCode(q("A01")));
        for (const FamilyGraph::Couple& couple : graph.couples(*graph.byCode(q("A01")))) {
            const auto hers = graph.familyOf(couple.spouse);
            if (!hers || hers->members.size() < 4) {
                continue;
            }
            spouseOfTop = graph.code(couple.spouse).toString();
            // The loop runs on after a match, so the last member of kind SpouseFamilyMember other
            // than the spouse is the one kept.
            for (const PersonId member : hers->members) {
                if (member != couple.spouse &&
                    graph.kind(member) == FamilyGraph::Kind::SpouseFamilyMember) {
                    memberOfHerFamily = graph.code(member).toString();
                }
            }
            // Only the first qualifying couple is used.
            break;
        }
        (void)family;
    }
    struct Write {
        const char* what;
        std::function<void(Records&)> write;
    };
    // The writes run in this order and build on each other. A0199 is named before a row holds it.
    // "X?" exists only after the step before it, and the mark is undone from "X?".
    const std::vector<Write> writes = {
        {"a link names a code nobody holds",
         [&](Records& r) { setLink(r, q("A0101"), 9, q("A0199")); }},
        {"a new row takes that code", [&](Records& r) { addRow(r, q("A0199")); }},
        {"a new row repeats a code an earlier row holds",
         [&](Records& r) { addRow(r, q("A0101")); }},
        {"the first holder of the code moves away",
         [&](Records& r) { setCode(r, q("A0101"), q("A0198")); }},
        {"a code marked by a reorder", [&](Records& r) { setCode(r, q("A0102"), q("chekA0102")); }},
        {"a code outside the grammar", [&](Records& r) { setCode(r, q("chekA0102"), q("X?")); }},
        {"the mark goes again", [&](Records& r) { setCode(r, q("X?"), q("A0102")); }},
        {"a spouse's row goes, her links dangle",
         [&](Records& r) {
             if (!spouseOfTop.isEmpty()) {
                 ASSERT_TRUE(r.locateCode(spouseOfTop));
                 r.deleteCurrent();
             }
         }},
        {"the principal's link turns to another member",
         [&](Records& r) {
             // Puts that member's code into A01's first slot.
             if (!memberOfHerFamily.isEmpty()) {
                 setLink(r, q("A01"), 1, memberOfHerFamily);
             }
         }},
        {"the top person's code is emptied", [&](Records& r) { setCode(r, q("A01"), QString()); }},
    };
    FamilyGraph graph = FamilyGraph::build(*records);
    PersonSearch search = PersonSearch::build(*records);
    history->takeChanges();
    // Opened once, since every write below locates its row through the cursor.
    records->openRecords(Records::kTableSource);
    for (const Write& write : writes) {
        {
            // Each write is committed in its own transaction before its changes are taken. Each
            // write is therefore followed and compared on its own.
            Records::Transaction transaction(*records);
            write.write(*records);
            transaction.commit();
        }
        const FamilyChanges changes = history->takeChanges();
        graph.follow(*records, changes);
        search.follow(*records, changes);
        ASSERT_TRUE(graph.isCurrentFor(*records)) << write.what;
        expectSameGraph(graph, FamilyGraph::build(*records), q(write.what));
        // Searches for the surname that addRow gives new rows, compared against a fresh build
        // after every write.
        ASSERT_EQ(foundText(search.find(q("佐藤"))),
                  foundText(PersonSearch::build(*records).find(q("佐藤"))))
            << write.what;
    }
}

// Four seeds, each running both tests above.
INSTANTIATE_TEST_SUITE_P(Seeds, FamilyIndexesFollow, ::testing::Values(3, 11, 29, 57));

} // namespace
