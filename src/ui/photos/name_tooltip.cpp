/*
 * Sets the tooltip once from the current text, then keeps it in step through textChanged.
 */
#include "ui/photos/name_tooltip.h"

#include <QLineEdit>

void keepWholeTextAsToolTip(QLineEdit* box) {
    box->setToolTip(box->text());
    QObject::connect(box, &QLineEdit::textChanged, box,
                     [box](const QString& text) { box->setToolTip(text); });
}
