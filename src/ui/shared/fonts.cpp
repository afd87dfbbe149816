#include "ui/shared/fonts.h"

#include <QStringList>

namespace {
// The IPA faces lack many characters found in names (𠮷, 髙, 﨑, …); Noto CJK has them and
// stands behind for those.
QFont makeFont(const QString& family, const QString& fallback, int pointSize, bool bold) {
    QFont font(family, pointSize);
    font.setFamilies(QStringList{family, fallback});
    font.setBold(bold);
    font.setStyleHint(QFont::SansSerif);
    return font;
}
} // namespace

QFont gothicFont(int pointSize, bool bold) {
    return makeFont(QStringLiteral("IPAPGothic"), QStringLiteral("Noto Sans CJK JP"), pointSize,
                    bold);
}

QFont minchoFont(int pointSize, bool bold) {
    return makeFont(QStringLiteral("IPAPMincho"), QStringLiteral("Noto Serif CJK JP"), pointSize,
                    bold);
}
