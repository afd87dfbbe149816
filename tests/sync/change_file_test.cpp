// Change files from elsewhere: a bad one is refused with a message naming its line, and the
// family stays exactly as it was.
#include "store/change_log_tables.h"
#include "store/family_file.h"
#include "store/records.h"
#include "store/store_error.h"
#include "support/qt_printers.h"
#include "support/temp_family.h"
#include "sync/change_file.h"
#include "sync/merge.h"
#include "tree/command_step.h"
#include "tree/open_family.h"
#include "tree/overwrite_save.h"

#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <functional>
#include <gtest/gtest.h>

namespace {

QString q(const char* text) {
    return QString::fromUtf8(text);
}

// Every row and every log row of the family, to tell that nothing changed.
QStringList everything(FamilyFile& file) {
    QStringList out;
    for (const char* table : {"登録", "変更バッチ", "変更", "食い違い", "家系情報"}) {
        int columns = 0;
        FamilyFile::Statement info(file, q("PRAGMA table_info(\"%1\")").arg(q(table)));
        while (info.step()) {
            ++columns;
        }
        FamilyFile::Statement select(file, q("SELECT * FROM \"%1\" ORDER BY rowid").arg(q(table)));
        while (select.step()) {
            QStringList row;
            for (int c = 0; c < columns; ++c) {
                row.append(select.column(c).isNull() ? q("<null>") : select.column(c).toString());
            }
            out.append(q(table) + q(":") + row.join(u'|'));
        }
    }
    return out;
}

QList<QByteArray> linesOf(const QByteArray& text) {
    QList<QByteArray> lines = text.split('\n');
    // The split gives one more, empty, piece after a final line end, so the text must end with a
    // line end or its real last line is lost.
    lines.removeLast(); // after the last line end
    return lines;
}

QByteArray joined(const QList<QByteArray>& lines) {
    // Every line gets a line end, the last too, so joined(linesOf(t)) gives t back.
    QByteArray text;
    for (const QByteArray& line : lines) {
        text += line + '\n';
    }
    return text;
}

QByteArray withField(const QByteArray& line, const char* key, const QJsonValue& value) {
    // Adds or overwrites one field and writes the line compactly again; the other fields keep
    // their values, though not necessarily their order.
    QJsonObject object = QJsonDocument::fromJson(line).object();
    object.insert(q(key), value);
    return QJsonDocument(object).toJson(QJsonDocument::Compact);
}

class BadChangeFiles : public ::testing::Test {
protected:
    void SetUp() override {
        const QString a = family.writeRows(
            q("a.mdb"), {{q("A01"), q("佐藤"), q("太郎")}, {q("A0101"), q("佐藤"), q("一郎")}});
        OpenFamily(a).records(); // every person's 識別子, the same in both copies
        // b is copied before the edits below, so it shares every 識別子 and the family id but holds
        // none of the batches.
        ASSERT_TRUE(QFile::copy(a, family.folder() + q("b.mdb")));
        OpenFamily copyA(a);
        // Two steps give two batches: the first sets remarks and address from empty, two changes;
        // the second changes only the remarks, since the address is already 東京.
        for (const char* remark : {"大工", "棟梁"}) {
            runAsStep(copyA.records(), StepName{q("上書登録"), {}, {}}, [&] {
                saveEdits(copyA.records(), {PersonEdit{q("A0101"),
                                                       {{Column::Remarks, q(remark)},
                                                        {Column::Address, q("東京")}}}});
            });
        }
        familyId = change_log_tables::familyId(copyA.records().file());
        good = change_file::text(familyId,
                                 change_file::batchesAfter(copyA.records().file(), 0, nullptr));
        // copyA closes when SetUp returns; only b stays open for the tests.
        copyB = std::make_unique<OpenFamily>(family.folder() + q("b.mdb"));
    }

