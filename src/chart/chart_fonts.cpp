#include "chart/chart_fonts.h"

#include <QStringList>

namespace chart_fonts {

namespace {
QFont makeFont(const QString& family, const QString& fallback, int pixelSize) {
    QFont font(family);
    font.setFamilies(QStringList{family, fallback});
    font.setPixelSize(pixelSize);
    font.setStyleHint(QFont::Serif);
    // The chart is scaled freely; hinting for one size would make columns uneven at others.
    font.setHintingPreference(QFont::PreferNoHinting);
    return font;
}
} // namespace

QFont mincho(int pixelSize) {
    return makeFont(QStringLiteral("IPAPMincho"), QStringLiteral("Noto Serif CJK JP"), pixelSize);
}

QFont gothic(int pixelSize) {
    return makeFont(QStringLiteral("IPAPGothic"), QStringLiteral("Noto Sans CJK JP"), pixelSize);
}

} // namespace chart_fonts
