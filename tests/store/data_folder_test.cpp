#include "store/data_folder.h"
#include "store/family_file.h"
#include "store/store_error.h"

#include "support/qt_printers.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {

using namespace data_folder;

class DataFolderTest : public ::testing::Test {
protected:
    void SetUp() override {
        folder = dir.path() + QStringLiteral("/DataBase/");
        ensureTemplate(folder);
    }
    QStringList entries() const {
        return QDir(folder).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden,
                                      QDir::Name);
    }
    QTemporaryDir dir;
    QString folder;
};

TEST_F(DataFolderTest, TemplateIsWrittenOnceWhenMissing) {
    EXPECT_EQ(familyFiles(folder), QStringList({kTemplateFileName}));
    // A template in another letter case counts as present and is not written again.
    QDir(folder).rename(kTemplateFileName, QStringLiteral("新規ファイル.mdb"));
    ensureTemplate(folder);
    EXPECT_EQ(entries(), QStringList({"新規ファイル.mdb"}));
}

TEST_F(DataFolderTest, ResolvesNamesIgnoringCase) {
    createFamily(folder, QStringLiteral("sato"));
    EXPECT_EQ(resolveIgnoringCase(folder, QStringLiteral("SATO.MDB")), QStringLiteral("sato.mdb"));
    EXPECT_EQ(resolveIgnoringCase(folder, QStringLiteral("sato.mdb")), QStringLiteral("sato.mdb"));
    EXPECT_EQ(resolveIgnoringCase(folder, QStringLiteral("SATO写真")), QStringLiteral("sato写真"));
    EXPECT_FALSE(resolveIgnoringCase(folder, QStringLiteral("suzuki.mdb")).has_value());
}

TEST_F(DataFolderTest, CreatesFamilyFileAndPhotoFolderFromTheTemplate) {
    createFamily(folder, QStringLiteral("佐藤家"));
    EXPECT_TRUE(QFile::exists(folder + QStringLiteral("佐藤家.mdb")));
    EXPECT_TRUE(QDir(folder + QStringLiteral("佐藤家写真")).exists());
    FamilyFile file = FamilyFile::open(folder + QStringLiteral("佐藤家.mdb"));
    EXPECT_FALSE(QFile::exists(folder + QStringLiteral("佐藤家.mdb.tmp")));
}

TEST_F(DataFolderTest, NeverOverwritesAnExistingFamily) {
    createFamily(folder, QStringLiteral("Sato"));
    QFile marker(folder + QStringLiteral("Sato.mdb"));
    const qint64 size = marker.size();
    for (const QString& name :
         {QStringLiteral("Sato"), QStringLiteral("SATO"), QStringLiteral("sato")}) {
        EXPECT_THROW(createFamily(folder, name), StoreError) << name.toStdString();
    }
    EXPECT_EQ(marker.size(), size);
    EXPECT_EQ(familyFiles(folder).size(), 2);
}

TEST_F(DataFolderTest, RefusesNamesThatAreNotPlainFileNames) {
    const QStringList bad = {
        QString(),
        QStringLiteral("   "),
        QStringLiteral("../外"),
        QStringLiteral("a/b"),
        QStringLiteral("a\\b"),
        QStringLiteral(".hidden"),
        QStringLiteral("a..b"),
        QStringLiteral("tab\there"),
        QStringLiteral("line\nbreak"),
        QStringLiteral("a:b"),
        QString(101, QLatin1Char('x')),
        QStringLiteral(" 前に空白"),
    };
    const QStringList before = entries();
    for (const QString& name : bad) {
        EXPECT_TRUE(newFamilyNameProblem(name).has_value()) << name.toStdString();
        EXPECT_THROW(createFamily(folder, name), StoreError) << name.toStdString();
    }
    EXPECT_EQ(entries(), before);
    EXPECT_TRUE(QDir(dir.path()).entryList(QDir::Files).isEmpty()); // nothing escaped upwards
    for (const QString& name : {QStringLiteral("佐藤家"), QString(100, QLatin1Char('x')),
                                QStringLiteral("Sato family 2")}) {
        EXPECT_FALSE(newFamilyNameProblem(name).has_value()) << name.toStdString();
    }
}

TEST_F(DataFolderTest, DeletesFamilyWithPhotoFolderIncludingReadOnlyPhotos) {
    createFamily(folder, QStringLiteral("sato"));
    const QString photo = folder + QStringLiteral("sato写真/face.jpg");
    QFile file(photo);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write("jpeg");
    file.close();
    QFile::setPermissions(photo, QFile::ReadOwner);
    deleteFamily(folder, QStringLiteral("SATO.MDB")); // as the menu holds it: upper case
    EXPECT_EQ(entries(), QStringList({kTemplateFileName}));
    EXPECT_THROW(deleteFamily(folder, QStringLiteral("SATO.MDB")), StoreError);
}

} // namespace
