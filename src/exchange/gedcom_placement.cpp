/*
 * Assigns each person of a GEDCOM file a lineage code, either by keeping the codes the file
 * carries or by numbering everyone afresh, and then records which marriages those codes can hold.
 * fileCodes reads and checks the file's own codes. place keeps them when they pass and their top
 * is the chosen person. Otherwise a Placer numbers the main lineage breadth first, gives its
 * spouses their slots, and then numbers each spouse's family. The Placer writes straight into the
 * Placement's code vector, and linkCouples runs last on both paths because it reads those codes.
 */
#include "exchange/gedcom_placement.h"

#include "store/lineage_codes.h"

#include <QSet>
#include <deque>

namespace gedcom {

namespace {

// The code run() gives the top person; the main lineage is numbered down from it through
// childCode.
const QString kTopCode = QStringLiteral("A01");

// The slot in which `principal` holds `spouse` by the code grammar; none when the codes are
// no such pair. A spouse of a sub-lineage person has no spouses of her own.
std::optional<int> slotOf(const QString& principal, const QString& spouse) {
    // A principal whose code begins at 'K' or later is taken to hold no spouses, so no slot is
    // searched.
    if (principal.isEmpty() || spouse.isEmpty() || principal.front() >= QLatin1Char('K')) {
        return std::nullopt;
    }
    // The sub flag must match the one the Placer used when it built the spouse code, or the
    // generated codes would not compare equal.
    const bool sub = !lineage::isMainLineage(principal);
    // Each slot is tried in turn and the first whose generated code equals the spouse's code wins.
    // A slot whose code cannot be formed yields an empty optional, which never equals the spouse,
    // so it is passed over.
    for (int slot = 1; slot <= lineage::kSpouseSlots; ++slot) {
        if (lineage::spouseCode(principal, slot, sub) == spouse) {
            return slot;
        }
    }
    return std::nullopt;
}

// Returns the trimmed value of the person's first line that isFileCode accepts. It is empty when
// there is none, which fileCodes counts as a missing code.
QString fileCodeOf(const Node& person) {
    for (const Node& line : person.children) {
        if (isFileCode(line)) {
            return line.value.trimmed();
        }
    }
    return {};
}

// Whether the codes say what the families say: partners are a principal and a spouse of his,
// and a child's code hangs under one of its parents'.
QString disagreement(const People& people, const std::vector<QString>& codes) {
    // Stops at the first family that disagrees and returns only its message; an empty result means
    // every family fits.
    for (const Family& family : people.families()) {
        const QString husband =
            family.husband >= 0 ? codes[static_cast<size_t>(family.husband)] : QString();
        const QString wife = family.wife >= 0 ? codes[static_cast<size_t>(family.wife)] : QString();
        // A couple with either code empty is not checked. The marriage passes if either partner
        // can be read as the other's principal.
        if (!husband.isEmpty() && !wife.isEmpty() && !slotOf(husband, wife) &&
            !slotOf(wife, husband)) {
            return QStringLiteral("家族 @%1@ の夫婦 %2 と %3 が配偶者の形になっていません")
                .arg(family.node->xref, husband, wife);
        }
        for (const int child : family.children) {
            // A child passes only when the code one level up from its own equals the husband's or
            // the wife's code. A parent missing from the family therefore offers an empty code
            // that no child can match.
            const auto parent = lineage::parentCode(codes[static_cast<size_t>(child)]);
            if (!parent || (*parent != husband && *parent != wife)) {
                return QStringLiteral("家族 @%1@ の子 %2 が親の整理番号の下にありません")
                    .arg(family.node->xref, codes[static_cast<size_t>(child)]);
            }
        }
    }
    return {};
}

// Numbers people afresh into placement.codes, which the constructor resets to one empty code per
// person. reasons_ holds the first reason each person could not be placed. run() must come before
// reportLeftOut(), which lists everyone still without a code.
class Placer {
public:
    Placer(const People& people, Placement& placement)
        : people_(people), placement_(placement), reasons_(people.persons().size()),
          codes_(placement.codes) {
        // Drops any codes the Placement held; an empty code is what placed() reads as not placed.
        codes_.assign(people.persons().size(), QString());
    }

