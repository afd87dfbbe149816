// Each writing command of the data core runs in a child process that is killed (SIGKILL)
// just before one of its writes or syncs to the family file or its journal, every one in
// turn: afterwards the family opens as usual and holds exactly the rows from before the
// command or those from after it, never a mixture.
#include "store/family_file.h"
#include "store/lineage_codes.h"
#include "store/records.h"
#include "support/faulty_vfs.h"
#include "support/qt_printers.h"
#include "support/temp_family.h"
#include "tree/code_rewriting.h"
#include "tree/deletion.h"
#include "tree/overwrite_save.h"
#include "tree/registration.h"
#include "tree/row_writing.h"
#include "tree/sibling_reorder.h"

#include "store/store_error.h"

#include <QFile>
#include <functional>
#include <gtest/gtest.h>
#include <sqlite3.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

// A family of some size, so that a command writes many pages: four generations, a spouse's
// family under every second person, one code marked by an interrupted reorder, IDs out of
// order.
std::vector<TempFamily::Row> familyRows() {
    std::vector<TempFamily::Row> rows;
    int person = 0;
    const std::function<void(const QString&, int)> add = [&](const QString& code, int depth) {
        ++person;
        TempFamily::Row row{code, QStringLiteral("佐藤"), QStringLiteral("人%1").arg(person)};
        row.birth = QStringLiteral("S%1/3/12").arg(person % 60 + 1);
        const bool married = person % 2 == 0;
        const QString spouse = *lineage::spouseCode(code, 1, false);
        if (married) {
            row.links.emplace_back(spouse, QStringLiteral("花子"));
        }
        rows.push_back(row);
        if (married) {
            const QString family = lineage::familyPrefix(spouse);
            rows.push_back({family + QStringLiteral("_01"), QStringLiteral("鈴木")});
            rows.push_back({family + QStringLiteral("_0101"), QStringLiteral("鈴木")});
            rows.push_back({spouse, QStringLiteral("鈴木"), QStringLiteral("花子"), {{code, {}}}});
            rows.push_back(
                {family + QStringLiteral("_010102"), QStringLiteral("鈴木"), QStringLiteral("妹")});
        }
        if (depth < 4) {
            for (int n = 1; n <= 4; ++n) {
                add(*lineage::childCode(code, n), depth + 1);
            }
        }
    };
    add(QStringLiteral("A01"), 0);
    rows.push_back({QStringLiteral("chekA0199"), QStringLiteral("佐藤"), QStringLiteral("途中")});
    return rows;
}

// Every row with every column, as a sorted list: the family's content, whatever the order.
QStringList contentOf(const QString& path) {
    FamilyFile file = FamilyFile::open(path); // a crash's journal is rolled back here
    FamilyFile::Statement select(file,
                                 QStringLiteral("SELECT %1 FROM \"登録\"").arg(quotedColumnList()));
    QStringList rows;
    while (select.step()) {
        QStringList values;
        for (int c = 0; c < kColumnCount; ++c) {
            const QVariant value = select.column(c);
            // A registration gives each run's persons identifiers of their own: whether a
            // row has one is what the runs share.
            const bool identifier = c == static_cast<int>(Column::PersonUid) && !value.isNull();
            values.append(value.isNull() ? QStringLiteral("<null>")
                          : identifier   ? QStringLiteral("<identifier>")
                                         : value.toString());
        }
        rows.append(values.join(QLatin1Char('|')));
    }
    rows.sort();
    return rows;
}

struct Command {
    const char* name;
    std::function<void(Records&)> run;
};

RowValues rowWith(const QString& code, const QString& surname) {
    RowValues row;
    row[static_cast<size_t>(Column::Code)] = code;
    row[static_cast<size_t>(Column::Surname)] = surname;
    return row;
}

const std::vector<Command>& commands() {
    static const std::vector<Command> list = {
        {"registration with a spouse",
         [](Records& records) {
             RowValues wife = rowWith(QStringLiteral("BA0105_010101"), QStringLiteral("田中"));
             registration::registerPersons(records, rowWith(QStringLiteral("A0105"), "佐藤"),
                                           {wife});
         }},
        {"overwrite save",
         [](Records& records) {
             saveEdits(records, {{QStringLiteral("A0102"), {{Column::Remarks, "備考"}}},
                                 {QStringLiteral("A010203"), {{Column::Address, "東京都"}}}});
         }},
        {"subtree deletion",
         [](Records& records) { deletion::deleteSubtree(records, QStringLiteral("A0102")); }},
        {"spouse deletion",
         [](Records& records) { deletion::deleteSpouse(records, QStringLiteral("A0101"), 1); }},
        {"reorder",
         [](Records& records) {
             sibling_reorder::reorder(records, QStringLiteral("A01"),
                                      {"A0104", "A0102", "A0103", "A0101"});
         }},
        {"ID renumbering", [](Records& records) { renumberIds(records); }},
        {"marker repair",
         [](Records& records) {
             Records::Transaction transaction(records);
             code_rewriting::repairReorderMarkers(records);
             transaction.commit();
         }},
    };
    return list;
}

