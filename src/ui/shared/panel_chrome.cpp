/*
 * Helpers that give each floating panel the same frame, title strip, labels and help button. Each
 * creates or styles a child of the widget given, sets its object name from a Latin-1 string, and
 * places it at the fixed rectangle the caller passes; Qt's parenting leaves ownership with that
 * parent.
 */
#include "ui/shared/panel_chrome.h"

#include "ui/shared/fonts.h"

#include <QFrame>
#include <QLabel>
#include <QToolButton>

namespace panel_chrome {

void makeFloating(QFrame* panel, const char* objectName) {
    panel->setObjectName(QString::fromLatin1(objectName));
    panel->setFont(gothicFont());
    // Raised and filled, the panel reads as floating over the main window and hides what
    // lies beneath it.
    panel->setFrameStyle(QFrame::Panel | QFrame::Raised);
    panel->setLineWidth(2);
    panel->setAutoFillBackground(true);
}

QLabel* addTitleStrip(QFrame* panel, const char* objectName, const QString& text,
                      const QRect& where) {
    auto* title = new QLabel(text, panel);
    title->setObjectName(QString::fromLatin1(objectName));
    title->setFont(gothicFont(12, true));
    title->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    // A fixed navy fill with white text, set by style sheet so the strip keeps these colours
    // whatever the palette.
    title->setStyleSheet(
        QStringLiteral("background-color: rgb(0,0,128); color: white; padding-left: 8px;"));
    title->setGeometry(where);
    // The caller drags the panel by this strip; the cursor tells the user so.
    title->setCursor(Qt::SizeAllCursor);
    return title;
}

QLabel* addLabel(QWidget* parent, const char* objectName, const QString& text, const QRect& where) {
    auto* label = new QLabel(text, parent);
    label->setObjectName(QString::fromLatin1(objectName));
    label->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    label->setGeometry(where);
    return label;
}

// Only builds and labels the button, with a name, tooltip and description for screen readers;
// connecting its click to the help page is left to the caller.
QToolButton* addHelpIcon(QFrame* panel, const char* objectName, const QRect& where) {
    auto* help = new QToolButton(panel);
    help->setObjectName(QString::fromLatin1(objectName));
    help->setText(QStringLiteral("?"));
    help->setFont(gothicFont(11, true));
    help->setToolTip(QStringLiteral("ヘルプ"));
    help->setAccessibleName(QStringLiteral("ヘルプ"));
    help->setAccessibleDescription(QStringLiteral("この画面のヘルプを開きます"));
    help->setGeometry(where);
    return help;
}

} // namespace panel_chrome