    void run(int top) {
        codes_[static_cast<size_t>(top)] = kTopCode;
        // mainLineage doubles as a breadth-first queue. placeChildren appends to it while it is
        // walked by index, so each generation is numbered before the next, and indexing stays
        // valid through reallocation.
        std::vector<int> mainLineage = {top};
        for (size_t i = 0; i < mainLineage.size(); ++i) {
            placeChildren(mainLineage[i], -1, mainLineage);
        }
        // Every spouse of the main lineage first, so that two sisters married into the
        // family are both spouses, not one a spouse and the other her sibling.
        std::vector<int> spouses;
        for (const int person : mainLineage) {
            // Slots count only partners coded here. A partner who already has a code, such as
            // another descendant, uses no slot.
            int slot = 0;
            for (const int partner : people_.partners(person)) {
                if (placed(partner)) {
                    continue; // the marriage is told when the links are made
                }
                // Every partner past kSpouseSlots is left out. Such a partner may still be placed
                // later through a spouse's family, and then the stored reason is never shown.
                if (++slot > lineage::kSpouseSlots) {
                    leaveOut(partner,
                             QStringLiteral("%1 の 10 人目以降の配偶者です（配偶者は 9 人まで）")
                                 .arg(people_.label(person)));
                    continue;
                }
                // The false flag builds the main-lineage form of a spouse code; an empty result
                // means the code would be too long.
                const auto spouseCode = lineage::spouseCode(code(person), slot, false);
                if (!spouseCode) {
                    leaveOut(partner, tooDeep(person, QStringLiteral("配偶者")));
                    continue;
                }
                codes_[static_cast<size_t>(partner)] = *spouseCode;
                spouses.push_back(partner);
            }
        }
        // Families are numbered in the order the spouses were coded, so relatives two spouses
        // share go to the earlier spouse's family.
        for (const int spouse : spouses) {
            placeSpouseFamily(spouse);
        }
    }

    // Gives every person still without a code one line. It uses the first recorded reason or, when
    // none was recorded, says the person connects neither to the top person's line nor to a
    // spouse's family.
    void reportLeftOut() {
        for (int p = 0; p < static_cast<int>(codes_.size()); ++p) {
            if (placed(p)) {
                continue;
            }
            const QString& reason = reasons_[static_cast<size_t>(p)];
            placement_.leftOut.append(QStringLiteral("%1: %2").arg(
                people_.label(p),
                reason.isEmpty()
                    ? QStringLiteral(
                          "最上位の人の子孫にも、その配偶者や配偶者の家族にもつながりません")
                    : reason));
        }
    }

private:
    bool placed(int person) const { return !codes_[static_cast<size_t>(person)].isEmpty(); }
    const QString& code(int person) const { return codes_[static_cast<size_t>(person)]; }

    // Only the first reason is kept, so a person hit by several limits is reported by the earliest
    // one.
    void leaveOut(int person, const QString& reason) {
        QString& stored = reasons_[static_cast<size_t>(person)];
        if (stored.isEmpty()) {
            stored = reason;
        }
    }

    // Numbers the children of `parent` that have no place yet after `first` (already placed
    // as the parent's child 01, or -1), and queues them.
    void placeChildren(int parent, int first, std::vector<int>& queue) {
        // With `first` set, the next unplaced child becomes 02; otherwise the first becomes 01.
        // `first` itself is skipped below because it already has a code.
        int number = first >= 0 ? 1 : 0;
        for (const int child : people_.children(parent)) {
            if (placed(child)) {
                continue;
            }
            // A child past kMaxChildren is left out, and its descendants are given a reason naming
            // it.
            if (++number > lineage::kMaxChildren) {
                leaveOut(child, QStringLiteral("%1 の 100 人目以降の子です（子は 99 人まで）")
                                    .arg(people_.label(parent)));
                leaveOutDescendants(child);
                continue;
            }
            // childCode yields nothing when the code would be too long. The child and its
            // descendants then get the too-deep reason.
            const auto childCode = lineage::childCode(code(parent), number);
            if (!childCode) {
                leaveOut(child, tooDeep(parent, QStringLiteral("子")));
                leaveOutDescendants(child);
                continue;
            }
            codes_[static_cast<size_t>(child)] = *childCode;
            // The caller walks the queue afterwards, so queued children get their own children
            // numbered in turn.
            queue.push_back(child);
        }
    }

