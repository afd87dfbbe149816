// A 戸籍's scan put into the photo folder: copied under its own name or a free one, never
// replacing a file; the same scan is not copied twice; failures say which file and leave
// nothing behind.
#include "records/koseki_scan.h"
#include "store/store_error.h"
#include "support/qt_printers.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <functional>
#include <gtest/gtest.h>

namespace {

QString q(const char* text) {
    return QString::fromUtf8(text);
}

// A failed open only returns from this helper; gtest still records the failure, and the calling
// test goes on.
void writeFile(const QString& path, const QByteArray& bytes) {
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly)) << path.toStdString();
    file.write(bytes);
}

// A missing file reads as the text <missing>, so a comparison with the expected bytes fails
// readably.
QByteArray readFile(const QString& path) {
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("<missing>");
}

// Each case writes the scan into a scans folder and keeps it in the photo folder. The test then
// checks the name it landed under and whether it was copied. It also checks that every earlier
// file kept its bytes and that the folder grew by exactly one file when a copy was made.
TEST(KosekiScan, KeepsEveryFileTheFolderHeldAndNamesTheCopyWhereItLands) {
    struct Case {
        const char* what;
        const char* source;                                          // in the scans folder
        std::vector<std::pair<const char*, QByteArray>> folderFiles; // already there
        const char* kept;
        bool copied;
    };
    const QByteArray scan("%PDF-1.4 除籍");
    // A taken name gets " (2)" and then " (3)" before the extension. A file with the scan's bytes
    // under a name differing only in case is reused without a copy. A leading dot is dropped so
    // the copy is not hidden, and a name with no extension gets the number at its end.
    const std::vector<Case> cases = {
        {"into an empty folder", "除籍.pdf", {}, "除籍.pdf", true},
        {"another file of that name", "除籍.pdf", {{"除籍.pdf", "other"}}, "除籍 (2).pdf", true},
        {"two names taken",
         "除籍.pdf",
         {{"除籍.pdf", "a"}, {"除籍 (2).pdf", "b"}},
         "除籍 (3).pdf",
         true},
        {"the same scan, in other letters", "scan.PDF", {{"SCAN.pdf", scan}}, "SCAN.pdf", false},
        {"a hidden name", ".scan.pdf", {}, "scan.pdf", true},
        {"no extension", "scan", {{"scan", "x"}}, "scan (2)", true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        QTemporaryDir root;
        const QString scans = root.filePath(q("scans"));
        const QString photos = root.filePath(q("SATO写真"));
        ASSERT_TRUE(QDir().mkpath(scans));
        ASSERT_TRUE(QDir().mkpath(photos));
        for (const auto& [name, bytes] : c.folderFiles) {
            writeFile(photos + u'/' + q(name), bytes);
        }
        writeFile(scans + u'/' + q(c.source), scan);
        const koseki::KeptScan kept = koseki::keepScan(scans + u'/' + q(c.source), photos);
        EXPECT_EQ(kept.fileName, q(c.kept));
        EXPECT_EQ(kept.copied, c.copied);
        EXPECT_EQ(readFile(photos + u'/' + kept.fileName), scan);
        for (const auto& [name, bytes] : c.folderFiles) {
            EXPECT_EQ(readFile(photos + u'/' + q(name)), bytes) << name;
        }
        // QDir::Hidden makes hidden files count too, so a copy left under a dot name would show
        // here.
        EXPECT_EQ(QDir(photos).entryList(QDir::Files | QDir::Hidden).size(),
                  static_cast<qsizetype>(c.folderFiles.size()) + (c.copied ? 1 : 0));
    }
}

TEST(KosekiScan, AFileOfTheFolderIsUsedAsItIsAndAMissingFolderIsMade) {
    QTemporaryDir root;
    const QString photos = root.filePath(q("SATO写真"));
    // The photo folder does not exist yet, so the first keepScan has to create it.
    const koseki::KeptScan made = [&] {
        writeFile(root.filePath(q("a.jpg")), "jpeg");
        return koseki::keepScan(root.filePath(q("a.jpg")), photos);
    }();
    EXPECT_EQ(made.fileName, q("a.jpg"));
    EXPECT_TRUE(made.copied);
    // A source already inside the photo folder is used as it is, under the same name and without a
    // copy.
    const koseki::KeptScan there = koseki::keepScan(photos + q("/a.jpg"), photos);
    EXPECT_EQ(there.fileName, q("a.jpg"));
    EXPECT_FALSE(there.copied);
}

// Each case must throw a StoreError whose message contains the given text.
TEST(KosekiScan, RefusesWithAMessageNamingTheFileAndLeavesNothing) {
    QTemporaryDir root;
    writeFile(root.filePath(q("scan.pdf")), "pdf");
    // A file where the photo folder should be: the folder cannot be made.
    writeFile(root.filePath(q("blocked")), "not a folder");
    const struct {
        const char* what;
        QString source;
        QString folder;
        const char* says;
    } cases[] = {
        {"no such file", root.filePath(q("none.pdf")), root.filePath(q("photos")),
         "写しのファイル「"},
        {"a folder, not a file", root.path(), root.filePath(q("photos")), "写しのファイル「"},
        {"the folder cannot be made", root.filePath(q("scan.pdf")),
         root.filePath(q("blocked/写真")), "を作れないため"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        try {
            koseki::keepScan(c.source, c.folder);
            ADD_FAILURE() << "kept";
        } catch (const StoreError& error) {
            EXPECT_TRUE(error.message().contains(q(c.says))) << error.message().toStdString();
        }
    }
    // None of the failing calls may leave the photos folder behind, including the two that fail on
    // the source.
    EXPECT_FALSE(QFileInfo::exists(root.filePath(q("photos"))));
}

} // namespace
