#include "tree/text_search.h"

#include "store/lineage_codes.h"
#include "store/records.h"
#include "store/text_fold.h"

#include <array>

namespace text_search {

namespace {

constexpr std::array<Column, 5> kSearched = {Column::Surname, Column::GivenName, Column::FormerName,
                                             Column::Address, Column::Remarks};

QString resultLine(const Records& records) {
    QString line = records.field(Column::Id).toString() + QStringLiteral("     ") +
                   records.text(Column::Surname) + records.text(Column::GivenName);
    const QVariant code = records.field(Column::Code);
    if (!code.isNull()) {
        line += QStringLiteral("             $") + code.toString();
    }
    return line;
}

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

} // namespace

QStringList search(Records& records, const QString& query) {
    QStringList lines;
    if (query.isEmpty()) {
        return lines;
    }
    const QString needle = text_fold::fold(query);
    records.openRecords(Records::kTableSource);
    for (records.moveFirst(); !records.atEnd(); records.moveNext()) {
        for (Column column : kSearched) {
            const QVariant value = records.field(column);
            if (!value.isNull() && text_fold::fold(value.toString()).contains(needle)) {
                lines.append(resultLine(records));
                break;
            }
        }
    }
    return lines;
}

std::optional<Target> targetOf(const QString& line) {
    const qsizetype dollar = line.indexOf(QLatin1Char('$'));
    if (dollar < 0) {
        return std::nullopt;
    }
    const QString code = line.mid(dollar + 1);
    if (code.isEmpty()) {
        return std::nullopt;
    }
    Target target;
    if (!code.contains(QLatin1Char('_'))) {
        target.mainPerson = code;
        return target;
    }
    // A spouse of a family member carries one sub-lineage letter in front of the member.
    const QString member = letterIndex(code.front()) > 10 ? code.mid(1) : code;
    const int familyLetter = letterIndex(member.front());
    if (familyLetter < 2 || familyLetter > 10) {
        return std::nullopt;
    }
    const QString family = lineage::familyPrefix(member);
    target.mainPerson = family.mid(1);
    target.familySpouse = family + QStringLiteral("_010101");
    target.person = member;
    target.spouseColumn = familyLetter;
    return target;
}

} // namespace text_search
