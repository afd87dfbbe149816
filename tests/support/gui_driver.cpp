/*
 * Drives widgets through Qt events and QTest clicks. Each helper fails the test through gtest
 * assertions when its target is missing or unusable.
 */
#include "support/gui_driver.h"

#include <QAbstractButton>
#include <QAbstractItemView>
#include <QApplication>
#include <QInputMethodEvent>
#include <QTest>
#include <gtest/gtest.h>

namespace gui {

void type(QWidget* box, const QString& text) {
    ASSERT_NE(box, nullptr);
    // Focus is set first so the box takes the commit as typed input; the event is sent directly,
    // not posted.
    box->setFocus();
    QInputMethodEvent commit;
    commit.setCommitString(text);
    QApplication::sendEvent(box, &commit);
}

void clickItem(QAbstractItemView* view, const QModelIndex& index, bool rightButton) {
    ASSERT_TRUE(index.isValid());
    // Scrolling first puts the item's visual rectangle inside the viewport, where the click lands
    // at its centre.
    view->scrollTo(index);
    QTest::mouseClick(view->viewport(), rightButton ? Qt::RightButton : Qt::LeftButton, {},
                      view->visualRect(index).center());
}

void doubleClickItem(QAbstractItemView* view, const QModelIndex& index) {
    ASSERT_TRUE(index.isValid());
    view->scrollTo(index);
    const QPoint at = view->visualRect(index).center();
    QTest::mouseClick(view->viewport(), Qt::LeftButton, {}, at);
    QTest::mouseDClick(view->viewport(), Qt::LeftButton, {}, at);
}

void clickButton(QWidget* root, const QString& objectName) {
    auto* button = root->findChild<QAbstractButton*>(objectName);
    ASSERT_NE(button, nullptr) << objectName.toStdString();
    ASSERT_TRUE(button->isVisible()) << objectName.toStdString() << " is not visible";
    ASSERT_TRUE(button->isEnabled()) << objectName.toStdString() << " is disabled";
    QTest::mouseClick(button, Qt::LeftButton);
}

QWidget* shownWindow(const QString& objectName) {
    // Returns the first visible top-level widget with that name; hidden ones of the same name are
    // passed over.
    for (QWidget* widget : QApplication::topLevelWidgets()) {
        if (widget->objectName() == objectName && widget->isVisible()) {
            return widget;
        }
    }
    return nullptr;
}

} // namespace gui
