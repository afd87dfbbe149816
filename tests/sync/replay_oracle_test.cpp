// Random sequences of every writing command, with undo and redo, on copy A of a generated
// family, carried to copy B by a change file: B then equals A person by person, every column
// and every link.
#include "family_generator.h"
#include "store/change_history.h"
#include "store/change_log_tables.h"
#include "store/family_file.h"
#include "store/lineage_codes.h"
#include "store/records.h"
#include "store/store_error.h"
#include "support/generated_family.h"
#include "support/qt_printers.h"
#include "support/temp_family.h"
#include "sync/change_file.h"
#include "sync/merge.h"
#include "tree/command_step.h"
#include "tree/deletion.h"
#include "tree/family_repairs.h"
#include "tree/new_codes.h"
#include "tree/open_family.h"
#include "tree/overwrite_save.h"
#include "tree/parent_registration.h"
#include "tree/registration.h"
#include "tree/sex_and_readings.h"
#include "tree/sibling_reorder.h"

#include <QFile>
#include <functional>
#include <gtest/gtest.h>
#include <map>
#include <random>

namespace {

QString q(const char* text) {
    return QString::fromUtf8(text);
}

// Every person by 識別子: every column but the row number, links and code as the file holds them.
std::map<QString, QStringList> byPerson(Records& records) {
    std::map<QString, QStringList> persons;
    records.forEachRow([&](const Records::RowView& row) {
        QStringList values;
        for (int c = 0; c < kColumnCount; ++c) {
            const auto column = static_cast<Column>(c);
            if (column != Column::Id) {
                values.append(row.isNull(column) ? q("<null>") : row.text(column).toString());
            }
        }
        persons[row.text(Column::PersonUid).toString()] = values;
    });
    return persons;
}

class ReplayOracle : public ::testing::TestWithParam<unsigned> {
protected:
    void SetUp() override {
        random.seed(GetParam());
        const QString a = family.folder() + q("a.mdb");
        writeGeneratedFamily(a, 140, GetParam(), GetParam() % 2 == 0);
        // Opened once, so that both copies have every person's 識別子 from the same opening.
        OpenFamily(a).records();
        ASSERT_TRUE(QFile::copy(a, family.folder() + q("b.mdb")));
        copyA = std::make_unique<OpenFamily>(a);
        copyB = std::make_unique<OpenFamily>(family.folder() + q("b.mdb"));
    }

    Records& records() { return copyA->records(); }
    int upTo(int n) { return std::uniform_int_distribution<int>(0, n)(random); }
    template <typename T> const T& pick(const std::vector<T>& items) {
        return items[static_cast<size_t>(upTo(static_cast<int>(items.size()) - 1))];
    }
    std::vector<QString> codes(const std::function<bool(const QString&)>& wanted) {
        std::vector<QString> found;
        records().forEachRowInCodeOrder([&](const Records::RowView& row) {
            const QString code = row.text(Column::Code).toString();
            if (!code.isEmpty() && wanted(code)) {
                found.push_back(code);
            }
        });
        return found;
    }
    std::vector<QString> mainCodes() {
        return codes([](const QString& code) { return lineage::isMainLineage(code); });
    }
    QString field(const QString& code, Column column) {
        const std::optional<Records::RowView> row = records().rowWithCode(code);
        return row ? row->text(column).toString() : QString();
    }
    void run(const char* label, const std::function<void()>& command) {
        try {
            runAsStep(records(), StepName{q(label), {}, {}}, command);
        } catch (const StoreError& error) {
            // A refusal (a full family, a code taken) leaves everything as it was.
            EXPECT_NE(error.effect(), StoreError::Effect::Unknown) << error.message().toStdString();
        }
    }
    RowValues person(const QString& code, const char* surname) {
        RowValues row;
        row[static_cast<size_t>(Column::Code)] = code;
        row[static_cast<size_t>(Column::Surname)] = q(surname);
        row[static_cast<size_t>(Column::GivenName)] = QStringLiteral("名%1").arg(++names);
        return row;
    }

