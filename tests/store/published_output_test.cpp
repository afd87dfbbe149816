/*
 * Checks published_output::Publication, which takes folders, files in them and single files as
 * hidden parts and places them on publish(). Each target is replaced whole, or the folder is left
 * as it was and StoreError is thrown. A table of cases fixes what may be replaced: the program's
 * own earlier output and any file go, while a folder the user made or added to stays and stops the
 * publication. madeByThisProgram is then checked against each kind of change to a published
 * folder, and writeFile against targets it cannot write.
 */
#include "store/published_output.h"
#include "store/store_error.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QTemporaryDir>
#include <functional>
#include <gtest/gtest.h>
#include <map>

namespace {

using published_output::Publication;

// Every entry below `folder` with its bytes, folders as "<folder>", hidden entries included,
// so that a part left behind shows.
std::map<QString, QByteArray> tree(const QString& folder) {
    std::map<QString, QByteArray> entries;
    // Hidden and system entries are listed too, and subfolders are walked, so a part or a list
    // left anywhere below shows up.
    QDirIterator it(folder, QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot,
                    QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QFileInfo info(it.next());
        QFile file(info.filePath());
        // Keys are paths relative to `folder`, so trees of different temporary folders compare
        // directly; a file that cannot be opened shows as "<unreadable>".
        entries[QDir(folder).relativeFilePath(info.filePath())] =
            info.isDir() ? QByteArray("<folder>")
                         : (file.open(QIODevice::ReadOnly) ? file.readAll() : "<unreadable>");
    }
    return entries;
}

void writeFile(const QString& path, const QByteArray& bytes) {
    // The parent folders are made first, so this can put a file inside a folder that does not
    // exist yet, as blockTheFile does with "out.ged/inside".
    ASSERT_TRUE(QDir().mkpath(QFileInfo(path).path()));
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly)) << path.toStdString();
    file.write(bytes);
}

// An output of a file "out.ged" and a folder "out_写真" holding one photo, as an export writes.
void publishOutput(const QString& folder, const QByteArray& file, const QByteArray& photo) {
    // The folder first, then its photo, then the file; the whole output is placed by the one
    // publish() call at the end.
    Publication publication;
    publication.addFolder(folder + QStringLiteral("/out_写真"));
    publication.writeIntoFolder(folder + QStringLiteral("/out_写真"), QStringLiteral("a.jpg"),
                                photo);
    publication.writeFile(folder + QStringLiteral("/out.ged"), file);
    publication.publish();
}

// Each case runs `before` on an empty temporary folder, then `write` on a fresh Publication, then
// `meanwhile` if it is set, and finally publish().
struct Case {
    const char* name;
    std::function<void(const QString& folder)> before; // what lies there first
    std::function<void(Publication&, const QString& folder)> write;
    // What changes while the parts are written; none when empty.
    std::function<void(const QString& folder)> meanwhile;
    bool succeeds;
    // The entries afterwards; with `succeeds` false, always what was there before.
    std::map<QString, QByteArray> after;
};

// Name of the list file a published folder holds. It is part of every expected tree, and removing
// it in the later test makes the folder no longer the program's.
const QString kList = published_output::kFolderListName;

