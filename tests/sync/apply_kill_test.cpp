// The program killed while it applies a change file: the family holds all of the file's
// changes or none, and opens as before.
#include "family_generator.h"
#include "store/change_log_tables.h"
#include "store/family_file.h"
#include "store/records.h"
#include "support/qt_printers.h"
#include "support/temp_family.h"
#include "sync/change_file.h"
#include "tree/command_step.h"
#include "tree/deletion.h"
#include "tree/open_family.h"
#include "tree/overwrite_save.h"

#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QThread>
#include <gtest/gtest.h>
#include <map>

namespace {

QString q(const char* text) {
    return QString::fromUtf8(text);
}

// Every person by 識別子 with every column but the row number, and the number of batches the
// log holds.
struct Snapshot {
    std::map<QString, QStringList> persons;
    qint64 batches = 0;
    bool operator==(const Snapshot&) const = default;
};

Snapshot snapshotOf(const QString& path) {
    OpenFamily family(path);
    Snapshot snapshot;
    family.records().forEachRow([&](const Records::RowView& row) {
        QStringList values;
        for (int c = 0; c < kColumnCount; ++c) {
            const auto column = static_cast<Column>(c);
            if (column != Column::Id) {
                values.append(row.isNull(column) ? q("<null>") : row.text(column).toString());
            }
        }
        snapshot.persons[row.text(Column::PersonUid).toString()] = values;
    });
    FamilyFile::Statement count(family.records().file(), q("SELECT COUNT(*) FROM \"変更バッチ\""));
    count.step();
    snapshot.batches = count.column(0).toLongLong();
    return snapshot;
}

QString integrityOf(const QString& path) {
    OpenFamily family(path);
    FamilyFile::Statement check(family.records().file(), q("PRAGMA integrity_check"));
    check.step();
    return check.column(0).toString();
}

QProcess* startApply(const QString& family, const QString& changes, const QString& home) {
    auto* process = new QProcess;
    process->setProgram(q(KEIFUNA_BINARY));
    process->setArguments({q("--apply-changes"), family, changes});
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(q("LANG"), q("C.UTF-8"));
    environment.insert(q("HOME"), home);
    environment.insert(q("XDG_CONFIG_HOME"), home);
    environment.remove(q("DISPLAY"));
    environment.remove(q("WAYLAND_DISPLAY"));
    environment.remove(q("QT_QPA_PLATFORM"));
    process->setProcessEnvironment(environment);
    process->start();
    return process;
}

TEST(ApplyKilled, LeavesAllOfTheFilesChangesOrNoneAtAnyMoment) {
    TempFamily family;
    const QString base = family.folder() + q("base.mdb");
    writeRealisticFamily(base, 10'000, 3);
    OpenFamily(base).records(); // every person's 識別子, the same in every copy
    const QString other = family.folder() + q("other.mdb");
    ASSERT_TRUE(QFile::copy(base, other));
    // The other copy: remarks on 3,000 persons and a deleted branch, as several batches.
    {
        OpenFamily copy(other);
        Records& records = copy.records();
        std::vector<PersonEdit> edits;
        QString branch;
        records.forEachRow([&](const Records::RowView& row) {
            const QString code = row.text(Column::Code).toString();
            if (edits.size() < 3'000 && !code.isEmpty()) {
                edits.push_back(
                    PersonEdit{code, {{Column::Remarks, q("写し%1").arg(edits.size())}}});
            }
            if (branch.isEmpty() && code.size() == 7 && code.startsWith(u'A')) {
                branch = code;
            }
        });
        runAsStep(records, StepName{q("上書登録"), {}, {}}, [&] { saveEdits(records, edits); });
        ASSERT_FALSE(branch.isEmpty());
        runAsStep(records, StepName{q("削除"), branch, {}},
                  [&] { deletion::deleteSubtree(records, branch); });
    }
    const QString changes = family.folder() + q("changes.jsonl");
    {
        OpenFamily copy(other);
        change_file::exportTo(copy.records().file(), changes, {.all = true});
    }

    const Snapshot before = snapshotOf(base);
    // One run to the end gives the family with everything applied, and how long a run takes.
    const QString whole = family.folder() + q("whole.mdb");
    ASSERT_TRUE(QFile::copy(base, whole));
    QElapsedTimer timer;
    timer.start();
    std::unique_ptr<QProcess> run(startApply(whole, changes, family.folder()));
    ASSERT_TRUE(run->waitForFinished(120'000));
    const qint64 duration = timer.elapsed();
    ASSERT_EQ(run->exitCode(), 0) << run->readAllStandardError().toStdString();
    const Snapshot after = snapshotOf(whole);
    ASSERT_NE(after, before);

    int sawBefore = 0;
    int sawAfter = 0;
    // Most of a run is reading; the writing and the commit come at its end, and the last
    // kills may come after it (a run's length varies with the machine's load).
    for (int step = 4; step <= 13; ++step) {
        const qint64 delay = duration * step / 10;
        SCOPED_TRACE(q("killed after %1 ms of %2").arg(delay).arg(duration).toStdString());
        const QString copy = family.folder() + q("killed%1.mdb").arg(step);
        ASSERT_TRUE(QFile::copy(base, copy));
        std::unique_ptr<QProcess> process(startApply(copy, changes, family.folder()));
        ASSERT_TRUE(process->waitForStarted());
        QThread::msleep(static_cast<unsigned long>(delay));
        process->kill();
        process->waitForFinished();
        // Opening rolls back what the killed program left half-written.
        const Snapshot found = snapshotOf(copy);
        EXPECT_TRUE(found == before || found == after);
        sawBefore += found == before ? 1 : 0;
        sawAfter += found == after ? 1 : 0;
        EXPECT_EQ(integrityOf(copy), q("ok"));
    }
    // Where the kills fell depends on the machine: shown, not required.
    std::printf("kills leaving the family as before: %d, with every change: %d\n", sawBefore,
                sawAfter);
}

} // namespace
