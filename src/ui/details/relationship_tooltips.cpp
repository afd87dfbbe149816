/*
 * Builds the text of the family tree's tooltips and shows it from an event filter installed on
 * each attached view's viewport. On a tooltip event the filter reads the hovered item's code from
 * the key role, and tooltipFor looks that code up in the graph of the rows open now. It joins the
 * life-date lines with a line that names the relationship to the base person. The chosen base is
 * stored with the Records pointer it was found in, so basePerson yields nothing once rows_ gives
 * other rows, and family::relationBase turns that optional into the base used.
 */
#include "ui/details/relationship_tooltips.h"

#include "family/life_dates.h"
#include "family/privacy_settings.h"
#include "family/relationship.h"

#include <QAbstractItemView>
#include <QHelpEvent>
#include <QToolTip>

namespace {

// Surname, a space, then the given name as the row holds them; empty fields leave just the space.
QString nameOf(const FamilyGraph& graph, FamilyGraph::PersonId person) {
    const Records::RowView row = graph.row(person);
    return row.text(Column::Surname).toString() + QLatin1Char(' ') +
           row.text(Column::GivenName).toString();
}

// The dates as typed with the other calendar beside them, and the age: at the death date for
// the dead, today for the living (none for those the living rule presumes dead).
QStringList lifeLines(const Kinship& kinship, FamilyGraph::PersonId person) {
    const Records::RowView row = kinship.graph().row(person);
    // The status depends on the years-of-life setting and today's date, and describeLife uses it
    // to decide which age, if any, to give.
    const family::LifeStatus status = family::lifeStatus(
        kinship, person, family::LivingRule{PrivacySettings().yearsOfLife()}, QDate::currentDate());
    const family::LifeDates life =
        family::describeLife(row.text(Column::Birth), row.text(Column::Death), status);
    // The age goes after an ideographic space, only when the caller asks for it and describeLife
    // produced one.
    const auto line = [&life](const QString& label, const QString& shown, bool withAge) {
        QString text = label + shown;
        if (withAge && !life.age.isEmpty()) {
            text += QStringLiteral("　") + life.age;
        }
        return text;
    };
    QStringList lines;
    if (!life.birthShown.isEmpty()) {
        // The birth line carries the age only when no death date is shown, so the age appears on
        // one line only: the death line for the dead.
        lines.append(line(QStringLiteral("生年月日 "), life.birthShown, life.deathShown.isEmpty()));
    }
    if (!life.deathShown.isEmpty()) {
        lines.append(line(QStringLiteral("没年月日 "), life.deathShown, true));
    }
    return lines;
}

// Gives one of three texts: the base itself, no recorded kinship when the term is empty, or the
// term with its reading, degree, kind and, on a second line, the path.
QString relationshipText(const Kinship& kinship, FamilyGraph::PersonId base,
                         FamilyGraph::PersonId person) {
    const FamilyGraph& graph = kinship.graph();
    const family::Relationship found = family::relationship(kinship, base, person);
    if (found.kind == family::RelationKind::Self) {
        return QStringLiteral("続柄の基準の人（%1）").arg(nameOf(graph, base));
    }
    if (found.term.isEmpty()) {
        return QStringLiteral("%1 から見て: 親族関係なし").arg(nameOf(graph, base));
    }
    QString line =
        QStringLiteral("%1 から見て: %2（%3）").arg(nameOf(graph, base), found.term, found.reading);
    // The degree is optional; a kinship without one gets no 親等 part.
    if (found.degree) {
        line += QStringLiteral("・%1親等").arg(*found.degree);
    }
    line += QStringLiteral("・") + family::kindName(found.kind);
    return line + QLatin1Char('\n') + found.pathText();
}

} // namespace

RelationshipTooltips::RelationshipTooltips(std::function<const Records*()> rows,
                                           KinshipCache& kinship, int keyRole, QObject* parent)
    : QObject(parent), rows_(std::move(rows)), kinship_(kinship), keyRole_(keyRole) {}

void RelationshipTooltips::attach(QAbstractItemView* view) {
    view->viewport()->installEventFilter(this);
}

// Keeps the rows the code was looked up in, so that basePerson can tell when a different family
// has been opened since.
void RelationshipTooltips::setBase(const QString& code) {
    baseRows_ = rows_();
    // An empty code or no open family clears the base; a code that byCode cannot find also leaves
    // no base.
    basePerson_ = code.isEmpty() || baseRows_ == nullptr ? std::nullopt
                                                         : kinship_.graph(*baseRows_).byCode(code);
}

std::optional<FamilyGraph::PersonId> RelationshipTooltips::basePerson() const {
    // A family opened since has other persons under the same identities.
    return rows_() == baseRows_ ? basePerson_ : std::nullopt;
}

// An empty result means no tooltip, and eventFilter hides any tip that is already showing.
QString RelationshipTooltips::tooltipFor(const QString& code) {
    const Records* records = rows_();
    if (records == nullptr) {
        return {};
    }
    const Kinship& kinship = kinship_.of(*records);
    const FamilyGraph& graph = kinship.graph();
    const std::optional<FamilyGraph::PersonId> person = graph.byCode(code);
    const std::optional<FamilyGraph::PersonId> base = family::relationBase(graph, basePerson());
    if (!person) {
        return {};
    }
    // A person with neither date shown and no base gives no lines, and the join then yields an
    // empty string.
    QStringList lines = lifeLines(kinship, *person);
    if (base) {
        lines.append(relationshipText(kinship, *base, *person));
    }
    return lines.join(QLatin1Char('\n'));
}

// The filter sits on the viewport, so the view is the watched object's parent. Every event other
// than a tooltip passes through untouched.
bool RelationshipTooltips::eventFilter(QObject* watched, QEvent* event) {
    if (event->type() != QEvent::ToolTip) {
        return false;
    }
    auto* view = qobject_cast<QAbstractItemView*>(watched->parent());
    if (view == nullptr) {
        return false;
    }
    const auto* help = static_cast<QHelpEvent*>(event);
    const QModelIndex index = view->indexAt(help->pos());
    // A point over no item gives empty text.
    const QString text = index.isValid() ? tooltipFor(index.data(keyRole_).toString()) : QString();
    // Empty text hides a tip left over from an earlier item. The filter still returns true, so the
    // view never shows a tooltip of its own.
    if (text.isEmpty()) {
        QToolTip::hideText();
        event->ignore();
    } else {
        QToolTip::showText(help->globalPos(), text, view->viewport());
    }
    return true;
}