void runCommand(const QString& path, const Command& command) {
    FamilyFile file = FamilyFile::open(path);
    Records records(file);
    records.openRecords(Records::kTableSource);
    command.run(records);
}

// One command on a fresh copy of the same family, run once without a fault to learn the
// rows after it and how many writes and syncs it makes.
class KillDuringCommand : public ::testing::TestWithParam<size_t> {
protected:
    void SetUp() override {
        base = family.writeRows(QStringLiteral("base.mdb"), familyRows());
        {
            // Shuffle the IDs so that renumbering has something to write.
            FamilyFile file = FamilyFile::open(base);
            file.execute(QStringLiteral("UPDATE \"登録\" SET \"ID\" = 1000 - rowid"));
        }
        work = family.folder() + QStringLiteral("work.mdb");
        before = contentOf(base);
        fresh();
        {
            FaultyVfs vfs;
            runCommand(work, command());
            writes = vfs.writes();
            syncs = vfs.syncs();
        }
        after = contentOf(work);
    }

    const Command& command() const { return commands()[GetParam()]; }

    // The work file as the family was before the command.
    void fresh() {
        QFile::remove(work);
        QFile::remove(work + QStringLiteral("-journal"));
        ASSERT_TRUE(QFile::copy(base, work));
    }

    TempFamily family;
    QString base;
    QString work;
    QStringList before;
    QStringList after;
    int writes = 0;
    int syncs = 0;
};

TEST_P(KillDuringCommand, LeavesTheRowsFromBeforeOrAfter) {
    const Command& command = this->command();
    ASSERT_NE(before, after) << command.name << " changed nothing";
    ASSERT_GT(writes, 0);

    int killed = 0;
    for (int point = 1; point <= writes + syncs; ++point) {
        fresh();
        const bool atWrite = point <= writes;
        const pid_t child = fork();
        if (child == 0) {
            FaultyVfs vfs;
            vfs.killBefore(atWrite ? point : 0, atWrite ? 0 : point - writes);
            try {
                runCommand(work, command);
            } catch (...) {
                _exit(2);
            }
            _exit(0);
        }
        int status = 0;
        ASSERT_EQ(waitpid(child, &status, 0), child);
        ASSERT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL)
            << command.name << ": the child was not killed before "
            << (atWrite ? "write " : "sync ") << (atWrite ? point : point - writes);
        ++killed;
        QStringList found;
        ASSERT_NO_THROW(found = contentOf(work)) << command.name << ", point " << point;
        EXPECT_TRUE(found == before || found == after)
            << command.name << ": killed before " << (atWrite ? "write " : "sync ")
            << (atWrite ? point : point - writes) << " left a mixture";
    }
    EXPECT_EQ(killed, writes + syncs);
    RecordProperty("kills", killed);
}

// The same commands meet a failing write (a full disk, an I/O error) at each of their writes
// in turn: the rows are the ones from before or after, and the error says which, as the file
// holds them.
TEST_P(KillDuringCommand, AFailedWriteIsReportedAsTheFileHoldsIt) {
    const Command& command = this->command();
    for (int point = 1; point <= writes; ++point) {
        // A full disk at odd writes, an I/O error at even ones.
        for (const int error : {point % 2 == 1 ? SQLITE_FULL : SQLITE_IOERR_WRITE}) {
            SCOPED_TRACE(std::string(command.name) + ", write " + std::to_string(point) +
                         (error == SQLITE_FULL ? ", disk full" : ", I/O error"));
            fresh();
            std::optional<StoreError::Effect> reported;
            {
                FaultyVfs vfs;
                vfs.failWrite(point, error);
                try {
                    runCommand(work, command);
                } catch (const StoreError& failure) {
                    reported = failure.effect();
                }
                ASSERT_TRUE(vfs.failedOne()) << "the write did not fail";
            }
            QStringList found;
            ASSERT_NO_THROW(found = contentOf(work));
            ASSERT_TRUE(found == before || found == after) << "a mixture";
            if (!reported) {
                EXPECT_EQ(found, after) << "no error reported, but the change is not there";
            } else if (*reported == StoreError::Effect::Applied) {
                EXPECT_EQ(found, after) << "told the change was made";
            } else if (*reported == StoreError::Effect::NotApplied) {
                EXPECT_EQ(found, before) << "told nothing changed";
            }
        }
    }
}

INSTANTIATE_TEST_SUITE_P(EveryWritingCommand, KillDuringCommand, ::testing::Range<size_t>(0, 7),
                         [](const ::testing::TestParamInfo<size_t>& info) {
                             std::string name = commands()[info.param].name;
                             for (char& c : name) {
                                 if (c == ' ') {
                                     c = '_';
                                 }
                             }
                             return name;
                         });

} // namespace
