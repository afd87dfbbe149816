/*
 * Runs a window where two persons are picked by search and the kinship of the second to the first
 * is shown as a sentence, a term, a reading, a degree, a kind, a path text and a path view. Both
 * pickers share one search, which rebuilds its PersonSearch whenever the open rows are not the
 * ones it was built for. Each pick redraws through showRelationship, which also remembers the
 * persons the codes named, and a pick of the base person is announced by baseChosen. After the
 * rows change, followFamily uses those remembered persons to move each picker to its person's new
 * code before drawing again.
 */
#include "ui/details/relationship_window.h"

#include "family/relationship.h"
#include "ui/details/person_picker.h"
#include "ui/details/relationship_path_view.h"
#include "ui/shared/accessible.h"
#include "ui/shared/fonts.h"

#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

namespace {

// Surname, a space, then the given name as the row holds them.
QString personName(const FamilyGraph& graph, FamilyGraph::PersonId person) {
    const Records::RowView row = graph.row(person);
    return row.text(Column::Surname).toString() + QLatin1Char(' ') +
           row.text(Column::GivenName).toString();
}

// The result labels can be selected with the mouse for copying and carry the spoken name `spoken`;
// showRelationship fills in their text.
QLabel* valueLabel(const QString& name, const QString& spoken, QWidget* parent) {
    auto* label = new QLabel(parent);
    label->setObjectName(name);
    label->setTextInteractionFlags(Qt::TextSelectableByMouse);
    accessible::name(label, spoken);
    return label;
}

} // namespace

RelationshipWindow::RelationshipWindow(std::function<const Records*()> rows, KinshipCache& kinship,
                                       QWidget* parent)
    : QWidget(parent, Qt::Window), rows_(std::move(rows)), kinship_(kinship),
      from_(new PersonPicker(QStringLiteral("基準の人"), QStringLiteral("relationshipFrom"), this)),
      to_(new PersonPicker(QStringLiteral("相手"), QStringLiteral("relationshipTo"), this)),
      swap_(new QPushButton(QStringLiteral("入れ替え"), this)),
      sentence_(
          valueLabel(QStringLiteral("relationshipSentence"), QStringLiteral("続柄の説明"), this)),
      term_(valueLabel(QStringLiteral("relationshipTerm"), QStringLiteral("続柄"), this)),
      reading_(valueLabel(QStringLiteral("relationshipReading"), QStringLiteral("読み"), this)),
      degree_(valueLabel(QStringLiteral("relationshipDegree"), QStringLiteral("親等"), this)),
      kind_(valueLabel(QStringLiteral("relationshipKind"), QStringLiteral("種別"), this)),
      pathText_(valueLabel(QStringLiteral("relationshipPathText"), QStringLiteral("道筋"), this)),
      pathView_(new RelationshipPathView(this)) {
    setObjectName(QStringLiteral("RelationshipWindow"));
    setWindowTitle(QStringLiteral("続柄を調べる"));
    setFont(gothicFont(10));
    swap_->setObjectName(QStringLiteral("relationshipSwap"));
    swap_->setToolTip(QStringLiteral("基準の人と相手を入れ替える"));
    auto* close = new QPushButton(QStringLiteral("閉じる"), this);
    close->setObjectName(QStringLiteral("relationshipClose"));
    term_->setFont(gothicFont(16, true));
    sentence_->setWordWrap(true);
    pathText_->setWordWrap(true);

    // Runs on every query from either picker; with no family open it offers no choices.
    const auto search = [this](const QString& query) {
        QList<PersonPicker::Choice> choices;
        const Records* records = rows_();
        if (records == nullptr) {
            return choices;
        }
        // The index is built on first use and rebuilt only when isCurrentFor says it no longer
        // matches the rows, so one index serves many queries.
        if (!search_ || !search_->isCurrentFor(*records)) {
            search_ = PersonSearch::build(*records);
        }
        for (const PersonSearch::Found& found : search_->find(query)) {
            const QString code = records->row(found.row).text(Column::Code).toString();
            // A row without a code cannot be picked by code, so it is left out of the choices.
            if (!code.isEmpty()) {
                choices.append({describe(code), code});
            }
        }
        return choices;
    };
    from_->setSearch(search);
    to_->setSearch(search);

    auto* pickers = new QHBoxLayout;
    pickers->addWidget(from_, 1);
    pickers->addWidget(swap_, 0, Qt::AlignVCenter);
    pickers->addWidget(to_, 1);

    auto* result = new QGroupBox(QStringLiteral("続柄"), this);
    result->setObjectName(QStringLiteral("relationshipResult"));
    auto* facts = new QFormLayout;
    facts->addRow(QStringLiteral("続柄:"), term_);
    facts->addRow(QStringLiteral("読み:"), reading_);
    facts->addRow(QStringLiteral("親等:"), degree_);
    facts->addRow(QStringLiteral("種別:"), kind_);
    facts->addRow(QStringLiteral("道筋:"), pathText_);
    auto* resultLayout = new QVBoxLayout(result);
    resultLayout->addWidget(sentence_);
    resultLayout->addLayout(facts);
    resultLayout->addWidget(pathView_);

    auto* buttons = new QHBoxLayout;
    buttons->addStretch(1);
    buttons->addWidget(close);

    auto* layout = new QVBoxLayout(this);
    layout->addLayout(pickers, 1);
    layout->addWidget(result);
    layout->addLayout(buttons);
    resize(760, 600);

    // A pick in from_ both redraws and announces the new base, while a pick in to_ only redraws.
    connect(from_, &PersonPicker::chosen, this, &RelationshipWindow::showRelationship);
    connect(from_, &PersonPicker::chosen, this, &RelationshipWindow::baseChosen);
    connect(to_, &PersonPicker::chosen, this, &RelationshipWindow::showRelationship);
    // The current codes are passed in reversed, so the old target becomes the base.
    connect(swap_, &QPushButton::clicked, this,
            [this] { choosePersons(to_->chosenCode(), from_->chosenCode()); });
    connect(close, &QPushButton::clicked, this, &QWidget::close);
    // Draws the prompt state once, before anything is picked.
    showRelationship();
}

