/*
 * Ties a tool window to a FamilySession. The window is hidden at construction and refilled through
 * fill on each changed signal, but only while it is visible. It is closed on closing, and open
 * fills, titles and raises it.
 */
#include "ui/shared/session_window.h"

#include "tree/family_session.h"

#include <QWidget>

SessionWindow::SessionWindow(FamilySession& session, QWidget& window, QString title,
                             std::function<void()> fill, QObject* parent)
    : QObject(parent), session_(session), window_(window), title_(std::move(title)),
      fill_(std::move(fill)) {
    window_.hide();
    connect(&session_, &FamilySession::changed, this, [this] {
        if (window_.isVisible()) {
            fill_();
        }
    });
    connect(&session_, &FamilySession::closing, &window_, &QWidget::close);
}

void SessionWindow::open(const QString& familyName) {
    // With no records there is nothing to fill, so the window keeps its state and stays hidden or
    // as it was.
    if (session_.records() == nullptr) {
        return;
    }
    fill_();
    window_.setWindowTitle(QStringLiteral("%1 — %2").arg(title_, familyName));
    window_.show();
    window_.raise();
    window_.activateWindow();
}
