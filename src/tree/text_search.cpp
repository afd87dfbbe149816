#include "tree/text_search.h"

#include "family/family_graph.h"
#include "store/lineage_codes.h"
#include "store/records.h"
#include "store/text_fold.h"

#include <algorithm>
#include <array>
#include <cstdint>
#include <vector>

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

// The ideographs outside the BMP of a folded query, each once. They fold to themselves and
// nothing else folds to one, so a value can hold the folded query only if it holds each of
// them as stored.
QStringList wideIdeographsOf(const QString& needle) {
    QStringList found;
    for (qsizetype i = 0; i + 1 < needle.size(); ++i) {
        if (needle[i].isHighSurrogate() && needle[i + 1].isLowSurrogate()) {
            const char32_t c = QChar::surrogateToUcs4(needle[i], needle[i + 1]);
            if (c >= 0x20000 && c <= 0x3FFFF) {
                found.append(needle.mid(i, 2));
            }
        }
    }
    found.removeDuplicates();
    return found;
}

// Rules out most values without folding them: for each of up to four units of the folded
// query, a value must hold some unit that can fold into it. One pass over the value, a table
// look-up per unit, about as cheap as looking for the query as it stands.
class ValueFilter {
public:
    explicit ValueFilter(const QString& needle) {
        std::vector<char16_t> keys;
        for (QChar unit : needle) {
            if (!unit.isSurrogate() && keys.size() < 4 &&
                std::find(keys.begin(), keys.end(), unit.unicode()) == keys.end()) {
                keys.push_back(unit.unicode());
            }
        }
        for (size_t i = 0; i < keys.size(); ++i) {
            const auto bit = static_cast<std::uint8_t>(1U << i);
            text_fold::markSourcesOf(keys[i], table_, bit);
            all_ |= bit;
        }
    }

    bool mayHold(QStringView value) const {
        if (all_ == 0) {
            return true;
        }
        std::uint8_t seen = 0;
        for (QChar unit : value) {
            seen |= table_[unit.unicode()];
            if (seen == all_) {
                return true;
            }
        }
        return false;
    }

private:
    std::vector<std::uint8_t> table_;
    std::uint8_t all_ = 0;
};

// Whether a value holds the query, whatever the width, kana or letter case.
class Matcher {
public:
    explicit Matcher(const QString& query)
        : needle_(text_fold::fold(query)), ideographs_(wideIdeographsOf(needle_)),
          filter_(needle_) {}

    bool holds(QStringView value) const {
        // A null column reads as empty text, which holds no non-empty needle. The value is
        // read in place, not copied: the fold copies it only when it changes it.
        for (const QString& ideograph : ideographs_) {
            if (!value.contains(ideograph)) {
                return false;
            }
        }
        if (!filter_.mayHold(value)) {
            return false;
        }
        return text_fold::fold(QString::fromRawData(value.data(), value.size())).contains(needle_);
    }

private:
    QString needle_;
    QStringList ideographs_;
    ValueFilter filter_;
};

} // namespace

QList<Hit> search(Records& records, const QString& query) {
    QList<Hit> hits;
    if (query.isEmpty()) {
        return hits;
    }
    const Matcher matcher(query);
    records.openRecords(Records::kTableSource);
    for (records.moveFirst(); !records.atEnd(); records.moveNext()) {
        for (Column column : kSearched) {
            if (matcher.holds(records.textView(column))) {
                hits.append({resultLine(records), records.text(Column::Code)});
                break;
            }
        }
    }
    return hits;
}

QList<Hit> searchRows(const Records& records, const QString& query) {
    QList<Hit> hits;
    if (query.isEmpty()) {
        return hits;
    }
    const Matcher matcher(query);
    records.forEachRow([&](const Records::RowView& row) {
        for (Column column : kSearched) {
            if (matcher.holds(row.text(column))) {
                QString line = row.text(Column::Id).toString();
                line.append(QStringLiteral("     "))
                    .append(row.text(Column::Surname))
                    .append(row.text(Column::GivenName));
                if (!row.isNull(Column::Code)) {
                    line.append(QStringLiteral("             $")).append(row.text(Column::Code));
                }
                hits.append({line, row.text(Column::Code).toString()});
                break;
            }
        }
    });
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
