/*
 * Puts the 「今年の法要」 action into the main window and opens one MemorialsWindow for it on demand,
 * keeping that window in step with the open family. The session's changed signal refreshes a
 * visible window, and rowsReplaced, on any change of the open family's rows, enables or disables
 * the action, forgets the chosen base person and closes the window when no family is open. The
 * base person chosen in the main window is kept here, so a window opened later starts from it.
 */
#include "ui/records/memorials_controller.h"

#include "tree/family_session.h"
#include "ui/records/memorials_window.h"

#include <QAction>

MemorialsController::MemorialsController(UiServices services, FamilySession& session,
                                         QWidget& window, QObject* parent)
    : QObject(parent), services_(services), session_(session), owner_(window),
      action_(new QAction(QStringLiteral("今年の法要"), this)) {
    action_->setObjectName(QStringLiteral("Memorials"));
    // Without open records there is nothing to list, so the action starts disabled.
    action_->setEnabled(session_.records() != nullptr);
    connect(action_, &QAction::triggered, this, &MemorialsController::open);
    connect(&session_, &FamilySession::changed, this, [this] {
        if (window_ != nullptr && window_->isVisible()) {
            window_->refresh();
        }
    });
    connect(&session_, &FamilySession::rowsReplaced, this, [this](Records* records) {
        action_->setEnabled(records != nullptr);
        // A base person belongs to the rows it was chosen in, so it is dropped with them and the
        // window falls back to no base.
        base_.reset();
        if (window_ != nullptr) {
            if (records == nullptr) {
                window_->close();
            }
            window_->setBase(std::nullopt);
        }
    });
}

void MemorialsController::open() {
    if (session_.records() == nullptr) {
        return;
    }
    // The window is built once and reused; the lambda reads the session's records at each call, so
    // it always sees the family open now.
    if (window_ == nullptr) {
        window_ =
            new MemorialsWindow([this] { return static_cast<const Records*>(session_.records()); },
                                session_.kinship(), services_, &owner_);
        connect(window_, &MemorialsWindow::helpRequested, this,
                &MemorialsController::helpRequested);
    }
    window_->setBase(base_);
    window_->show();
    window_->raise();
    window_->activateWindow();
}

void MemorialsController::setBase(const Records* rows,
                                  std::optional<FamilyGraph::PersonId> person) {
    // A choice made in rows that are no longer the session's is ignored.
    if (rows != session_.records()) {
        return;
    }
    base_ = person;
    if (window_ != nullptr) {
        window_->setBase(person);
    }
}
