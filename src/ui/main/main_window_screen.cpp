// The main window on screens of any size: the size step that fits at start, the extra room of
// a large window for the trees and tables, and scroll bars for a window smaller than its
// controls.
#include "tree/app_state.h"
#include "ui/commands/main_toolbar.h"
#include "ui/commands/toolbar_commands.h"
#include "ui/main/main_layout.h"
#include "ui/main/main_window.h"
#include "ui/shared/twips.h"

#include <QScreen>
#include <QScrollBar>
#include <algorithm>

namespace {
// Beyond this the rows are too low for their text; the scroll bars take over.
constexpr int kMaxStartSteps = 4;
// The window manager's frame and title bar, before the window has one to measure.
constexpr int kFrameAllowance = 40; // pixels
constexpr double kTreeShareOfExtraWidth = 0.2;
} // namespace

QSize MainWindow::availableArea() const {
    const QScreen* where = screen();
    if (where == nullptr) {
        return {toPixels(kDesignWidth), toPixels(kDesignHeight)};
    }
    const QSize available = where->availableGeometry().size();
    const int frameHeight = std::max(frameGeometry().height() - height(), 0);
    const int frameWidth = std::max(frameGeometry().width() - width(), 0);
    return {available.width() - frameWidth,
            available.height() - (frameHeight > 0 ? frameHeight : kFrameAllowance)};
}

void MainWindow::fitToScreen() {
    const QSize available = availableArea();
    const QSize availableTwips(toTwips(available.width()), toTwips(available.height()));
    const int steps =
        fittingShrinkSteps(state_, availableTwips, splitterX_, frameTwips(), kMaxStartSteps);
    if (steps > 0) {
        state_.viewScale = shrinkScale(steps);
        applyViewScale(false);
    }
    toolbarCommands_->setFittedScale(state_.viewScale);
    // A screen the controls do not fit even at the smallest step (a laptop) is used whole:
    // every pixel then spares some scrolling.
    if (steps == kMaxStartSteps) {
        resize(available);
        return;
    }
    // A larger screen is used whole too: its room goes to the trees and the tables.
    resize(available);
    // The tree column takes a share of the width beyond the design's, so that long names and
    // deep branches show; the tables take the rest as further person columns.
    const int beyondDesign = toTwips(width()) - kDesignWidth;
    if (beyondDesign > 0) {
        splitterX_ += beyondDesign * kTreeShareOfExtraWidth;
    }
}

int MainWindow::personColumnWidth() const {
    return scaledColumnWidths(state_)[1];
}

Growth MainWindow::currentGrowth() const {
    // Up to its design size the window shows what it always showed; beyond, it grows.
    const QSize content = mainContentSize(tableSizes_[0], tableSizes_[1], splitterX_, frameTwips())
                              .expandedTo(QSize(kDesignWidth, kDesignHeight));
    return growthFor(QSize(toTwips(width()), toTwips(height())), content, personColumnWidth());
}

void MainWindow::createScrollBars() {
    for (QScrollBar*& bar : scrollBars_) {
        const bool across = &bar == &scrollBars_[0];
        bar = new QScrollBar(across ? Qt::Horizontal : Qt::Vertical, this);
        bar->setObjectName(across ? QStringLiteral("ScrollBar_Across")
                                  : QStringLiteral("ScrollBar_Down"));
        bar->setAccessibleName(across ? QStringLiteral("横スクロール")
                                      : QStringLiteral("縦スクロール"));
        bar->hide();
        connect(bar, &QScrollBar::valueChanged, this, [this] { scrollTo(currentScroll()); });
    }
}

QPoint MainWindow::currentScroll() const {
    return {scrollBars_[0]->isHidden() ? 0 : scrollBars_[0]->value(),
            scrollBars_[1]->isHidden() ? 0 : scrollBars_[1]->value()};
}

void MainWindow::scrollTo(QPoint offset) {
    const QPoint delta = scrolled_ - offset;
    if (!delta.isNull()) {
        QWidget::scroll(delta.x(), delta.y());
        scrolled_ = offset;
        pinHeader();
    }
    placeScrollBars();
}

void MainWindow::unscrollContent() {
    if (!scrolled_.isNull()) {
        QWidget::scroll(scrolled_.x(), scrolled_.y());
        scrolled_ = {};
        pinHeader();
    }
}

void MainWindow::scrollContent() {
    const QSize content = mainContentSize(tableSizes_[0], tableSizes_[1], splitterX_, frameTwips());
    const QSize contentPixels(toPixels(content.width()), toPixels(content.height()));
    const std::array<int, 2> overflow = {contentPixels.width() - width(),
                                         contentPixels.height() - height()};
    for (size_t k = 0; k < 2; ++k) {
        QScrollBar* bar = scrollBars_[k];
        const QSignalBlocker quiet(bar);
        bar->setVisible(overflow[k] > 0);
        bar->setRange(0, std::max(overflow[k] + bar->sizeHint().height(), 0));
        bar->setPageStep(k == 0 ? width() : height());
        bar->setSingleStep(20);
    }
    scrollTo(currentScroll());
}

void MainWindow::placeScrollBars() {
    const int thickness = scrollBars_[1]->sizeHint().width();
    scrollBars_[0]->setGeometry(0, height() - thickness,
                                width() - (scrollBars_[1]->isHidden() ? 0 : thickness), thickness);
    // The upright bar runs beside what scrolls: the menus, the title strip and the toolbar stay
    // clear, with what they show at their right ends.
    const int top = toolbar_->geometry().bottom() + 1;
    scrollBars_[1]->setGeometry(width() - thickness, top, thickness,
                                height() - top - (scrollBars_[0]->isHidden() ? 0 : thickness));
    for (QScrollBar* bar : scrollBars_) {
        bar->raise();
    }
}
