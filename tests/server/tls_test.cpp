// The server proves who it is: sharing remembers the certificate the server showed, the
// invitation carries it, and every copy checks the server against it (sslmode=verify-ca) — a
// server with another certificate gets nothing, whatever the address says.
#include "own_cluster.h"
#include "server/pg_connection.h"
#include "server/server_error.h"
#include "server/shared_family.h"
#include "store/change_log_tables.h"
#include "store/family_file.h"
#include "store/records.h"
#include "store/sharing_tables.h"
#include "sync/change_log.h"
#include "test_server.h"
#include "tree/open_family.h"

#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>

namespace {

QString q(const char* text) {
    return QString::fromUtf8(text);
}

// A self-signed certificate of another server, for the same address.
const char* const kOtherCertificate = R"(-----BEGIN CERTIFICATE-----
MIIBfjCCASWgAwIBAgIUESuZdd30jrmIG0bjeySPg4wFnNMwCgYIKoZIzj0EAwIw
FDESMBAGA1UEAwwJMTI3LjAuMC4xMCAXDTI2MTIxNDE5MzIzNFoYDzIxMjYxMTIw
MTkzMjM0WjAUMRIwEAYDVQQDDAkxMjcuMC4wLjEwWTATBgcqhkjOPQIBBggqhkjO
PQMBBwNCAATyPonQMbDJW2kLhLn75AISVYbgYzDEYl5xEQt/HA1XcpdkGte+tuUO
bJRbhk5EwA7cPlqdQoZ3BwUw1zYmYit4o1MwUTAdBgNVHQ4EFgQUAB6NLZXH8jX1
GQ8HtLRLNXbYRkMwHwYDVR0jBBgwFoAUAB6NLZXH8jX1GQ8HtLRLNXbYRkMwDwYD
VR0TAQH/BAUwAwEB/zAKBggqhkjOPQQDAgNHADBEAiAhuVfEVP4uquMFnc1cV/Wa
T0irWSduVW86E+8LFuKAVgIgQATvhHIkaxV22HymIb1cZrpmg5CRJrVBRybviyeB
w+k=
-----END CERTIFICATE-----
)";

// Opens the file without OpenFamily; a missing key reads as an empty string, so a comparison fails
// instead of throwing.
QString serverKey(const QString& path, const QString& key) {
    FamilyFile file = FamilyFile::open(path);
    return sharing_tables::value(file, key).value_or(QString());
}

// Runs against the fixture's cluster, whose certificate file path comes from
// KEIFUNA_PG_CERTIFICATE.
class Tls : public ServerTest {};

