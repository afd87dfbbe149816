/*
 * Maps a way of reaching a relative, counted in generations up and down, to its Japanese term and
 * reading, using one constant table that is scanned on each lookup. kinTerm queries the table up
 * to three times, first with the given sex and seniority, then with seniority set to Unknown, then
 * with both set to Unknown. So for each key, the row with Unknown sex and seniority is the last
 * resort. Nothing is cached. Row order matters only where two rows share all seven fields, because
 * the first one found wins.
 */
#include "family/relationship_terms.h"

#include <array>

namespace family {

namespace {

using enum KinRoute;
// Single letters keep each table row on one line: M, F and N stand for the sexes, and E, Y and U
// for the seniorities.
constexpr Sex M = Sex::Male;
constexpr Sex F = Sex::Female;
constexpr Sex N = Sex::Unknown;
constexpr Seniority E = Seniority::Elder;
constexpr Seniority Y = Seniority::Younger;
constexpr Seniority U = Seniority::Unknown;

// One table row. up2 and down2 are nonzero only in the BloodSpouseBlood row, where they count from
// the blood relative's spouse. The Spouse and FormerSpouse rows carry 0 in all four counts.
struct TermRow {
    KinRoute route;
    // Generations climbed from the asking person. In Blood rows, up plus down is the 親等, and it is
    // at most 6 in this table: (3, 3), はとこ, is six degrees. SpouseBlood and BloodSpouse rows stop
    // at a sum of 3.
    int up;
    // Generations descended from the common ancestor. Down 0 with up above 0 is a direct
    // ascendant, and up 0 is a descendant, as in (0, 4) for 玄孫.
    int down;
    int up2;
    int down2;
    Sex sex;
    // Elder or Younger appears only in rows whose term changes with age order (兄/弟, 伯/叔). Every
    // other row has Unknown, so a known seniority is matched there only by the second lookup.
    Seniority seniority;
    // Kept as UTF-8 literals and turned into QString only when a row is returned.
    const char* term;
    const char* reading;
};

// Rows with Unknown sex or seniority are the neutral forms, used when the fact is not known.
constexpr auto kTerms = std::to_array<TermRow>({
    // Blood relatives up to 6 degrees: ascendants, descendants and collaterals.
    {Blood, 1, 0, 0, 0, M, U, "父", "ちち"},
    {Blood, 1, 0, 0, 0, F, U, "母", "はは"},
    {Blood, 1, 0, 0, 0, N, U, "親", "おや"},
    {Blood, 2, 0, 0, 0, M, U, "祖父", "そふ"},
    {Blood, 2, 0, 0, 0, F, U, "祖母", "そぼ"},
    {Blood, 2, 0, 0, 0, N, U, "祖父母", "そふぼ"},
    {Blood, 3, 0, 0, 0, M, U, "曽祖父", "そうそふ"},
    {Blood, 3, 0, 0, 0, F, U, "曽祖母", "そうそぼ"},
    {Blood, 3, 0, 0, 0, N, U, "曽祖父母", "そうそふぼ"},
    {Blood, 4, 0, 0, 0, M, U, "高祖父", "こうそふ"},
    {Blood, 4, 0, 0, 0, F, U, "高祖母", "こうそぼ"},
    {Blood, 4, 0, 0, 0, N, U, "高祖父母", "こうそふぼ"},
    {Blood, 5, 0, 0, 0, N, U, "五世の祖", "ごせいのそ"},
    {Blood, 6, 0, 0, 0, N, U, "六世の祖", "ろくせいのそ"},
    {Blood, 0, 1, 0, 0, M, U, "息子", "むすこ"},
    {Blood, 0, 1, 0, 0, F, U, "娘", "むすめ"},
    {Blood, 0, 1, 0, 0, N, U, "子", "こ"},
    {Blood, 0, 2, 0, 0, N, U, "孫", "まご"},
    {Blood, 0, 3, 0, 0, N, U, "曽孫", "ひまご"},
    {Blood, 0, 4, 0, 0, N, U, "玄孫", "やしゃご"},
    {Blood, 0, 5, 0, 0, N, U, "来孫", "らいそん"},
    {Blood, 0, 6, 0, 0, N, U, "昆孫", "こんそん"},
    {Blood, 1, 1, 0, 0, M, E, "兄", "あに"},
    {Blood, 1, 1, 0, 0, M, Y, "弟", "おとうと"},
    {Blood, 1, 1, 0, 0, F, E, "姉", "あね"},
    {Blood, 1, 1, 0, 0, F, Y, "妹", "いもうと"},
    {Blood, 1, 1, 0, 0, M, U, "兄弟", "きょうだい"},
    {Blood, 1, 1, 0, 0, F, U, "姉妹", "しまい"},
    {Blood, 1, 1, 0, 0, N, U, "きょうだい", "きょうだい"},
    {Blood, 2, 1, 0, 0, M, E, "伯父", "おじ"},
    {Blood, 2, 1, 0, 0, M, Y, "叔父", "おじ"},
    {Blood, 2, 1, 0, 0, F, E, "伯母", "おば"},
    {Blood, 2, 1, 0, 0, F, Y, "叔母", "おば"},
    {Blood, 2, 1, 0, 0, M, U, "おじ", "おじ"},
    {Blood, 2, 1, 0, 0, F, U, "おば", "おば"},
    {Blood, 2, 1, 0, 0, N, U, "おじ・おば", "おじ・おば"},
    {Blood, 1, 2, 0, 0, M, U, "甥", "おい"},
    {Blood, 1, 2, 0, 0, F, U, "姪", "めい"},
    {Blood, 1, 2, 0, 0, N, U, "甥・姪", "おい・めい"},
    {Blood, 3, 1, 0, 0, M, E, "大伯父", "おおおじ"},
    {Blood, 3, 1, 0, 0, M, Y, "大叔父", "おおおじ"},
    {Blood, 3, 1, 0, 0, F, E, "大伯母", "おおおば"},
    {Blood, 3, 1, 0, 0, F, Y, "大叔母", "おおおば"},
    {Blood, 3, 1, 0, 0, M, U, "大おじ", "おおおじ"},
    {Blood, 3, 1, 0, 0, F, U, "大おば", "おおおば"},
    {Blood, 3, 1, 0, 0, N, U, "大おじ・大おば", "おおおじ・おおおば"},
    {Blood, 2, 2, 0, 0, M, E, "従兄", "いとこ"},
    {Blood, 2, 2, 0, 0, M, Y, "従弟", "いとこ"},
    {Blood, 2, 2, 0, 0, F, E, "従姉", "いとこ"},
    {Blood, 2, 2, 0, 0, F, Y, "従妹", "いとこ"},
    {Blood, 2, 2, 0, 0, N, U, "いとこ", "いとこ"},
    {Blood, 1, 3, 0, 0, M, U, "大甥", "おおおい"},
    {Blood, 1, 3, 0, 0, F, U, "大姪", "おおめい"},
    {Blood, 1, 3, 0, 0, N, U, "大甥・大姪", "おおおい・おおめい"},
    {Blood, 4, 1, 0, 0, N, U, "曽祖父母のきょうだい", "そうそふぼのきょうだい"},
    {Blood, 3, 2, 0, 0, M, E, "従伯父", "いとこおじ"},
    {Blood, 3, 2, 0, 0, M, Y, "従叔父", "いとこおじ"},
    {Blood, 3, 2, 0, 0, F, E, "従伯母", "いとこおば"},
    {Blood, 3, 2, 0, 0, F, Y, "従叔母", "いとこおば"},
    {Blood, 3, 2, 0, 0, M, U, "いとこおじ", "いとこおじ"},
    {Blood, 3, 2, 0, 0, F, U, "いとこおば", "いとこおば"},
    {Blood, 3, 2, 0, 0, N, U, "いとこおじ・いとこおば", "いとこおじ・いとこおば"},
    {Blood, 2, 3, 0, 0, M, U, "従甥", "いとこおい"},
    {Blood, 2, 3, 0, 0, F, U, "従姪", "いとこめい"},
    {Blood, 2, 3, 0, 0, N, U, "いとこの子", "いとこのこ"},
    {Blood, 1, 4, 0, 0, N, U, "きょうだいの曽孫", "きょうだいのひまご"},
    {Blood, 5, 1, 0, 0, N, U, "高祖父母のきょうだい", "こうそふぼのきょうだい"},
    {Blood, 4, 2, 0, 0, N, U, "祖父母のいとこ", "そふぼのいとこ"},
    {Blood, 3, 3, 0, 0, M, U, "再従兄弟", "はとこ"},
    {Blood, 3, 3, 0, 0, F, U, "再従姉妹", "はとこ"},
    {Blood, 3, 3, 0, 0, N, U, "はとこ", "はとこ"},
    {Blood, 2, 4, 0, 0, N, U, "いとこの孫", "いとこのまご"},
    {Blood, 1, 5, 0, 0, N, U, "きょうだいの玄孫", "きょうだいのやしゃご"},
    // Adoption makes blood kin in law; only the adoptive parent and child are named apart.
    {Adoption, 1, 0, 0, 0, M, U, "養父", "ようふ"},
    {Adoption, 1, 0, 0, 0, F, U, "養母", "ようぼ"},
    {Adoption, 1, 0, 0, 0, N, U, "養親", "ようしん"},
    {Adoption, 0, 1, 0, 0, F, U, "養女", "ようじょ"},
    {Adoption, 0, 1, 0, 0, N, U, "養子", "ようし"},
    // After 離縁 they are no kin; the former tie is still named.
    {FormerAdoption, 1, 0, 0, 0, M, U, "元養父", "もとようふ"},
    {FormerAdoption, 1, 0, 0, 0, F, U, "元養母", "もとようぼ"},
    {FormerAdoption, 1, 0, 0, 0, N, U, "元養親", "もとようしん"},
    {FormerAdoption, 0, 1, 0, 0, F, U, "元養女", "もとようじょ"},
    {FormerAdoption, 0, 1, 0, 0, N, U, "元養子", "もとようし"},
    {Spouse, 0, 0, 0, 0, M, U, "夫", "おっと"},
    {Spouse, 0, 0, 0, 0, F, U, "妻", "つま"},
    {Spouse, 0, 0, 0, 0, N, U, "配偶者", "はいぐうしゃ"},
    {FormerSpouse, 0, 0, 0, 0, M, U, "元夫", "もとおっと"},
    {FormerSpouse, 0, 0, 0, 0, F, U, "元妻", "もとつま"},
    {FormerSpouse, 0, 0, 0, 0, N, U, "元配偶者", "もとはいぐうしゃ"},
    // In-laws through one's spouse, up to 3 degrees; seniority against the spouse's own
    // generation, as for blood kin.
    {SpouseBlood, 1, 0, 0, 0, M, U, "義父", "ぎふ"},
    {SpouseBlood, 1, 0, 0, 0, F, U, "義母", "ぎぼ"},
    {SpouseBlood, 1, 0, 0, 0, N, U, "義父母", "ぎふぼ"},
    {SpouseBlood, 2, 0, 0, 0, M, U, "義祖父", "ぎそふ"},
    {SpouseBlood, 2, 0, 0, 0, F, U, "義祖母", "ぎそぼ"},
    {SpouseBlood, 2, 0, 0, 0, N, U, "義祖父母", "ぎそふぼ"},
    {SpouseBlood, 3, 0, 0, 0, M, U, "義曽祖父", "ぎそうそふ"},
    {SpouseBlood, 3, 0, 0, 0, F, U, "義曽祖母", "ぎそうそぼ"},
    {SpouseBlood, 3, 0, 0, 0, N, U, "義曽祖父母", "ぎそうそふぼ"},
    {SpouseBlood, 0, 1, 0, 0, N, U, "継子", "けいし"},
    {SpouseBlood, 0, 2, 0, 0, N, U, "配偶者の孫", "はいぐうしゃのまご"},
    {SpouseBlood, 0, 3, 0, 0, N, U, "配偶者の曽孫", "はいぐうしゃのひまご"},
    {SpouseBlood, 1, 1, 0, 0, M, E, "義兄", "ぎけい"},
    {SpouseBlood, 1, 1, 0, 0, M, Y, "義弟", "ぎてい"},
    {SpouseBlood, 1, 1, 0, 0, F, E, "義姉", "ぎし"},
    {SpouseBlood, 1, 1, 0, 0, F, Y, "義妹", "ぎまい"},
    {SpouseBlood, 1, 1, 0, 0, M, U, "義兄弟", "ぎきょうだい"},
    {SpouseBlood, 1, 1, 0, 0, F, U, "義姉妹", "ぎしまい"},
    {SpouseBlood, 1, 1, 0, 0, N, U, "義きょうだい", "ぎきょうだい"},
    {SpouseBlood, 2, 1, 0, 0, M, E, "義理の伯父", "ぎりのおじ"},
    {SpouseBlood, 2, 1, 0, 0, M, Y, "義理の叔父", "ぎりのおじ"},
    {SpouseBlood, 2, 1, 0, 0, F, E, "義理の伯母", "ぎりのおば"},
    {SpouseBlood, 2, 1, 0, 0, F, Y, "義理の叔母", "ぎりのおば"},
    {SpouseBlood, 2, 1, 0, 0, M, U, "義理のおじ", "ぎりのおじ"},
    {SpouseBlood, 2, 1, 0, 0, F, U, "義理のおば", "ぎりのおば"},
    {SpouseBlood, 2, 1, 0, 0, N, U, "義理のおじ・おば", "ぎりのおじ・おば"},
    {SpouseBlood, 1, 2, 0, 0, M, U, "義理の甥", "ぎりのおい"},
    {SpouseBlood, 1, 2, 0, 0, F, U, "義理の姪", "ぎりのめい"},
    {SpouseBlood, 1, 2, 0, 0, N, U, "義理の甥・姪", "ぎりのおい・めい"},
    // In-laws through a blood relative's spouse, up to 3 degrees; seniority is the blood
    // relative's (an elder sister's husband is 義兄).
    {BloodSpouse, 1, 0, 0, 0, M, U, "継父", "けいふ"},
    {BloodSpouse, 1, 0, 0, 0, F, U, "継母", "けいぼ"},
    {BloodSpouse, 1, 0, 0, 0, N, U, "継親", "けいしん"},
    {BloodSpouse, 2, 0, 0, 0, M, U, "継祖父", "けいそふ"},
    {BloodSpouse, 2, 0, 0, 0, F, U, "継祖母", "けいそぼ"},
    {BloodSpouse, 2, 0, 0, 0, N, U, "祖父母の配偶者", "そふぼのはいぐうしゃ"},
    {BloodSpouse, 3, 0, 0, 0, N, U, "曽祖父母の配偶者", "そうそふぼのはいぐうしゃ"},
    {BloodSpouse, 0, 1, 0, 0, M, U, "婿", "むこ"},
    {BloodSpouse, 0, 1, 0, 0, F, U, "嫁", "よめ"},
    {BloodSpouse, 0, 1, 0, 0, N, U, "子の配偶者", "このはいぐうしゃ"},
    {BloodSpouse, 0, 2, 0, 0, M, U, "孫婿", "まごむこ"},
    {BloodSpouse, 0, 2, 0, 0, F, U, "孫嫁", "まごよめ"},
    {BloodSpouse, 0, 2, 0, 0, N, U, "孫の配偶者", "まごのはいぐうしゃ"},
    {BloodSpouse, 0, 3, 0, 0, M, U, "曽孫の夫", "ひまごのおっと"},
    {BloodSpouse, 0, 3, 0, 0, F, U, "曽孫の妻", "ひまごのつま"},
    {BloodSpouse, 0, 3, 0, 0, N, U, "曽孫の配偶者", "ひまごのはいぐうしゃ"},
    {BloodSpouse, 1, 1, 0, 0, M, E, "義兄", "ぎけい"},
    {BloodSpouse, 1, 1, 0, 0, M, Y, "義弟", "ぎてい"},
    {BloodSpouse, 1, 1, 0, 0, F, E, "義姉", "ぎし"},
    {BloodSpouse, 1, 1, 0, 0, F, Y, "義妹", "ぎまい"},
    {BloodSpouse, 1, 1, 0, 0, M, U, "きょうだいの夫", "きょうだいのおっと"},
    {BloodSpouse, 1, 1, 0, 0, F, U, "きょうだいの妻", "きょうだいのつま"},
    {BloodSpouse, 1, 1, 0, 0, N, U, "きょうだいの配偶者", "きょうだいのはいぐうしゃ"},
    {BloodSpouse, 2, 1, 0, 0, M, E, "伯父", "おじ"},
    {BloodSpouse, 2, 1, 0, 0, M, Y, "叔父", "おじ"},
    {BloodSpouse, 2, 1, 0, 0, F, E, "伯母", "おば"},
    {BloodSpouse, 2, 1, 0, 0, F, Y, "叔母", "おば"},
    {BloodSpouse, 2, 1, 0, 0, M, U, "おじ", "おじ"},
    {BloodSpouse, 2, 1, 0, 0, F, U, "おば", "おば"},
    {BloodSpouse, 2, 1, 0, 0, N, U, "おじ・おばの配偶者", "おじ・おばのはいぐうしゃ"},
    {BloodSpouse, 1, 2, 0, 0, M, U, "姪の夫", "めいのおっと"},
    {BloodSpouse, 1, 2, 0, 0, F, U, "甥の妻", "おいのつま"},
    {BloodSpouse, 1, 2, 0, 0, N, U, "甥・姪の配偶者", "おい・めいのはいぐうしゃ"},
    // Related by marriage on both sides, which makes no kin. 相婿 and 相嫁 name only the
    // husbands of two sisters and the wives of two brothers: the sex is of both married ones.
    {SpouseBloodSpouse, 1, 1, 0, 0, M, U, "相婿", "あいむこ"},
    {SpouseBloodSpouse, 1, 1, 0, 0, F, U, "相嫁", "あいよめ"},
    {BloodSpouseBlood, 0, 1, 1, 0, N, U, "相舅", "あいやけ"},
});

// Walks the table front to back and returns the first row that equals the query on all seven
// fields, or nullptr. The pointer is into a namespace-scope constexpr array, so it stays valid for
// the program's life.
const TermRow* find(KinRoute route, int up, int down, int up2, int down2, Sex sex,
                    Seniority seniority) {
    for (const TermRow& row : kTerms) {
        if (row.route == route && row.up == up && row.down == down && row.up2 == up2 &&
            row.down2 == down2 && row.sex == sex && row.seniority == seniority) {
            return &row;
        }
    }
    return nullptr;
}

} // namespace

// For example, Blood (2, 1), Male, Elder finds 伯父 on the first try, and Male with Unknown
// seniority finds おじ on the first try as well. Unknown sex with Elder misses once, then finds
// おじ・おば.
std::optional<KinTerm> kinTerm(KinRoute route, int up, int down, Sex sex, Seniority seniority,
                               int up2, int down2) {
    // find takes up2 and down2 before sex and seniority, unlike this function's own parameter
    // order.
    const TermRow* row = find(route, up, down, up2, down2, sex, seniority);
    if (row == nullptr) {
        // The second try keeps the sex. Blood (0, 1), Male, Elder has no row of its own, so it
        // lands on 息子.
        row = find(route, up, down, up2, down2, sex, Seniority::Unknown);
    }
    if (row == nullptr) {
        // The third try drops the sex as well. This covers terms the table names only neutrally: a
        // male adopted child gets 養子, and a granddaughter gets 孫.
        row = find(route, up, down, up2, down2, Sex::Unknown, Seniority::Unknown);
    }
    if (row == nullptr) {
        // No row matches at any precision, as for Blood (7, 0) or SpouseBlood (3, 1).
        return std::nullopt;
    }
    // Builds fresh QStrings from the row's UTF-8 literals on each call.
    return KinTerm{QString::fromUtf8(row->term), QString::fromUtf8(row->reading)};
}

} // namespace family
