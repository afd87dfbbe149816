#pragma once

#include "family/family_graph.h"
#include "family/kinship_cache.h"

#include <QObject>
#include <QPointer>
#include <array>
#include <functional>

class QAbstractItemView;
class QAction;
class QToolBar;
class QWidget;
class FamilySession;
class Records;
class RelationshipTooltips;
class RelationshipWindow;

// Relationships in the main window: the toolbar's "続柄" opens "続柄を調べる", and the
// trees' tooltips name each person's kinship to a base person, the top person until the
// user picks another as 基準の人 in that window or with "この人から見た続柄".
class RelationshipController : public QObject {
    Q_OBJECT
public:
    // `session` holds the open family, its graph and kinship, shared with the other readers of
    // the rows, and announces what changed; `keyRole` is the trees' role that holds a node's
    // lineage code; `currentCode` gives the selected person's code.
    RelationshipController(QWidget& window, FamilySession& session, QToolBar& toolbar,
                           const std::array<QAbstractItemView*, 2>& trees, int keyRole,
                           std::function<QString()> currentCode);

    // "この人から見た続柄": makes the selected person the base of the tooltips.
    QAction* baseAction() const { return baseAction_; }
    void openWindow();

Q_SIGNALS:
    // The user chose the base person of the tooltips, in the rows open now; none is the top
    // person.
    void baseChanged(const Records* rows, std::optional<FamilyGraph::PersonId> person);
    // F1 in the window: its help page.
    void helpRequested();

private:
    void setBase(const QString& code);
    // The session announced a change: an open window follows it, a hidden one when shown.
    void follow();

    QWidget& window_;
    std::function<const Records*()> rows_;
    std::function<QString()> currentCode_;
    KinshipCache& kinship_;
    RelationshipTooltips* tooltips_;
    QAction* baseAction_;
    QPointer<RelationshipWindow> relationshipWindow_;
    // The rows changed while the window was hidden.
    bool windowStale_ = false;
};
