#include "tree/text_search.h"

#include "family/family_graph.h"
#include "family/partial_date.h"
#include "family/person_search.h"
#include "store/lineage_codes.h"
#include "store/records.h"

namespace text_search {

namespace {

// Index of a spouse letter in the letter table: 2..10 for B..J (main-lineage spouses),
// 11..19 for the sub-lineage letters; 0 for anything else.
int letterIndex(QChar letter) {
    for (size_t i = 2; i < lineage::spouseLetters.size(); ++i) {
        if (letter == QLatin1Char(lineage::spouseLetters[i])) {
            return static_cast<int>(i);
        }
    }
    return 0;
}

QString joined(QStringView first, QStringView second, QStringView between) {
    if (first.isEmpty() || second.isEmpty()) {
        return first.toString() + second.toString();
    }
    return first.toString() + between.toString() + second.toString();
}

QString birthText(QStringView typed) {
    const family::PartialDate date = family::parsePartialDate(typed);
    if (!date.isDate()) {
        return typed.trimmed().toString();
    }
    QString text = family::toJapaneseEra(date);
    // The western year beside an era date, so that either calendar reads it at a glance.
    if (!date.end && !text.front().isDigit()) {
        text += QStringLiteral("（%1年）").arg(date.earliestDay().year());
    }
    return text;
}

} // namespace

QString resultLine(const Records::RowView& row) {
    QString line = joined(row.text(Column::Surname), row.text(Column::GivenName), u"\u3000");
    const QString reading =
        joined(row.text(Column::SurnameReading), row.text(Column::GivenNameReading), u" ");
    if (!reading.isEmpty()) {
        line += QStringLiteral("（%1）").arg(reading);
    }
    const QString birth = birthText(row.text(Column::Birth));
    if (!birth.isEmpty()) {
        line += QStringLiteral("\u3000生 ") + birth;
    }
    return line;
}

Hits search(const PersonSearch& index, const Records& records, const QString& query,
            qsizetype limit) {
    Hits hits;
    const std::vector<PersonSearch::Found> found = index.find(query);
    hits.total = static_cast<qsizetype>(found.size());
    // The lines show readings and births: read for all listed at once, not row by row.
    std::vector<qsizetype> listed;
    for (const PersonSearch::Found& person : found) {
        if (static_cast<qsizetype>(listed.size()) >= limit) {
            break;
        }
        listed.push_back(person.row);
    }
    records.prefetchFacts(listed);
    for (const PersonSearch::Found& person : found) {
        if (hits.listed.size() >= limit) {
            break;
        }
        const Records::RowView row = records.row(person.row);
        hits.listed.append({resultLine(row), row.text(Column::Code).toString()});
    }
    return hits;
}

std::optional<Target> targetOf(const FamilyGraph& graph, const QString& code) {
    if (code.isEmpty()) {
        return std::nullopt;
    }
    if (!code.contains(QLatin1Char('_'))) {
        if (!lineage::isMainLineage(code)) {
            return std::nullopt;
        }
        return Target{code, {}, {}, 0};
    }
    // A spouse of a family member carries one sub-lineage letter in front of the member.
    const QString member = letterIndex(code.front()) > 10 ? code.mid(1) : code;
    if (member.isEmpty() || letterIndex(member.front()) < 2 || letterIndex(member.front()) > 10) {
        return std::nullopt;
    }
    const QString family = lineage::familyPrefix(member);
    Target target{family.mid(1), {}, {}, 0};
    if (!lineage::isMainLineage(target.mainPerson)) {
        return std::nullopt;
    }
    // The spouse whose family it is need not stand first among her siblings any more (a
    // reorder moves her): the main person's link names her where she is now.
    const auto principal = graph.byCode(target.mainPerson);
    if (!principal) {
        return target;
    }
    const Records::RowView row = graph.row(*principal);
    for (int slot = 1; slot <= lineage::kSpouseSlots; ++slot) {
        const QString link = row.text(spouseCodeColumn(slot)).toString();
        if (link.contains(QLatin1Char('_')) && lineage::familyPrefix(link) == family) {
            target.familySpouse = link;
            target.person = member;
            target.spouseColumn = slot + 1;
            break;
        }
    }
    return target;
}

} // namespace text_search
