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

// The ideographs of a folded query, each once. They fold to themselves and nothing else folds
// to one, so a value can hold the folded query only if it holds each of them as stored: most
// values are ruled out by that cheap look before they are folded.
QStringList ideographsOf(const QString& needle) {
    QStringList found;
    for (qsizetype i = 0; i < needle.size();) {
        char32_t c = needle[i].unicode();
        qsizetype length = 1;
        if (needle[i].isHighSurrogate() && i + 1 < needle.size() &&
            needle[i + 1].isLowSurrogate()) {
            c = QChar::surrogateToUcs4(needle[i], needle[i + 1]);
            length = 2;
        }
        if ((c >= 0x3400 && c <= 0x4DBF) || (c >= 0x4E00 && c <= 0x9FFF) ||
            (c >= 0x20000 && c <= 0x3FFFF)) {
            found.append(needle.mid(i, length));
        }
        i += length;
    }
    found.removeDuplicates();
    return found;
}

} // namespace

QList<Hit> search(Records& records, const QString& query) {
    QList<Hit> hits;
    if (query.isEmpty()) {
        return hits;
    }
    const QString needle = text_fold::fold(query);
    const QStringList ideographs = ideographsOf(needle);
    const auto holds = [&](Column column) {
        // A null column reads as empty text, which holds no non-empty needle. The value is
        // read in place, not copied: the fold copies it only when it changes it.
        const QStringView view = records.textView(column);
        for (const QString& ideograph : ideographs) {
            if (!view.contains(ideograph)) {
                return false;
            }
        }
        return text_fold::fold(QString::fromRawData(view.data(), view.size())).contains(needle);
    };
    records.openRecords(Records::kTableSource);
    for (records.moveFirst(); !records.atEnd(); records.moveNext()) {
        for (Column column : kSearched) {
            if (holds(column)) {
                hits.append({resultLine(records), records.text(Column::Code)});
                break;
            }
        }
    }
    return hits;
}

std::optional<Target> targetOf(Records& records, const QString& code) {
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
    if (!records.locateCode(target.mainPerson)) {
        return target;
    }
    for (int slot = 1; slot <= lineage::kSpouseSlots; ++slot) {
        const QString link = records.text(spouseCodeColumn(slot));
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
