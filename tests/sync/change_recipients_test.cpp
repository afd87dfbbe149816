// A family exchanging change files with two copies: each copy named gets what it was not sent
// yet, whichever was written for first; the copies are offered back by name.
#include "store/change_log_tables.h"
#include "store/family_file.h"
#include "store/records.h"
#include "support/qt_printers.h"
#include "support/temp_family.h"
#include "sync/change_file.h"
#include "sync/change_log.h"
#include "sync/merge.h"
#include "tree/command_step.h"
#include "tree/open_family.h"
#include "tree/overwrite_save.h"

#include <QFile>
#include <gtest/gtest.h>

namespace {

QString q(const char* text) {
    return QString::fromUtf8(text);
}

class ChangeRecipients : public ::testing::Test {
protected:
    void SetUp() override {
        family_sync::Author::setCurrent({q("佐藤 一郎"), q("installation-a")});
        const QString a = family.writeRows(
            q("a.mdb"), {{q("A01"), q("佐藤"), q("太郎")}, {q("A0101"), q("佐藤"), q("一郎")}});
        OpenFamily(a).records(); // every person's 識別子, the same in every copy
        ASSERT_TRUE(QFile::copy(a, family.folder() + q("b.mdb")));
        copyA = std::make_unique<OpenFamily>(a);
    }
    void TearDown() override { family_sync::Author::setCurrent({}); }

    void remark(OpenFamily& copy, const QString& text) {
        runAsStep(copy.records(), StepName{q("上書登録"), {}, {}}, [&] {
            saveEdits(copy.records(), {PersonEdit{q("A0101"), {{Column::Remarks, text}}}});
        });
    }
    // The number of batches in a file written from copy A for `target`.
    int written(const change_file::ExportTarget& target) {
        const QString path = family.folder() + QStringLiteral("out%1.jsonl").arg(++files);
        const int count = change_file::exportTo(copyA->records().file(), path, target);
        const QString id = change_log_tables::familyId(copyA->records().file());
        EXPECT_EQ(change_file::readFile(path, id).size(), static_cast<size_t>(count));
        return count;
    }
    QStringList offered() {
        QStringList names;
        for (const change_file::Recipient& recipient :
             change_file::recipients(copyA->records().file())) {
            names.append(recipient.name);
        }
        return names;
    }

    TempFamily family;
    std::unique_ptr<OpenFamily> copyA;
    int files = 0;
};

TEST_F(ChangeRecipients, EachCopyGetsWhatItWasNotSentYet) {
    struct Step {
        const char* edit; // a remark typed on copy A first, or none
        const char* recipient;
        bool all;
        int batches;
    };
    const Step steps[] = {
        {"大工", "花子", false, 1},
        // A file for a second copy still carries the change the first one was sent.
        {nullptr, "次郎", false, 1},
        {nullptr, "花子", false, 0},
        {"棟梁", "花子", false, 1},
        {nullptr, "次郎", false, 1},
        // A name is taken as typed but for its spaces.
        {nullptr, "  花子 ", false, 0},
        // A copy named for the first time, and one that lost its file, get everything.
        {nullptr, "三郎", false, 2},
        {nullptr, "花子", true, 2},
        {nullptr, "花子", false, 0},
        // Files without a name share their own mark.
        {nullptr, "", false, 2},
        {nullptr, "", false, 0},
    };
    for (const Step& step : steps) {
        SCOPED_TRACE(std::string(step.recipient) + (step.edit ? step.edit : ""));
        if (step.edit) {
            remark(*copyA, q(step.edit));
        }
        EXPECT_EQ(written({q(step.recipient), step.all}), step.batches);
    }
    const QStringList names = offered();
    EXPECT_EQ(names.size(), 3) << names.join(u',').toStdString();
    for (const char* name : {"花子", "次郎", "三郎"}) {
        EXPECT_TRUE(names.contains(q(name))) << name;
    }
}

TEST_F(ChangeRecipients, TheMostRecentComesFirstAndAuthorsTakenInAreOffered) {
    remark(*copyA, q("大工"));
    written({q("花子"), false});
    written({q("次郎"), false});
    EXPECT_EQ(offered(), (QStringList{q("次郎"), q("花子")}));
    written({q("花子"), false});
    EXPECT_EQ(offered(), (QStringList{q("花子"), q("次郎")}));

    // Changes taken in from a cousin's copy offer her name, after the copies written for.
    family_sync::Author::setCurrent({q("鈴木 春子"), q("installation-b")});
    {
        OpenFamily copyB(family.folder() + q("b.mdb"));
        remark(copyB, q("漁師"));
        const QString path = family.folder() + q("from-b.jsonl");
        change_file::exportTo(copyB.records().file(), path, {q("佐藤 一郎"), false});
        family_sync::Author::setCurrent({q("佐藤 一郎"), q("installation-a")});
        merge::apply(
            copyA->records(), *copyA->changeLog(),
            change_file::readFile(path, change_log_tables::familyId(copyA->records().file())));
    }
    EXPECT_EQ(offered(), (QStringList{q("花子"), q("次郎"), q("鈴木 春子")}));
    written({q("鈴木 春子"), false});
    EXPECT_EQ(offered().first(), q("鈴木 春子"));
    EXPECT_EQ(offered().size(), 3);
}

} // namespace
