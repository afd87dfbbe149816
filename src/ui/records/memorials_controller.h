#pragma once

#include "family/family_graph.h"
#include "ui/records/memorials_window.h"
#include "ui/shared/ui_services.h"

#include <QObject>
#include <QPointer>
#include <optional>

class FamilySession;
class QAction;
class QWidget;
class Records;

// The main window's 「今年の法要」: its action (found by the menu bar as "Memorials"), the
// window, opened on the current year, following the open family and the base person of the
// relationships.
class MemorialsController : public QObject {
    Q_OBJECT
public:
    MemorialsController(UiServices services, FamilySession& session, QWidget& window,
                        QObject* parent = nullptr);

    void open();
    // The user chose the base person of the relationships in `rows`.
    void setBase(const Records* rows, std::optional<FamilyGraph::PersonId> person);
    MemorialsWindow* window() const { return window_; }

Q_SIGNALS:
    void helpRequested();

private:
    UiServices services_;
    FamilySession& session_;
    QWidget& owner_;
    QAction* action_;
    QPointer<MemorialsWindow> window_;
    std::optional<FamilyGraph::PersonId> base_;
};
