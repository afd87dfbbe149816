/*
 * Builds and checks lineage codes as plain strings, keeping no state. childCode and spouseCode
 * lengthen a code and refuse anything past kMaxCodeLength, and parentCode strips the last
 * generation. isWellFormed checks the grammar through the local main-code and member-code tests.
 * subtreeOffset and isInFamily scan each position of the code's leading capitals, so a person or
 * family key is found behind any number of spouse letters.
 */
#include "store/lineage_codes.h"

#include <algorithm>

namespace lineage {

std::optional<QString> parentCode(const QString& code) {
    // Three characters or fewer, as "A01", is a top person; "A0102" gives "A01".
    if (code.size() <= 3) {
        return std::nullopt;
    }
    return code.left(code.size() - 2);
}

QString familyPrefix(const QString& code) {
    const qsizetype underscore = code.indexOf(QLatin1Char('_'));
    return underscore < 0 ? code : code.left(underscore);
}

bool fitsLength(QStringView code) {
    return code.size() <= kMaxCodeLength;
}

std::optional<QString> childCode(const QString& parent, int n) {
    // The length is checked before building, so a parent already at the limit gets no children; n
    // = 3 under "A01" gives "A0103".
    if (n < 1 || n > kMaxChildren || parent.size() + 2 > kMaxCodeLength) {
        return std::nullopt;
    }
    return parent + QStringLiteral("%1").arg(n, 2, 10, QLatin1Char('0'));
}

std::optional<QString> spouseCode(const QString& principal, int slot, bool principalInSubLineage) {
    if (slot < 1 || slot > kSpouseSlots) {
        return std::nullopt;
    }
    // Slot 1 of "A0102" gives "BA0102_010101" in the main lineage and "KA0102" in a sub lineage;
    // the limit is checked on the built result.
    const QString code = principalInSubLineage ? QLatin1Char(spouseLetters[slot + 10]) + principal
                                               : QLatin1Char(spouseLetters[slot + 1]) + principal +
                                                     QStringLiteral("_010101");
    if (!fitsLength(code)) {
        return std::nullopt;
    }
    return code;
}

namespace {

bool isAsciiDigit(QChar c) {
    return c >= QLatin1Char('0') && c <= QLatin1Char('9');
}

bool isAsciiUpper(QChar c) {
    return c >= QLatin1Char('A') && c <= QLatin1Char('Z');
}

// The number of letters a code starts with.
qsizetype letterPrefixLength(const QString& code) {
    qsizetype n = 0;
    while (n < code.size() && isAsciiUpper(code[n])) {
        ++n;
    }
    return n;
}

bool isDigitPairs(QStringView digits) {
    return !digits.isEmpty() && digits.size() % 2 == 0 &&
           std::all_of(digits.begin(), digits.end(), isAsciiDigit);
}

bool isMainCode(QStringView code) {
    if (code.size() < 2 || code[0] != QLatin1Char('A')) {
        return false;
    }
    const QStringView digits = code.mid(1);
    if (!std::all_of(digits.begin(), digits.end(), isAsciiDigit)) {
        return false;
    }
    // The top person has one or two digits, every generation below adds two.
    return digits.size() <= 2 || digits.size() % 2 == 0;
}

bool isMemberCode(QStringView code) {
    if (code.size() < 2 || code[0] < QLatin1Char('B') || code[0] > QLatin1Char('J')) {
        return false;
    }
    // In "BA01_0101" the part between the letter and the first "_" ("A01") must be a main code and
    // the rest ("0101") whole digit pairs; underscore > 1 refuses an empty main code.
    const qsizetype underscore = code.indexOf(QLatin1Char('_'));
    return underscore > 1 && isMainCode(code.mid(1, underscore - 1)) &&
           isDigitPairs(code.mid(underscore + 1));
}

bool isSubLineageSpouseLetter(QChar c) {
    // Entries 11 to 19 of spouseLetters are the sub-lineage letters, K to T with N before M.
    for (int i = 11; i <= 19; ++i) {
        if (c == QLatin1Char(spouseLetters[static_cast<size_t>(i)])) {
            return true;
        }
    }
    return false;
}

} // namespace

bool isWellFormed(const QString& code) {
    if (isMainCode(code) || isMemberCode(code)) {
        return true;
    }
    return code.size() > 1 && isSubLineageSpouseLetter(code[0]) &&
           isMemberCode(QStringView(code).mid(1));
}

std::optional<qsizetype> subtreeOffset(const QString& code, const QString& person) {
    if (person.isEmpty()) {
        return std::nullopt;
    }
    // The person's own letters are part of its code: it may stand at any point inside the
    // code's letter prefix, but must begin with a letter there.
    const qsizetype letters = letterPrefixLength(code);
    for (qsizetype at = 0; at < letters; ++at) {
        if (!QStringView(code).mid(at).startsWith(person)) {
            continue;
        }
        const QStringView rest = QStringView(code).mid(at + person.size());
        // A further generation needs two digits: "A010" inside "A0101" leaves "1" and is refused.
        const bool boundary = rest.isEmpty() || rest.startsWith(QLatin1Char('_')) ||
                              (rest.size() >= 2 && isAsciiDigit(rest[0]) && isAsciiDigit(rest[1]));
        if (!boundary) {
            continue;
        }
        // A spouse of a sub-lineage person has no family of its own: nothing lies below it
        // but itself ("KBA01_0101" + "02" is the spouse of another person).
        if (at == 0 && !rest.isEmpty() && isSubLineageSpouseLetter(person[0]) &&
            person.contains(QLatin1Char('_'))) {
            continue;
        }
        // For "KBA01_0101" and person "BA01_0101" this is 1, one spouse letter in front.
        return at;
    }
    return std::nullopt;
}

bool isInSubtree(const QString& code, const QString& person) {
    return subtreeOffset(code, person).has_value();
}

bool isInFamily(const QString& code, const QString& familyKey) {
    // Without the trailing "_", "BA0102" would also match "BA010203_01".
    if (!familyKey.endsWith(QLatin1Char('_'))) {
        return false;
    }
    const qsizetype letters = letterPrefixLength(code);
    // The key may stand behind spouse letters: "KBA0102_0101" is in family "BA0102_".
    for (qsizetype at = 0; at < letters; ++at) {
        if (QStringView(code).mid(at).startsWith(familyKey)) {
            return true;
        }
    }
    return false;
}

bool isMainLineage(const QString& code) {
    return code.startsWith(QLatin1Char('A')) && !code.contains(QLatin1Char('_'));
}

} // namespace lineage
