/*
 * Exercises data_folder on a fresh DataBase folder inside a temporary directory, and each test
 * starts with the template written by ensureTemplate. Names are matched ignoring letter case when
 * they are looked up, yet deletion and listing go by the real file name. A family's photo folder
 * is its name plus 写真 and is looked up the same way. createFamily works from the template, so a
 * broken template, a taken name or a bad name must throw StoreError and leave the folder's entries
 * as they were. CaseTwinsTest adds files whose bytes are their own names, so reading a file back
 * tells which twin survived.
 */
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

void writeBytes(const QString& path, const QByteArray& bytes) {
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly)) << path.toStdString();
    file.write(bytes);
}

QByteArray readBytes(const QString& path) {
    QFile file(path);
    // A missing file reads as the marker text rather than as empty, so a deleted file cannot pass
    // for an empty one.
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("<missing>");
}

class DataFolderTest : public ::testing::Test {
protected:
    void SetUp() override {
        // The trailing slash lets the tests build paths by plain concatenation, and the paths
        // photoFolderPath returns end in one too.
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
    // Right after SetUp, the template is the only family file listed.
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
    // A name with no match gives an empty optional rather than a guessed name.
    EXPECT_FALSE(resolveIgnoringCase(folder, QStringLiteral("suzuki.mdb")).has_value());
    // Paths lead nowhere, even to files that exist.
    QDir(folder).mkdir(QStringLiteral("sub"));
    QFile(folder + QStringLiteral("sub/inner.mdb")).open(QIODevice::WriteOnly);
    // Only a bare entry name directly in the folder resolves. A subfolder path, a way back in
    // through the parent, the absolute path and the dot entries all give nothing.
    for (const QString& path :
         {QStringLiteral("sub/inner.mdb"), QStringLiteral("../DataBase/sato.mdb"),
          folder + QStringLiteral("sato.mdb"), QStringLiteral("."), QStringLiteral("..")}) {
        EXPECT_FALSE(resolveIgnoringCase(folder, path).has_value()) << path.toStdString();
    }
}

TEST_F(DataFolderTest, CreatesFamilyFileAndPhotoFolderFromTheTemplate) {
    createFamily(folder, QStringLiteral("佐藤家"));
    EXPECT_TRUE(QFile::exists(folder + QStringLiteral("佐藤家.mdb")));
    EXPECT_TRUE(QDir(folder + QStringLiteral("佐藤家写真")).exists());
    FamilyFile file = FamilyFile::open(folder + QStringLiteral("佐藤家.mdb"));
    // Creation leaves no temporary copy of the template behind.
    EXPECT_FALSE(QFile::exists(folder + QStringLiteral("佐藤家.mdb.tmp")));
}

TEST_F(DataFolderTest, NeverOverwritesAnExistingFamily) {
    createFamily(folder, QStringLiteral("Sato"));
    QFile marker(folder + QStringLiteral("Sato.mdb"));
    const qint64 size = marker.size();
    for (const QString& name :
         {QStringLiteral("Sato"), QStringLiteral("SATO"), QStringLiteral("sato")}) {
        // Every letter case of the taken name throws, and the size check below shows that the
        // existing file was not touched.
        EXPECT_THROW(createFamily(folder, name), StoreError) << name.toStdString();
    }
    EXPECT_EQ(marker.size(), size);
    // Two files: the template and Sato.mdb.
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
    // A name such as ../外 would have put a file in the temporary directory above DataBase, so none
    // may be there.
    EXPECT_TRUE(QDir(dir.path()).entryList(QDir::Files).isEmpty()); // nothing escaped upwards
    for (const QString& name : {QStringLiteral("佐藤家"), QString(100, QLatin1Char('x')),
                                QStringLiteral("Sato family 2")}) {
        EXPECT_FALSE(newFamilyNameProblem(name).has_value()) << name.toStdString();
    }
}

TEST_F(DataFolderTest, DeletesFamilyWithPhotoFolderIncludingReadOnlyPhotos) {
    createFamily(folder, QStringLiteral("sato"));
    QDir(folder).rename(QStringLiteral("sato写真"), QStringLiteral("SATO写真"));
    const QString photo = folder + QStringLiteral("SATO写真/face.jpg");
    writeBytes(photo, "jpeg");
    // The photo is owner-read-only, so deletion must remove a file it could not write.
    QFile::setPermissions(photo, QFile::ReadOwner);

    // Only the real name deletes: the upper-cased one the menu shows names no file.
    EXPECT_THROW(deleteFamily(folder, QStringLiteral("SATO.MDB")), StoreError);
    EXPECT_TRUE(QFile::exists(folder + QStringLiteral("sato.mdb")));

    deleteFamily(folder, QStringLiteral("sato.mdb")); // its photo folder found ignoring case
    // Only the template is left: the family file and its differently cased photo folder are both
    // gone.
    EXPECT_EQ(entries(), QStringList({kTemplateFileName}));
    // A second delete finds nothing and throws.
    EXPECT_THROW(deleteFamily(folder, QStringLiteral("sato.mdb")), StoreError);
}

TEST_F(DataFolderTest, PhotoFolderIsFoundIgnoringCase) {
    createFamily(folder, QStringLiteral("sato")); // sato.mdb and sato写真
    // The menu holds the family as SATO.MDB, so its photo folder name comes upper-cased.
    EXPECT_EQ(photoFolderPath(folder, QStringLiteral("SATO写真")),
              folder + QStringLiteral("sato写真/"));
    EXPECT_EQ(photoFolderPath(folder, QStringLiteral("SATO写真"), QStringLiteral("sato.mdb")),
              folder + QStringLiteral("sato写真/"));
    // A family with no photo folder yet gets the path its photos have always gone to.
    EXPECT_EQ(photoFolderPath(folder, QStringLiteral("KATO写真")),
              folder + QStringLiteral("KATO写真/"));
    EXPECT_EQ(photoFolderPath(folder, QStringLiteral("KATO写真"), QStringLiteral("kato.mdb")),
              folder + QStringLiteral("KATO写真/"));
}

// Two families whose names differ only in letter case, as a user may copy them in.
class CaseTwinsTest : public DataFolderTest {
protected:
    void SetUp() override {
        DataFolderTest::SetUp();
        for (const QString& name : {QStringLiteral("sato"), QStringLiteral("SATO")}) {
            writeBytes(folder + name + QStringLiteral(".mdb"), name.toUtf8());
        }
        writeBytes(folder + QStringLiteral("kato.mdb"), "kato");
    }
    void addPhotoFolder(const QString& name) {
        ASSERT_TRUE(QDir(folder).mkdir(name));
        writeBytes(folder + name + QStringLiteral("/face.jpg"), name.toUtf8());
    }
};

TEST_F(CaseTwinsTest, EachIsListedOpenedAndDeletedUnderItsRealName) {
    addPhotoFolder(QStringLiteral("sato写真"));
    addPhotoFolder(QStringLiteral("SATO写真"));
    // Both twins are listed, not merged into one.
    EXPECT_EQ(familyFiles(folder).filter(QStringLiteral("sato"), Qt::CaseInsensitive).size(), 2);

    const QString shown = QStringLiteral("SATO.MDB");
    // The shown name is only a hint: the real name picks which twin is used, here either one.
    EXPECT_EQ(realFamilyFileName(folder, shown, QStringLiteral("sato.mdb")),
              QStringLiteral("sato.mdb"));
    EXPECT_EQ(realFamilyFileName(folder, shown, QStringLiteral("SATO.mdb")),
              QStringLiteral("SATO.mdb"));
    // A listed name that belongs to another family is stale and not used.
    EXPECT_EQ(realFamilyFileName(folder, QStringLiteral("KATO.MDB"), QStringLiteral("sato.mdb")),
              QStringLiteral("kato.mdb"));
    EXPECT_EQ(realFamilyFileName(folder, QStringLiteral("KATO.MDB"), QString()),
              QStringLiteral("kato.mdb"));

    EXPECT_EQ(photoFolderPath(folder, QStringLiteral("SATO写真"), QStringLiteral("sato.mdb")),
              folder + QStringLiteral("sato写真/"));
    EXPECT_EQ(photoFolderPath(folder, QStringLiteral("SATO写真"), QStringLiteral("SATO.mdb")),
              folder + QStringLiteral("SATO写真/"));

    // Deleting SATO.mdb takes its exact-case photo folder, while sato.mdb and sato写真 keep their
    // own bytes.
    deleteFamily(folder, QStringLiteral("SATO.mdb"));
    EXPECT_FALSE(QFile::exists(folder + QStringLiteral("SATO.mdb")));
    EXPECT_FALSE(QFileInfo::exists(folder + QStringLiteral("SATO写真")));
    EXPECT_EQ(readBytes(folder + QStringLiteral("sato.mdb")), "sato");
    EXPECT_EQ(readBytes(folder + QStringLiteral("sato写真/face.jpg")), "sato写真");
}

TEST_F(CaseTwinsTest, PhotoFolderNamedExactlyAfterTheOtherTwinIsNotTaken) {
    addPhotoFolder(QStringLiteral("SATO写真")); // SATO.mdb's; sato.mdb has none
    // SATO写真 matches SATO.mdb exactly, so it is not given to sato.mdb even though it matches
    // ignoring case.
    EXPECT_FALSE(photoFolderOf(folder, QStringLiteral("sato.mdb")).has_value());
    // With no folder of its own, sato.mdb gets a path built in its own real letter case.
    EXPECT_EQ(photoFolderPath(folder, QStringLiteral("SATO写真"), QStringLiteral("sato.mdb")),
              folder + QStringLiteral("sato写真/"));
    deleteFamily(folder, QStringLiteral("sato.mdb"));
    // Deleting sato.mdb leaves the twin's folder and file in place.
    EXPECT_EQ(readBytes(folder + QStringLiteral("SATO写真/face.jpg")), "SATO写真");
    EXPECT_TRUE(QFile::exists(folder + QStringLiteral("SATO.mdb")));
}

TEST_F(DataFolderTest, UnusableTemplateIsRefusedAndNothingIsCreated) {
    struct Case {
        const char* what;
        QByteArray bytes;
        QString reason;
    };
    const Case cases[] = {
        {"Access file", QByteArray("\0\1\0\0Standard Jet DB\0", 20) + QByteArray(200, '\0'),
         QStringLiteral("Microsoft Access")},
        {"damaged database", QByteArray("SQLite format 3\0", 16) + QByteArray(500, '\x7f'),
         QStringLiteral("壊れています")},
        {"text file", "not a family", QStringLiteral("家系図ファイルではありません")},
        {"empty file", QByteArray(), QStringLiteral("家系図ファイルではありません")},
    };
    const QString templatePath = folder + kTemplateFileName;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        writeBytes(templatePath, c.bytes);
        const auto problem = templateProblem(folder);
        ASSERT_TRUE(problem.has_value());
        EXPECT_TRUE(problem->contains(kTemplateFileName)) << problem->toStdString();
        EXPECT_TRUE(problem->contains(c.reason)) << problem->toStdString();

        const QStringList before = entries();
        EXPECT_THROW(createFamily(folder, QStringLiteral("佐藤家")), StoreError);
        EXPECT_EQ(entries(), before);
        // A refused creation also leaves the template's bytes as they were written.
        EXPECT_EQ(readBytes(templatePath), c.bytes);
    }
}

