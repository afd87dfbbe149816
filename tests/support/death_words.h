#pragma once

#include <array>

// Texts people write in the death column of a person who lives, each of which once made the
// person count as dead, so that every protected printout and export showed the person's birth,
// address, telephone, remarks and photo. Every output that protects the living is tried with
// each of them.
inline constexpr std::array<const char*, 7> kLivingDeathTexts = {
    "健在", "存命", "生存中", "-", "不明", "？", "生死不明",
};
