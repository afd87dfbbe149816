#include "ui/records/memorials_controller.h"

#include "tree/family_trees.h"
#include "ui/records/memorials_window.h"
#include "ui/shared/tree_change_watch.h"

#include <QAction>

MemorialsController::MemorialsController(UiServices services, FamilyTrees& trees, QWidget& window,
                                         QObject* parent)
    : QObject(parent), services_(services), trees_(trees), owner_(window),
      action_(new QAction(QStringLiteral("今年の法要"), this)) {
    action_->setObjectName(QStringLiteral("Memorials"));
    action_->setEnabled(trees_.records() != nullptr);
    connect(action_, &QAction::triggered, this, &MemorialsController::open);
    watchTreeChanges(trees_, this, [this] {
        if (window_ != nullptr && window_->isVisible()) {
            window_->refresh();
        }
    });
    connect(&trees_, &FamilyTrees::recordsChanged, this, [this](Records* records) {
        action_->setEnabled(records != nullptr);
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
    if (trees_.records() == nullptr) {
        return;
    }
    if (window_ == nullptr) {
        window_ =
            new MemorialsWindow([this] { return static_cast<const Records*>(trees_.records()); },
                                trees_.kinship(), services_, &owner_);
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
    if (rows != trees_.records()) {
        return;
    }
    base_ = person;
    if (window_ != nullptr) {
        window_->setBase(person);
    }
}