TEST_F(Tls, TheInvitationCarriesTheServersCertificateAndEveryCopyChecksTheServerAgainstIt) {
    QFile cluster(qEnvironmentVariable("KEIFUNA_PG_CERTIFICATE"));
    ASSERT_TRUE(cluster.open(QIODevice::ReadOnly)) << "the test cluster serves no certificate";
    // Trimmed on both sides of every comparison, so trailing whitespace cannot decide a match.
    const QString certificate = QString::fromLatin1(cluster.readAll()).trimmed();

    TempFamily family;
    const SampleFamily sample = writeSampleFamily(family, q("sato.mdb"));
    // sslmode=require asks for TLS without checking the server, yet sharing still records the
    // certificate the server showed.
    const QString address = newFamilyDatabase() + q(" sslmode=require");
    const QString cousin = newLogin(q("cousin"));
    const QString invitation = family.folder() + q("招待状.keifuna-invitation");
    {
        OpenFamily open(sample.path);
        // The invitation is written from the certificate sharing just stored, the same way the
        // command line does it.
        shared_family::share(open.records(), *open.changeLog(), address, {cousin + q("=editor")});
        shared_family::writeInvitation(
            invitation, change_log_tables::familyId(open.records().file()), address,
            sharing_tables::value(open.records().file(), sharing_tables::kCertificateKey)
                .value_or(QString()));
    }
    // Remembered from the TLS session the owner shared over.
    EXPECT_EQ(serverKey(sample.path, sharing_tables::kCertificateKey).trimmed(), certificate);
    QFile written(invitation);
    ASSERT_TRUE(written.open(QIODevice::ReadOnly));
    const QJsonObject carried = QJsonDocument::fromJson(written.readAll()).object();
    EXPECT_EQ(carried.value(q("certificate")).toString().trimmed(), certificate);

    // The cousin joins over TLS checked against it, and syncs the same way.
    const QString copy = family.folder() + q("cousin.mdb");
    // Joins as the cousin, who is named in the member list given when sharing.
    shared_family::join(invitation, copy, cousin);
    EXPECT_EQ(serverKey(copy, sharing_tables::kCertificateKey).trimmed(), certificate);
    {
        OpenFamily open(copy);
        edit(open, q("A0102"), {{Column::Remarks, q("大工")}});
        // The one edit goes out as one pushed batch.
        EXPECT_EQ(shared_family::sync(open.records(), *open.changeLog()).pushed, 1);
    }

    // A server showing another certificate: refused before anything is sent or made, even
    // for an address that asks for no checking at all.
    const auto forged = [&](const QString& path) {
        // Starts from the real invitation and swaps only the certificate, then adds
        // sslmode=disable to the address, so the refusal cannot come from the address asking for a
        // check.
        QJsonObject object = carried;
        object.insert(q("certificate"), q(kOtherCertificate));
        object.insert(q("server"), carried.value(q("server")).toString() + q(" sslmode=disable"));
        QFile out(path);
        ASSERT_TRUE(out.open(QIODevice::WriteOnly));
        out.write(QJsonDocument(object).toJson());
    };
    const QString other = family.folder() + q("偽の招待状.keifuna-invitation");
    forged(other);
    const QString refused = family.folder() + q("refused.mdb");
    // join must throw a ServerError whose message mentions the certificate; returning normally
    // fails the test.
    try {
        shared_family::join(other, refused, cousin);
        ADD_FAILURE() << "joined a server with another certificate";
    } catch (const ServerError& error) {
        EXPECT_TRUE(error.message().contains(q("証明書"))) << error.message().toStdString();
    }
    // Neither the copy nor a file with ".part" added to its name may be left behind on refusal.
    EXPECT_FALSE(QFile::exists(refused));
    EXPECT_FALSE(QFile::exists(refused + q(".part")));
    {
        // The pin is rewritten through a FamilyFile closed before OpenFamily opens the copy.
        FamilyFile file = FamilyFile::open(copy);
        sharing_tables::setValue(file, sharing_tables::kCertificateKey, q(kOtherCertificate));
    }
    OpenFamily open(copy);
    edit(open, q("A0102"), {{Column::Remarks, q("左官")}});
    // sync must fail as unreachable, say nothing was sent, and leave the edit's single batch in
    // the outbox.
    try {
        shared_family::sync(open.records(), *open.changeLog());
        ADD_FAILURE() << "synced with a server of another certificate";
    } catch (const ServerError& error) {
        EXPECT_TRUE(error.unreachable());
        EXPECT_TRUE(error.message().contains(q("何も送っていません")))
            << error.message().toStdString();
    }
    EXPECT_EQ(shared_family::outbox(open.records()).batches.size(), 1u) << "the outbox is kept";
}

// A server whose certificate an intermediate CA signed, sending that CA's certificate along
// but not the root's: sharing pins the chain up to the root (found in the address's
// sslrootcert or among the system's roots), and the copies check the server against it.
class ChainedCertificate : public ::testing::Test {
protected:
    void SetUp() override {
        // Without a started cluster the test stops here and reports why.
        ASSERT_TRUE(cluster.started()) << cluster.failure().toStdString();
        folder = cluster.folder() + q("/");
        QFile extensions(folder + q("extensions.cnf"));
        ASSERT_TRUE(extensions.open(QIODevice::WriteOnly));
        extensions.write("[root]\nbasicConstraints=critical,CA:TRUE\n"
                         "keyUsage=critical,keyCertSign,cRLSign\nsubjectKeyIdentifier=hash\n"
                         "[intermediate]\nbasicConstraints=critical,CA:TRUE\n"
                         "keyUsage=critical,keyCertSign,cRLSign\nsubjectKeyIdentifier=hash\n"
                         "authorityKeyIdentifier=keyid\n"
                         "[server]\nbasicConstraints=CA:FALSE\nsubjectAltName=IP:127.0.0.1\n"
                         "extendedKeyUsage=serverAuth\nauthorityKeyIdentifier=keyid\n");
        extensions.close();
        // Issuers must come before what they sign, since certify reads the issuer's .crt and .key.
        // other-root reuses the root section, giving a second self-signed root that the served
        // chain does not lead to.
        certify(q("root"), {}, q("root"));
        certify(q("intermediate"), q("root"), q("intermediate"));
        certify(q("server"), q("intermediate"), q("server"));
        certify(q("other-root"), {}, q("root"));
        QFile chain(folder + q("chain.crt"));
        ASSERT_TRUE(chain.open(QIODevice::WriteOnly));
        // Server certificate first, then the intermediate; the root is left out, so a client must
        // find it elsewhere.
        chain.write(read(q("server.crt")).toLatin1() + read(q("intermediate.crt")).toLatin1());
        chain.close();
        // PostgreSQL refuses a server key file that group or others can read.
        QFile::setPermissions(folder + q("server.key"), QFile::ReadOwner | QFile::WriteOwner);
        for (const char* file : {"chain.crt", "server.key"}) {
            ASSERT_TRUE(cluster.giveToServer(folder + q(file)));
        }
        ASSERT_TRUE(cluster.serve(folder + q("chain.crt"), folder + q("server.key")));

        // pg::Connection finds the cluster's password here, as libpq reads PGPASSWORD.
        qputenv("PGPASSWORD", cluster.setting("PGPASSWORD").toUtf8());
        pg::Connection admin(QStringLiteral("host=127.0.0.1 port=%1 user=postgres dbname=postgres")
                                 .arg(cluster.setting("PGPORT")));
        // Both logins get the cluster's password; chain_owner owns the family database.
        for (const char* login : {"chain_owner", "chain_cousin"}) {
            admin.script(QStringLiteral("CREATE ROLE %1 LOGIN PASSWORD '%2'")
                             .arg(q(login), cluster.setting("PGPASSWORD")));
        }
        admin.script(q("CREATE DATABASE chain_family OWNER chain_owner"));
        address = pg::addressOf(q("127.0.0.1"), cluster.setting("PGPORT"), q("chain_family"),
                                q("chain_owner"));
    }

