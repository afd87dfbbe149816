#pragma once

#include <QStringView>

// What a person's 没年月日 says of the person's life: the one rule by which every printout and
// export tells the dead from the living.
//
// Only a date ("1980/5/6", "昭和20年頃", "1945年月日不詳") or words that say the person died
// ("没", "死亡", "故", "逝去", "他界", "没年不詳") make a person dead. Words that say the person
// lives ("健在", "存命", "生存中") and a bare "-" for nothing given leave the person living, and
// so does any other text ("不明", "?", "生死不明"), which the family check lists: a person is
// never published as dead on a word nobody can be sure of.
namespace family {

enum class DeathText {
    Empty,   // nothing, or only a dash for nothing given
    Died,    // a date, or words that say the person died
    Living,  // words that say the person lives
    Unclear, // neither: taken as living until the dates of the family tell otherwise
};

DeathText readDeathText(QStringView text);

inline bool saysDied(QStringView deathText) {
    return readDeathText(deathText) == DeathText::Died;
}

} // namespace family
