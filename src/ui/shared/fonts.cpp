#include "ui/shared/fonts.h"

#include <QGuiApplication>
#include <QStringList>

namespace {
// The sizes below are the design's, for a desktop whose text is 10 points. A desktop set to
// larger text (GNOME's 11 points, a user's 14) gets them larger in proportion, read once from
// the desktop's own font before the program sets its own; never smaller than designed.
qreal desktopScale() {
    static const qreal scale = [] {
        if (QCoreApplication::instance() == nullptr) {
            return 1.0;
        }
        const qreal desktop = QGuiApplication::font().pointSizeF();
        return desktop > 10.0 ? desktop / 10.0 : 1.0;
    }();
    return scale;
}

// The IPA faces lack many characters found in names (𠮷, 髙, 﨑, …); Noto CJK has them and
// stands behind for those.
QFont makeFont(const QString& family, const QString& fallback, int pointSize, bool bold) {
    QFont font(family);
    font.setPointSizeF(pointSize * desktopScale());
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
