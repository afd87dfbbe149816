/*
 * Paints a push button whose caption wraps onto several lines.
 */
#include "ui/menu/wrapping_button.h"

#include <QStyleOptionButton>
#include <QStylePainter>

// The frame is drawn with the caption removed, so the style does not draw it on one line; the
// caption is then drawn wrapped and centred in the contents area, greyed when the button is
// disabled.
void WrappingButton::paintEvent(QPaintEvent* /*event*/) {
    QStylePainter painter(this);
    QStyleOptionButton option;
    initStyleOption(&option);
    const QString caption = option.text;
    option.text.clear();
    painter.drawControl(QStyle::CE_PushButton, option);
    const QRect area = style()->subElementRect(QStyle::SE_PushButtonContents, &option, this);
    painter.drawItemText(area, Qt::AlignCenter | Qt::TextWordWrap, palette(), isEnabled(), caption,
                         QPalette::ButtonText);
}
