/*
 * Tests folder_copy on real temporary trees. copyInto copies a data folder into a new or existing
 * target with progress reports and cancel. Its errors name the failing path. relation compares two
 * folder paths after resolving them. leftoversIn, removeLeftover and putBackLeftover deal with
 * work and aside folders left by killed copies, and removeFolder deletes a tree. The fixture
 * builds a small data folder under a QTemporaryDir. tree snapshots every entry below a folder, and
 * namesIn lists a single level. Most tests compare snapshots before and after, to show what
 * changed and that no hidden folder remains beside the target.
 */
#include "store/folder_copy.h"
#include "store/store_error.h"
#include "support/other_program.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QRandomGenerator>
#include <QTemporaryDir>
#include <algorithm>
#include <gtest/gtest.h>
#include <map>

#include <sys/stat.h>
#include <unistd.h>

namespace {

using folder_copy::Progress;
using folder_copy::Relation;
using folder_copy::Result;

// Every entry below a folder: files with their bytes, folders as "<folder>", links as
// "-> target". Hidden entries included, so that leftovers show.
std::map<QString, QByteArray> tree(const QString& folder) {
    // Keyed by the path relative to the folder, so snapshots of source and copy compare directly.
    // std::map keeps the keys ordered, so equality does not depend on the order of iteration.
    std::map<QString, QByteArray> entries;
    QDirIterator it(folder, QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot,
                    QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QFileInfo info(it.next());
        const QString relative = QDir(folder).relativeFilePath(info.filePath());
        if (info.isSymLink()) {
            // QFileInfo gives the absolute target, so a relative link shows the path it resolves
            // to in its own folder.
            entries[relative] = "-> " + info.symLinkTarget().toUtf8();
        } else if (info.isDir()) {
            entries[relative] = "<folder>";
        } else {
            QFile file(info.filePath());
            // An unreadable file is recorded as a failure, and the walk continues.
            EXPECT_TRUE(file.open(QIODevice::ReadOnly)) << info.filePath().toStdString();
            entries[relative] = file.readAll();
        }
    }
    return entries;
}

// Sorted by code point: "DataBase" before "backups".
QStringList namesIn(const QString& folder) {
    QStringList names = QDir(folder).entryList(QDir::AllEntries | QDir::Hidden | QDir::System |
                                               QDir::NoDotAndDotDot);
    // The list is sorted here so that it compares equal to a literal list.
    std::sort(names.begin(), names.end());
    return names;
}

QByteArray randomBytes(qsizetype size) {
    QByteArray bytes(size, Qt::Uninitialized);
    // The fixed seed gives the same bytes on every call of a given size.
    QRandomGenerator generator(42);
    // Fills size / 4 whole 32-bit words. Every size used here is a multiple of 4; 300'000 bytes,
    // for example, take 75'000 words.
    generator.fillRange(reinterpret_cast<quint32*>(bytes.data()), size / 4);
    return bytes;
}

void writeFile(const QString& path, const QByteArray& bytes) {
    // Creates the missing parent folders first, so a nested path needs no separate setup.
    ASSERT_TRUE(QDir().mkpath(QFileInfo(path).path()));
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly)) << path.toStdString();
    ASSERT_EQ(file.write(bytes), bytes.size());
}

bool runningAsRoot() {
    // The effective user ID is checked, since root ignores permission bits.
    return ::geteuid() == 0;
}