TEST(PublishedOutput, EachTargetIsReplacedWholeOrLeftAsItWas) {
    const auto nothing = [](const QString&) {};
    const auto earlierOutput = [](const QString& folder) {
        publishOutput(folder, "earlier file", "earlier photo");
    };
    // A file the publication did not write, so the folder counts as the user's and may not be
    // replaced.
    const auto usersFolder = [](const QString& folder) {
        writeFile(folder + QStringLiteral("/out_写真/私の写真.jpg"), "the user's");
    };
    const auto newOutput = [](Publication& publication, const QString& folder) {
        publication.addFolder(folder + QStringLiteral("/out_写真"));
        publication.writeIntoFolder(folder + QStringLiteral("/out_写真"), QStringLiteral("b.jpg"),
                                    "new photo");
        publication.writeFile(folder + QStringLiteral("/out.ged"), "new file");
    };
    // Puts a non-empty folder where out.ged was. As `meanwhile` this happens after the parts are
    // written, so publish() fails only once it reaches the file.
    const auto blockTheFile = [](const QString& folder) {
        ASSERT_TRUE(QFile::remove(folder + QStringLiteral("/out.ged")));
        writeFile(folder + QStringLiteral("/out.ged/inside"), "x");
    };
    // The list has a line for each file: 9, the length in bytes of "new photo", then a tab and the
    // name.
    const std::map<QString, QByteArray> newEntries = {
        {QStringLiteral("out.ged"), "new file"},
        {QStringLiteral("out_写真"), "<folder>"},
        {QStringLiteral("out_写真/") + kList, "9\tb.jpg\n"},
        {QStringLiteral("out_写真/b.jpg"), "new photo"},
    };
    const std::vector<Case> cases = {
        {"new targets", nothing, newOutput, {}, true, newEntries},
        {"an earlier output of the program is replaced",
         earlierOutput,
         newOutput,
         {},
         true,
         newEntries},
        {"a file the user made is replaced by the file of its name",
         [](const QString& folder) {
             // Unlike a folder, a file is replaced whoever made it.
             writeFile(folder + QStringLiteral("/out.ged"), "the user's file");
         },
         [](Publication& publication, const QString& folder) {
             publication.writeFile(folder + QStringLiteral("/out.ged"), "new file");
         },
         {},
         true,
         {{QStringLiteral("out.ged"), "new file"}}},
        {"a folder the user made is refused", usersFolder, newOutput, {}, false, {}},
        {"a folder the user made meanwhile is refused", nothing, newOutput, usersFolder, false, {}},
        {"a folder of the program the user added to is refused",
         [&](const QString& folder) {
             earlierOutput(folder);
             usersFolder(folder);
         },
         newOutput,
         {},
         false,
         {}},
        {"a file in the way of a folder is refused",
         [](const QString& folder) { writeFile(folder + QStringLiteral("/out_写真"), "a file"); },
         newOutput,
         {},
         false,
         {}},
        {"the program's earlier folder goes with a file that has none",
         earlierOutput,
         [](Publication& publication, const QString& folder) {
             // The same retirement leaves a folder of the user's in place, as the next case shows.
             publication.retireFolder(folder + QStringLiteral("/out_写真"));
             publication.writeFile(folder + QStringLiteral("/out.ged"), "new file");
         },
         {},
         true,
         {{QStringLiteral("out.ged"), "new file"}}},
        {"a folder of the user's stays with a file that has none",
         usersFolder,
         [](Publication& publication, const QString& folder) {
             publication.retireFolder(folder + QStringLiteral("/out_写真"));
             publication.writeFile(folder + QStringLiteral("/out.ged"), "new file");
         },
         {},
         true,
         {{QStringLiteral("out.ged"), "new file"},
          {QStringLiteral("out_写真"), "<folder>"},
          {QStringLiteral("out_写真/私の写真.jpg"), "the user's"}}},
        // The file cannot take the place of a folder that holds something: one made there
        // while the parts were written stops the publication after the folders are placed.
        {"failing after the folder is in place puts the earlier one back",
         earlierOutput,
         newOutput,
         blockTheFile,
         false,
         {}},
        {"failing after the earlier folder was retired puts it back",
         earlierOutput,
         [](Publication& publication, const QString& folder) {
             publication.retireFolder(folder + QStringLiteral("/out_写真"));
             publication.writeFile(folder + QStringLiteral("/out.ged"), "new file");
         },
         blockTheFile,
         false,
         {}},
        {"a writer that stops half way leaves nothing",
         earlierOutput,
         [](Publication& publication, const QString& folder) {
             publication.addFolder(folder + QStringLiteral("/out_写真"));
             publication.writeIntoFolder(folder + QStringLiteral("/out_写真"),
                                         QStringLiteral("b.jpg"), "new photo");
             // addFile hands back the path of a part for the caller to write. The throw then
             // leaves the Publication unpublished, with half a file in that part.
             QFile part(publication.addFile(folder + QStringLiteral("/out.ged")));
             ASSERT_TRUE(part.open(QIODevice::WriteOnly));
             part.write("half a fi");
             throw StoreError(QStringLiteral("止めました。"));
         },
         {},
         false,
         {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        QTemporaryDir dir;
        c.before(dir.path());
        // Without the hidden parts: what the user sees just before the outputs are placed.
        auto expectedOnFailure = tree(dir.path());
        bool succeeded = true;
        try {
            Publication publication;
            c.write(publication, dir.path());
            if (c.meanwhile) {
                c.meanwhile(dir.path());
                expectedOnFailure.clear();
                // With `meanwhile`, the expectation is taken again after the change and leaves out
                // the parts the staging made, since those must not outlast a failure.
                for (const auto& [path, bytes] : tree(dir.path())) {
                    if (!path.contains(QStringLiteral(".part"))) {
                        expectedOnFailure[path] = bytes;
                    }
                }
            }
            publication.publish();
        } catch (const StoreError& error) {
            succeeded = false;
            // A failure from the publication names the folder in native separators; the only other
            // message accepted is the one the stopping writer throws itself.
            EXPECT_TRUE(error.message().contains(QDir::toNativeSeparators(dir.path())) ||
                        error.message() == QStringLiteral("止めました。"))
                << error.message().toStdString();
        }
        EXPECT_EQ(succeeded, c.succeeds);
        // On failure the tree must equal `expectedOnFailure`; `after` is left empty in those cases
        // and is not used.
        EXPECT_EQ(tree(dir.path()), c.succeeds ? c.after : expectedOnFailure);
    }
}

TEST(PublishedOutput, AFolderIsTheProgramsOnlyWhileItHoldsWhatThePublicationPutThere) {
    QTemporaryDir dir;
    const QString folder = dir.path() + QStringLiteral("/out_写真");
    publishOutput(dir.path(), "file", "photo");
    // Freshly published, the folder holds only what its list names, so it counts as the program's.
    EXPECT_TRUE(published_output::madeByThisProgram(folder));

    const std::vector<std::pair<const char*, std::function<void()>>> changes = {
        {"a photo edited", [&] { writeFile(folder + QStringLiteral("/a.jpg"), "edited photo"); }},
        {"a file added", [&] { writeFile(folder + QStringLiteral("/b.jpg"), "added"); }},
        {"a folder added", [&] { ASSERT_TRUE(QDir().mkdir(folder + QStringLiteral("/sub"))); }},
        {"the list removed", [&] { ASSERT_TRUE(QFile::remove(folder + u'/' + kList)); }},
    };
    for (const auto& [name, change] : changes) {
        SCOPED_TRACE(name);
        // Each change starts from a newly published folder, so only that one change is judged.
        QDir(folder).removeRecursively();
        publishOutput(dir.path(), "file", "photo");
        change();
        EXPECT_FALSE(published_output::madeByThisProgram(folder));
    }
    // A link to the program's folder is not the folder.
    QDir(folder).removeRecursively();
    publishOutput(dir.path(), "file", "photo");
    ASSERT_TRUE(QFile::link(folder, dir.path() + QStringLiteral("/link")));
    EXPECT_FALSE(published_output::madeByThisProgram(dir.path() + QStringLiteral("/link")));
}

TEST(PublishedOutput, AMissingFolderOrAFolderInThePlaceOfAFileIsNamed) {
    QTemporaryDir dir;
    const std::vector<std::pair<QString, QString>> cases = {
        {dir.path() + QStringLiteral("/無い/out.ged"),
         QStringLiteral("フォルダーが見つかりません。")},
        {dir.path(), QStringLiteral("同じ名前のフォルダーがあります。")},
    };
    for (const auto& [target, reason] : cases) {
        SCOPED_TRACE(target.toStdString());
        Publication publication;
        try {
            // writeFile throws at once, before any publish(), when the folder is missing or the
            // target is itself a folder.
            publication.writeFile(target, "x");
            FAIL() << "no error";
        } catch (const StoreError& error) {
            // The message puts the target, in native separators, on its first line and the reason
            // on the second.
            EXPECT_EQ(error.message(), QStringLiteral("「%1」を書き込めませんでした。\n%2")
                                           .arg(QDir::toNativeSeparators(target), reason));
        }
    }
    // Nothing was staged or made, not even the missing folder "無い".
    EXPECT_EQ(tree(dir.path()), (std::map<QString, QByteArray>{}));
}

} // namespace
