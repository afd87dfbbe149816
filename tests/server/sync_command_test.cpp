// keifuna --share, --join and --sync as scripts run them: copies that edit apart and meet
// through the server end equal by person; a server out of reach keeps the outbox.
#include "server/shared_family.h"
#include "store/change_log_tables.h"
#include "store/family_file.h"
#include "store/records.h"
#include "store/sharing_tables.h"
#include "test_server.h"
#include "tree/open_family.h"

#include <QProcess>

namespace {

QString q(const char* text) {
    return QString::fromUtf8(text);
}

// exitCode stays -1 for a run that did not exit normally, so it matches none of the codes 0, 1 or
// 2 the tests expect.
struct ProgramRun {
    int exitCode = -1;
    QString out;
    QString err;
};

// The program as a script runs it; `login` stands in PGUSER.
ProgramRun keifuna(const QStringList& arguments, const QString& login = {}) {
    // A UTF-8 locale lets the Japanese output be read back with fromUtf8; removing DISPLAY and
    // QT_QPA_PLATFORM makes the run independent of any display the test machine has.
    QProcess process;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("LANG"), QStringLiteral("C.UTF-8"));
    environment.remove(QStringLiteral("DISPLAY"));
    environment.remove(QStringLiteral("QT_QPA_PLATFORM"));
    // With no login, PGUSER stays as ServerTest::SetUp put it into this process's environment,
    // which systemEnvironment copies.
    if (!login.isEmpty()) {
        environment.insert(QStringLiteral("PGUSER"), login);
    }
    process.setProcessEnvironment(environment);
    process.start(QStringLiteral(KEIFUNA_BINARY), arguments);
    EXPECT_TRUE(process.waitForFinished(120000));
    // A crashed run reports -1 rather than the exit code Qt gives for it.
    return {process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1,
            QString::fromUtf8(process.readAllStandardOutput()),
            QString::fromUtf8(process.readAllStandardError())};
}

// Before each test the sample family is shared through the command line to a fresh database with
// one editor login, and that editor joins it as a second file.
class SyncCommand : public ServerTest {
protected:
    void SetUp() override {
        ServerTest::SetUp();
        // A skipped or failed ServerTest::SetUp leaves no superuser connection, which
        // newFamilyDatabase would need.
        if (IsSkipped() || HasFatalFailure()) {
            return;
        }
        address = newFamilyDatabase();
        sample = writeSampleFamily(family, QStringLiteral("sato.mdb"));
        editor = newLogin(QStringLiteral("editor"));
        invitation = family.folder() + QStringLiteral("招待状.json");
        copy = family.folder() + QStringLiteral("写し.mdb");
        // --share connects as the owner named in `address`; --member gives the editor its role and
        // --invitation is the file the copy joins from.
        const ProgramRun shared =
            keifuna({QStringLiteral("--share"), sample.path, address, QStringLiteral("--member"),
                     editor + q("=editor"), QStringLiteral("--invitation"), invitation});
        ASSERT_EQ(shared.exitCode, 0) << shared.err.toStdString();
        // The join runs as the editor through PGUSER, since the invitation carries no login.
        const ProgramRun joined = keifuna({QStringLiteral("--join"), invitation, copy}, editor);
        ASSERT_EQ(joined.exitCode, 0) << joined.err.toStdString();
    }

    // Exit 2 means the server could not be reached, so it fails any sync expected to get through;
    // 1 is left for conflicts.
    int sync(const QString& path) {
        const ProgramRun run = keifuna({QStringLiteral("--sync"), path});
        EXPECT_NE(run.exitCode, 2) << run.err.toStdString();
        return run.exitCode;
    }

    TempFamily family;
    SampleFamily sample;
    QString address;
    QString editor;
    QString invitation;
    QString copy;
};

