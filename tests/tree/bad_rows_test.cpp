#include "family/person_search.h"
#include "store/family_file.h"
#include "store/records.h"
#include "support/qt_printers.h"
#include "support/temp_family.h"
#include "tree/app_state.h"
#include "tree/family_trees.h"
#include "tree/selection.h"
#include "tree/text_search.h"

#include <QCryptographicHash>
#include <QFile>
#include <gtest/gtest.h>

namespace {

QString q(const char* text) {
    return QString::fromUtf8(text);
}

QByteArray digest(const QString& path) {
    QFile file(path);
    file.open(QIODevice::ReadOnly);
    return QCryptographicHash::hash(file.readAll(), QCryptographicHash::Sha256);
}

QStringList allKeys(LineageTreeModel& tree, const QString& key = QString()) {
    QStringList keys;
    for (const QString& child : tree.childKeys(key)) {
        keys.append(child);
        keys += allKeys(tree, child);
    }
    return keys;
}

// Rows that older files, other tools or hand edits leave behind. Every main-lineage row has
// its names, so that showing the family has nothing to fill in.
void insertBadRows(FamilyFile& file) {
    const QString insert = q("INSERT INTO \"登録\" (\"当事者\", \"氏名(姓)\", \"名\", \"備考\", "
                             "\"連帯者(1)\", \"連帯者(1)名\") VALUES (?,?,?,?,?,?)");
    const QVariant none;
    const QString longCode = q("A01") + QString(q("01")).repeated(499);
    const std::vector<QVariantList> rows = {
        {q("A02"), q("佐藤"), q("二人目"), none, none, none},   // a second top person
        {none, q("番号なし"), q("行"), none, none, none},       // null code
        {q(""), q("空"), q("番号"), none, none, none},          // empty code
        {q("a0101"), q("小文字"), q("番号"), none, none, none}, // lower-case code
        {q("A0101"), q("佐藤"), q("一郎"), none, q("BA0101"), q("花子")},
        {q("A0101"), q("佐藤"), q("重複"), none, none, none}, // the same code again
        {q("A0103"), q("佐藤"), q("三郎"), none, none, none}, // child 02 missing
        {q("A0199"), q("佐藤"), q("九十九"), none, none, none},
        {q("chekA0104"), q("佐藤"), q("印つき"), none, none, none}, // an interrupted reorder
        {q("BA0101"), q("鈴木"), q("花子"), QString(1 << 20, QChar(u'長')), none, none},
        {q("A0105"), q("制御\x01\x1b[31m文字"), q("改\n行\t"), none, none, none},
        {longCode, q("長い"), q("番号"), none, none, none},
        {q("A0106"), q("リンク"), q("十"), none, q("QA0106"), q("名")}, // a letter no slot has
    };
    for (const QVariantList& row : rows) {
        file.execute(insert, row);
    }
    // A name that is not valid UTF-8, as another tool may have written it.
    file.execute(q("INSERT INTO \"登録\" (\"当事者\", \"氏名(姓)\", \"名\") "
                   "VALUES ('A0107', CAST(X'E4FF41C3' AS TEXT), 'x')"));
    for (int slot = 2; slot <= 9; ++slot) {
        file.execute(q("UPDATE \"登録\" SET \"連帯者(%1)\" = ?, \"連帯者(%1)名\" = ? "
                       "WHERE \"名\" = '一郎'")
                         .arg(slot),
                     {QStringLiteral("%1A0101").arg(QChar(u'A' + slot)), q("配偶者")});
    }
}

// Showing the family, clicking every person in both trees and searching never stop the
// program, and write nothing: the file is byte for byte what it was.
TEST(BadRows, AreShownClickedAndSearchedWithoutChangingTheFile) {
    TempFamily family;
    const QString path = family.write(q("bad.mdb"), {});
    {
        FamilyFile file = FamilyFile::open(path);
        file.execute(q("UPDATE \"登録\" SET \"氏名(姓)\" = '佐藤', \"名\" = '初代'"));
        insertBadRows(file);
    }
    const QByteArray before = digest(path);
    {
        FamilyFile file = FamilyFile::open(path);
        Records records(file);
        records.openRecords(Records::kTableSource);
        AppState state;
        state.familyName = q("bad");
        KinshipCache kinship;
        FamilyTrees trees(state, kinship);
        trees.setRecords(&records);
        trees.setUpDetailsTables();
        trees.buildMainTree();
        Selection selection(state, trees);
        const QStringList keys = allKeys(trees.tree(0));
        EXPECT_TRUE(keys.contains(q("A0199")));
        for (const QString& key : keys) {
            state.currentTree = kMainTree;
            selection.nodeClicked(kMainTree, key);
            for (const QString& subKey : allKeys(trees.tree(1))) {
                selection.nodeClicked(kSubTree, subKey);
            }
        }
        const PersonSearch index = PersonSearch::build(records);
        for (const char* query : {"佐藤", "ﾊﾅｺ", "長", "\x1b", "ー"}) {
            (void)text_search::search(index, records, q(query), 100);
        }
        // The remarks and "長い".
        EXPECT_EQ(text_search::search(index, records, q("長"), 100).total, 2);
    }
    EXPECT_EQ(digest(path), before);
}

} // namespace
