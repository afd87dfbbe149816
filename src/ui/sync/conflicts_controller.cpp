/*
 * Drives the conflicts tool. Each change the session announces leads to one refresh: it rereads
 * the open conflicts and the codes of marked persons, updates the count button on the title strip,
 * repaints both trees, and rebuilds the window's lines only while the window is visible. The
 * window's decided signal comes back to decide. decide checks that no editing is under way and
 * that an author name is set. It then finds the conflict again by number and runs its resolution
 * through the command runner as one named step. Both tree delegates read markedCodes_ by
 * reference.
 */
#include "ui/sync/conflicts_controller.h"

#include "store/records.h"
#include "store/store_error.h"
#include "sync/conflict_resolution.h"
#include "tree/family_session.h"
#include "tree/family_trees.h"
#include "tree/lineage_tree_model.h"
#include "ui/commands/command_refusal.h"
#include "ui/commands/workspace_surface.h"
#include "ui/shared/prompter.h"
#include "ui/sync/author_name.h"
#include "ui/sync/conflict_marks.h"
#include "ui/sync/conflicts_window.h"

#include <QAbstractItemView>
#include <QAction>
#include <QDateTime>
#include <QEvent>
#include <QPushButton>

namespace {

const QString kCaption = QStringLiteral("食い違い");

// A string that does not parse as an ISO time with milliseconds is returned as it came rather than
// blanked.
QString localTime(const QString& iso) {
    const QDateTime time = QDateTime::fromString(iso, Qt::ISODateWithMs);
    return time.isValid() ? time.toLocalTime().toString(QStringLiteral("yyyy/MM/dd HH:mm")) : iso;
}

// Keeps the count at the right end of the title strip.
class RightEdge : public QObject {
public:
    // The filter is parented to the strip and deleted with it. Each resize of the strip calls
    // place, so the count keeps to the strip's right edge.
    RightEdge(QWidget* strip, std::function<void()> place)
        : QObject(strip), place_(std::move(place)) {
        strip->installEventFilter(this);
    }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() == QEvent::Resize) {
            place_();
        }
        // Passing the event on afterwards leaves the strip's own resize handling untouched.
        return QObject::eventFilter(watched, event);
    }

private:
    std::function<void()> place_;
};

} // namespace

ConflictsController::ConflictsController(UiServices services, FamilySession& session,
                                         FamilyTrees& trees, WorkspaceSurface& surface,
                                         std::array<QAbstractItemView*, 2> treeViews,
                                         QWidget* titleStrip, QObject* parent)
    : QObject(parent), services_(services), session_(session), trees_(trees), surface_(surface),
      window_(new ConflictsWindow(surface.dialogParent())), action_(new QAction(kCaption, this)),
      titleStrip_(titleStrip), count_(new QPushButton(titleStrip)) {
    window_->hide();
    action_->setObjectName(QStringLiteral("Conflicts"));
    connect(action_, &QAction::triggered, this, &ConflictsController::open);
    count_->setObjectName(QStringLiteral("Command_ConflictCount"));
    count_->setFlat(true);
    count_->setCursor(Qt::PointingHandCursor);
    count_->setToolTip(QStringLiteral("決まっていない食い違いを見る"));
    count_->hide();
    connect(count_, &QPushButton::clicked, this, &ConflictsController::open);
    new RightEdge(titleStrip_, [this] { placeCount(); });
    // Each view gets its own delegate, parented to and owned by that view, which is why marks_
    // holds guarded pointers.
    for (size_t i = 0; i < treeViews.size(); ++i) {
        marks_[i] = new ConflictMarks(markedCodes_, LineageTreeModel::KeyRole, treeViews[i]);
        treeViews[i]->setItemDelegate(marks_[i]);
    }
    connect(window_, &ConflictsWindow::decided, this, &ConflictsController::decide);
    // Both signals lead to one refresh, so the count and the marks stay current while the window
    // is closed.
    connect(&session_, &FamilySession::changed, this, &ConflictsController::follow);
    connect(&session_, &FamilySession::rowsReplaced, this, &ConflictsController::follow);
    connect(&session_, &FamilySession::closing, window_, &QWidget::close);
}

void ConflictsController::open() {
    // With no family open there is nothing to list, and the action and the count button do
    // nothing.
    if (session_.records() == nullptr) {
        return;
    }
    // Shown before refresh, because refresh only builds lines for a visible window.
    window_->show();
    refresh();
    window_->raise();
    window_->activateWindow();
}