    // A line deeper than codes reach: the family keeps what fits, the rest is listed.
    QString tooDeep(int relative, const QString& relation) const {
        return QStringLiteral("%1 の%2ですが、整理番号が %3 文字を超えてしまうため取り込めません"
                              "（家系が深すぎます）")
            .arg(people_.label(relative), relation)
            .arg(lineage::kMaxCodeLength);
    }

    // Marks each unplaced descendant, breadth first, with a reason naming `person`. `seen` stops a
    // loop in the file's child links from repeating. A placed child is not followed, so its
    // descendants keep their own fate.
    void leaveOutDescendants(int person) {
        std::deque<int> queue = {person};
        QSet<int> seen = {person};
        const QString reason =
            QStringLiteral("%1 の子孫です（%1 を取り込めないため）").arg(people_.label(person));
        while (!queue.empty()) {
            const int next = queue.front();
            queue.pop_front();
            for (const int child : people_.children(next)) {
                if (!placed(child) && !seen.contains(child)) {
                    seen.insert(child);
                    leaveOut(child, reason);
                    queue.push_back(child);
                }
            }
        }
    }

    // Returns -1 when every parent is placed or there are none; parents are tried in the order
    // people_.parents gives.
    int firstUnplacedParent(int person) const {
        for (const int parent : people_.parents(person)) {
            if (!placed(parent)) {
                return parent;
            }
        }
        return -1;
    }

    // The spouse's parent stands in the "先代" row and a grandparent in the "先々代" row;
    // where the file has none, the row is a placeholder as registration makes it.
    void placeSpouseFamily(int spouse) {
        const QString family = lineage::familyPrefix(code(spouse));
        const int parent = firstUnplacedParent(spouse);
        // A grandparent is sought only through a parent who is itself unplaced.
        const int grandparent = parent >= 0 ? firstUnplacedParent(parent) : -1;
        // When no unplaced person fills the _01 or _0101 row, that code goes to the placeholder
        // list so the row still exists.
        if (grandparent >= 0) {
            codes_[static_cast<size_t>(grandparent)] = family + QStringLiteral("_01");
        } else {
            placement_.grandparentPlaceholders.append(family + QStringLiteral("_01"));
        }
        if (parent >= 0) {
            codes_[static_cast<size_t>(parent)] = family + QStringLiteral("_0101");
        } else {
            placement_.parentPlaceholders.append(family + QStringLiteral("_0101"));
        }

        // Members in the order they were placed, each with the child already placed as its
        // 01 (the parent under the grandparent, the spouse under the parent).
        std::vector<std::pair<int, int>> members;
        if (grandparent >= 0) {
            members.emplace_back(grandparent, parent);
        }
        // Without a parent the spouse heads the list with no child placed yet. With a parent, the
        // parent's 01 is the spouse, who then follows as a member of her own.
        members.emplace_back(parent >= 0 ? parent : spouse, parent >= 0 ? spouse : -1);
        if (parent >= 0) {
            members.emplace_back(spouse, -1);
        }
        // Only the parent's partners are reordered, so the spouse's other parent takes the
        // parent's first free slot.
        const int preferredPartnerOf = parent; // the parent's partner who is the spouse's parent
        // members grows while it is walked by index, so the family is numbered breadth first. Each
        // pair is copied out before emplace_back, which may reallocate.
        for (size_t i = 0; i < members.size(); ++i) {
            const auto [member, first] = members[i];
            // The spouse's slots start at 2 because slot 1 holds her principal; every other member
            // starts at 1.
            placeSubLineageSpouses(member, member == spouse ? 2 : 1,
                                   member == preferredPartnerOf ? otherParent(spouse, parent) : -1);
            std::vector<int> children;
            placeChildren(member, first, children);
            for (const int child : children) {
                members.emplace_back(child, -1);
            }
        }
    }

    // Returns the first parent of `child` other than `parent`, or -1 when there is none.
    int otherParent(int child, int parent) const {
        for (const int other : people_.parents(child)) {
            if (other != parent) {
                return other;
            }
        }
        return -1;
    }

