#pragma once

#include <QString>
#include <array>
#include <optional>

// The lineage code grammar: two characters per generation, "A…" for the main lineage,
// spouse letter + principal's code (+ "_010101" in the main lineage) for spouses.
namespace lineage {

inline constexpr int kMaxChildren = 99;
inline constexpr int kSpouseSlots = 9;

// Keys of the two tree roots; no person row may use them.
inline const QString kMainRootKey = QStringLiteral("G_0");
inline const QString kSubRootKey = QStringLiteral("G_1");

// Entry 1 is the main-lineage letter, entry n + 1 the spouse letter of slot n in the main
// lineage, entry n + 10 the spouse letter of slot n in a sub lineage. Entry 0 is unused.
inline constexpr std::array<char, 20> spouseLetters = {'\0', 'A', 'B', 'C', 'D', 'E', 'F', 'G',
                                                       'H',  'I', 'J', 'K', 'L', 'N', 'M', 'P',
                                                       'Q',  'R', 'S', 'T'};

// The first len - 2 characters when the code is longer than three; none otherwise
// (the node hangs under a tree root).
std::optional<QString> parentCode(const QString& code);

// The part before the first "_"; the whole code when there is none.
QString familyPrefix(const QString& code);

// Parent code followed by n in two digits; none when n is outside 1..99.
std::optional<QString> childCode(const QString& parent, int n);

// Spouse n (1..9) of a principal; none when n is outside 1..9.
std::optional<QString> spouseCode(const QString& principal, int slot, bool principalInSubLineage);

// Main-lineage person: starts with "A" and holds no "_".
bool isMainLineage(const QString& code);

// A code lies below another when it contains it anywhere.
inline bool liesBelow(const QString& code, const QString& ancestor) {
    return code.contains(ancestor);
}

} // namespace lineage
