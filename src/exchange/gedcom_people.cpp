/*
 * Indexes the persons and families of a parsed GEDCOM document by their position in the file and
 * resolves the links between them. The constructor does all the work in order. It collects records
 * by xref, keeping the first of any duplicates. It then reads partners and children from FAM
 * records, adds what the FAMC and FAMS lines of INDI records give, and mirrors each family link
 * back onto its persons. Last, it sizes the visit stamps and looks for persons who are their own
 * ancestors. Each problem goes into problems_ as a line naming the file's line number. The
 * structures keep pointers into the document, which must outlive People. descendantCount alone
 * changes state after construction, through mutable stamps.
 */
#include "exchange/gedcom_people.h"

#include <QRegularExpression>
#include <algorithm>
#include <deque>

namespace gedcom {

namespace {

// Past this many cycles only their count is reported.
constexpr int kListedCycles = 20;

// A linear search, which keeps each value once and in the order it first came.
void addOnce(std::vector<int>& list, int value) {
    if (std::find(list.begin(), list.end(), value) == list.end()) {
        list.push_back(value);
    }
}

// Gives 0 for a word that is no month abbreviation, since indexOf returns -1; the words come
// upper-cased from sortKey.
int monthNumber(QStringView word) {
    static const QStringList months = {
        QStringLiteral("JAN"), QStringLiteral("FEB"), QStringLiteral("MAR"), QStringLiteral("APR"),
        QStringLiteral("MAY"), QStringLiteral("JUN"), QStringLiteral("JUL"), QStringLiteral("AUG"),
        QStringLiteral("SEP"), QStringLiteral("OCT"), QStringLiteral("NOV"), QStringLiteral("DEC")};
    return static_cast<int>(months.indexOf(word.toString())) + 1;
}

} // namespace

// "太郎 /佐藤/ Jr" gives surname 佐藤 and given "太郎 Jr". A missing closing slash lets the surname run to
// the end, and a value without any slash is all given name.
PersonName nameOf(const Node& nameNode) {
    PersonName name;
    const QString& value = nameNode.value;
    const qsizetype open = value.indexOf(QLatin1Char('/'));
    if (open >= 0) {
        const qsizetype close = value.indexOf(QLatin1Char('/'), open + 1);
        const qsizetype end = close < 0 ? value.size() : close;
        name.surname = value.sliced(open + 1, end - open - 1).trimmed();
        const QString after = close < 0 ? QString() : value.sliced(close + 1);
        name.given = (value.left(open).trimmed() + QLatin1Char(' ') + after.trimmed()).trimmed();
    } else {
        name.given = value.trimmed();
    }
    if (const Node* surname = nameNode.child(u"SURN")) {
        name.surname = surname->value.trimmed();
    }
    if (const Node* given = nameNode.child(u"GIVN")) {
        name.given = given->value.trimmed();
    }
    return name;
}

// Leading qualifiers are skipped, then the words are read as day, month and year. "ABT 12 MAR
// 1950": "12" is a number with a word after it, so it is the day; MAR is month 3; 1950 ends it as
// 19500312. A lone "1950" has no word after it, so it is the year: 19500000. For "1700/01" only
// the part before the slash counts. Any other word makes the value no date.
std::optional<int> sortKey(const QString& gedcomDate) {
    static const QRegularExpression separator(QStringLiteral("\\s+"));
    const QStringList words = gedcomDate.toUpper().split(separator, Qt::SkipEmptyParts);
    static const QStringList qualifiers = {QStringLiteral("ABT"),  QStringLiteral("CAL"),
                                           QStringLiteral("EST"),  QStringLiteral("BEF"),
                                           QStringLiteral("AFT"),  QStringLiteral("BET"),
                                           QStringLiteral("FROM"), QStringLiteral("TO"),
                                           QStringLiteral("INT"),  QStringLiteral("@#DGREGORIAN@")};
    qsizetype i = 0;
    while (i < words.size() && qualifiers.contains(words[i])) {
        ++i;
    }
    int day = 0;
    int month = 0;
    for (; i < words.size(); ++i) {
        bool number = false;
        const int value = words[i].section(QLatin1Char('/'), 0, 0).toInt(&number);
        if (const int m = monthNumber(words[i]); m > 0) {
            month = m;
        } else if (number && value >= 1 && value <= 31 && month == 0 && day == 0 &&
                   i + 1 < words.size()) {
            day = value;
        } else if (number && value > 0) {
            return value * 10000 + month * 100 + day;
        } else {
            return std::nullopt;
        }
    }
    return std::nullopt;
}

People::People(const Document& document) {
    QHash<QString, int> familyIndex;
    familyIndex.reserve(static_cast<qsizetype>(document.records.size()));
    personIndex_.reserve(static_cast<qsizetype>(document.records.size()));
    records_.reserve(static_cast<qsizetype>(document.records.size()));
    for (const Node& record : document.records) {
        // Records without an xref cannot be pointed at, so they are neither indexed nor counted as
        // persons or families.
        if (record.xref.isEmpty()) {
            continue;
        }
        // The first record of an xref wins; a later one is reported and ignored entirely.
        if (records_.contains(record.xref)) {
            problems_.append(
                QStringLiteral("%1 行目: 記録 @%2@ が二度あります。後のものは使いませんでした。")
                    .arg(record.line)
                    .arg(record.xref));
            continue;
        }
        records_.insert(record.xref, &record);
        if (record.tag == QStringLiteral("INDI")) {
            // The index is taken before push_back, so it equals the new person's position.
            personIndex_.insert(record.xref, static_cast<int>(persons_.size()));
            persons_.push_back({&record, {}, {}});
        } else if (record.tag == QStringLiteral("FAM")) {
            familyIndex.insert(record.xref, static_cast<int>(families_.size()));
            families_.push_back({&record, -1, -1, {}});
        }
    }

    // A pointer that is empty (the line has no @…@ value) is reported by its raw value instead.
    const auto missing = [this](const Node& line, const QString& kind) {
        problems_.append(
            QStringLiteral(
                "%1 行目: %2 @%3@ はファイルにありません。このつながりは取り込みませんでした。")
                .arg(line.line)
                .arg(kind, line.pointer().isEmpty() ? line.value : line.pointer()));
    };
    for (Family& family : families_) {
        for (const Node& line : family.node->children) {
            const bool partner =
                line.tag == QStringLiteral("HUSB") || line.tag == QStringLiteral("WIFE");
            if (!partner && line.tag != QStringLiteral("CHIL")) {
                continue;
            }
            const auto person = personIndex_.constFind(line.pointer());
            if (person == personIndex_.constEnd()) {
                // "VOID" pointers stand for an absent link and are dropped without a report.
                if (line.pointer() != QStringLiteral("VOID")) {
                    missing(line, QStringLiteral("人物"));
                }
                continue;
            }
            if (!partner) {
                addOnce(family.children, *person);
                continue;
            }
            int& slot = line.tag == QStringLiteral("HUSB") ? family.husband : family.wife;
            // The same person named twice in one slot passes silently; a different second person
            // is reported and left out.
            if (slot >= 0 && slot != *person) {
                problems_.append(
                    QStringLiteral(
                        "%1 行目: 家族 @%2@ に %3 が二人あります。二人目は取り込みませんでした。")
                        .arg(line.line)
                        .arg(family.node->xref, line.tag));
                continue;
            }
            slot = *person;
        }
    }
    // Links the persons give that their families do not: taken too, as most readers do.
    for (int p = 0; p < static_cast<int>(persons_.size()); ++p) {
        // Links already set from the family side are met again here; addOnce and the partner check
        // keep them from being doubled.
        Individual& person = persons_[static_cast<size_t>(p)];
        for (const Node& line : person.node->children) {
            const bool asChild = line.tag == QStringLiteral("FAMC");
            if (!asChild && line.tag != QStringLiteral("FAMS")) {
                continue;
            }
            const auto found = familyIndex.constFind(line.pointer());
            if (found == familyIndex.constEnd()) {
                if (line.pointer() != QStringLiteral("VOID")) {
                    missing(line, QStringLiteral("家族"));
                }
                continue;
            }
            Family& family = families_[static_cast<size_t>(*found)];
            if (asChild) {
                addOnce(family.children, p);
                addOnce(person.parentFamilies, *found);
            } else if (family.husband != p && family.wife != p) {
                const bool female = person.node->childValue(u"SEX").startsWith(QLatin1Char('F'));
                // The slot is chosen by sex, with the wife's slot taken whenever the husband's is
                // filled. For example, a male whose family already has another husband goes into
                // an empty wife slot rather than being dropped.
                int& slot = (female || family.husband >= 0) ? family.wife : family.husband;
                if (slot >= 0) {
                    problems_.append(
                        QStringLiteral("%1 行目: 家族 @%2@ にはすでに夫婦がいるため、%3 "
                                       "をその夫婦に加えませんでした。")
                            .arg(line.line)
                            .arg(family.node->xref, label(p)));
                    continue;
                }
                slot = p;
                addOnce(person.spouseFamilies, *found);
            } else {
                addOnce(person.spouseFamilies, *found);
            }
        }
    }
    // The family side is mirrored onto the persons, so FAM-only links appear in their lists, after
    // any the person's own lines gave.
    for (int f = 0; f < static_cast<int>(families_.size()); ++f) {
        const Family& family = families_[static_cast<size_t>(f)];
        for (const int partner : {family.husband, family.wife}) {
            if (partner >= 0) {
                addOnce(persons_[static_cast<size_t>(partner)].spouseFamilies, f);
            }
        }
        for (const int child : family.children) {
            addOnce(persons_[static_cast<size_t>(child)].parentFamilies, f);
        }
    }
    // The stamps must be sized before any descendantCount call; checkCycles comes last so labels
    // and links are complete.
    visitStamp_.assign(persons_.size(), 0);
    checkCycles();
}

std::optional<int> People::personByXref(const QString& xref) const {
    const auto found = personIndex_.constFind(xref);
    return found == personIndex_.constEnd() ? std::nullopt : std::optional<int>(*found);
}

const Node* People::record(const QString& xref) const {
    return records_.value(xref, nullptr);
}

bool People::isDistinctMark(int person, const Node& line) const {
    // Requires an ASSO pointer whose RELA is exactly the mark; a mark pointing at the person
    // himself is not one.
    if (line.tag != QStringLiteral("ASSO") || !line.isPointer() ||
        line.childValue(u"RELA").trimmed() != kDistinctRelation) {
        return false;
    }
    const std::optional<int> other = personByXref(line.pointer());
    return other && *other != person;
}

std::vector<std::pair<int, int>> People::distinctPairs() const {
    std::vector<std::pair<int, int>> pairs;
    for (int person = 0; person < static_cast<int>(persons_.size()); ++person) {
        for (const Node& line : persons_[static_cast<size_t>(person)].node->children) {
            if (isDistinctMark(person, line)) {
                const int other = *personByXref(line.pointer());
                // Ordering each pair smaller-first, then sorting and removing duplicates, turns
                // marks written on both persons, A to B and B to A, into a single pair.
                pairs.emplace_back(std::min(person, other), std::max(person, other));
            }
        }
    }
    std::sort(pairs.begin(), pairs.end());
    pairs.erase(std::unique(pairs.begin(), pairs.end()), pairs.end());
    return pairs;
}

std::vector<int> People::partners(int person) const {
    std::vector<int> result;
    for (const int f : persons_[static_cast<size_t>(person)].spouseFamilies) {
        const Family& family = families_[static_cast<size_t>(f)];
        const int other = family.husband == person ? family.wife : family.husband;
        // The check skips a person named in both slots of a family, who would otherwise be his own
        // partner.
        if (other >= 0 && other != person) {
            addOnce(result, other);
        }
    }
    return result;
}

std::vector<int> People::children(int person) const {
    std::vector<int> result;
    for (const int f : persons_[static_cast<size_t>(person)].spouseFamilies) {
        for (const int child : families_[static_cast<size_t>(f)].children) {
            if (child != person) {
                addOnce(result, child);
            }
        }
    }
    std::vector<std::optional<int>> keys;
    keys.reserve(result.size());
    for (const int child : result) {
        const Node* birth = persons_[static_cast<size_t>(child)].node->child(u"BIRT");
        keys.push_back(birth ? sortKey(birth->childValue(u"DATE")) : std::nullopt);
    }
    // Sorting happens only when every child has a key; one undated child keeps the whole list in
    // file order. A year alone sorts before a dated month of that year, since 19500000 < 19500300,
    // and stable_sort keeps file order on equal keys.
    if (result.size() > 1 &&
        std::all_of(keys.begin(), keys.end(), [](const auto& key) { return key.has_value(); })) {
        std::vector<size_t> order(result.size());
        for (size_t i = 0; i < order.size(); ++i) {
            order[i] = i;
        }
        std::stable_sort(order.begin(), order.end(),
                         [&keys](size_t a, size_t b) { return *keys[a] < *keys[b]; });
        std::vector<int> sorted;
        sorted.reserve(result.size());
        for (const size_t i : order) {
            sorted.push_back(result[i]);
        }
        return sorted;
    }
    return result;
}

std::vector<int> People::parents(int person) const {
    const Individual& individual = persons_[static_cast<size_t>(person)];
    if (individual.parentFamilies.empty()) {
        return {};
    }
    // Only the first parent family counts; other families the person is a child of are ignored
    // here.
    const Family& family = families_[static_cast<size_t>(individual.parentFamilies.front())];
    std::vector<int> result;
    for (const int parent : {family.husband, family.wife}) {
        if (parent >= 0 && parent != person) {
            result.push_back(parent);
        }
    }
    return result;
}

PersonName People::name(int person) const {
    const Node& node = *persons_[static_cast<size_t>(person)].node;
    const Node* first = nullptr;
    for (const Node& line : node.children) {
        if (line.tag != QStringLiteral("NAME")) {
            continue;
        }
        if (!first) {
            first = &line;
        }
        // A NAME without TYPE is not maiden, so it is taken at once. When every NAME is maiden,
        // the first is used; with no NAME the name is empty.
        if (line.childValue(u"TYPE").compare(QStringLiteral("maiden"), Qt::CaseInsensitive) != 0) {
            return nameOf(line);
        }
    }
    return first ? nameOf(*first) : PersonName{};
}

QString People::label(int person) const {
    const Node& node = *persons_[static_cast<size_t>(person)].node;
    const PersonName personName = name(person);
    QString text = (personName.surname + QLatin1Char(' ') + personName.given).trimmed();
    if (text.isEmpty()) {
        text = QStringLiteral("（名前なし）");
    }
    const auto year = [&node](QStringView event) -> QString {
        const Node* line = node.child(event);
        const auto key = line ? sortKey(line->childValue(u"DATE")) : std::nullopt;
        // The year is the key divided by 10000, so "ABT 1970" gives 1970. A missing date leaves
        // its side blank, as in "I12, 1970–".
        return key ? QString::number(*key / 10000) : QString();
    };
    const QString birth = year(u"BIRT");
    const QString death = year(u"DEAT");
    QString details = node.xref;
    if (!birth.isEmpty() || !death.isEmpty()) {
        details += QStringLiteral(", %1–%2").arg(birth, death);
    }
    return QStringLiteral("%1 (%2)").arg(text, details);
}

int People::descendantCount(int person) const {
    // Bumping the stamp marks every earlier visit stale without clearing the vector. The start
    // person is marked too, so he is never counted as his own descendant, even in a cycle.
    ++stamp_;
    visitStamp_[static_cast<size_t>(person)] = stamp_;
    std::deque<int> queue = {person};
    int count = 0;
    while (!queue.empty()) {
        const int next = queue.front();
        queue.pop_front();
        for (const int f : persons_[static_cast<size_t>(next)].spouseFamilies) {
            for (const int child : families_[static_cast<size_t>(f)].children) {
                if (visitStamp_[static_cast<size_t>(child)] != stamp_) {
                    visitStamp_[static_cast<size_t>(child)] = stamp_;
                    ++count;
                    queue.push_back(child);
                }
            }
        }
    }
    return count;
}

std::optional<int> People::mostDescendants() const {
    // Everyone has fewer descendants than a parent of his; only persons without parents can
    // have the most, unless parents and children run in a circle.
    std::vector<int> candidates;
    for (int p = 0; p < static_cast<int>(persons_.size()); ++p) {
        if (persons_[static_cast<size_t>(p)].parentFamilies.empty()) {
            candidates.push_back(p);
        }
    }
    if (candidates.empty()) {
        for (int p = 0; p < static_cast<int>(persons_.size()); ++p) {
            candidates.push_back(p);
        }
    }
    std::optional<int> best;
    int bestCount = -1;
    for (const int candidate : candidates) {
        const int count = descendantCount(candidate);
        // The strict comparison keeps the first candidate on a tie, and candidates run in file
        // order.
        if (count > bestCount) {
            best = candidate;
            bestCount = count;
        }
    }
    return best;
}

void People::checkCycles() {
    // Depth-first over parent → child, told apart by colour: meeting a person still on the
    // path means he is his own ancestor.
    enum Colour : quint8 { White, Grey, Black };
    std::vector<Colour> colour(persons_.size(), White);
    int found = 0;
    for (int root = 0; root < static_cast<int>(persons_.size()); ++root) {
        if (colour[static_cast<size_t>(root)] != White) {
            continue;
        }
        // Each entry: a person and how many of his children were looked at.
        std::vector<std::pair<int, std::vector<int>>> stack;
        const auto push = [&](int person) {
            colour[static_cast<size_t>(person)] = Grey;
            std::vector<int> kids;
            for (const int f : persons_[static_cast<size_t>(person)].spouseFamilies) {
                for (const int child : families_[static_cast<size_t>(f)].children) {
                    kids.push_back(child);
                }
            }
            std::reverse(kids.begin(), kids.end());
            stack.emplace_back(person, std::move(kids));
        };
        push(root);
        while (!stack.empty()) {
            // person and kids are not used after push(child), which may grow the stack and leave
            // these references dangling.
            auto& [person, kids] = stack.back();
            if (kids.empty()) {
                colour[static_cast<size_t>(person)] = Black;
                stack.pop_back();
                continue;
            }
            const int child = kids.back();
            kids.pop_back();
            // Only a Grey child, one still on the current path, closes a cycle. A Black child is
            // finished, so a descendant reached through two lines of ancestry is not taken for a
            // cycle.
            if (colour[static_cast<size_t>(child)] == Grey) {
                if (++found <= kListedCycles) {
                    problems_.append(
                        QStringLiteral(
                            "親子のつながりが輪になっています: %1 が自分の先祖になります。"
                            "輪の一か所は取り込みませんでした。")
                            .arg(label(child)));
                }
            } else if (colour[static_cast<size_t>(child)] == White) {
                push(child);
            }
        }
    }
    // Cycles beyond the listed ones are reported as one count.
    if (found > kListedCycles) {
        problems_.append(QStringLiteral("ほかに %1 か所で親子のつながりが輪になっています。")
                             .arg(found - kListedCycles));
    }
}

} // namespace gedcom
