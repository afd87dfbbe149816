#include "ui/shared/fonts.h"

namespace {
QFont makeFont(const QString& family, int pointSize, bool bold) {
    QFont font(family, pointSize);
    font.setBold(bold);
    font.setStyleHint(QFont::SansSerif);
    return font;
}
} // namespace

QFont gothicFont(int pointSize, bool bold) {
    return makeFont(QStringLiteral("IPAPGothic"), pointSize, bold);
}

QFont minchoFont(int pointSize, bool bold) {
    return makeFont(QStringLiteral("IPAPMincho"), pointSize, bold);
}