    void step() {
        switch (upTo(10)) {
        case 0: { // a child, sometimes with his wife
            const QString parent = pick(mainCodes());
            const std::optional<QString> code = newChildCode(parent, records());
            if (!code) {
                return;
            }
            RowValues child = person(*code, "佐藤");
            std::vector<RowValues> spouses;
            if (upTo(1) == 0) {
                const QString wife = *lineage::spouseCode(*code, 1, false);
                RowValues row = person(wife, "鈴木");
                child[static_cast<size_t>(spouseCodeColumn(1))] = wife;
                child[static_cast<size_t>(spouseNameColumn(1))] =
                    row[static_cast<size_t>(Column::GivenName)];
                row[static_cast<size_t>(spouseCodeColumn(1))] = *code;
                row[static_cast<size_t>(spouseNameColumn(1))] =
                    child[static_cast<size_t>(Column::GivenName)];
                spouses.push_back(row);
            }
            run("新規登録", [&] { registration::registerPersons(records(), child, spouses); });
            return;
        }
        case 1: { // a spouse in a free slot
            const QString principal = pick(mainCodes());
            for (int slot = 1; slot <= 2; ++slot) {
                if (field(principal, spouseCodeColumn(slot)).isEmpty()) {
                    run("配偶者登録", [&] {
                        registration::registerSpouse(records(), principal, slot,
                                                     person({}, "高橋"));
                    });
                    return;
                }
            }
            return;
        }
        case 2:
        case 3: { // edits of any person, sometimes with text as typed
            const QString code = pick(codes([](const QString&) { return true; }));
            std::vector<std::pair<Column, QString>> fields = {
                {Column::Remarks, QStringLiteral("備考%1").arg(++names)}};
            if (upTo(1) == 0) {
                fields.emplace_back(Column::GivenName, q("し\u3099ろう"));
            }
            if (upTo(2) == 0) {
                fields.emplace_back(Column::Birth, q("昭和10年3月"));
            }
            if (upTo(1) == 0) { // a fact from the facts rows of the table
                const std::vector<std::pair<Column, QString>> facts = {
                    {Column::Sex, q("女")},
                    {Column::Adopted, q("1")},
                    {Column::AdoptionDate, q("昭和40年")},
                    {Column::MarriageDate, q("昭和30年4月1日")},
                    {Column::DivorceDate, q("不明")},
                    {Column::Disclosure, q("非公開")},
                    {Column::Death, q("平成2年")},
                    {Column::BuddhistName, q("釋浄信")},
                    {Column::Grave, q("多磨霊園")},
                    {Column::FamilyTemple, q("西福寺")},
                    {Column::Sect, q("浄土真宗")},
                    {Column::SurnameReading, q("さとう")},
                };
                fields.push_back(pick(facts));
            }
            run("上書登録", [&] { saveEdits(records(), {PersonEdit{code, fields}}); });
            return;
        }
        case 4: { // quick entry of sex and readings
            const FamilyGraph graph = FamilyGraph::build(records());
            const std::vector<QString> all = codes([](const QString&) { return true; });
            std::vector<sex_and_readings::Entry> entries;
            for (int n = 1 + upTo(3); n > 0; --n) {
                const std::optional<FamilyGraph::PersonId> id = graph.byCode(pick(all));
                if (id && sex_and_readings::isWritable(graph, *id) &&
                    std::none_of(entries.begin(), entries.end(),
                                 [&](const auto& entry) { return entry.person == *id; })) {
                    entries.push_back({*id, upTo(1) == 0 ? q("男") : q("女"), q("さとう"), {}});
                }
            }
            if (!entries.empty()) {
                run("一括入力", [&] { sex_and_readings::write(records(), graph, entries); });
            }
            return;
        }
        case 5: { // a subtree
            std::vector<QString> main = mainCodes();
            std::erase_if(main, [](const QString& code) { return code.size() <= 3; });
            if (!main.empty()) {
                const QString code = pick(main);
                run("削除", [&] { deletion::deleteSubtree(records(), code); });
            }
            return;
        }
        case 6: { // a spouse
            const std::vector<QString> married = codes([&](const QString& code) {
                const QString link = field(code, spouseCodeColumn(1));
                return lineage::isMainLineage(code) && !link.isEmpty() &&
                       !lineage::isMainLineage(link);
            });
            if (!married.empty()) {
                const QString code = pick(married);
                run("配偶者削除", [&] { deletion::deleteSpouse(records(), code, 1); });
            }
            return;
        }
        case 7: { // the order of some siblings
            std::vector<QString> parents;
            for (const QString& code : mainCodes()) {
                if (childrenOf(code).size() > 1) {
                    parents.push_back(code);
                }
            }
            if (!parents.empty()) {
                const QString parent = pick(parents);
                QStringList order = childrenOf(parent);
                std::shuffle(order.begin(), order.end(), random);
                run("並び換え", [&] { sibling_reorder::reorder(records(), parent, order); });
            }
            return;
        }
        case 8: { // a parent above the top person
            try {
                parent_registration::checkRoomAbove(records(), q("A01"));
            } catch (const StoreError&) {
                return;
            }
            run("上に親を登録", [&] {
                parent_registration::registerParentAbove(records(), q("A01"), person({}, "佐藤"),
                                                         {});
            });
            return;
        }
        case 9: { // the family check's repairs
            family_repairs::Outcome outcome;
            const bool placeholders = upTo(1) == 0;
            run("修復", [&] {
                if (placeholders) {
                    family_repairs::restorePlaceholders(records(), outcome);
                } else {
                    family_repairs::completeSpouseLinks(records(), outcome);
                }
            });
            return;
        }
        default: { // undo or redo, a few steps
            const bool back = upTo(1) == 0;
            for (int n = 1 + upTo(2); n > 0; --n) {
                const ChangeHistory::Result result =
                    back ? copyA->history().undo() : copyA->history().redo();
                if (result.outcome == ChangeHistory::Outcome::Nothing) {
                    return;
                }
                ASSERT_EQ(result.outcome, ChangeHistory::Outcome::Done)
                    << result.message.toStdString();
            }
            return;
        }
        }
    }
    QStringList childrenOf(const QString& parent) {
        QStringList children;
        for (const QString& code : mainCodes()) {
            if (lineage::parentCode(code) == parent) {
                children.append(code);
            }
        }
        return children;
    }
    // A's batches since the last exchange, through a change file, into B.
    merge::Outcome exchange() {
        const QString file = family.folder() + QStringLiteral("changes%1.jsonl").arg(++exchanges);
        change_file::exportTo(records().file(), file, {q("B"), false});
        const QString id = change_log_tables::familyId(copyB->records().file());
        return merge::apply(copyB->records(), *copyB->changeLog(), change_file::readFile(file, id));
    }

