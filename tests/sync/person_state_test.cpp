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

const std::vector<PositionCase>& positionCases() {
    static const std::vector<PositionCase> cases = {
        // The top person hangs on nobody.
        {"A01", {{"A01", "top"}}, "|A01", ""},
        {"A0103", {{"A01", "p"}}, "p|*03", "A01"},
        // The same place on the same person after his code changed.
        {"A0203", {{"A02", "p"}}, "p|*03", "A02"},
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
    return cases;
}

QHash<QString, QString> holdersOf(const PositionCase& c) {
    QHash<QString, QString> holders;
    for (const auto& [code, uid] : c.holders) {
        holders.insert(q(code), q(uid));
    }
    return holders;
}

TEST(PersonPosition, TheLongestCodeWithAHolderIsTheAnchor) {
    for (const PositionCase& c : positionCases()) {
        const QHash<QString, QString> holders = holdersOf(c);
        const QString position = person_state::positionOf(
            q(c.code), [&](const QString& code) { return holders.value(code); });
        EXPECT_EQ(position, q(c.position)) << c.code;
        // The position names the code again on a copy that gives the anchor the same code.
        EXPECT_EQ(person_state::anchorOf(position), holders.value(q(c.anchorCode))) << c.code;
        EXPECT_EQ(person_state::codeAt(position, q(c.anchorCode)), std::optional(q(c.code)))
            << c.code;
    }
}

TEST(PersonPosition, TwoCodesHaveTheSamePositionExactlyWhenTheirPositionsAreEqual) {
    // Every case against every other, each code with its own holders, and against itself
    // with the anchor held by another person.
    for (const PositionCase& a : positionCases()) {
        for (const PositionCase& b : positionCases()) {
            for (const bool renamed : {false, true}) {
                const QHash<QString, QString> holdersA = holdersOf(a);
                QHash<QString, QString> holdersB = holdersOf(b);
                if (renamed) {
                    for (auto it = holdersB.begin(); it != holdersB.end(); ++it) {
                        *it += q("'");
                    }
                }
                const auto uidsA = [&](const QString& code) { return holdersA.value(code); };
                const auto uidsB = [&](const QString& code) { return holdersB.value(code); };
                const person_state::Anchor anchorA = person_state::anchorIn(q(a.code), uidsA);
                const person_state::Anchor anchorB = person_state::anchorIn(q(b.code), uidsB);
                EXPECT_EQ(person_state::positionOf(q(a.code), anchorA),
                          person_state::positionOf(q(a.code), uidsA));
                EXPECT_EQ(person_state::samePosition(q(a.code), anchorA, q(b.code), anchorB),
                          person_state::positionOf(q(a.code), uidsA) ==
                              person_state::positionOf(q(b.code), uidsB))
                    << a.code << " " << b.code << " " << renamed;
            }
        }
    }
}

} // namespace