TEST_F(DataFolderTest, ReadOnlyTemplateStillServesAsTheSource) {
    // Only the owner may read the template, yet the test expects no problem and a family that
    // opens.
    QFile::setPermissions(folder + kTemplateFileName, QFile::ReadOwner);
    EXPECT_FALSE(templateProblem(folder).has_value());
    createFamily(folder, QStringLiteral("佐藤家"));
    EXPECT_NO_THROW(FamilyFile::open(folder + QStringLiteral("佐藤家.mdb")));
}

TEST_F(DataFolderTest, ReplacingTheTemplateKeepsTheUnusableOne) {
    const QString templatePath = folder + kTemplateFileName;
    const QString kept = kTemplateFileName + QStringLiteral(".unusable");
    writeBytes(templatePath, "first");
    // templateAsideName reports beforehand the name that replaceTemplate then uses, and the
    // replaced file is kept under that name.
    EXPECT_EQ(templateAsideName(folder), kept);
    EXPECT_EQ(replaceTemplate(folder), kept);
    EXPECT_FALSE(templateProblem(folder).has_value());
    EXPECT_EQ(readBytes(folder + kept), "first");
    // The set-aside file does not count as a family.
    EXPECT_EQ(familyFiles(folder), QStringList({kTemplateFileName})); // kept, but not listed

    writeBytes(templatePath, "second");
    // The first kept name is taken, so the second unusable template gets -2 appended, and the
    // first is left as it was.
    EXPECT_EQ(replaceTemplate(folder), kept + QStringLiteral("-2"));
    EXPECT_EQ(readBytes(folder + kept), "first");
    EXPECT_EQ(readBytes(folder + kept + QStringLiteral("-2")), "second");
    createFamily(folder, QStringLiteral("佐藤家"));
    EXPECT_NO_THROW(FamilyFile::open(folder + QStringLiteral("佐藤家.mdb")));
}