    std::mt19937 random;
    TempFamily family;
    std::unique_ptr<OpenFamily> copyA;
    std::unique_ptr<OpenFamily> copyB;
    int names = 0;
    int exchanges = 0;
};

TEST_P(ReplayOracle, CopyBFollowsCopyAThroughChangeFiles) {
    for (int round = 0; round < 3; ++round) {
        for (int n = 0; n < 25; ++n) {
            step();
        }
        const merge::Outcome outcome = exchange();
        SCOPED_TRACE(round);
        for (const merge::Conflict& conflict : outcome.conflicts) {
            ADD_FAILURE() << "conflict " << conflict.person.toStdString() << " "
                          << conflict.column.toStdString() << " base "
                          << conflict.base.value_or(q("∅")).toStdString() << " ours "
                          << conflict.ours.value_or(q("∅")).toStdString() << " theirs "
                          << conflict.theirs.value_or(q("∅")).toStdString();
        }
        const auto a = byPerson(copyA->records());
        const auto b = byPerson(copyB->records());
        ASSERT_EQ(a.size(), b.size());
        for (const auto& [uid, values] : a) {
            const auto found = b.find(uid);
            ASSERT_NE(found, b.end()) << uid.toStdString();
            EXPECT_EQ(found->second, values) << uid.toStdString();
        }
    }
}

INSTANTIATE_TEST_SUITE_P(Seeds, ReplayOracle, ::testing::Values(1U, 2U, 3U, 4U, 5U, 6U, 7U));

} // namespace