    // The spouses of a member of a spouse's family; `preferred` (if any) takes the first
    // free slot. The member spouse's slot 1 holds the principal she married.
    void placeSubLineageSpouses(int member, int firstSlot, int preferred) {
        std::vector<int> partners = people_.partners(member);
        // stable_partition moves the preferred partner to the front and keeps the rest in file
        // order.
        if (preferred >= 0) {
            std::stable_partition(partners.begin(), partners.end(),
                                  [preferred](int p) { return p == preferred; });
        }
        // Placed partners, such as the principal in slot 1, use no slot; each newly coded partner
        // takes the next one.
        int slot = firstSlot - 1;
        for (const int partner : partners) {
            if (placed(partner)) {
                continue;
            }
            if (++slot > lineage::kSpouseSlots) {
                leaveOut(partner,
                         QStringLiteral("%1 の配偶者ですが、配偶者欄（9 人まで）に空きがありません")
                             .arg(people_.label(member)));
                continue;
            }
            // The true flag is the sub-lineage form, the same one slotOf uses for principals
            // outside the main lineage.
            const auto spouseCode = lineage::spouseCode(code(member), slot, true);
            if (!spouseCode) {
                leaveOut(partner, tooDeep(member, QStringLiteral("配偶者")));
                continue;
            }
            codes_[static_cast<size_t>(partner)] = *spouseCode;
        }
    }