// A name is limited by the bytes the file system stores, not by its characters: each kanji
// takes three, and the photo folder adds "写真" (six more).
TEST_F(DataFolderTest, NamesAreMeasuredInFileSystemBytes) {
    // 83 kanji are 249 bytes. With 写真 the photo folder name is 255 bytes, while the .mdb name, at
    // 253, is shorter, so the folder sets the limit.
    const QString longest(83, QChar(0x6F22)); // 漢 × 83 + 写真 = 255 bytes
    EXPECT_FALSE(newFamilyNameProblem(longest).has_value());
    createFamily(folder, longest);
    EXPECT_TRUE(QFileInfo(folder + longest + QStringLiteral(".mdb")).isFile());
    EXPECT_TRUE(QFileInfo(folder + longest + kPhotoFolderSuffix).isDir());

    // 84 kanji make 252 bytes, 258 with 写真, one character over; the message states the 249-byte
    // limit.
    const QString tooLong(84, QChar(0x6F22));
    const auto problem = newFamilyNameProblem(tooLong);
    ASSERT_TRUE(problem.has_value());
    EXPECT_TRUE(problem->contains(QStringLiteral("249 バイト（漢字やかなでは 83 文字）")))
        << problem->toStdString();
    const QStringList before = entries();
    EXPECT_THROW(createFamily(folder, tooLong), StoreError);
    EXPECT_EQ(entries(), before);
}

} // namespace
