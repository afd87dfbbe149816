/*
 * Turns a family graph into findings a user reads: the graph's own structural problems, codes too
 * long to extend, date texts that cannot be read or cannot be true, births that clash with a
 * parent's, and marriages the Civil Code bars. check() builds one Checker and runs it once. run()
 * walks persons in code order and tells, for each person, structural problems, then code length,
 * then dates, then marriages, so findings stand grouped by person. The walk fills births_, which
 * lets a child be compared with a parent already met, and checkedCouples_, which keeps a couple
 * from being told twice; add() alone decides each finding's severity.
 */
#include "family/family_check.h"

#include "family/death_text.h"
#include "family/kinship.h"
#include "family/partial_date.h"
#include "family/relationship.h"
#include "store/lineage_codes.h"

#include <QHash>
#include <set>

namespace family_check {

namespace {

using PersonId = FamilyGraph::PersonId;
using Problem = FamilyGraph::Problem;
using ProblemKind = FamilyGraph::ProblemKind;

// Labels that open a quoted date text in a description, as in 生年月日「不明」.
const QString kBirthLabel = QStringLiteral("生年月日");
const QString kDeathLabel = QStringLiteral("没年月日");

// A stored text quoted in a description stays on the description's one line.
QString oneLine(QStringView text) {
    QString line = text.toString();
    // Each CR, LF or tab becomes one space, so the length stays the same: "山田\n太郎" reads "山田 太郎".
    for (QChar& c : line) {
        if (c == u'\r' || c == u'\n' || c == u'\t') {
            c = u' ';
        }
    }
    return line;
}

// The letters that begin a spouse's family code; family_graph.cpp classifies codes by the same
// range.
bool isFamilyLetter(QChar c) {
    return c >= u'B' && c <= u'J';
}

// "BA0102_01" or "BA0102_0101": the first two rows of a spouse's family.
bool isPlaceholderCode(const QString& code) {
    if (code.isEmpty() || !isFamilyLetter(code.front())) {
        return false;
    }
    // With no "_", indexOf gives -1 and mid(0) is the whole code, but underscore > 0 then refuses
    // it. "BA0102_01" has "_" at 6 and generations "01", so it is a placeholder; "BA0102_02" is
    // not.
    const qsizetype underscore = code.indexOf(u'_');
    const QStringView generations = QStringView(code).mid(underscore + 1);
    return underscore > 0 && (generations == u"01" || generations == u"0101");
}

// "2月30日" is refused for having no year before anybody asks whether the day exists: read
// with a leap year in front, a day that no year has is still refused.
bool noDayInAnyYear(QStringView text) {
    // The year goes in front the way the text writes dates. With 月 in it, "2000年" is prefixed, so
    // "2月30日" reads "2000年2月30日". Otherwise the first character that is neither digit nor space is
    // taken as the separator, so "2/30" reads "2000/2/30". A text of digits and spaces alone gets
    // no year and is never called impossible. As 2000 is a leap year, "2月29日" parses without
    // NoSuchDay and is told only as lacking a year.
    QString withYear;
    if (text.contains(u'月')) {
        withYear = QStringLiteral("2000年");
    } else {
        for (const QChar c : text) {
            if (!c.isDigit() && !c.isSpace()) {
                withYear = QStringLiteral("2000") + c;
                break;
            }
        }
    }
    return !withYear.isEmpty() &&
           family::parsePartialDate(withYear + text.toString()).flaw == family::DateFlaw::NoSuchDay;
}

// The days a date may be, when it is a date that says it is exact.
struct Span {
    QDate earliest;
    QDate latest;
    // The date as typed, on one line, for quoting in a description.
    QString text;
};

// A date with any qualifier but Exact, or a text that is no date, gives no span, so no comparison
// in dates() rests on it.
std::optional<Span> spanOf(const family::PartialDate& date) {
    if (!date.isDate() || date.qualifier != family::DateQualifier::Exact) {
        return std::nullopt;
    }
    return Span{date.earliestDay(), date.latestDay(), oneLine(date.text)};
}

class Checker {
public:
    // problemsOf_ keeps pointers into graph.problems(), so the graph must not change while the
    // Checker lives. A person with no problems has no entry, and value() then gives an empty list.
    explicit Checker(const FamilyGraph& graph)
        : graph_(graph), kinship_(graph, family::factsFromRows(graph)) {
        for (const Problem& problem : graph.problems()) {
            problemsOf_[problem.person].push_back(&problem);
        }
        births_.reserve(graph.personCount());
    }

