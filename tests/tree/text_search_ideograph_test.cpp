// These cases mix ideographs (𠮷 above U+FFFF among them) with kana and Latin of the other
// width or kind, so that a value is found only through the fold and missed only when an
// ideograph differs in more than its form.
#include "family/person_search.h"
#include "store/family_file.h"
#include "store/records.h"
#include "support/qt_printers.h"
#include "support/temp_family.h"
#include "tree/text_search.h"

#include <gtest/gtest.h>

namespace {

QString q(const char* text) {
    return QString::fromUtf8(text);
}

TEST(TextSearchIdeographs, FindsMixedTextThroughTheFoldAndOnlyWithEveryIdeograph) {
    TempFamily family;
    using P = TempFamily::Person;
    const QString path = family.write(q("i.mdb"), {P{q("A0101"), q("𠮷田"), q("ｹﾞﾝ太")},
                                                   P{q("A0102"), q("吉田"), q("げん太")},
                                                   P{q("A0103"), q("山ﾉ内"), q("ｔａｒｏ")}});
    FamilyFile file = FamilyFile::open(path);
    Records records(file);
    const PersonSearch index = PersonSearch::build(records);
    const std::vector<std::pair<const char*, QStringList>> cases = {
        {"げん太", {"A0101", "A0102"}}, // half-width ｹﾞﾝ folds to げん
        {"ゲン太", {"A0101", "A0102"}},
        {"𠮷", {"A0101", "A0102"}}, // 𠮷 is another form of 吉, as names write it
        {"吉", {"A0101", "A0102"}},
        {"𠮷田ｹﾞﾝ", {"A0101", "A0102"}},
        {"山の内", {"A0103"}},
        {"山ノ内", {"A0103"}},
        {"山ノ外", {}},
        {"TARO", {"A0103"}},
        {"太", {"A0101", "A0102"}},
    };
    for (const auto& [query, expected] : cases) {
        SCOPED_TRACE(query);
        QStringList found;
        for (const text_search::Hit& hit :
             text_search::search(index, records, q(query), 10).listed) {
            found.append(hit.code);
        }
        EXPECT_EQ(found, expected);
    }
}

} // namespace
