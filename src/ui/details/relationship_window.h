#pragma once

#include "family/kinship_cache.h"
#include "family/person_search.h"

#include <QWidget>
#include <functional>
#include <optional>

class PersonPicker;
class QLabel;
class QPushButton;
class RelationshipPathView;
class Records;

// "続柄を調べる": pick any two persons of the open family and see what the second is to the
// first, with 親等, the kind of kinship and the way from one to the other. Only reads.
class RelationshipWindow : public QWidget {
    Q_OBJECT
public:
    // `rows` gives the open family's rows, null when none is open, and `kinship` their graph
    // and kinship, shared with the other readers of the rows.
    RelationshipWindow(std::function<const Records*()> rows, KinshipCache& kinship,
                       QWidget* parent = nullptr);

    // Picks both persons by code, as if chosen from the searches. By value: a swap passes the
    // pickers' own codes.
    void choosePersons(QString fromCode, QString toCode);
    // The rows changed: the two persons picked are followed to the codes the rows now give
    // them (a person no longer there is no longer picked), and shown again.
    void followFamily();

Q_SIGNALS:
    // The person the relationship is seen from was picked.
    void baseChosen(const QString& code);
    // The relationship was shown again after the rows changed.
    void shownAgain();

private:
    void showRelationship();
    QString describe(const QString& code);

    std::function<const Records*()> rows_;
    KinshipCache& kinship_;
    std::optional<PersonSearch> search_;
    PersonPicker* from_;
    PersonPicker* to_;
    QPushButton* swap_;
    QLabel* sentence_;
    QLabel* term_;
    QLabel* reading_;
    QLabel* degree_;
    QLabel* kind_;
    QLabel* pathText_;
    RelationshipPathView* pathView_;
    // The persons the pickers' codes named when last shown; none for a code that named nobody.
    std::optional<FamilyGraph::PersonId> fromPerson_;
    std::optional<FamilyGraph::PersonId> toPerson_;
};
