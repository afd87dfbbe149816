#include "store/lineage_codes.h"

namespace lineage {

std::optional<QString> parentCode(const QString& code) {
    if (code.size() <= 3) {
        return std::nullopt;
    }
    return code.left(code.size() - 2);
}

QString familyPrefix(const QString& code) {
    const qsizetype underscore = code.indexOf(QLatin1Char('_'));
    return underscore < 0 ? code : code.left(underscore);
}

std::optional<QString> childCode(const QString& parent, int n) {
    if (n < 1 || n > kMaxChildren) {
        return std::nullopt;
    }
    return parent + QStringLiteral("%1").arg(n, 2, 10, QLatin1Char('0'));
}

std::optional<QString> spouseCode(const QString& principal, int slot, bool principalInSubLineage) {
    if (slot < 1 || slot > kSpouseSlots) {
        return std::nullopt;
    }
    if (principalInSubLineage) {
        return QLatin1Char(spouseLetters[slot + 10]) + principal;
    }
    return QLatin1Char(spouseLetters[slot + 1]) + principal + QStringLiteral("_010101");
}

bool isMainLineage(const QString& code) {
    return code.startsWith(QLatin1Char('A')) && !code.contains(QLatin1Char('_'));
}

} // namespace lineage