TEST_F(SyncCommand, CopiesThatEditApartEndEqualByPerson) {
    {
        // The edits are made inside a scope so both files are closed before the program opens
        // them. Each copy changes different people and columns, so nothing conflicts.
        OpenFamily original(sample.path);
        OpenFamily joined(copy);
        EXPECT_EQ(personsOf(joined), personsOf(original));
        // A joined copy keeps the original's family id, so both files belong to the same shared
        // family.
        EXPECT_EQ(change_log_tables::familyId(joined.records().file()),
                  change_log_tables::familyId(original.records().file()));
        edit(original, q("A0102"), {{Column::Remarks, q("次郎は大工")}});
        edit(joined, q("A0101"), {{Column::Phone, q("03-9999")}});
        edit(joined, q("A01"), {{Column::Surname, q("佐東")}});
    }
    // The invitation carries no login and no password.
    QFile file(invitation);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const QByteArray text = file.readAll();
    EXPECT_FALSE(text.contains("user")) << text.constData();
    EXPECT_FALSE(text.contains(password_.toUtf8()));

    // Three runs in this order: the original pushes its edit, the copy pushes its two and pulls
    // the original's, and the original then pulls the copy's. Without the third run the original
    // would lack the copy's edits.
    EXPECT_EQ(sync(sample.path), 0);
    EXPECT_EQ(sync(copy), 0);
    EXPECT_EQ(sync(sample.path), 0);
    OpenFamily original(sample.path);
    OpenFamily joined(copy);
    const auto persons = personsOf(original);
    EXPECT_EQ(personsOf(joined), persons);
    EXPECT_EQ(persons.at(sample.uidOf[q("次郎")]).value(q("備考")), q("次郎は大工"));
    EXPECT_EQ(persons.at(sample.uidOf[q("一郎")]).value(q("電話")), q("03-9999"));
    EXPECT_EQ(persons.at(sample.uidOf[q("太郎")]).value(q("氏名(姓)")), q("佐東"));
}

TEST_F(SyncCommand, BothChangingOneColumnLeavesAConflictToDecide) {
    {
        OpenFamily original(sample.path);
        // Both sides change the same column of the same person. The original syncs first, so its
        // value reaches the server and the copy's later sync meets it.
        edit(original, q("A01"), {{Column::Remarks, q("庄屋")}});
        OpenFamily joined(copy);
        edit(joined, q("A01"), {{Column::Remarks, q("名主")}});
    }
    EXPECT_EQ(sync(sample.path), 0);
    // Exit 1 reports the conflict left to decide, and the copy keeps its own value until then.
    EXPECT_EQ(sync(copy), 1);
    OpenFamily joined(copy);
    EXPECT_EQ(personsOf(joined).at(sample.uidOf[q("太郎")]).value(q("備考")), q("名主"));
}

// A server out of reach: the batches made meanwhile wait in the file and go when it answers.
TEST_F(SyncCommand, AnUnreachableServerKeepsTheOutbox) {
    // A loopback port where nobody answers.
    const QString nowhere = QStringLiteral("host=127.0.0.1 port=1 dbname=x connect_timeout=5");
    QString server;
    {
        OpenFamily joined(copy);
        // The real server address is saved for restoring later; the dereference requires the
        // joined copy to hold a server key.
        server = *sharing_tables::value(joined.records().file(), sharing_tables::kServerKey);
        sharing_tables::setValue(joined.records().file(), sharing_tables::kServerKey, nowhere);
        edit(joined, q("A0102"), {{Column::Remarks, q("留守中の変更")}});
    }
    const ProgramRun offline = keifuna({QStringLiteral("--sync"), copy});
    // Exit 2 with a message saying the unsent changes stay in the family file.
    EXPECT_EQ(offline.exitCode, 2);
    EXPECT_TRUE(offline.err.contains(q("未送信の変更は家系図ファイルに残して")))
        << offline.err.toStdString();
    {
        OpenFamily joined(copy);
        // With the address back, the batch kept during the failed run goes out on the copy's next
        // sync, and the original pulls it.
        sharing_tables::setValue(joined.records().file(), sharing_tables::kServerKey, server);
    }
    EXPECT_EQ(sync(copy), 0);
    EXPECT_EQ(sync(sample.path), 0);
    OpenFamily original(sample.path);
    EXPECT_EQ(personsOf(original).at(sample.uidOf[q("次郎")]).value(q("備考")), q("留守中の変更"));
}

TEST_F(SyncCommand, APasswordOnTheCommandLineIsRefused) {
    // A separate one-person family, so the refusal does not depend on the fixture's shared one.
    const QString other =
        family.writeRows(QStringLiteral("other.mdb"), {{q("A01"), q("田中"), q("一")}});
    const ProgramRun shared = keifuna(
        {QStringLiteral("--share"), other, address + QStringLiteral(" password=") + password_});
    // Putting the password into the address given as an argument is refused with exit 2 and a
    // message naming the password.
    EXPECT_EQ(shared.exitCode, 2);
    EXPECT_TRUE(shared.err.contains(q("パスワード"))) << shared.err.toStdString();
}

} // namespace