    // A key and a certificate for `name`, signed by `issuer` (none: by itself) with the
    // extensions of `section`.
    void certify(const QString& name, const QString& issuer, const QString& section) {
        // Each openssl run works in the test folder, so bare file names resolve there, and it must
        // exit with 0 within 30 s.
        const auto openssl = [&](const QStringList& arguments) {
            QProcess process;
            process.setWorkingDirectory(folder);
            process.start(q("openssl"), arguments);
            ASSERT_TRUE(process.waitForFinished(30'000) && process.exitCode() == 0)
                << process.readAllStandardError().toStdString();
        };
        // The steps are an EC P-256 key, a request with CN set to the name, and a two-day
        // certificate with the given extension section.
        openssl({q("genpkey"), q("-algorithm"), q("EC"), q("-pkeyopt"),
                 q("ec_paramgen_curve:P-256"), q("-out"), name + q(".key")});
        openssl({q("req"), q("-new"), q("-key"), name + q(".key"), q("-subj"), q("/CN=") + name,
                 q("-out"), name + q(".csr")});
        QStringList signing = {q("x509"),        q("-req"), q("-in"),      name + q(".csr"),
                               q("-days"),       q("2"),    q("-extfile"), q("extensions.cnf"),
                               q("-extensions"), section,   q("-out"),     name + q(".crt")};
        // An empty issuer self-signs with the certificate's own key; otherwise the issuer's
        // certificate and key sign it, and -CAcreateserial creates the serial file on first use.
        if (issuer.isEmpty()) {
            signing += {q("-signkey"), name + q(".key")};
        } else {
            signing += {q("-CA"), issuer + q(".crt"), q("-CAkey"), issuer + q(".key"),
                        q("-CAcreateserial")};
        }
        openssl(signing);
    }

    QString read(const QString& name) {
        QFile file(folder + name);
        EXPECT_TRUE(file.open(QIODevice::ReadOnly)) << name.toStdString();
        // PEM text is ASCII, so Latin-1 reads it exactly.
        return QString::fromLatin1(file.readAll());
    }

    // Shares the family at `address`; the invitation's path.
    QString share(const QString& path, const QString& sharedAt) {
        // Every call writes the same invitation file, so a later share overwrites an earlier
        // invitation.
        const QString invitation = family.folder() + q("招待状.json");
        OpenFamily open(path);
        shared_family::share(open.records(), *open.changeLog(), sharedAt,
                             {q("chain_cousin=editor")});
        shared_family::writeInvitation(
            invitation, change_log_tables::familyId(open.records().file()), sharedAt,
            sharing_tables::value(open.records().file(), sharing_tables::kCertificateKey)
                .value_or(QString()));
        return invitation;
    }

    OwnCluster cluster;
    QString folder;
    QString address;
    TempFamily family;
};

TEST_F(ChainedCertificate, TheRootFromTheAddressIsPinnedAndCopiesCheckTheChainAgainstIt) {
    const SampleFamily sample = writeSampleFamily(family, q("sato.mdb"));
    // verify-ca with sslrootcert points sharing at the root missing from the served chain.
    const QString invitation =
        share(sample.path, address + q(" sslmode=verify-ca sslrootcert=") + folder + q("root.crt"));
    // The chain above the server's own certificate, up to the root.
    const QString pinned = serverKey(sample.path, sharing_tables::kCertificateKey);
    // The pin must hold the root and the intermediate but not the server's own certificate.
    EXPECT_TRUE(pinned.contains(read(q("root.crt")).trimmed())) << pinned.toStdString();
    EXPECT_TRUE(pinned.contains(read(q("intermediate.crt")).trimmed()));
    EXPECT_FALSE(pinned.contains(read(q("server.crt")).trimmed()));

    const QString copy = family.folder() + q("cousin.mdb");
    // The copy connects with the pinned chain, so its sync succeeds.
    shared_family::join(invitation, copy, q("chain_cousin"));
    {
        OpenFamily open(copy);
        edit(open, q("A0102"), {{Column::Remarks, q("大工")}});
        EXPECT_EQ(shared_family::sync(open.records(), *open.changeLog()).pushed, 1);
    }

    // An invitation pinning another root: refused before anything is made.
    QFile in(invitation);
    ASSERT_TRUE(in.open(QIODevice::ReadOnly));
    QJsonObject forged = QJsonDocument::fromJson(in.readAll()).object();
    // The forged invitation pins other-root instead of the chain; the join must be refused with a
    // certificate message and no file made.
    forged.insert(q("certificate"), read(q("other-root.crt")));
    const QString other = family.folder() + q("偽の招待状.json");
    QFile out(other);
    ASSERT_TRUE(out.open(QIODevice::WriteOnly));
    out.write(QJsonDocument(forged).toJson());
    out.close();
    const QString refused = family.folder() + q("refused.mdb");
    try {
        shared_family::join(other, refused, q("chain_cousin"));
        ADD_FAILURE() << "joined a server whose chain leads to another root";
    } catch (const ServerError& error) {
        EXPECT_TRUE(error.message().contains(q("証明書"))) << error.message().toStdString();
    }
    EXPECT_FALSE(QFile::exists(refused));

    // An invitation pinning the intermediate CA alone, as older programs made them: no copy
    // can check the server against it, and the message says to ask for a new invitation.
    forged.insert(q("certificate"), read(q("intermediate.crt")));
    // Truncate makes the new JSON fully replace the earlier forged invitation.
    ASSERT_TRUE(out.open(QIODevice::WriteOnly | QIODevice::Truncate));
    out.write(QJsonDocument(forged).toJson());
    out.close();
    try {
        shared_family::join(other, refused, q("chain_cousin"));
        ADD_FAILURE() << "joined with an invitation that holds no root";
    } catch (const ServerError& error) {
        EXPECT_TRUE(error.message().contains(q("招待状を作り直して")))
            << error.message().toStdString();
    }
    EXPECT_FALSE(QFile::exists(refused));
}

TEST_F(ChainedCertificate, TheRootComesFromTheSystemsRootsOrSharingSaysItIsMissing) {
    const SampleFamily sample = writeSampleFamily(family, q("sato.mdb"));
    const QString required = address + q(" sslmode=require");
    // No root anywhere: the copies could never check the server, so nothing is shared.
    qputenv("SSL_CERT_FILE", (folder + q("other-root.crt")).toLocal8Bit());
    try {
        share(sample.path, required);
        ADD_FAILURE() << "shared with a chain that leads to no known root";
    } catch (const ServerError& error) {
        EXPECT_TRUE(error.message().contains(q("ルート証明書"))) << error.message().toStdString();
    }
    {
        OpenFamily open(sample.path);
        // The failed share must leave the family unshared.
        EXPECT_FALSE(shared_family::isShared(open.records()));
    }

    // The system's roots (SSL_CERT_FILE stands in for them) hold it.
    qputenv("SSL_CERT_FILE", (folder + q("root.crt")).toLocal8Bit());
    const QString invitation = share(sample.path, required);
    // Unset before joining, so the join has only the pinned chain to check the server against.
    qunsetenv("SSL_CERT_FILE");
    EXPECT_TRUE(serverKey(sample.path, sharing_tables::kCertificateKey)
                    .contains(read(q("root.crt")).trimmed()));
    const QString copy = family.folder() + q("cousin.mdb");
    shared_family::join(invitation, copy, q("chain_cousin"));
    OpenFamily open(copy);
    // Every person of the sample arrives in the joined copy.
    EXPECT_EQ(personsOf(open).size(), sample.uidOf.size());
}

} // namespace