// source() is the data folder under the temporary root. backups() is only a path, and each test
// creates it when needed.
class FolderCopy : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(root.isValid());
        // A data folder as the program keeps it: families, their photo folders, the template.
        writeFile(source() + "/佐藤家.mdb", randomBytes(300'000));
        writeFile(source() + "/新規ファイル.MDB", "template");
        writeFile(source() + "/佐藤家写真/太郎.jpg", randomBytes(20'000));
        writeFile(source() + "/佐藤家写真/花子.jpg", randomBytes(30'000));
        // An empty folder, which the copy must also reproduce.
        ASSERT_TRUE(QDir().mkpath(source() + "/空の家写真"));
    }

    QString source() const { return root.path() + "/DataBase"; }
    QString backups() const { return root.path() + "/backups"; }

    // QTemporaryDir removes itself and its contents when the fixture is destroyed.
    QTemporaryDir root;
};

TEST_F(FolderCopy, CopiesEveryFileAndFolderWithProgressAndLeavesNoWorkFolder) {
    // Larger than one chunk, so that progress moves inside the file.
    writeFile(source() + "/大きな家.mdb", randomBytes(20 << 20));
    // The copy must keep the template read-only.
    ASSERT_EQ(::chmod(QFile::encodeName(source() + "/新規ファイル.MDB").constData(), 0444), 0);
    // A modification time three years back, which the copied photo must keep to the second.
    const QDateTime old = QDateTime::currentDateTime().addYears(-3);
    QFile photo(source() + "/佐藤家写真/太郎.jpg");
    ASSERT_TRUE(photo.open(QIODevice::ReadWrite));
    ASSERT_TRUE(photo.setFileTime(old, QFileDevice::FileModificationTime));
    photo.close();
    // backups exists and is empty, so afterwards it may hold only the target.
    ASSERT_TRUE(QDir().mkpath(backups()));

    std::vector<Progress> reports;
    const QString target = backups() + "/DataBase令和8年12月13日午前0時10現在";
    EXPECT_EQ(folder_copy::copyInto(source(), target,
                                    [&](const Progress& p) {
                                        reports.push_back(p);
                                        return true;
                                    }),
              Result::Done);

    EXPECT_EQ(tree(target), tree(source()));
    // Nothing else lies beside the target, neither a work folder nor the folder it was copied
    // from.
    EXPECT_EQ(namesIn(backups()), QStringList{QFileInfo(target).fileName()});
    EXPECT_EQ(QFileInfo(target + "/佐藤家写真/太郎.jpg").lastModified().toSecsSinceEpoch(),
              old.toSecsSinceEpoch());
    EXPECT_FALSE(QFileInfo(target + "/新規ファイル.MDB").permissions() & QFile::WriteOwner);

    // Only file bytes count: 20971520 + 300000 + 8 (the length of "template") + 20000 + 30000 =
    // 21321528. Folders add nothing.
    const std::uint64_t total = (20 << 20) + 300'000 + 8 + 20'000 + 30'000;
    // More than four reports are needed, which shows that progress moves within the large file.
    ASSERT_GT(reports.size(), 4U);
    EXPECT_EQ(reports.front().done, 0U);
    EXPECT_EQ(reports.back().done, total);
    for (std::size_t i = 0; i < reports.size(); ++i) {
        EXPECT_EQ(reports[i].total, total);
        if (i > 0) {
            EXPECT_GE(reports[i].done, reports[i - 1].done);
        }
    }
}

// The target already exists. Files with the source's names are overwritten, and files the source
// lacks stay.
TEST_F(FolderCopy, IntoAnExistingFolderReplacesSameNamesAndKeepsTheRest) {
    const QString target = root.path() + "/restored";
    writeFile(target + "/佐藤家.mdb", "older family");
    writeFile(target + "/後から作った家.mdb", "made after the backup");
    writeFile(target + "/佐藤家写真/次郎.jpg", "a photo added later");
    writeFile(target + "/佐藤家写真/花子.jpg", "older photo");
    // A file in the way of a folder of the source: the source's folder wins.
    writeFile(target + "/空の家写真", "not a folder");
    const auto before = tree(source());

    // No progress callback is given.
    EXPECT_EQ(folder_copy::copyInto(source(), target, {}), Result::Done);

    // The expected tree is the source plus the target's own extra files. The older family file and
    // the older photo are replaced by the source's versions.
    auto expected = before;
    expected["後から作った家.mdb"] = "made after the backup";
    expected["佐藤家写真/次郎.jpg"] = "a photo added later";
    EXPECT_EQ(tree(target), expected);
    EXPECT_EQ(tree(source()), before);
    // Nothing is left beside the target.
    EXPECT_EQ(namesIn(root.path()), (QStringList{"DataBase", "restored"}));
}

// Once the copy is in place only the replaced folder is being deleted; a cancel then changes
// nothing, and the reports keep coming so that a window can stay responsive.
TEST_F(FolderCopy, ReportsWhileDeletingTheReplacedFolderAndIgnoresCancelThen) {
    const QString target = root.path() + "/restored";
    // 200 files in a folder that the source lacks, which gives the removal of the replaced folder
    // several reports.
    for (int i = 0; i < 200; ++i) {
        writeFile(target + QStringLiteral("/古い写真/%1.jpg").arg(i), "old");
    }
    int finishingReports = 0;
    bool finishedBeforeCopying = false;
    EXPECT_EQ(folder_copy::copyInto(source(), target,
                                    [&](const Progress& p) {
                                        // Copy reports return true. finishedBeforeCopying turns
                                        // true if a copy report ever follows a finishing one.
                                        if (!p.finishing) {
                                            finishedBeforeCopying |= finishingReports > 0;
                                            return true;
                                        }
                                        ++finishingReports;
                                        EXPECT_EQ(p.done, p.total);
                                        // Each finishing report asks to cancel, and copyInto must
                                        // still return Done.
                                        return false;
                                    }),
              Result::Done);
    EXPECT_GE(finishingReports, 3);
    EXPECT_FALSE(finishedBeforeCopying);
    // 古い写真 survives, because entries missing from the source are kept in the target.
    auto expected = tree(source());
    expected["古い写真"] = "<folder>";
    for (int i = 0; i < 200; ++i) {
        expected[QStringLiteral("古い写真/%1.jpg").arg(i)] = "old";
    }
    EXPECT_EQ(tree(target), expected);
    EXPECT_EQ(namesIn(root.path()), (QStringList{"DataBase", "restored"}));
}

TEST_F(FolderCopy, LinksAreCopiedAsLinksAndPipesLeftOut) {
    // A relative link to a family file in the same folder.
    ASSERT_EQ(::symlink("佐藤家.mdb", QFile::encodeName(source() + "/link.mdb").constData()), 0);
    ASSERT_EQ(::mkfifo(QFile::encodeName(source() + "/pipe").constData(), 0600), 0);
    const QString target = root.path() + "/copy";
    ASSERT_EQ(folder_copy::copyInto(source(), target, {}), Result::Done);
    // The copied link resolves inside the copy, so it still points at a neighbour in its own
    // folder, not back into the source.
    EXPECT_EQ(QFileInfo(target + "/link.mdb").symLinkTarget(), target + "/佐藤家.mdb");
    // The named pipe is not reproduced in the copy.
    EXPECT_FALSE(QFileInfo::exists(target + "/pipe"));
}

// Cancelling at the first report, in the middle of a file, or just before the swap.
TEST_F(FolderCopy, CancelLeavesTheTargetAsItWasAndNothingBeside) {
    writeFile(source() + "/大きな家.mdb", randomBytes(20 << 20));
    const QString existing = root.path() + "/restored";
    writeFile(existing + "/佐藤家.mdb", "older family");
    const auto existingBefore = tree(existing);

    // The callback refuses at report cancelAt. With cancelAt 2, the first call makes reports 1 and
    // returns true, and the second makes it 2 and returns false.
    for (int cancelAt : {1, 2, 5}) {
        // One target that does not exist yet and one that already holds a family.
        for (const QString& target : {backups() + "/DataBase新", existing}) {
            SCOPED_TRACE(target.toStdString() + " at report " + std::to_string(cancelAt));
            // backups is created again each time, since it must exist and be empty afterwards.
            ASSERT_TRUE(QDir().mkpath(backups()));
            int reports = 0;
            EXPECT_EQ(folder_copy::copyInto(source(), target,
                                            [&](const Progress&) { return ++reports < cancelAt; }),
                      Result::Cancelled);
            // Exactly cancelAt reports: no report follows the cancel.
            EXPECT_EQ(reports, cancelAt);
            EXPECT_EQ(namesIn(root.path()), (QStringList{"DataBase", "backups", "restored"}));
            EXPECT_TRUE(namesIn(backups()).isEmpty());
            EXPECT_EQ(tree(existing), existingBefore);
        }
    }
}

// A file that vanishes while the copy runs (a stick pulled out, another program deleting):
// the copy stops, names the file, and leaves the target as it was.
TEST_F(FolderCopy, ReadFailureNamesTheFileAndLeavesTheTargetAsItWas) {
    const QString existing = root.path() + "/restored";
    writeFile(existing + "/佐藤家.mdb", "older family");
    const auto existingBefore = tree(existing);
    const QString vanishing = source() + "/佐藤家写真/花子.jpg";

    for (const QString& target : {root.path() + "/DataBase新", existing}) {
        SCOPED_TRACE(target.toStdString());
        // Rewritten on each pass, because the callback deletes it.
        writeFile(vanishing, "photo");
        try {
            // Removing the photo from inside the callback makes it vanish while the copy runs.
            folder_copy::copyInto(source(), target, [&](const Progress&) {
                QFile::remove(vanishing);
                return true;
            });
            ADD_FAILURE() << "no error";
        } catch (const StoreError& error) {
            // The message names the vanished source file, and its two lines are joined by \r\n.
            EXPECT_EQ(error.message(), QStringLiteral("[ %1 ] を読み込めませんでした。\r\n"
                                                      "ファイルまたはフォルダが見つかりません。")
                                           .arg(vanishing));
        }
        // Neither a new folder nor a work folder is left beside the target.
        EXPECT_EQ(namesIn(root.path()), (QStringList{"DataBase", "restored"}));
        EXPECT_EQ(tree(existing), existingBefore);
    }
}

TEST_F(FolderCopy, WriteFailureNamesTheTargetAndCreatesNothing) {
    // A file where the chosen folder should be: fails for every user, root included.
    writeFile(backups(), "a file, not a folder");
    const QString target = backups() + "/DataBase令和8年12月13日午前0時10現在";
    try {
        folder_copy::copyInto(source(), target, {});
        ADD_FAILURE() << "no error";
    } catch (const StoreError& error) {
        // The message names backups, the path where a file stands in place of a folder.
        EXPECT_EQ(error.message(), QStringLiteral("[ %1 ] に書き込めませんでした。\r\n"
                                                  "フォルダの代わりにファイルがあります。")
                                       .arg(backups()));
    }
    // The file named backups stays, and nothing else is created.
    EXPECT_EQ(namesIn(root.path()), (QStringList{"DataBase", "backups"}));

    // The rest needs permission bits that apply to the user.
    if (runningAsRoot()) {
        return; // root writes into read-only folders
    }
    const QString readOnly = root.path() + "/readonly";
    ASSERT_TRUE(QDir().mkpath(readOnly));
    // Mode 0555 takes away the write bit, so nothing can be created inside. Mode 0755 is restored
    // at the end so the temporary directory can be removed.
    ASSERT_EQ(::chmod(QFile::encodeName(readOnly).constData(), 0555), 0);
    EXPECT_THROW(folder_copy::copyInto(source(), readOnly + "/DataBase新", {}), StoreError);
    EXPECT_TRUE(namesIn(readOnly).isEmpty());
    ::chmod(QFile::encodeName(readOnly).constData(), 0755);
}

TEST_F(FolderCopy, RefusesToCopyAFolderIntoItself) {
    const auto before = tree(source());
    // The source itself, the source with a trailing slash, a folder inside the source, and a path
    // that resolves to the source through "..".
    for (const QString& target : {source(), source() + "/", source() + "/佐藤家写真/DataBase新",
                                  root.path() + "/x/../DataBase"}) {
        SCOPED_TRACE(target.toStdString());
        EXPECT_THROW(folder_copy::copyInto(source(), target, {}), StoreError);
        // A refused target leaves the source untouched.
        EXPECT_EQ(tree(source()), before);
    }
    // A missing source is refused as well, and backups is not created for it.
    EXPECT_THROW(folder_copy::copyInto(root.path() + "/missing", backups(), {}), StoreError);
    EXPECT_EQ(namesIn(root.path()), QStringList{"DataBase"});
}

// A copy whose process was killed part way leaves its hidden work folder; the search finds it,
// but never the work folder of a copy that is still running.
TEST_F(FolderCopy, WorkFoldersOfKilledCopiesAreFoundAndThoseOfRunningOnesAreNot) {
    ASSERT_TRUE(QDir().mkpath(backups()));
    // The rest of the test relies on killWhileCopying succeeding.
    ASSERT_TRUE(killWhileCopying(source(), backups() + "/DataBase新"));
    const std::vector<folder_copy::Leftover> found = folder_copy::leftoversIn(backups());
    ASSERT_EQ(found.size(), 1U);
    // The work folder is hidden, and its name is built from the target's name followed by
    // ".copying-".
    EXPECT_TRUE(QFileInfo(found[0].path).fileName().startsWith(".DataBase新.copying-"));
    EXPECT_EQ(found[0].target, backups() + "/DataBase新");
    // Not marked as the only copy, so removing it loses nothing.
    EXPECT_FALSE(found[0].onlyCopy);

    std::vector<folder_copy::Leftover> whileRunning;
    bool looked = false;
    // During a second copy, the search must still see just the one killed work folder and not the
    // running copy's own.
    ASSERT_EQ(folder_copy::copyInto(source(), backups() + "/DataBase別",
                                    [&](const Progress&) {
                                        if (!looked) {
                                            whileRunning = folder_copy::leftoversIn(backups());
                                            looked = true;
                                        }
                                        return true;
                                    }),
              Result::Done);
    ASSERT_EQ(whileRunning.size(), 1U);
    EXPECT_EQ(whileRunning[0].path, found[0].path);

    folder_copy::removeLeftover(found[0]);
    // After the removal only the finished second copy is left.
    EXPECT_EQ(namesIn(backups()), QStringList{"DataBase別"});
}

// Killed between moving the old folder aside and moving the new one in: the aside folder is
// the only copy and goes back; once the folder is in place again it is merely left over.
TEST_F(FolderCopy, TheOnlyCopyOfAFolderKilledWhileSwappingGoesBack) {
    // An aside folder named like the one a swap makes: hidden, with the target's name and ".old-"
    // plus a suffix.
    const QString aside = root.path() + "/.DataBase.old-0123abcd";
    ASSERT_TRUE(QDir().rename(source(), aside));
    const auto before = tree(aside);
    std::vector<folder_copy::Leftover> found = folder_copy::leftoversIn(root.path());
    ASSERT_EQ(found.size(), 1U);
    // The folder it was moved from no longer exists, so this is the only copy, and its target is
    // the data folder's path.
    EXPECT_TRUE(found[0].onlyCopy);
    EXPECT_EQ(found[0].target, source());
    // Putting it back renames it to the data folder, with the contents unchanged.
    folder_copy::putBackLeftover(found[0]);
    EXPECT_EQ(tree(source()), before);
    EXPECT_EQ(namesIn(root.path()), QStringList{"DataBase"});

    // With the data folder back in place, an aside folder of the same name is no longer the only
    // copy.
    ASSERT_TRUE(QDir().mkpath(aside));
    found = folder_copy::leftoversIn(root.path());
    ASSERT_EQ(found.size(), 1U);
    EXPECT_FALSE(found[0].onlyCopy);
}

TEST(FolderRelation, ComparesWholeFolderNamesAfterResolving) {
    QTemporaryDir root;
    const QString data = root.path() + "/app/DataBase";
    ASSERT_TRUE(QDir().mkpath(data + "/佐藤家写真"));
    ASSERT_TRUE(QDir().mkpath(root.path() + "/app/DataBase2"));
    ASSERT_EQ(::symlink(QFile::encodeName(root.path() + "/app").constData(),
                        QFile::encodeName(root.path() + "/alias").constData()),
              0);
    // Each case gives relation(a, b), that is, where a stands relative to b. The alias link, "..",
    // and a trailing slash must all resolve to the same folder.
    const std::vector<std::tuple<QString, QString, Relation>> cases = {
        {data, data, Relation::Same},
        {data + "/", data, Relation::Same},
        {root.path() + "/alias/DataBase", data, Relation::Same},
        {data + "/佐藤家写真/../", data, Relation::Same},
        {data + "/佐藤家写真", data, Relation::Inside},
        {data + "/新しいフォルダ", data, Relation::Inside}, // not there yet
        {root.path() + "/app", data, Relation::Contains},
        {"/", data, Relation::Contains},
        {root.path() + "/app/DataBase2", data, Relation::Apart}, // a longer name, not inside
        {root.path() + "/app/Data", data, Relation::Apart},
    };
    for (const auto& [a, b, expected] : cases) {
        EXPECT_EQ(folder_copy::relation(a, b), expected) << a.toStdString();
    }
}

TEST(RemoveFolder, DeletesEverythingOrNamesWhatFailed) {
    QTemporaryDir root;
    const QString backup = root.path() + "/DataBase令和8年12月13日午前0時10現在";
    writeFile(backup + "/佐藤家.mdb", "family");
    writeFile(backup + "/佐藤家写真/太郎.jpg", "photo");
    // A read-only file inside must not stop the removal.
    ASSERT_EQ(::chmod(QFile::encodeName(backup + "/佐藤家.mdb").constData(), 0444), 0);
    folder_copy::removeFolder(backup);
    EXPECT_TRUE(namesIn(root.path()).isEmpty());

    // Removing a folder that is already gone must fail, with a message that begins by naming that
    // folder.
    try {
        folder_copy::removeFolder(backup);
        ADD_FAILURE() << "no error";
    } catch (const StoreError& error) {
        EXPECT_TRUE(error.message().startsWith(
            QStringLiteral("[ %1 ] を削除できませんでした。").arg(backup)))
            << error.message().toStdString();
    }
}

} // namespace
