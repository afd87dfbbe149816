// Where a person hangs, as copies compare it: the person his code is built on and the code
// around that person's, found through whichever codes have a holder.
#include "sync/person_state.h"

#include <QHash>
#include <gtest/gtest.h>

namespace {

QString q(const char* text) {
    return QString::fromUtf8(text);
}

struct PositionCase {
    const char* code;
    std::vector<std::pair<const char*, const char*>> holders; // code → 識別子
    const char* position;
    const char* anchorCode; // the code codeAt is given back; empty for the top person
};

TEST(PersonPosition, TheLongestCodeWithAHolderIsTheAnchor) {
    const std::vector<PositionCase> cases = {
        // The top person hangs on nobody.
        {"A01", {{"A01", "top"}}, "|A01", ""},
        {"A0103", {{"A01", "p"}}, "p|*03", "A01"},
        // The parent's code is held by nobody (cut short): the grandparent anchors.
        {"A010302", {{"A01", "g"}}, "g|*0302", "A01"},
        {"A010302", {{"A01", "g"}, {"A0103", "p"}}, "p|*02", "A0103"},
        // A wife of the main lineage hangs on her husband, not on his parent.
        {"BA0103_010101", {{"A01", "g"}, {"A0103", "h"}}, "h|B*_010101", "A0103"},
        // A member of a wife's family hangs on the member above; the wife herself is one.
        {"BA0103_0101", {{"A0103", "h"}, {"BA0103_01", "w"}}, "w|*01", "BA0103_01"},
        // A spouse in a sub lineage hangs on the member he married, whole code and all.
        {"KBA0103_0101", {{"BA0103_0101", "m"}, {"BA0103_01", "w"}}, "m|K*", "BA0103_0101"},
        // Nobody holds any code it is built on.
        {"A010302", {}, "|A010302", ""},
    };
    for (const PositionCase& c : cases) {
        QHash<QString, QString> holders;
        for (const auto& [code, uid] : c.holders) {
            holders.insert(q(code), q(uid));
        }
        const QString position = person_state::positionOf(
            q(c.code), [&](const QString& code) { return holders.value(code); });
        EXPECT_EQ(position, q(c.position)) << c.code;
        // The position names the code again on a copy that gives the anchor the same code.
        EXPECT_EQ(person_state::anchorOf(position), holders.value(q(c.anchorCode))) << c.code;
        EXPECT_EQ(person_state::codeAt(position, q(c.anchorCode)), std::optional(q(c.code)))
            << c.code;
    }
}

} // namespace
