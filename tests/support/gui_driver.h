#pragma once

#include <QString>

class QAbstractItemView;
class QModelIndex;
class QWidget;

// Driving real widgets the way a user does.
namespace gui {

// Text as an input method commits it (QTest::keyClicks cannot type Japanese).
void type(QWidget* box, const QString& text);

// A click (press and release) on an item of a view.
void clickItem(QAbstractItemView* view, const QModelIndex& index, bool rightButton = false);

// A double-click on an item, preceded by the click a real mouse makes first.
void doubleClickItem(QAbstractItemView* view, const QModelIndex& index);

// Clicks a visible button found by object name below `root`; fails the test otherwise.
void clickButton(QWidget* root, const QString& objectName);

// The shown window (a top-level widget, such as a dialog) of that object name, if any.
QWidget* shownWindow(const QString& objectName);

} // namespace gui