    std::vector<Finding> run() {
        // Parents come before their children in code order, so each parent's birth is read
        // before any child asks for it.
        for (const PersonId person : graph_.personsInCodeOrder()) {
            const QString code = graph_.code(person).toString();
            for (const Problem* problem : problemsOf_.value(person)) {
                structural(person, code, *problem);
            }
            // Measured in UTF-16 units of the code as stored, against lineage::kMaxCodeLength.
            if (code.size() > lineage::kMaxCodeLength) {
                add(FindingKind::CodeTooLong, person, code,
                    QStringLiteral(
                        "整理番号が %1 文字あり、整理番号の上限（%2 文字）を超えています。"
                        "このままでは、その下に人を登録できません。")
                        .arg(code.size())
                        .arg(lineage::kMaxCodeLength));
            }
            dates(person, code);
            marriages(person, code);
        }
        // findings_ is moved out, so run() gives its findings once; check() calls it once on a
        // fresh Checker.
        return std::move(findings_);
    }

private:
    // Three kinds are warnings: UnreadableDate, UnclearDeath and BornLongAfterParent. Every other
    // kind, structural or not, is a Problem and so makes hasProblems() true.
    void add(FindingKind kind, PersonId person, const QString& code, const QString& description) {
        const bool warning = kind == FindingKind::UnreadableDate ||
                             kind == FindingKind::UnclearDeath ||
                             kind == FindingKind::BornLongAfterParent;
        findings_.push_back(
            {kind, warning ? Severity::Warning : Severity::Problem, person, code, description});
    }

    // 名前なし is used when personName() finds neither surname nor given name, so a description never
    // quotes an empty name.
    QString nameOf(PersonId person) const {
        const QString name = personName(graph_, person);
        return name.isEmpty() ? QStringLiteral("名前なし") : oneLine(name);
    }

    void structural(PersonId person, const QString& code, const Problem& problem) {
        const QString named = oneLine(problem.code);
        switch (problem.kind) {
        case ProblemKind::DuplicateCode: {
            // The graph's code search gives the first row holding the code, the one shown in the
            // tree. If it finds none, the name in parentheses is left empty.
            const std::optional<PersonId> first = graph_.byCode(problem.code);
            add(FindingKind::DuplicateCode, person, code,
                QStringLiteral("整理番号 [%1] はほかの人（%2）も使っているため、この人は家系図に"
                               "表示されません。")
                    .arg(named, first ? nameOf(*first) : QString()));
            return;
        }
        case ProblemKind::MissingParent:
            if (isPlaceholderCode(problem.code)) {
                return; // told once for the family, as a missing placeholder
            }
            // The graph reports a spouse's family whose principal is missing as MissingParent on
            // its first member. It gives the family key less its letter, e.g. "A0102" for
            // "BA0102", which has no "_"; that case is told as MissingPrincipal.
            if (code.contains(u'_') && !problem.code.contains(u'_')) {
                add(FindingKind::MissingPrincipal, person, code,
                    QStringLiteral("この人の属する配偶者の家族の元になる整理番号 [%1] の人が"
                                   "登録されていません。")
                        .arg(named));
                return;
            }
            // Otherwise the missing code is the one the row hangs under: the person's code less
            // its last two characters.
            add(FindingKind::MissingParent, person, code,
                QStringLiteral("親にあたる整理番号 [%1] の人が登録されていません。").arg(named));
            return;
        case ProblemKind::DanglingLink:
            add(FindingKind::DanglingLink, person, code,
                QStringLiteral("連帯者(%1) の整理番号 [%2] の人が登録されていません。")
                    .arg(problem.slot)
                    .arg(named));
            return;
        case ProblemKind::OneWayLink: {
            const std::optional<PersonId> spouse = graph_.byCode(problem.code);
            add(FindingKind::OneWayLink, person, code,
                QStringLiteral("連帯者(%1) の [%2]（%3）の行には、この人へのつながりがありません。")
                    .arg(problem.slot)
                    .arg(named, spouse ? nameOf(*spouse) : QString()));
            return;
        }
        case ProblemKind::MissingPlaceholder: {
            // The graph names the missing row by key plus "_01" or "_0101": "_01" is the 先々代 row,
            // and any other is the 先代 row.
            const bool grandparents = problem.code.endsWith(QStringLiteral("_01"));
            add(FindingKind::MissingPlaceholder, person, code,
                QStringLiteral("配偶者の家族 [%1] の「%2」の行（整理番号 %3）がありません。")
                    .arg(lineage::familyPrefix(named),
                         grandparents ? QStringLiteral("先々代") : QStringLiteral("先代"), named));
            return;
        }
        case ProblemKind::ReorderMarker: {
            // The code with the reorder marker cut off is the code the row had; whether another
            // row now holds it picks the wording.
            const QString unmarked = named.mid(lineage::kReorderMarker.size());
            add(FindingKind::ReorderMarker, person, code,
                graph_.byCode(unmarked)
                    ? QStringLiteral("並び換えが途中で止まった跡が整理番号に残っています。元の"
                                     "整理番号 [%1] はほかの人が使っています。")
                          .arg(unmarked)
                    : QStringLiteral("並び換えが途中で止まった跡が整理番号に残っています（元の"
                                     "整理番号は [%1]）。")
                          .arg(unmarked));
            return;
        }
        case ProblemKind::MalformedCode:
            add(FindingKind::MalformedCode, person, code,
                named.isEmpty()
                    ? QStringLiteral("整理番号がありません。")
                    : QStringLiteral("整理番号 [%1] が正しい形ではありません。").arg(named));
            return;
        }
    }

