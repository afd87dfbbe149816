// The server proves who it is: sharing remembers the certificate the server showed, the
// invitation carries it, and every copy checks the server against it (sslmode=verify-ca) — a
// server with another certificate gets nothing, whatever the address says.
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

QString serverKey(const QString& path, const QString& key) {
    FamilyFile file = FamilyFile::open(path);
    return sharing_tables::value(file, key).value_or(QString());
}

class Tls : public ServerTest {};

TEST_F(Tls, TheInvitationCarriesTheServersCertificateAndEveryCopyChecksTheServerAgainstIt) {
    QFile cluster(qEnvironmentVariable("KEIFUNA_PG_CERTIFICATE"));
    ASSERT_TRUE(cluster.open(QIODevice::ReadOnly)) << "the test cluster serves no certificate";
    const QString certificate = QString::fromLatin1(cluster.readAll()).trimmed();

    TempFamily family;
    const SampleFamily sample = writeSampleFamily(family, q("sato.mdb"));
    const QString address = newFamilyDatabase() + q(" sslmode=require");
    const QString cousin = newLogin(q("cousin"));
    const QString invitation = family.folder() + q("招待状.keifuna-invitation");
    {
        OpenFamily open(sample.path);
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
    shared_family::join(invitation, copy, cousin);
    EXPECT_EQ(serverKey(copy, sharing_tables::kCertificateKey).trimmed(), certificate);
    {
        OpenFamily open(copy);
        edit(open, q("A0102"), {{Column::Remarks, q("大工")}});
        EXPECT_EQ(shared_family::sync(open.records(), *open.changeLog()).pushed, 1);
    }

    // A server showing another certificate: refused before anything is sent or made, even
    // for an address that asks for no checking at all.
    const auto forged = [&](const QString& path) {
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
    try {
        shared_family::join(other, refused, cousin);
        ADD_FAILURE() << "joined a server with another certificate";
    } catch (const ServerError& error) {
        EXPECT_TRUE(error.message().contains(q("証明書"))) << error.message().toStdString();
    }
    EXPECT_FALSE(QFile::exists(refused));
    EXPECT_FALSE(QFile::exists(refused + q(".part")));
    {
        FamilyFile file = FamilyFile::open(copy);
        sharing_tables::setValue(file, sharing_tables::kCertificateKey, q(kOtherCertificate));
    }
    OpenFamily open(copy);
    edit(open, q("A0102"), {{Column::Remarks, q("左官")}});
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

} // namespace