// The blocker also silences from_'s link to baseChosen, so the signal is emitted here by hand,
// before to_ is set.
void RelationshipWindow::choosePersons(QString fromCode, QString toCode) {
    {
        // One answer for the pair, once both are in.
        const QSignalBlocker quiet(from_);
        from_->choose(fromCode, describe(fromCode));
    }
    Q_EMIT baseChosen(fromCode);
    to_->choose(toCode, describe(toCode));
}

// Gives the text a picker shows for a code: a placeholder when there is no code or no family, a
// note when the code names nobody now, and otherwise the name and the code.
QString RelationshipWindow::describe(const QString& code) {
    const Records* records = rows_();
    if (code.isEmpty() || records == nullptr) {
        return QStringLiteral("（未選択）");
    }
    const FamilyGraph& graph = kinship_.graph(*records);
    const std::optional<FamilyGraph::PersonId> person = graph.byCode(code);
    if (!person) {
        return QStringLiteral("（%1 はいません）").arg(code);
    }
    return QStringLiteral("%1（%2）").arg(personName(graph, *person), code);
}

// Nothing happens while no family is open, so the pickers keep their codes until rows come back.
void RelationshipWindow::followFamily() {
    const Records* records = rows_();
    if (records == nullptr) {
        return;
    }
    const FamilyGraph& graph = kinship_.graph(*records);
    // A person still in the graph gives its current code. A person who has left gives an empty
    // code, which unpicks that side.
    const auto codeNow = [&graph](const std::optional<FamilyGraph::PersonId>& person,
                                  const QString& shown) {
        if (!person) {
            return shown; // it named nobody, and still asks for that code
        }
        return graph.contains(*person) ? graph.code(*person).toString() : QString();
    };
    const QString from = codeNow(fromPerson_, from_->chosenCode());
    const QString to = codeNow(toPerson_, to_->chosenCode());
    {
        const QSignalBlocker quietFrom(from_);
        const QSignalBlocker quietTo(to_);
        from_->choose(from, describe(from));
        to_->choose(to, describe(to));
    }
    showRelationship();
    Q_EMIT shownAgain();
}

// Needing a family and both codes, ready alone enables the swap button, but the result also needs
// both codes to name persons.
void RelationshipWindow::showRelationship() {
    const Records* records = rows_();
    const bool ready =
        records != nullptr && !from_->chosenCode().isEmpty() && !to_->chosenCode().isEmpty();
    swap_->setEnabled(ready);
    std::optional<FamilyGraph::PersonId> from;
    std::optional<FamilyGraph::PersonId> to;
    const Kinship* kinship = nullptr;
    if (records != nullptr) {
        const FamilyGraph& graph = kinship_.graph(*records);
        from = from_->chosenCode().isEmpty() ? std::nullopt : graph.byCode(from_->chosenCode());
        to = to_->chosenCode().isEmpty() ? std::nullopt : graph.byCode(to_->chosenCode());
    }
    // These are stored even when empty, so that followFamily keeps a code that named nobody
    // exactly as it was typed.
    fromPerson_ = from;
    toPerson_ = to;
    if (ready) {
        // Whenever both persons are found below, both codes are non-empty and records is set, so
        // ready is true and kinship is never null where it is used.
        kinship = &kinship_.of(*records);
    }
    // Any side that is unpicked or unknown clears every result field and the path view.
    if (!from || !to) {
        sentence_->setText(QStringLiteral("基準の人と相手を検索して選んでください。"));
        for (QLabel* label : {term_, reading_, degree_, kind_, pathText_}) {
            label->clear();
        }
        pathView_->setSteps({});
        return;
    }
    const FamilyGraph& graph = kinship->graph();
    const family::Relationship found = family::relationship(*kinship, *from, *to);
    // The degree is optional; a kinship without one reads なし.
    const QString degree =
        found.degree ? QStringLiteral("%1親等").arg(*found.degree) : QStringLiteral("なし");
    term_->setText(found.term.isEmpty() ? QStringLiteral("（親族関係なし）") : found.term);
    reading_->setText(found.reading);
    degree_->setText(degree);
    kind_->setText(family::kindName(found.kind));
    // An empty path gets its own note, apart from the no-kinship term.
    pathText_->setText(found.path.empty() ? QStringLiteral("（つながりが見つかりません）")
                                          : found.pathText());
    const QString toName = personName(graph, *to);
    const QString fromName = personName(graph, *from);
    // The sentence reads the second person as seen from the first, with the kind in parentheses.
    sentence_->setText(found.term.isEmpty()
                           ? QStringLiteral("%1 と %2 の間には、記録された親族関係がありません。")
                                 .arg(fromName, toName)
                           : QStringLiteral("%1 は %2 から見て「%3」（%4）です。")
                                 .arg(toName, fromName, found.term, family::kindName(found.kind)));
    // Each step of the way pairs its term with the name of the person reached.
    QList<RelationshipPathView::Step> steps;
    for (const family::RelationStep& step : found.path) {
        steps.append({step.term, personName(graph, step.person)});
    }
    pathView_->setSteps(steps);
}
