#pragma once

#include <QString>
#include <QUrl>

// The e-mail inquiry that the menu screen and the help window offer.
namespace inquiry {

inline const QString kSupportAddress = QStringLiteral("keifuna-support@example.jp");

// A new message to the support address with the fixed subject and body ("本文 "), for the
// desktop's mail client.
inline QUrl mailUrl() {
    return QUrl(QStringLiteral("mailto:") + kSupportAddress +
                QStringLiteral("?subject=家系図についての問合せ&body=本文%20"));
}

} // namespace inquiry
