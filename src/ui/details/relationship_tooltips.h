#pragma once

#include "family/kinship_cache.h"

#include <QObject>
#include <functional>

class QAbstractItemView;
class Records;

// The tree's tooltip tells the dates of the person under the pointer as typed, with the other
// calendar and the age, and names what the person is to a base person: the top person of the
// family unless the user chose another ("この人から見た続柄").
class RelationshipTooltips : public QObject {
    Q_OBJECT
public:
    // `rows` gives the open family's rows, null when none is open, and `kinship` their graph
    // and kinship, shared with the other readers of the rows; `keyRole` is the model's role
    // that holds a node's lineage code.
    RelationshipTooltips(std::function<const Records*()> rows, KinshipCache& kinship, int keyRole,
                         QObject* parent = nullptr);

    // Shows the tooltips on `view`.
    void attach(QAbstractItemView* view);
    // The person the tooltips are seen from, found by `code` now and followed by identity
    // through later renumberings; an empty code goes back to the top person.
    void setBase(const QString& code);
    // The chosen base person of the rows open now; none for the top person.
    std::optional<FamilyGraph::PersonId> basePerson() const;
    // What the tooltip says of the person with `code`; empty for a node that is no person.
    QString tooltipFor(const QString& code);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    std::function<const Records*()> rows_;
    KinshipCache& kinship_;
    int keyRole_;
    const Records* baseRows_ = nullptr; // whose person the base is
    std::optional<FamilyGraph::PersonId> basePerson_;
};