    // Reads one date text; a finding when it is none or cannot be.
    family::PartialDate readDate(PersonId person, const QString& code, const QString& label,
                                 Column column) {
        const QStringView text = graph_.row(person).text(column);
        // Blank or whitespace text gives a default PartialDate and no finding: leaving a date
        // empty is not an error.
        if (text.trimmed().isEmpty()) {
            return {};
        }
        family::PartialDate date = family::parsePartialDate(text);
        const QString quoted = label + QStringLiteral("「") + oneLine(text) + QStringLiteral("」");
        // Each flaw is told once, and the parsed date is returned whatever its flaw, so the
        // caller's spanOf() decides whether it can be compared.
        switch (date.flaw) {
        case family::DateFlaw::None:
            break;
        case family::DateFlaw::NotDateText:
            add(FindingKind::UnreadableDate, person, code,
                quoted + QStringLiteral("は日付として読めません。"));
            break;
        case family::DateFlaw::NoYear:
            // A text like "2月30日" has no year, but no year could make it true, so it is told as
            // impossible rather than merely yearless.
            if (noDayInAnyYear(text)) {
                add(FindingKind::ImpossibleDate, person, code,
                    quoted + QStringLiteral("はありえない日付です。"));
            } else {
                add(FindingKind::UnreadableDate, person, code,
                    quoted + QStringLiteral("には年がありません。"));
            }
            break;
        case family::DateFlaw::TwoDigitYear:
            add(FindingKind::UnreadableDate, person, code,
                quoted + QStringLiteral("は年が2桁のため、何年か決まりません。"));
            break;
        case family::DateFlaw::NoSuchDay:
            add(FindingKind::ImpossibleDate, person, code,
                quoted + QStringLiteral("はありえない日付です。"));
            break;
        case family::DateFlaw::OutsideEra:
            add(FindingKind::ImpossibleDate, person, code,
                quoted + QStringLiteral("はその元号の期間にない日付です。"));
            break;
        case family::DateFlaw::ReversedRange:
            add(FindingKind::ImpossibleDate, person, code,
                quoted + QStringLiteral("は終わりが始まりより前になっています。"));
            break;
        }
        return date;
    }

