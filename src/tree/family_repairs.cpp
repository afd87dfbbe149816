#include "tree/family_repairs.h"

#include "family/family_graph.h"
#include "store/lineage_codes.h"
#include "store/records.h"
#include "tree/code_rewriting.h"
#include "tree/registration.h"

#include <QHash>
#include <QSet>
#include <optional>
#include <vector>

namespace family_repairs {

namespace {

using PersonId = FamilyGraph::PersonId;
using ProblemKind = FamilyGraph::ProblemKind;

// The slot whose spouse letter is `letter`, in the main-lineage list ("B".."J") or in the
// sub-lineage list ("K".."T").
std::optional<int> slotOfLetter(QChar letter, bool subLineage) {
    for (int slot = 1; slot <= lineage::kSpouseSlots; ++slot) {
        if (QLatin1Char(
                lineage::spouseLetters[static_cast<size_t>(slot + (subLineage ? 10 : 1))]) ==
            letter) {
            return slot;
        }
    }
    return std::nullopt;
}

// The principal's slot that names `spouse`, when the spouse's code says she married
// `principal`: a member of the family "B" + principal's code (main lineage), or "K" + the
// member's code (a spouse of a member of a spouse's family).
std::optional<int> principalSlot(const QString& spouse, const QString& principal) {
    if (spouse.isEmpty() || !lineage::isWellFormed(spouse)) {
        return std::nullopt;
    }
    if (lineage::isMainLineage(principal) && lineage::familyPrefix(spouse).mid(1) == principal) {
        return slotOfLetter(spouse.front(), false);
    }
    if (!lineage::isMainLineage(principal) && spouse.mid(1) == principal) {
        return slotOfLetter(spouse.front(), true);
    }
    return std::nullopt;
}

// The slot of `linked` that should name `linking` back: the principal's slot of her letter,
// or the spouse's first slot, which registration gives the person she married.
std::optional<int> returnSlot(const QString& linking, const QString& linked) {
    if (const std::optional<int> slot = principalSlot(linking, linked)) {
        return slot;
    }
    if (principalSlot(linked, linking)) {
        return 1;
    }
    return std::nullopt;
}

} // namespace

void stripReorderMarkers(Records& records, Outcome& outcome) {
    outcome = {};
    Records::Transaction transaction(records);
    const code_rewriting::MarkerRepair repair = code_rewriting::repairReorderMarkers(records);
    outcome.mended = repair.rowsRepaired;
    for (const QString& code : repair.unresolved) {
        outcome.refused.append(
            QStringLiteral("[%1]: 印を外すと整理番号 [%2] がほかの人と重なります。")
                .arg(code, code.mid(lineage::kReorderMarker.size())));
    }
    transaction.commit();
}

void restorePlaceholders(Records& records, Outcome& outcome) {
    outcome = {};
    QStringList families;
    {
        const FamilyGraph graph = FamilyGraph::build(records);
        QSet<QString> blocked;
        for (const FamilyGraph::Problem& problem : graph.problems()) {
            if (problem.kind != ProblemKind::MissingPlaceholder) {
                continue;
            }
            const QString family = lineage::familyPrefix(problem.code);
            const QString marked = lineage::kReorderMarker + problem.code;
            if (graph.byCode(marked)) {
                // Stripping that mark later would give two rows the placeholder's code.
                outcome.refused.append(
                    QStringLiteral("[%1]: 並び換えの跡 [%2] が残っているため、先にそれを直して"
                                   "ください。")
                        .arg(problem.code, marked));
                blocked.insert(family);
            } else if (!families.contains(family)) {
                families.append(family);
            }
        }
        families.removeIf([&blocked](const QString& family) { return blocked.contains(family); });
    }
    if (families.isEmpty()) {
        return;
    }
    Records::Transaction transaction(records);
    records.openRecords(Records::kTableSource);
    for (const QString& family : std::as_const(families)) {
        outcome.mended += registration::addMissingPlaceholders(records, family);
    }
    transaction.commit();
}

void completeSpouseLinks(Records& records, Outcome& outcome) {
    outcome = {};
    struct Link {
        QString holder; // the row that gets the link back
        int slot;
        QString spouse;
        QString spouseName;
    };
    std::vector<Link> links;
    {
        const FamilyGraph graph = FamilyGraph::build(records);
        // Two rows that name one person for the same slot: the first gets it.
        QHash<std::pair<QString, int>, QString> claimed;
        for (const FamilyGraph::Problem& problem : graph.problems()) {
            if (problem.kind != ProblemKind::OneWayLink) {
                continue;
            }
            const QString linking = graph.code(problem.person).toString();
            const std::optional<PersonId> linked = graph.byCode(problem.code);
            const std::optional<int> slot = returnSlot(linking, problem.code);
            if (!linked || !slot) {
                outcome.refused.append(
                    QStringLiteral("[%1] の連帯者(%2) [%3]: 整理番号から夫婦のつながりが読み取れ"
                                   "ないため、戻せません。")
                        .arg(linking)
                        .arg(problem.slot)
                        .arg(problem.code));
                continue;
            }
            QString held = graph.row(*linked).text(spouseCodeColumn(*slot)).toString();
            if (held.isEmpty()) {
                held = claimed.value({problem.code, *slot});
            }
            if (!held.isEmpty()) {
                outcome.refused.append(
                    QStringLiteral("[%1] の連帯者(%2) にはほかの人 [%3] が入っているため、[%4] "
                                   "へのつながりを戻せません。")
                        .arg(problem.code)
                        .arg(*slot)
                        .arg(held, linking));
                continue;
            }
            claimed.insert({problem.code, *slot}, linking);
            links.push_back({problem.code, *slot, linking,
                             graph.row(problem.person).text(Column::GivenName).toString()});
        }
    }
    if (links.empty()) {
        return;
    }
    Records::Transaction transaction(records);
    records.openRecords(Records::kTableSource);
    for (const Link& link : links) {
        // The first row holding the code, as the graph found it.
        records.locateCode(link.holder);
        records.setField(spouseCodeColumn(link.slot), link.spouse);
        records.setField(spouseNameColumn(link.slot),
                         link.spouseName.isEmpty() ? QVariant() : QVariant(link.spouseName));
        records.update();
        ++outcome.mended;
    }
    transaction.commit();
}

} // namespace family_repairs