    TempFamily family;
    QString familyId;
    QByteArray good; // batch 1: two changes, batch 2: one change; then the last line
    std::unique_ptr<OpenFamily> copyB;
};

TEST_F(BadChangeFiles, AreRefusedNamingTheLineAndChangeNothing) {
    ASSERT_EQ(linesOf(good).size(), 4);
    const QString otherPerson = q("00000000-0000-4000-8000-000000000001");
    const struct Case {
        const char* name;
        std::function<QByteArray(QList<QByteArray>)> make;
        const char* message;
    } cases[] = {
        {"cut at a line end",
         [](QList<QByteArray> l) {
             l.removeLast();
             return joined(l);
         },
         "4 行目: ファイルが途中で切れています"},
        {"cut inside a line",
         [](QList<QByteArray> l) { return joined(l.mid(0, 2)) + l[2].left(20); },
         "3 行目: ファイルが途中で切れています"},
        {"not JSON",
         [](QList<QByteArray> l) {
             l[1] = "{\"format\":1,";
             return joined(l);
         },
         "2 行目: 読み取れません"},
        {"an old format version",
         [](QList<QByteArray> l) {
             l[0] = withField(l[0], "format", 0);
             return joined(l);
         },
         "1 行目: 形式の版 0 には対応していません"},
        {"another family",
         [](QList<QByteArray> l) {
             // Every line gets the other family id, so reading stops at the first.
             for (QByteArray& line : l) {
                 line = withField(line, "family", q("00000000-0000-4000-8000-00000000000f"));
             }
             return joined(l);
         },
         "1 行目: 別の家系図の変更です"},
        {"a line of a batch with another author",
         [](QList<QByteArray> l) {
             l[1] = withField(l[1], "author", q("誰か"));
             return joined(l);
         },
         "2 行目: 同じ変更の前の行と、作成者・日時・操作が違います"},
        {"a change left out",
         [](QList<QByteArray> l) {
             l.removeAt(1);
             return joined(l);
         },
         "3 行目: 変更の数が最後の行の記録と合いません"},
        {"lines after the last",
         [](QList<QByteArray> l) {
             l.append(l[0]);
             return joined(l);
         },
         "5 行目: 最後の行の後にも行があります"},
        {"an unknown column",
         [](QList<QByteArray> l) {
             l[2] = withField(l[2], "column", q("血液型"));
             return joined(l);
         },
         "3 行目: 項目「血液型」はこの家系図にありません"},
        {"a mistyped value",
         [](QList<QByteArray> l) {
             // 7 is a JSON number where text or null is expected.
             l[2] = withField(l[2], "after", 7);
             return joined(l);
         },
         "3 行目: 「after」は文字列か null でなければなりません"},
        {"a line too long",
         [](QList<QByteArray> l) {
             l[2] = withField(l[2], "after", QString(70 * 1024, QLatin1Char('x')));
             return joined(l);
         },
         "3 行目: 行が長すぎます"},
        {"a person this family never had",
         [&](QList<QByteArray> l) {
             // A 識別子 that neither copy holds.
             l[2] = withField(l[2], "person", otherPerson);
             return joined(l);
         },
         "3 行目: 人物 00000000-0000-4000-8000-000000000001 はこの家系図にいません"},
    };
    // Taken once: every refused case must leave b exactly like this, with nothing to undo.
    const QStringList before = everything(copyB->records().file());
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // One path for all cases; Truncate makes each case start from an empty file.
        const QString path = family.folder() + q("bad.jsonl");
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        file.write(c.make(linesOf(good)));
        file.close();
        try {
            merge::apply(copyB->records(), *copyB->changeLog(),
                         change_file::readFile(path, familyId));
            // Reached only if apply accepted the file.
            ADD_FAILURE() << "taken";
        } catch (const StoreError& error) {
            EXPECT_TRUE(error.message().contains(q(c.message))) << error.message().toStdString();
        }
        EXPECT_EQ(everything(copyB->records().file()), before);
        EXPECT_FALSE(copyB->history().canUndo());
    }
}

TEST_F(BadChangeFiles, AHugeFileIsRefusedBeforeItIsRead) {
    const QString path = family.folder() + q("huge.jsonl");
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    // Only the length is set, so readFile must refuse the file by its size alone.
    ASSERT_TRUE(file.resize(qint64(257) * 1024 * 1024)); // sparse: nothing is written
    file.close();
    try {
        change_file::readFile(path, familyId);
        ADD_FAILURE() << "read";
    } catch (const StoreError& error) {
        EXPECT_TRUE(error.message().contains(q("大きすぎます"))) << error.message().toStdString();
    }
}

TEST_F(BadChangeFiles, ABatchThatDiffersFromTheOneHeldUnderItsIdIsForged) {
    merge::apply(copyB->records(), *copyB->changeLog(), change_file::read(good, familyId));
    const QStringList before = everything(copyB->records().file());
    QList<QByteArray> lines = linesOf(good);
    lines[2] = withField(lines[2], "after", q("別の値"));
    try {
        merge::apply(copyB->records(), *copyB->changeLog(),
                     change_file::read(joined(lines), familyId));
        ADD_FAILURE() << "taken";
    } catch (const StoreError& error) {
        EXPECT_TRUE(error.message().contains(q("3 行目: 変更"))) << error.message().toStdString();
        EXPECT_TRUE(error.message().contains(q("内容が違います")));
    }
    // The forged file is refused as a whole, and b keeps exactly what the first apply gave it.
    EXPECT_EQ(everything(copyB->records().file()), before);
}

} // namespace
