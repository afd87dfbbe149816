#pragma once

#include "store/input_limits.h"

#include <QString>
#include <QStringView>
#include <array>
#include <optional>

// The lineage code grammar: two characters per generation, "A…" for the main lineage,
// spouse letter + principal's code (+ "_010101" in the main lineage) for spouses.
namespace lineage {

inline constexpr int kMaxChildren = 99;
inline constexpr int kSpouseSlots = 9;
// The longest code (store/input_limits.h says why). No code longer is ever made: childCode and
// spouseCode refuse to, so every command and import that lengthens codes stops at it, and the
// family check lists longer ones that came from elsewhere.
inline constexpr int kMaxCodeLength = input_limits::kMaxCodeLength;

// Left in front of a code by a reorder of an older program version that was cut short.
inline const QString kReorderMarker = QStringLiteral("chek");

// Keys of the two tree roots; no person row may use them.
inline const QString kMainRootKey = QStringLiteral("G_0");
inline const QString kSubRootKey = QStringLiteral("G_1");

// Entry 1 is the main-lineage letter, entry n + 1 the spouse letter of slot n in the main
// lineage, entry n + 10 the spouse letter of slot n in a sub lineage. Entry 0 is unused.
inline constexpr std::array<char, 20> spouseLetters = {'\0', 'A', 'B', 'C', 'D', 'E', 'F',
                                                       'G',  'H', 'I', 'J', 'K', 'L', 'N',
                                                       'M',  'P', 'Q', 'R', 'S', 'T'};

// The first len - 2 characters when the code is longer than three; none otherwise
// (the node hangs under a tree root).
std::optional<QString> parentCode(const QString& code);

// The part before the first "_"; the whole code when there is none.
QString familyPrefix(const QString& code);

// Whether the code is no longer than kMaxCodeLength.
bool fitsLength(QStringView code);

// Parent code followed by n in two digits; none when n is outside 1..99 or the code would be
// longer than kMaxCodeLength.
std::optional<QString> childCode(const QString& parent, int n);

// Spouse n (1..9) of a principal; none when n is outside 1..9 or the code would be longer than
// kMaxCodeLength.
std::optional<QString> spouseCode(const QString& principal, int slot, bool principalInSubLineage);

// Main-lineage person: starts with "A" and holds no "_".
bool isMainLineage(const QString& code);

// Whether the code follows the grammar: a main-lineage code ("A" and pairs of digits, the
// top person at most three characters), a member of a spouse's family (a letter "B".."J",
// a main-lineage code, "_" and pairs of digits) or a spouse of such a member (a letter
// "K".."T" in front of a member's code).
bool isWellFormed(const QString& code);

// Whether `code` is `person` or lies below it: a descendant, a spouse of any of them, or a
// member of such a spouse's family (or that member's spouse). The person's code must stand
// right after the code's spouse letters and be followed by the end, "_" or a further
// generation; "A0101" is not below "A010" and "KBA01_010102" is not below "KBA01_0101".
bool isInSubtree(const QString& code, const QString& person);

// Where `person` stands inside `code` when `code` lies below it: the number of spouse
// letters in front of it; none otherwise.
std::optional<qsizetype> subtreeOffset(const QString& code, const QString& person);

// Whether `code` belongs to the family whose key is `familyKey` (a spouse letter, the
// principal's code and "_", e.g. "BA0102_"): a member, or a member's spouse.
bool isInFamily(const QString& code, const QString& familyKey);

} // namespace lineage
