#pragma once

#include <QString>
#include <optional>

class FamilyFile;

// Where this copy of a family is shared and how far it is in step: the server it meets (its
// address without any password), the last change the server numbered that this copy took in,
// and the last batch of this copy's log the server has. Every batch logged after that one is
// the outbox: made here (or brought in from a change file) and not yet on the server; it waits
// there however long the server stays out of reach.
namespace sharing_tables {

inline const QString kTable = QStringLiteral("共有"); // 項目 → 値

inline const QString kServerKey = QStringLiteral("サーバー");
inline const QString kPulledKey = QStringLiteral("受信済み");
inline const QString kPushedKey = QStringLiteral("送信済み");
// The server's certificate (PEM) the copy checks the server against; none for a server
// without TLS.
inline const QString kCertificateKey = QStringLiteral("証明書");

QString createSql();
bool present(FamilyFile& file);

// The value of `key`, none when it is not set (or the file has no table).
std::optional<QString> value(FamilyFile& file, const QString& key);
// Sets `key`; the caller holds the transaction when several values go together.
void setValue(FamilyFile& file, const QString& key, const QString& value);

} // namespace sharing_tables