    const People& people_;
    Placement& placement_;
    std::vector<QString> reasons_;
    std::vector<QString>& codes_;
};

// The marriages the codes can hold; the others are told.
void linkCouples(const People& people, Placement& placement) {
    // A principal and spouse may share more than one family record; `seen` keeps one Couple per
    // pair.
    QSet<QPair<int, int>> seen;
    for (const Family& family : people.families()) {
        if (family.husband < 0 || family.wife < 0) {
            continue;
        }
        const QString& husband = placement.codes[static_cast<size_t>(family.husband)];
        const QString& wife = placement.codes[static_cast<size_t>(family.wife)];
        if (husband.isEmpty() || wife.isEmpty()) {
            continue; // the one left out is listed already
        }
        // Whichever partner's code holds the other's in a spouse slot becomes the principal,
        // whatever the GEDCOM roles; the husband is tried first.
        Couple couple;
        if (const auto slot = slotOf(husband, wife)) {
            couple = {family.husband, family.wife, *slot};
        } else if (const auto slot = slotOf(wife, husband)) {
            couple = {family.wife, family.husband, *slot};
        } else {
            // Both partners have codes, but neither is the other's spouse by the grammar, for
            // example when each was placed as someone's child. The marriage is then listed instead
            // of linked.
            placement.leftOut.append(
                QStringLiteral(
                    "%1 と %2 の婚姻（家族 @%3@）: 二人とも家系のほかの場所に取り込んだため、"
                    "連帯者欄には入れませんでした")
                    .arg(people.label(family.husband), people.label(family.wife),
                         family.node->xref));
            continue;
        }
        if (!seen.contains({couple.principal, couple.spouse})) {
            seen.insert({couple.principal, couple.spouse});
            placement.couples.push_back(couple);
        }
    }
}

} // namespace

// The long tag is accepted whatever its content. A REFN counts when its TYPE is ours, or when it
// has no TYPE and its value is a well-formed code; a REFN with any other TYPE never counts.
bool isFileCode(const Node& line) {
    if (line.tag == kLongCodeTag) {
        return true;
    }
    if (line.tag != QStringLiteral("REFN")) {
        return false;
    }
    const QString type = line.childValue(u"TYPE").trimmed();
    return type == kCodeType ||
           (!line.child(u"TYPE") && lineage::isWellFormed(line.value.trimmed()));
}

FileCodes fileCodes(const People& people) {
    FileCodes result;
    std::vector<QString> codes;
    codes.reserve(people.persons().size());
    QSet<QString> used;
    // Keeps the first person with no code; that person is reported only when no other problem is
    // found.
    int withoutCode = -1;
    // Each failed check assigns result.problem, so when several codes are bad the last one found
    // is reported.
    for (int p = 0; p < static_cast<int>(people.persons().size()); ++p) {
        QString code = fileCodeOf(*people.persons()[static_cast<size_t>(p)].node);
        if (code.isEmpty()) {
            withoutCode = withoutCode < 0 ? p : withoutCode;
        } else if (!lineage::fitsLength(code)) {
            result.problem = QStringLiteral("整理番号 %1… が %2 文字を超えています")
                                 .arg(code.left(24))
                                 .arg(lineage::kMaxCodeLength);
        } else if (!lineage::isWellFormed(code)) {
            result.problem = QStringLiteral("整理番号 %1 が正しい形ではありません").arg(code);
        } else if (used.contains(code)) {
            result.problem = QStringLiteral("整理番号 %1 が二度使われています").arg(code);
        } else if (lineage::isMainLineage(code) && code.size() <= 3) {
            if (result.top) {
                result.problem = QStringLiteral("最上位の整理番号が二つあります");
            }
            result.top = p;
        }
        // Empty codes are inserted too, which lets the check below tell a file with no codes from
        // one with some. codes gets one entry per person, so indexes match persons.
        used.insert(code);
        codes.push_back(std::move(code));
    }
    // A file whose codes are all empty, or one with no persons, carries no codes, so both problem
    // and codes stay unset.
    if (used.isEmpty() || (used.size() == 1 && used.contains(QString()))) {
        return {}; // no codes at all: nothing to say about them
    }
    // The remaining checks run only while no problem is set: missing code, then missing top, then
    // family disagreement. Codes are released only when all of them pass.
    if (result.problem.isEmpty() && withoutCode >= 0) {
        result.problem = QStringLiteral("%1 に整理番号がありません").arg(people.label(withoutCode));
    }
    if (result.problem.isEmpty() && !result.top) {
        result.problem = QStringLiteral("最上位の人の整理番号がありません");
    }
    if (result.problem.isEmpty()) {
        result.problem = disagreement(people, codes);
    }
    if (result.problem.isEmpty()) {
        result.codes = std::move(codes);
    }
    return result;
}

Placement place(const People& people, int top, const FileCodes& given) {
    Placement placement;
    // fileCodes releases codes only when every person has one, so no code on this path is empty.
    if (given.codes && given.top == top) {
        placement.codes = *given.codes;
        placement.keptFileCodes = true;
        placement.codeNote = QStringLiteral("ファイルにある整理番号（REFN）をそのまま使いました。");
        QSet<QString> present(placement.codes.begin(), placement.codes.end());
        // A code starting B to J whose part after its first '_' is exactly 010101 heads a spouse
        // family. Any _01 or _0101 row above it that no person holds becomes a placeholder,
        // matching what placeSpouseFamily makes.
        for (const QString& code : placement.codes) {
            if (code.front() < QLatin1Char('B') || code.front() > QLatin1Char('J') ||
                !code.endsWith(QStringLiteral("_010101")) ||
                code.size() != code.indexOf(u'_') + 7) {
                continue;
            }
            const QString family = lineage::familyPrefix(code);
            if (!present.contains(family + QStringLiteral("_01"))) {
                placement.grandparentPlaceholders.append(family + QStringLiteral("_01"));
            }
            if (!present.contains(family + QStringLiteral("_0101"))) {
                placement.parentPlaceholders.append(family + QStringLiteral("_0101"));
            }
        }
    } else {
        // The note explains why the file's codes were dropped: they were usable but under another
        // top, or they had a problem. A file with no codes gets no note.
        if (given.codes) {
            placement.codeNote =
                QStringLiteral("選ばれた最上位の人がファイルの整理番号の最上位と違うため、"
                               "整理番号を付け直しました。");
        } else if (!given.problem.isEmpty()) {
            placement.codeNote =
                QStringLiteral("ファイルにある整理番号（REFN）は使えないため付け直しました（%1）。")
                    .arg(given.problem);
        }
        Placer placer(people, placement);
        placer.run(top);
        placer.reportLeftOut();
    }
    // Couples are linked on both paths because both leave their codes in placement.codes.
    linkCouples(people, placement);
    return placement;
}

} // namespace gedcom