    // A death text that says the person lives, or nothing, is no date to read; one that says
    // neither is told, for no output takes that person for dead (family/death_text.h).
    std::optional<Span> deathDate(PersonId person, const QString& code) {
        const QStringView text = graph_.row(person).text(Column::Death);
        switch (family::readDeathText(text)) {
        case family::DeathText::Empty:
        case family::DeathText::Living:
            return std::nullopt;
        case family::DeathText::Unclear:
            // Unclear text whose parse fails with any flaw but NotDateText falls through to
            // readDate(), which tells that flaw as a date finding. Only text that is no date at
            // all gets UnclearDeath.
            if (family::parsePartialDate(text).flaw != family::DateFlaw::NotDateText) {
                break; // a date typed wrong: told as such
            }
            add(FindingKind::UnclearDeath, person, code,
                kDeathLabel + QStringLiteral("「") + oneLine(text) +
                    QStringLiteral("」は日付でも、亡くなったことや存命を示す言葉でもないため、"
                                   "亡くなった人とはみなしません。"));
            return std::nullopt;
        case family::DeathText::Died:
            break;
        }
        return spanOf(readDate(person, code, kDeathLabel, Column::Death));
    }

    void dates(PersonId person, const QString& code) {
        // Birth is read before death, so their findings stand in that order; each text is read
        // once.
        const std::optional<Span> birth =
            spanOf(readDate(person, code, kBirthLabel, Column::Birth));
        const std::optional<Span> death = deathDate(person, code);
        if (birth) {
            // Only an exact birth is kept, so a child whose parent has none kept is not compared
            // with that parent.
            births_.insert(person, *birth);
        }
        // Told only when every day the death may be lies before every day the birth may be; spans
        // that overlap are let be.
        if (birth && death && death->latest < birth->earliest) {
            add(FindingKind::DeathBeforeBirth, person, code,
                QStringLiteral("没年月日「%1」が生年月日「%2」より前です。")
                    .arg(death->text, birth->text));
        }
        const std::optional<PersonId> parent = graph_.parent(person);
        if (!birth || !parent) {
            return;
        }
        // The parent's code comes before the child's in code order, so the parent's birth, if
        // exact, is already in births_.
        const auto parentBirth = births_.constFind(*parent);
        if (parentBirth == births_.cend()) {
            return;
        }
        const QString parentText =
            QStringLiteral("親の %1（生年月日「%2」）").arg(nameOf(*parent), parentBirth->text);
        // Worked: a parent born 1900/1/1 and a child born 1970/1/2 pass the first test. 1900/1/1
        // plus 70 years is 1970/1/1, and 1970/1/2 is later, so BornLongAfterParent is told as a
        // warning. A child born on 1970/1/1 itself is not.
        if (birth->latest < parentBirth->earliest) {
            add(FindingKind::BornBeforeParent, person, code,
                parentText + QStringLiteral("より前に生まれています。"));
        } else if (birth->earliest > parentBirth->latest.addYears(kLongAfterParentYears)) {
            add(FindingKind::BornLongAfterParent, person, code,
                parentText + QStringLiteral("が生まれてから%1年より後に生まれています。")
                                 .arg(kLongAfterParentYears));
        }
    }

    void marriages(PersonId person, const QString& code) {
        for (const Kinship::Marriage& marriage : kinship_.marriages(person)) {
            // The pair is ordered, so persons 3 and 8 give one key whichever is met first. The
            // spouse met later in code order finds the key already inserted and skips.
            const auto [first, second] = std::minmax(person, marriage.spouse);
            if (!checkedCouples_.insert({first, second}).second) {
                continue; // told on the spouse already
            }
            const std::optional<family::MarriageBar> bar =
                family::marriageBar(kinship_, person, marriage.spouse);
            if (!bar) {
                continue;
            }
            add(FindingKind::BarredMarriage, person, code, barText(person, marriage.spouse, *bar));
        }
    }

    // "氏名 [整理番号]" for a description.
    QString named(PersonId person) const {
        return QStringLiteral("%1 [%2]").arg(nameOf(person), oneLine(graph_.code(person)));
    }

