#include "store/family_file.h"
#include "store/records.h"
#include "store/store_error.h"
#include "support/qt_printers.h"
#include "support/temp_family.h"

#include <QCryptographicHash>
#include <QFile>
#include <gtest/gtest.h>

namespace {

QByteArray digest(const QString& path) {
    QFile file(path);
    file.open(QIODevice::ReadOnly);
    return QCryptographicHash::hash(file.readAll(), QCryptographicHash::Sha256);
}

void writeBytes(const QString& path, const QByteArray& bytes) {
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(bytes);
}

QString openError(const QString& path) {
    try {
        FamilyFile::open(path);
    } catch (const StoreError& error) {
        return error.message();
    }
    return QString();
}

TEST(FamilyFileTemplate, HoldsTheTopPersonUnderBothSources) {
    TempFamily family;
    const QString path = family.folder() + QStringLiteral("新規ファイル.MDB");
    FamilyFile::writeTemplate(path);
    FamilyFile file = FamilyFile::open(path);
    Records records(file);
    for (const QString& source : {Records::kTableSource, Records::kCodeOrderSource}) {
        records.openRecords(source);
        ASSERT_FALSE(records.atEnd());
        EXPECT_EQ(records.text(Column::Code), QStringLiteral("A01"));
        EXPECT_EQ(records.text(Column::Surname), QStringLiteral("-"));
        EXPECT_EQ(records.text(Column::GivenName), QStringLiteral("-"));
        records.moveNext();
        EXPECT_TRUE(records.atEnd());
    }
    // The view is there for other tools that read the file.
    FamilyFile::Statement view(file, QStringLiteral("SELECT count(*) FROM \"当事者クエリー\""));
    ASSERT_TRUE(view.step());
    EXPECT_EQ(view.columnInt(0), 1);
    EXPECT_FALSE(QFile::exists(path + QStringLiteral(".tmp")));
}

struct BadFile {
    const char* name;
    QByteArray content; // empty: the file is not created
    const char* expectedReason;
};

TEST(FamilyFileOpen, RefusesBadFilesWithAMessageNamingThemAndLeavesThemUnchanged) {
    QByteArray access(64, '\0');
    access.replace(0, 19, QByteArray("\x00\x01\x00\x00Standard Jet DB", 19));
    const std::vector<BadFile> cases = {
        {"missing.mdb", QByteArray(), "見つかりません"},
        {"access.mdb", access, "Microsoft Access"},
        {"text.mdb", QByteArray("家系図ではない文章"), "家系図ファイルではありません"},
        {"empty.mdb", QByteArray(" "), "家系図ファイルではありません"},
    };
    TempFamily family;
    for (const BadFile& c : cases) {
        const QString path = family.folder() + QString::fromUtf8(c.name);
        if (!c.content.isEmpty()) {
            writeBytes(path, c.content);
        }
        const QByteArray before = digest(path);
        const QString message = openError(path);
        EXPECT_TRUE(message.contains(QString::fromUtf8(c.name))) << message.toStdString();
        EXPECT_TRUE(message.contains(QString::fromUtf8(c.expectedReason))) << message.toStdString();
        EXPECT_EQ(digest(path), before) << c.name;
        EXPECT_EQ(QFile::exists(path), !c.content.isEmpty()) << c.name;
    }
}

TEST(FamilyFileOpen, RefusesDamagedFile) {
    TempFamily family;
    const QString path = family.write(QStringLiteral("damaged.mdb"), {});
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::ReadWrite));
    QByteArray bytes = file.readAll();
    for (int i = 100; i < bytes.size(); ++i) {
        bytes[i] = static_cast<char>(0xA5); // keep the header, scramble every page
    }
    file.seek(0);
    file.write(bytes);
    file.close();
    const QByteArray before = digest(path);
    const QString message = openError(path);
    EXPECT_TRUE(message.contains(QStringLiteral("damaged.mdb"))) << message.toStdString();
    EXPECT_EQ(digest(path), before);
}

TEST(FamilyFileOpen, RefusesFileWithoutThePersonTable) {
    TempFamily family;
    const QString path = family.write(QStringLiteral("other.mdb"), {});
    {
        FamilyFile file = FamilyFile::open(path);
        file.execute(QStringLiteral("DROP VIEW \"当事者クエリー\""));
        file.execute(QStringLiteral("ALTER TABLE \"登録\" RENAME TO \"別表\""));
    }
    EXPECT_TRUE(openError(path).contains(QStringLiteral("登録")));
}

TEST(FamilyFileOpen, RefusesReadOnlyFile) {
    TempFamily family;
    const QString path = family.write(QStringLiteral("readonly.mdb"), {});
    QFile::setPermissions(path, QFile::ReadOwner);
    if (QFile(path).open(QIODevice::ReadWrite)) {
        GTEST_SKIP() << "running with rights that ignore file permissions";
    }
    const QByteArray before = digest(path);
    EXPECT_TRUE(openError(path).contains(QStringLiteral("読み取り専用")));
    EXPECT_EQ(digest(path), before);
}

TEST(FamilyFileOpen, RefusesFileInUseByAnotherConnection) {
    TempFamily family;
    const QString path = family.write(QStringLiteral("busy.mdb"), {});
    FamilyFile first = FamilyFile::open(path);
    const QString message = openError(path);
    EXPECT_TRUE(message.contains(QStringLiteral("使用中"))) << message.toStdString();
}

TEST(FamilyFileStatement, BindsEveryKindOfValueAsItIs) {
    // A date another tool stored as a number keeps its fraction when a row is written back.
    TempFamily family;
    const QString path = family.write(QStringLiteral("bind.mdb"), {});
    FamilyFile file = FamilyFile::open(path);
    file.execute(QStringLiteral("CREATE TEMP TABLE t (v)"));
    const QVariant values[] = {QVariant(25569.75), QVariant(qlonglong(1) << 40),
                               QVariant(QStringLiteral("𠮷")), QVariant()};
    for (const QVariant& value : values) {
        file.execute(QStringLiteral("INSERT INTO t VALUES (?)"), {value});
    }
    FamilyFile::Statement select(file, QStringLiteral("SELECT v FROM t ORDER BY rowid"));
    for (const QVariant& value : values) {
        ASSERT_TRUE(select.step());
        EXPECT_EQ(select.column(0), value) << value.toString().toStdString();
    }
}

} // namespace
