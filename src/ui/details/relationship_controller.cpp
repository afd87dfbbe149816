/*
 * Wires the relationship features into the main window. The constructor adds the toolbar action
 * that opens the relationship window, sets up the base action, attaches the tooltips to both trees
 * and listens for session changes. Rows are read through rows_, a lambda that asks the session
 * each time, so every reader sees the family open at that moment, which may be null. The window is
 * made on first open; setBase is where a new base reaches the tooltips and the baseChanged signal,
 * whether it comes from the action or the window. follow and windowStale_ put off refreshing a
 * hidden window until openWindow shows it.
 */
#include "ui/details/relationship_controller.h"

#include "tree/family_session.h"
#include "ui/details/relationship_tooltips.h"
#include "ui/details/relationship_window.h"
#include "ui/shared/icon_ink.h"
#include "ui/shared/window_shortcut.h"

#include <QAction>
#include <QKeySequence>
#include <QPainter>
#include <QToolBar>
#include <utility>

namespace {

// Two figures joined by a line: a person seen from another.
QIcon relationshipIcon() {
    QPixmap picture(48, 48);
    picture.fill(Qt::transparent);
    QPainter painter(&picture);
    painter.setRenderHint(QPainter::Antialiasing);
    const auto figure = [&painter](QPointF at, const QColor& colour) {
        painter.setPen(Qt::NoPen);
        painter.setBrush(colour);
        painter.drawEllipse(at, 6, 6);
        painter.drawRoundedRect(QRectF(at.x() - 9, at.y() + 8, 18, 14), 5, 5);
    };
    painter.setPen(QPen(iconInk(), 3));
    // The line is drawn first so the two figures cover its ends; the arc goes below.
    painter.drawLine(QPointF(14, 22), QPointF(34, 22));
    figure({12, 12}, QColor(0x2a, 0x6f, 0xb0));
    figure({36, 12}, QColor(0xc0, 0x5a, 0x2a));
    painter.setPen(QPen(iconInk(), 2));
    painter.setBrush(Qt::NoBrush);
    painter.drawArc(QRectF(10, 30, 28, 14), 200 * 16, 140 * 16);
    return QIcon(picture);
}

} // namespace

// The tooltips and the window share rows_ and the session's kinship cache, so both work on the
// same records and graph.
RelationshipController::RelationshipController(QWidget& window, FamilySession& session,
                                               QToolBar& toolbar,
                                               const std::array<QAbstractItemView*, 2>& trees,
                                               int keyRole, std::function<QString()> currentCode)
    : QObject(&window), window_(window),
      rows_([&session]() -> const Records* { return session.records(); }),
      currentCode_(std::move(currentCode)), kinship_(session.kinship()),
      tooltips_(new RelationshipTooltips(rows_, kinship_, keyRole, this)),
      baseAction_(new QAction(QStringLiteral("この人から見た続柄"), this)) {
    QAction* open = toolbar.addAction(relationshipIcon(), QStringLiteral("続柄"));
    open->setObjectName(QStringLiteral("Relationship"));
    open->setToolTip(QStringLiteral("二人の続柄を調べる"));
    connect(open, &QAction::triggered, this, &RelationshipController::openWindow);

    baseAction_->setObjectName(QStringLiteral("RelationshipBase"));
    baseAction_->setToolTip(QStringLiteral("選んだ人から見た続柄をツリーのヒントに表示する"));
    // The selected code is read when the action fires, not when it is connected.
    connect(baseAction_, &QAction::triggered, this, [this] { setBase(currentCode_()); });
    for (QAbstractItemView* tree : trees) {
        tooltips_->attach(tree);
    }
    connect(&session, &FamilySession::changed, this, &RelationshipController::follow);
}

void RelationshipController::follow() {
    // No window has been made yet, so there is nothing to refresh; the QPointer is also null if
    // the window was destroyed.
    if (relationshipWindow_ == nullptr) {
        return;
    }
    // A hidden window is only marked stale, so several changes cost one refresh when it is shown.
    if (relationshipWindow_->isHidden()) {
        windowStale_ = true;
        return;
    }
    relationshipWindow_->followFamily();
}

void RelationshipController::setBase(const QString& code) {
    tooltips_->setBase(code);
    // Sends the rows at the time of the change with the person the tooltips resolved, so listeners
    // get a person id together with the records it belongs to.
    Q_EMIT baseChanged(rows_(), tooltips_->basePerson());
}

void RelationshipController::openWindow() {
    if (relationshipWindow_ == nullptr) {
        // Parented to the main window and made once; later opens reuse it.
        relationshipWindow_ = new RelationshipWindow(rows_, kinship_, &window_);
        // The person looked at from in the window is the one the trees' tooltips see from.
        connect(relationshipWindow_, &RelationshipWindow::baseChosen, this,
                &RelationshipController::setBase);
        addWindowShortcut(relationshipWindow_, QKeySequence::HelpContents, "Key_Help",
                          [this] { Q_EMIT helpRequested(); });
    }
    if (relationshipWindow_->isHidden()) {
        // Reads and clears the flag in one step, so the refresh happens once per stale period.
        if (std::exchange(windowStale_, false)) {
            relationshipWindow_->followFamily();
        }
        // Opened anew, it starts from what the user chose in the trees: the selected person
        // seen from the base person. Without a chosen base the first person is left to pick,
        // so the tooltips keep seeing from the top person.
        const QString selected = currentCode_();
        QString base;
        const Records* records = rows_();
        // The base person's code is found again through the graph of the current records; with no
        // records open the base stays empty.
        if (const std::optional<FamilyGraph::PersonId> person = tooltips_->basePerson();
            person && records != nullptr) {
            base = kinship_.graph(*records).code(*person).toString();
        }
        // When the selected person is the base, the second person is left empty: base "A" and
        // selected "A" give choosePersons("A", ""). With both empty nothing is chosen.
        if (!base.isEmpty() || !selected.isEmpty()) {
            relationshipWindow_->choosePersons(base, selected != base ? selected : QString());
        }
    }
    // Shown, raised and activated on every call, so an open window is brought to the front.
    relationshipWindow_->show();
    relationshipWindow_->raise();
    relationshipWindow_->activateWindow();
}