    // The marriage's date text in full-width parentheses, or nothing when the couple has no
    // marriage record or its date is blank.
    QString dateOf(PersonId first, PersonId second) const {
        const std::optional<Kinship::Marriage> marriage = kinship_.marriageOf(first, second);
        const QStringView date = marriage ? kinship_.marriageDate(*marriage) : QStringView();
        return date.trimmed().isEmpty() ? QString() : QStringLiteral("（%1）").arg(oneLine(date));
    }

    // Builds one sentence from the bar: first the tie between spouse and person, then, when the
    // bar comes of another marriage, that marriage and which came first, then the Civil Code
    // article.
    QString barText(PersonId person, PersonId spouse, const family::MarriageBar& bar) const {
        const QString spouseText = QStringLiteral("配偶者の ") + named(spouse);
        const QString article = QStringLiteral("（民法%1条）。").arg(family::barArticle(bar.kind));
        const bool adoption = bar.kind == family::MarriageBarKind::FormerAdoption;
        // A former adoption names the adoptee, the term and the side this person stood on; any
        // other bar names the relation, its kind and its degree.
        const QString tie =
            adoption ? QStringLiteral("%1 は、離縁した養子縁組（養子 %2）の%3で、この人はその%4")
                           .arg(spouseText, named(*bar.adoptee), bar.term, bar.firstSide)
                     : QStringLiteral("%1 はこの人の%2（%3、%4親等）")
                           .arg(spouseText, bar.term, family::barKindName(bar.kind))
                           .arg(bar.degree);
        const QString barred = adoption ? QStringLiteral("離縁の後も婚姻できない間柄です")
                                        : QStringLiteral("婚姻できない間柄です");
        if (!bar.through) {
            return tie + (adoption ? QStringLiteral("です。") : QStringLiteral("で、")) + barred +
                   article;
        }
        // The marriage the bar comes of, and which came first.
        const auto [married, other] = *bar.through;
        // When the marriage the bar comes of is the spouse's, 配偶者と prefixes it; when it is this
        // person's own, nothing does.
        const QString through = (married == person ? QString() : QStringLiteral("配偶者と ")) +
                                named(other) + QStringLiteral(" との婚姻") + dateOf(married, other);
        // throughFirst is compared with true: any other value takes the wording that says the
        // order of the two marriages is unknown.
        if (bar.throughFirst == true) {
            return tie +
                   QStringLiteral("で、この婚姻%1は%2の後のため、")
                       .arg(dateOf(person, spouse), through) +
                   barred + article;
        }
        return tie +
               QStringLiteral("です。この婚姻%1と%2のどちらの婚姻が先かわからないため、"
                              "後の婚姻は")
                   .arg(dateOf(person, spouse), through) +
               barred + article;
    }

    const FamilyGraph& graph_;
    Kinship kinship_;
    // Couples already judged, each as (smaller id, larger id).
    std::set<std::pair<PersonId, PersonId>> checkedCouples_;
    // The graph's problems by person, pointing into graph_.problems().
    QHash<PersonId, std::vector<const Problem*>> problemsOf_;
    // Exact birth spans of persons already walked, read by their children in dates().
    QHash<PersonId, Span> births_;
    std::vector<Finding> findings_;
};

} // namespace

std::vector<Finding> check(const FamilyGraph& graph) {
    return Checker(graph).run();
}

// A list of warnings alone, or an empty list, has no problems.
bool hasProblems(const std::vector<Finding>& findings) {
    return std::any_of(findings.begin(), findings.end(), [](const Finding& finding) {
        return finding.severity == Severity::Problem;
    });
}

// Surname and given name are each trimmed, and a part that is blank or a lone "-" is dropped. So
// surname "山田" with given name "-" gives "山田", and a row with both dropped gives an empty string.
QString personName(const FamilyGraph& graph, FamilyGraph::PersonId person) {
    const Records::RowView row = graph.row(person);
    QStringList parts;
    for (const Column column : {Column::Surname, Column::GivenName}) {
        const QString part = row.text(column).trimmed().toString();
        if (!part.isEmpty() && part != QStringLiteral("-")) {
            parts.append(part);
        }
    }
    return parts.join(u' ');
}

} // namespace family_check
