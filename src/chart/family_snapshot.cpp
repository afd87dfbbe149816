#include "chart/family_snapshot.h"

#include "store/store_error.h"

#include <QFile>
#include <QFileInfo>

namespace {
QString unreadable(const QString& path) {
    return QStringLiteral("家系図ファイル [ %1 ] を読み込めません。\r\n"
                          "ファイルがあること、読み取りが許可されていることを確認してください。")
        .arg(QFileInfo(path).fileName());
}
} // namespace

FamilySnapshot::FamilySnapshot(const QString& path)
    : file_(FamilyFile::open(copied(scratch_, path))), records_(std::make_unique<Records>(file_)),
      graph_(FamilyGraph::build(*records_)) {}

QString FamilySnapshot::copied(const QTemporaryDir& scratch, const QString& path) {
    const QFileInfo info(path);
    if (!scratch.isValid()) {
        throw StoreError(unreadable(path));
    }
    if (info.isDir() || !info.exists()) {
        // Refused with the message any family file gets; nothing is opened.
        return FamilyFile::open(path).path();
    }
    const QString copy = scratch.filePath(info.fileName());
    if (!QFile::copy(path, copy)) {
        throw StoreError(unreadable(path));
    }
    // A journal a crashed writer left belongs to the file: opening the copy rolls it back.
    for (const QString& suffix : {QStringLiteral("-journal"), QStringLiteral("-wal")}) {
        if (!QFileInfo::exists(path + suffix)) {
            continue;
        }
        if (!QFile::copy(path + suffix, copy + suffix)) {
            throw StoreError(unreadable(path));
        }
        QFile::setPermissions(copy + suffix, QFile::ReadOwner | QFile::WriteOwner);
    }
    // A read-only original gives a read-only copy, which the family file refuses to open.
    QFile::setPermissions(copy, QFile::ReadOwner | QFile::WriteOwner);
    return copy;
}