void ConflictsController::follow() {
    refresh();
}

void ConflictsController::refresh() {
    Records* records = session_.records();
    std::vector<conflict_resolution::OpenConflict> conflicts;
    // Cleared first, so that a closed family or a failing read leaves no stale marks.
    markedCodes_.clear();
    if (records != nullptr) {
        try {
            conflicts = conflict_resolution::openConflicts(*records);
            markedCodes_ = conflict_resolution::codesWithOpenConflicts(*records);
        } catch (const StoreError& error) {
            // Refreshes driven by the session while the window is hidden report nothing. A failure
            // leaves whatever was read before it, at worst an empty list and a hidden count.
            if (window_->isVisible()) {
                services_.prompter.inform(window_, error.message(), kCaption);
            }
        }
    }
    count_->setText(QStringLiteral("食い違い %1 件").arg(conflicts.size()));
    count_->setVisible(!conflicts.empty());
    // The text width changed, so the button is sized and placed again.
    placeCount();
    for (const QPointer<ConflictMarks>& marks : marks_) {
        // A delegate's parent is its view. A delegate already destroyed along with its view is
        // skipped.
        if (auto* view = marks ? qobject_cast<QAbstractItemView*>(marks->parent()) : nullptr) {
            view->viewport()->update();
        }
    }
    // The count and the marks are done; the lines are built only for a visible window.
    if (!window_->isVisible() || records == nullptr) {
        return;
    }
    std::vector<ConflictsWindow::Line> lines;
    for (const conflict_resolution::OpenConflict& conflict : conflicts) {
        const merge::Conflict& c = conflict.conflict;
        ConflictsWindow::Line line;
        line.number = conflict.number;
        line.person = conflict_resolution::personText(*records, c.person);
        line.column = conflict_resolution::columnText(c.column);
        line.base = conflict_resolution::valueText(*records, c.column, c.base);
        line.ours = conflict_resolution::valueText(*records, c.column, conflict.current);
        line.theirs = conflict_resolution::valueText(*records, c.column, c.theirs);
        line.author = c.author;
        line.time = localTime(c.time);
        line.oursValue = conflict.current;
        line.theirsValue = c.theirs;
        line.theirsTakable = conflict_resolution::canTake(*records, conflict, c.theirs);
        line.typable = conflict_resolution::canType(conflict);
        // Typing starts from this copy's value, or from an empty box when it has none.
        line.typedStart = conflict.current.value_or(QString());
        lines.push_back(std::move(line));
    }
    window_->showLines(std::move(lines));
    Q_EMIT shownAgain();
}

void ConflictsController::placeCount() {
    count_->adjustSize();
    count_->move(titleStrip_->width() - count_->width() - 8,
                 (titleStrip_->height() - count_->height()) / 2);
}

void ConflictsController::decide(qint64 number, const std::optional<QString>& value) {
    Records* records = session_.records();
    if (records == nullptr) {
        return;
    }
    // Either a refusal or a missing author name ends the decision without touching the records.
    if (refusedWhileEditing(surface_, trees_, services_.prompter, window_, kCaption) ||
        !author_name::ensure(services_.prompter, window_)) {
        return;
    }
    std::optional<conflict_resolution::OpenConflict> chosen;
    // The conflict is read afresh rather than taken from the window's line, which may be older
    // than the records. If the number is not found, the conflict is gone and refresh lists again.
    for (conflict_resolution::OpenConflict& conflict :
         conflict_resolution::openConflicts(*records)) {
        if (conflict.number == number) {
            chosen = std::move(conflict);
        }
    }
    if (!chosen) {
        refresh();
        return;
    }
    QString code;
    // This takes the first matching row whose code is not empty. The code stays empty when no row
    // carries the person.
    records->forEachRow([&](const Records::RowView& row) {
        if (code.isEmpty() && row.text(Column::PersonUid) == chosen->conflict.person) {
            code = row.text(Column::Code).toString();
        }
    });
    // The step is named by the conflict's label and the person's code.
    const StepName step{conflict_resolution::stepLabel(*records, *chosen), code, code};
    // The window lists again when the session announces the decision.
    runner_.run(*records, step, [&] { conflict_resolution::resolve(*records, number, value); },
                {.notAppliedNote = QStringLiteral("何も変更していません。"), .caption = kCaption});
}
