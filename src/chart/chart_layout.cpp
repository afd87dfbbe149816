#include "chart/chart_layout.h"

#include "chart/chart_photos.h"
#include "chart/tidy_tree.h"
#include "family/life_dates.h"
#include "family/living_persons.h"
#include "family/person_facts.h"
#include "family/relationship.h"
#include "store/text_fold.h"

#include <QHash>
#include <algorithm>

namespace {

using PersonId = FamilyGraph::PersonId;
using Role = ChartLayout::Role;
using LineKind = ChartLayout::LineKind;

QString nameOf(const QString& surname, const QString& given) {
    if (surname.isEmpty() || given.isEmpty()) {
        return surname + given;
    }
    return surname + QLatin1Char(' ') + given;
}

QString dateText(const QString& typed, const QString& label, ChartOptions::Calendar calendar) {
    const QString trimmed = typed.trimmed();
    if (trimmed.isEmpty()) {
        return {};
    }
    const family::PartialDate date = family::parsePartialDate(trimmed);
    switch (calendar) {
    case ChartOptions::Calendar::AsTyped:
        break;
    case ChartOptions::Calendar::Western:
        return label + QLatin1Char(' ') + family::inWesternCalendar(date);
    case ChartOptions::Calendar::JapaneseEra:
        return label + QLatin1Char(' ') + family::toJapaneseEra(date);
    }
    return label + QLatin1Char(' ') + trimmed;
}

QString noteText(int order, bool divorced) {
    // "①" … "⑨"
    QString note = order > 0 ? QString(QChar(0x2460 + order - 1)) : QString();
    if (divorced) {
        note += QStringLiteral("離");
    }
    return note;
}

// Whether the code of `spouse` places her (or him) as married into `principal`'s family: then
// her row holds the dates of the marriage, else his does.
bool marriedInto(QStringView spouse, QStringView principal) {
    return !principal.isEmpty() && spouse.size() > principal.size() &&
           spouse.mid(1).startsWith(principal);
}

// One box of a family block, measured; where it stands comes later.
struct Member {
    PersonId person;
    Role role;
    qint32 couple; // 0 for the lineage person, k for the spouse of the k-th couple
    bool divorced = false;
    qint32 side = 0; // where a spouse stands: -1 left of the person, 1 right
    QString name = {};
    QString former = {};
    QString relation = {};
    QString birth = {};
    QString death = {};
    QString photo = {};
    QString reading = {};
    double x = 0; // left edge, from the block's left edge
    double width = 0;
    double height = 0;
    qint32 family = -1; // a reference under the box, into the families
    double markWidth = 0;
};

struct Block {
    PersonId person;
    qint32 depth;
    qint32 parent; // block
    qint32 group;  // the parents' couple this child descends from (0: the parent alone)
    qint32 membersBegin;
    qint32 membersEnd;
    qint32 lineage; // member index of the block's own person
    qint32 childrenBegin = 0;
    qint32 childrenEnd = 0;
    // The children (blocks) the centre stands midway over.
    qint32 centredFirst = 0;
    qint32 centredLast = 0;
    bool spousesRight = false;
    double width = 0;
    double lineageCentre = 0; // from the block's left edge
    double centre = 0;        // the point centred over the children, from the left edge
};

class Builder {
public:
    Builder(const FamilyGraph& graph, const ChartOptions& options, const ChartStyle& style,
            const ChartContent& content)
        : graph_(graph), options_(options), style_(style), privacy_(content.privacy),
          photos_(content.photos.get()) {
        // Found once for the whole layout (or the whole chart): painting only draws the terms.
        if (options.relationsFrom && graph.contains(*options.relationsFrom)) {
            if (content.kinship != nullptr) {
                kinship_ = content.kinship;
            } else {
                ownKinship_.emplace(graph, family::factsFromRows(graph));
                kinship_ = &*ownKinship_;
            }
        }
    }

    void run(std::vector<ChartLayout::Box>& boxes, std::vector<ChartLayout::Line>& lines,
             std::vector<ChartLayout::Mark>& marks,
             std::vector<ChartLayout::FamilyReference>& families,
             std::vector<ChartLayout::Parents>& parents, std::vector<qint32>& children,
             std::vector<double>& tops, std::vector<double>& bottoms) {
        collectBlocks();
        if (blocks_.empty()) {
            return;
        }
        measureGenerations(tops, bottoms);
        const std::vector<double> x = placeBlocks();
        emitItems(x, tops, boxes, lines, marks, parents, children);
        families = std::move(families_);
    }

private:
    std::vector<PersonId> roots() const {
        std::vector<PersonId> found;
        switch (options_.root) {
        case ChartOptions::Root::TopPersons:
            for (const PersonId person : graph_.personsInCodeOrder()) {
                if (graph_.kind(person) == FamilyGraph::Kind::MainLineage &&
                    !graph_.parent(person)) {
                    found.push_back(person);
                }
            }
            break;
        case ChartOptions::Root::Person:
            if (graph_.contains(options_.person)) {
                found.push_back(options_.person);
            }
            break;
        case ChartOptions::Root::Persons:
            for (const PersonId person : options_.persons) {
                if (graph_.contains(person)) {
                    found.push_back(person);
                }
            }
            break;
        case ChartOptions::Root::SpouseFamily:
            if (const auto family = graph_.familyByKey(options_.familyKey)) {
                for (const PersonId member : family->members) {
                    const auto parent = graph_.parent(member);
                    if (!parent || std::find(family->members.begin(), family->members.end(),
                                             *parent) == family->members.end()) {
                        found.push_back(member);
                    }
                }
            }
            break;
        }
        std::erase_if(found, [this](PersonId person) { return isLeftOut(person); });
        if (eldestLast()) {
            std::reverse(found.begin(), found.end());
        }
        return found;
    }

    bool isLeftOut(PersonId person) const { return privacy_ && privacy_->isLeftOut(person); }

    bool leftward() const { return options_.flow == ChartOptions::Flow::Leftward; }
    // Whether the eldest comes last from left to right as laid out: on the right of a chart
    // running down when asked so, and at the top of a leftward one (whose left to right as
    // laid out becomes top to bottom) unless asked otherwise.
    bool eldestLast() const { return options_.siblingsRightToLeft != leftward(); }

    // The text of a column as the chart may show it.
    QString shown(PersonId person, Column column) const {
        return privacy_ ? privacy_->text(person, column)
                        : graph_.row(person).text(column).toString();
    }

    std::vector<FamilyGraph::Couple> shownCouples(PersonId person) const {
        std::vector<FamilyGraph::Couple> couples = graph_.couples(person);
        std::erase_if(couples, [this](const auto& couple) { return isLeftOut(couple.spouse); });
        return couples;
    }

    // What `person` is to the person the chart names relations from; empty for no kin.
    QString relationOf(PersonId person) const {
        if (!kinship_) {
            return {};
        }
        const family::Relationship found =
            family::relationship(*kinship_, *options_.relationsFrom, person);
        return found.kind == family::RelationKind::None ? QString() : found.term;
    }

    QString sexOf(PersonId person) const { return graph_.row(person).text(Column::Sex).toString(); }

    // The couple (1-based, in slot order) a child comes from: the one its row names, else
    // the first; 0 when the parent has no spouse.
    static qint32 groupOf(const Records::RowView& child,
                          const std::vector<FamilyGraph::Couple>& couples) {
        if (couples.empty()) {
            return 0;
        }
        bool ok = false;
        const int slot = child.text(Column::OtherParentSlot).toInt(&ok);
        if (ok) {
            for (size_t k = 0; k < couples.size(); ++k) {
                if (couples[k].slot == slot) {
                    return static_cast<qint32>(k) + 1;
                }
            }
        }
        return 1;
    }

    // Breadth first, so that every block's children follow one another and come after it.
    void collectBlocks() {
        for (const PersonId root : roots()) {
            blocks_.push_back(Block{root, 0, -1, 0, 0, 0, 0});
        }
        for (size_t b = 0; b < blocks_.size(); ++b) {
            const PersonId person = blocks_[b].person;
            const std::vector<FamilyGraph::Couple> couples = shownCouples(person);
            buildMembers(blocks_[b], couples);
            std::vector<PersonId> kids;
            if (options_.generations <= 0 || blocks_[b].depth + 1 < options_.generations) {
                kids = graph_.children(person);
            }
            std::erase_if(kids, [this](PersonId kid) { return isLeftOut(kid); });
            if (eldestLast()) {
                std::reverse(kids.begin(), kids.end());
            }
            blocks_[b].childrenBegin = static_cast<qint32>(blocks_.size());
            for (const PersonId kid : kids) {
                blocks_.push_back(Block{kid, blocks_[b].depth + 1, static_cast<qint32>(b),
                                        groupOf(graph_.row(kid), couples), 0, 0, 0});
            }
            blocks_[b].childrenEnd = static_cast<qint32>(blocks_.size());
            arrangeChildren(blocks_[b]);
        }
    }

    // The children of each couple together, under that couple's line, left to right as the
    // lines stand; and the point of the block centred over them. When couples on both sides of
    // the person have children, the person stands over the middle between the two sides, so
    // that no child of one side comes under a line of the other.
    void arrangeChildren(Block& block) {
        const auto begin = blocks_.begin() + block.childrenBegin;
        const auto end = blocks_.begin() + block.childrenEnd;
        block.centredFirst = block.childrenBegin;
        block.centredLast = block.childrenEnd - 1;
        if (begin == end) {
            return;
        }
        if (std::all_of(begin, end,
                        [&begin](const Block& kid) { return kid.group == begin->group; })) {
            block.centre = descentX(block, begin->group);
            return;
        }
        std::stable_sort(begin, end, [this, &block](const Block& a, const Block& b) {
            return descentX(block, a.group) < descentX(block, b.group);
        });
        const double low = descentX(block, begin->group);
        const double high = descentX(block, std::prev(end)->group);
        block.centre = (low + high) / 2;
        if (low < block.lineageCentre && high > block.lineageCentre) {
            block.centre = block.lineageCentre;
            for (qint32 c = block.childrenBegin; c + 1 < block.childrenEnd; ++c) {
                if (descentX(block, blocks_[c].group) < block.lineageCentre &&
                    descentX(block, blocks_[c + 1].group) > block.lineageCentre) {
                    block.centredFirst = c;
                    block.centredLast = c + 1;
                }
            }
        }
    }

    qint32 familyReference(PersonId spouse) {
        const auto family = graph_.familyOf(spouse);
        if (!options_.familyMarks || !family || family->members.size() < 2 ||
            (options_.root == ChartOptions::Root::SpouseFamily &&
             family->key == options_.familyKey)) {
            return -1;
        }
        const auto known = familyIndex_.constFind(family->key);
        if (known != familyIndex_.cend()) {
            return *known;
        }
        const auto index = static_cast<qint32>(families_.size());
        families_.push_back({family->key, birthFamilyTitle(spouse, *family)});
        familyIndex_.insert(family->key, index);
        return index;
    }

    // The name of the family a spouse was born into: "髙橋家" after her former surname, or
    // the surname of her family's own tree (her parents' placeholders once named, a brother);
    // her own surname only when it is not the one she married into, for it may be her
    // married name; else "花子の実家".
    QString birthFamilyTitle(PersonId spouse, const FamilyGraph::Family& family) const {
        const QString house = QStringLiteral("家");
        const QString former = shown(spouse, Column::FormerName).trimmed();
        if (!former.isEmpty()) {
            return former + house;
        }
        for (const PersonId member : family.members) {
            const QString surname = graph_.row(member).text(Column::Surname).toString().trimmed();
            if (member != spouse && !surname.isEmpty() && surname != QStringLiteral("-") &&
                surname != QStringLiteral("先々代") && surname != QStringLiteral("先代")) {
                return surname + house;
            }
        }
        const QString own = graph_.row(spouse).text(Column::Surname).toString().trimmed();
        const QString married = family.principal
                                    ? graph_.row(*family.principal).text(Column::Surname).toString()
                                    : QString();
        if (!own.isEmpty() && own != QStringLiteral("-") && own != married.trimmed()) {
            return own + house;
        }
        return graph_.row(spouse).text(Column::GivenName).toString().trimmed() +
               QStringLiteral("の実家");
    }

    // Whether the marriage of `person` and `spouse` ended in divorce, by the row that holds
    // its dates. That it did is shown even when privacy keeps the date itself out.
    bool isDivorced(PersonId person, PersonId spouse) const {
        const PersonId holder =
            marriedInto(graph_.code(spouse), graph_.code(person)) ? spouse : person;
        return !graph_.row(holder).text(Column::DivorceDate).trimmed().isEmpty();
    }

    void measure(Member& member) const {
        const bool dates = options_.showDates;
        const PersonId person = member.person;
        member.name = nameOf(shown(person, Column::Surname), shown(person, Column::GivenName));
        if (member.name.isEmpty()) {
            member.name = QStringLiteral("　");
        }
        // Most persons have none: only those that have one are read as the chart may show them.
        if (!graph_.row(person).text(Column::FormerName).trimmed().isEmpty()) {
            const QString former = shown(person, Column::FormerName).trimmed();
            if (!former.isEmpty() && former != shown(person, Column::Surname).trimmed()) {
                member.former = QStringLiteral("旧姓 ") + former;
            }
        }
        member.relation = relationOf(person);
        member.birth =
            dates ? dateText(shown(person, Column::Birth), QStringLiteral("生"), options_.calendar)
                  : QString();
        member.death =
            dates ? dateText(shown(person, Column::Death), QStringLiteral("没"), options_.calendar)
                  : QString();
        if (photos_ != nullptr) {
            member.photo = photos_->fileOf(shown(person, Column::PhotoFile));
        }
        member.reading = ChartLayout::indexKey(
            shown(person, Column::SurnameReading), shown(person, Column::GivenNameReading),
            shown(person, Column::Surname), shown(person, Column::GivenName));
        // The former surname and the dates, each a column beside the name or a line under it.
        const int dateCount = (member.former.isEmpty() ? 0 : 1) + (member.birth.isEmpty() ? 0 : 1) +
                              (member.death.isEmpty() ? 0 : 1);
        const double pad = style_.padding;
        const bool related = !member.relation.isEmpty();
        if (options_.verticalNames) {
            // The 続柄 goes on down the name's column.
            const double nameColumn =
                style_.name.columnLength(member.name) +
                (related ? style_.relationGap + style_.relation.columnLength(member.relation) : 0);
            member.width =
                2 * pad + style_.name.em() + dateCount * (style_.columnGap + style_.date.em());
            member.height = 2 * pad + std::max({nameColumn, style_.date.columnLength(member.former),
                                                style_.date.columnLength(member.birth),
                                                style_.date.columnLength(member.death)});
        } else {
            member.width = 2 * pad + std::max({style_.name.lineWidth(member.name),
                                               style_.relation.lineWidth(member.relation),
                                               style_.date.lineWidth(member.former),
                                               style_.date.lineWidth(member.birth),
                                               style_.date.lineWidth(member.death)});
            member.height = 2 * pad + style_.name.em() + dateCount * (4 + style_.date.em()) +
                            (related ? style_.relationGap + style_.relation.em() : 0);
        }
        // The photo stands at the top, the text under it.
        if (!member.photo.isEmpty()) {
            member.width = std::max(member.width, 2 * pad + style_.photoWidth);
            member.height += style_.photoHeight + style_.photoGap;
        }
        // Laid out with the generations running down: a leftward chart turns every box.
        if (leftward()) {
            std::swap(member.width, member.height);
        }
        // Room for the marriage lines to meet the box.
        member.height = std::max(member.height, style_.firstLine + 30);
        if (member.family >= 0) {
            // Under the box, or in a leftward chart a column beside it.
            const QString text = markText(member.family);
            member.markWidth =
                (leftward() ? style_.mark.columnLength(text) : style_.mark.lineWidth(text)) + 8;
        }
    }

    QString markText(qint32 family) const {
        return families_[family].title + QStringLiteral(" → ") + QString::number(family + 1);
    }

    // The order written over the marriage line of `spouse`; 0 for none.
    static quint8 orderOf(const Member& spouse, size_t couples) {
        return couples > 1 ? static_cast<quint8>(spouse.couple) : 0;
    }

    void buildMembers(Block& block, const std::vector<FamilyGraph::Couple>& couples) {
        // Husband on the right, wife on the left when the sexes are known; otherwise the
        // person of the lineage on the right.
        const QString ownSex = sexOf(block.person);
        block.spousesRight = ownSex == column_values::kFemale ||
                             (ownSex.isEmpty() && !couples.empty() &&
                              sexOf(couples.front().spouse) == column_values::kMale);
        // The first spouse on that side, the second on the other, the third beyond the first
        // and so on: each marriage is a line between two neighbouring boxes, numbered when
        // there are several, and none runs behind a box.
        const qint32 usual = block.spousesRight ? 1 : -1;
        const size_t count = couples.size();
        // The first, third, … spouse on the usual side, the others on the other.
        const size_t onUsualSide = (count + 1) / 2;
        const size_t onLeft = usual < 0 ? onUsualSide : count - onUsualSide;
        std::vector<Member> ordered(count + 1);
        ordered[onLeft] = Member{block.person, Role::Lineage, 0};
        measure(ordered[onLeft]);
        for (size_t k = 0; k < count; ++k) {
            const qint32 side = k % 2 == 0 ? usual : -usual;
            // Outward from the person: the k-th spouse is the (k / 2)-th on her side.
            Member& spouse = ordered[side < 0 ? onLeft - 1 - k / 2 : onLeft + 1 + k / 2];
            spouse = Member{couples[k].spouse, Role::Spouse, static_cast<qint32>(k) + 1,
                            isDivorced(block.person, couples[k].spouse), side};
            spouse.family = familyReference(couples[k].spouse);
            measure(spouse);
        }
        double x = 0;
        double leftmost = 0;
        for (size_t i = 0; i < ordered.size(); ++i) {
            Member& member = ordered[i];
            if (i > 0) {
                const Member& previous = ordered[i - 1];
                // References under neighbouring boxes keep clear of each other, with room
                // between them for a line down to the children.
                const double marks = (std::max(previous.markWidth - previous.width, 0.0) +
                                      std::max(member.markWidth - member.width, 0.0)) /
                                         2 +
                                     24;
                // The marriage line between the two carries its note.
                const Member& outer = member.side > 0 ? member : previous;
                const QString note = noteText(orderOf(outer, couples.size()), outer.divorced);
                const double noted = note.isEmpty() ? 0
                                                    : (leftward() ? style_.mark.columnLength(note)
                                                                  : style_.mark.lineWidth(note)) +
                                                          20;
                x += std::max({style_.spouseGap, marks, noted});
            }
            member.x = x;
            leftmost = std::min(leftmost, x + (member.width - member.markWidth) / 2);
            x += member.width;
        }
        double rightmost = x;
        for (Member& member : ordered) {
            member.x -= leftmost;
            rightmost = std::max(rightmost, member.x + (member.width + member.markWidth) / 2);
        }
        block.width = rightmost - leftmost;
        block.membersBegin = static_cast<qint32>(members_.size());
        for (size_t i = 0; i < ordered.size(); ++i) {
            if (ordered[i].role == Role::Lineage) {
                block.lineage = static_cast<qint32>(members_.size());
                block.lineageCentre = ordered[i].x + ordered[i].width / 2;
            }
            members_.push_back(std::move(ordered[i]));
        }
        block.membersEnd = static_cast<qint32>(members_.size());
        block.centre = block.lineageCentre;
    }

    // The member next to a spouse on the person's side.
    static qint32 innerOf(qint32 m, const Member& spouse) {
        return spouse.side < 0 ? m + 1 : m - 1;
    }

    // Where the line to the children of couple `group` leaves, from the block's left edge:
    // the middle of the gap between the spouse and the box next to her on the person's side,
    // where their marriage line runs, clear of the references under the two boxes.
    double descentX(const Block& block, qint32 group) const {
        if (group == 0) {
            return block.lineageCentre;
        }
        for (qint32 m = block.membersBegin; m < block.membersEnd; ++m) {
            if (members_[m].couple != group) {
                continue;
            }
            const qint32 inner = innerOf(m, members_[m]);
            const Member& left = members_[std::min(m, inner)];
            const Member& right = members_[std::max(m, inner)];
            const double from =
                std::max(left.x + left.width, left.x + (left.width + left.markWidth) / 2);
            const double to = std::min(right.x, right.x + (right.width - right.markWidth) / 2);
            return (from + to) / 2;
        }
        return block.lineageCentre;
    }

    // The groups (couples) of a block that have children, in slot order.
    std::vector<qint32> groupsWithChildren(const Block& block) const {
        std::vector<qint32> groups;
        for (qint32 c = block.childrenBegin; c < block.childrenEnd; ++c) {
            groups.push_back(blocks_[c].group);
        }
        std::sort(groups.begin(), groups.end());
        groups.erase(std::unique(groups.begin(), groups.end()), groups.end());
        return groups;
    }

    void measureGenerations(std::vector<double>& tops, std::vector<double>& bottoms) {
        const qint32 depths = blocks_.back().depth + 1;
        boxHeights_.assign(depths, 0);
        hasMarks_.assign(depths, false);
        std::vector<int> groups(depths, 1);
        for (Block& block : blocks_) {
            for (qint32 m = block.membersBegin; m < block.membersEnd; ++m) {
                boxHeights_[block.depth] = std::max(boxHeights_[block.depth], members_[m].height);
                hasMarks_[block.depth] = hasMarks_[block.depth] || members_[m].family >= 0;
            }
            groups[block.depth] =
                std::max(groups[block.depth], static_cast<int>(groupsWithChildren(block).size()));
        }
        const double margin = style_.cousinGap;
        double y = margin;
        for (qint32 d = 0; d < depths; ++d) {
            tops.push_back(y);
            y += boxHeights_[d] + markBand(d);
            bottoms.push_back(y + style_.barSpace + (groups[d] - 1) * style_.barStep);
            y = bottoms.back();
        }
    }

    double markBand(qint32 depth) const {
        return hasMarks_[depth] ? style_.markGap + style_.mark.em() + 4 : 0;
    }

    std::vector<double> placeBlocks() const {
        // Several top persons stand side by side under a root that is not drawn.
        const qint32 extra = blocks_.front().depth == 0 && countRoots() > 1 ? 1 : 0;
        std::vector<tidy_tree::Node> nodes(blocks_.size() + extra);
        if (extra == 1) {
            nodes[0].childrenBegin = 1;
            nodes[0].childrenEnd = countRoots() + 1;
        }
        for (size_t b = 0; b < blocks_.size(); ++b) {
            const Block& block = blocks_[b];
            tidy_tree::Node& node = nodes[b + extra];
            node.parent = block.parent >= 0 ? block.parent + extra : (extra == 1 ? 0 : -1);
            node.childrenBegin = block.childrenBegin + extra;
            node.childrenEnd = block.childrenEnd + extra;
            node.left = block.lineageCentre;
            node.right = block.width - block.lineageCentre;
            node.centreOffset = block.centre - block.lineageCentre;
            if (block.childrenBegin < block.childrenEnd) {
                node.centredFirst = block.centredFirst + extra;
                node.centredLast = block.centredLast + extra;
            }
        }
        std::vector<double> x = tidy_tree::place(nodes, style_.siblingGap, style_.cousinGap);
        x.erase(x.begin(), x.begin() + extra);
        return x;
    }

    qint32 countRoots() const {
        qint32 count = 0;
        while (count < static_cast<qint32>(blocks_.size()) && blocks_[count].parent < 0) {
            ++count;
        }
        return count;
    }

    void emitItems(const std::vector<double>& x, const std::vector<double>& tops,
                   std::vector<ChartLayout::Box>& boxes, std::vector<ChartLayout::Line>& lines,
                   std::vector<ChartLayout::Mark>& marks,
                   std::vector<ChartLayout::Parents>& parents, std::vector<qint32>& children) {
        const double margin = style_.cousinGap;
        std::vector<qint32> lineageBox(blocks_.size(), -1);
        boxes.reserve(members_.size());
        for (size_t b = 0; b < blocks_.size(); ++b) {
            const Block& block = blocks_[b];
            const double left = margin + x[b] - block.lineageCentre;
            const double top = tops[block.depth];
            for (qint32 m = block.membersBegin; m < block.membersEnd; ++m) {
                Member& member = members_[m];
                const QRectF rect(left + member.x, top, member.width, member.height);
                if (m == block.lineage) {
                    lineageBox[b] = static_cast<qint32>(boxes.size());
                }
                boxes.push_back(
                    {member.person, rect, block.depth, member.role, std::move(member.name),
                     std::move(member.former), std::move(member.relation), std::move(member.birth),
                     std::move(member.death), std::move(member.photo), std::move(member.reading)});
                if (member.family >= 0) {
                    const double width = member.markWidth;
                    marks.push_back({QRectF(rect.center().x() - width / 2,
                                            top + boxHeights_[block.depth] + style_.markGap, width,
                                            style_.mark.em() + 4),
                                     markText(member.family), member.family});
                }
            }
            emitMarriages(block, left, top, lines);
        }
        // The lines to the children, once every child's box is known.
        for (size_t b = 0; b < blocks_.size(); ++b) {
            const Block& block = blocks_[b];
            if (block.childrenBegin == block.childrenEnd) {
                continue;
            }
            const double left = margin + x[b] - block.lineageCentre;
            const double top = tops[block.depth];
            const double barTop = top + boxHeights_[block.depth] + markBand(block.depth) + 30;
            const std::vector<qint32> groups = barOrder(block, left, boxes, lineageBox);
            for (size_t rank = 0; rank < groups.size(); ++rank) {
                const double barY = barTop + static_cast<double>(rank) * style_.barStep;
                const double fromX = left + descentX(block, groups[rank]);
                double fromY = boxes[lineageBox[b]].rect.bottom();
                if (groups[rank] > 0) {
                    fromY = top + style_.firstLine + style_.doubleLineGap / 2;
                }
                lines.push_back({QLineF(fromX, fromY, fromX, barY), LineKind::Single});
                double low = fromX;
                double high = fromX;
                for (qint32 c = block.childrenBegin; c < block.childrenEnd; ++c) {
                    if (blocks_[c].group != groups[rank]) {
                        continue;
                    }
                    const QRectF& child = boxes[lineageBox[c]].rect;
                    low = std::min(low, child.center().x());
                    high = std::max(high, child.center().x());
                    lines.push_back(
                        {QLineF(child.center().x(), barY, child.center().x(), child.top()),
                         LineKind::Single});
                }
                if (high > low) {
                    lines.push_back({QLineF(low, barY, high, barY), LineKind::Single});
                }
            }
            const auto first = static_cast<qint32>(children.size());
            ChartLayout::Parents entry{lineageBox[b],
                                       QPointF(left + block.centre, top),
                                       first,
                                       0,
                                       first + block.centredFirst - block.childrenBegin,
                                       first + block.centredLast - block.childrenBegin};
            for (qint32 c = block.childrenBegin; c < block.childrenEnd; ++c) {
                children.push_back(lineageBox[c]);
            }
            entry.childrenEnd = static_cast<qint32>(children.size());
            parents.push_back(entry);
        }
        // Lines were added in two passes; keep them by generation for the visible-area search.
        std::stable_sort(
            lines.begin(), lines.end(), [](const ChartLayout::Line& a, const ChartLayout::Line& b) {
                return std::min(a.line.y1(), a.line.y2()) < std::min(b.line.y1(), b.line.y2());
            });
    }

    // The couples' bars from top to bottom so that no line crosses another. Couples stand
    // left to right as their lines do, and so do their children; a couple whose line lies
    // over another's children has its bar above theirs (its line down ends before reaching
    // their bar), and a couple whose children lie under another's bar has its bar below.
    std::vector<qint32> barOrder(const Block& block, double left,
                                 const std::vector<ChartLayout::Box>& boxes,
                                 const std::vector<qint32>& lineageBox) const {
        const qint32 firstGroup = blocks_[block.childrenBegin].group;
        if (std::all_of(blocks_.begin() + block.childrenBegin, blocks_.begin() + block.childrenEnd,
                        [firstGroup](const Block& kid) { return kid.group == firstGroup; })) {
            return {firstGroup};
        }
        std::vector<qint32> groups;
        std::vector<double> descent;
        std::vector<double> low;
        std::vector<double> high;
        for (qint32 c = block.childrenBegin; c < block.childrenEnd; ++c) {
            const double x = boxes[lineageBox[c]].rect.center().x();
            if (groups.empty() || groups.back() != blocks_[c].group) {
                groups.push_back(blocks_[c].group);
                descent.push_back(left + descentX(block, blocks_[c].group));
                low.push_back(x);
                high.push_back(x);
            }
            low.back() = std::min(low.back(), x);
            high.back() = std::max(high.back(), x);
        }
        const size_t count = groups.size();
        // above[i][j]: i's bar must be above j's.
        std::vector<std::vector<bool>> above(count, std::vector<bool>(count, false));
        for (size_t i = 0; i < count; ++i) {
            for (size_t j = i + 1; j < count; ++j) {
                if (low[j] < descent[i]) {
                    above[i][j] = true;
                }
                if (descent[j] < high[i]) {
                    above[j][i] = true;
                }
            }
        }
        // Among the couples free to go next, the earliest marriage first.
        std::vector<qint32> order;
        std::vector<bool> placed(count, false);
        while (order.size() < count) {
            size_t next = count;
            for (size_t i = 0; i < count; ++i) {
                bool free = !placed[i];
                for (size_t j = 0; free && j < count; ++j) {
                    free = placed[j] || !above[j][i];
                }
                if (free && (next == count || groups[i] < groups[next])) {
                    next = i;
                }
            }
            // The rule admits no cycle; should one ever come, take the earliest marriage.
            if (next == count) {
                for (size_t i = 0; i < count; ++i) {
                    if (!placed[i] && (next == count || groups[i] < groups[next])) {
                        next = i;
                    }
                }
            }
            placed[next] = true;
            order.push_back(groups[next]);
        }
        return order;
    }

    void emitMarriages(const Block& block, double left, double top,
                       std::vector<ChartLayout::Line>& lines) const {
        const auto couples = static_cast<size_t>(block.membersEnd - block.membersBegin - 1);
        const double y = top + style_.firstLine;
        for (qint32 m = block.membersBegin; m < block.membersEnd; ++m) {
            const Member& spouse = members_[m];
            if (spouse.couple == 0) {
                continue;
            }
            const Member& inner = members_[innerOf(m, spouse)];
            const double from = spouse.side < 0 ? spouse.x + spouse.width : inner.x + inner.width;
            const double to = spouse.side < 0 ? inner.x : spouse.x;
            lines.push_back({QLineF(left + from, y, left + to, y),
                             spouse.divorced ? LineKind::Divorce : LineKind::Marriage,
                             orderOf(spouse, couples)});
        }
    }

    const FamilyGraph& graph_;
    const ChartOptions& options_;
    const ChartStyle& style_;
    const family::PrivacyFilter* privacy_;
    ChartPhotos* photos_;
    const Kinship* kinship_ = nullptr;  // when the boxes name relations
    std::optional<Kinship> ownKinship_; // when none was given
    std::vector<Block> blocks_;
    std::vector<Member> members_;
    std::vector<double> boxHeights_;
    std::vector<bool> hasMarks_;
    std::vector<ChartLayout::FamilyReference> families_;
    QHash<QString, qint32> familyIndex_;
};

} // namespace

ChartLayout ChartLayout::build(const FamilyGraph& graph, const ChartOptions& options,
                               std::shared_ptr<const ChartStyle> style,
                               const ChartContent& content) {
    ChartLayout layout;
    layout.style_ = std::move(style);
    layout.options_ = options;
    layout.photos_ = content.photos;
    Builder(graph, layout.options_, *layout.style_, content)
        .run(layout.boxes_, layout.lines_, layout.marks_, layout.families_, layout.parents_,
             layout.children_, layout.generationTops_, layout.generationBottoms_);
    const double margin = layout.style_->cousinGap;
    double right = 0;
    for (const Box& box : layout.boxes_) {
        right = std::max(right, box.rect.right());
    }
    for (const Mark& mark : layout.marks_) {
        right = std::max(right, mark.rect.right());
    }
    const double bottom = layout.generationBottoms_.empty()
                              ? 0
                              : layout.generationBottoms_.back() - layout.style_->barSpace;
    layout.bounds_ = QRectF(0, 0, right + margin, bottom + margin);

    const auto generations = static_cast<qint32>(layout.generationTops_.size());
    const auto starts = [generations](std::vector<qint32>& starts, qint32 size,
                                      const auto& generationOf) {
        starts.assign(generations + 1, size);
        for (qint32 i = size - 1; i >= 0; --i) {
            starts[generationOf(i)] = i;
        }
        for (qint32 g = generations - 1; g >= 0; --g) {
            starts[g] = std::min(starts[g], starts[g + 1]);
        }
    };
    const auto generationAt = [&layout](double y) {
        const auto it =
            std::upper_bound(layout.generationTops_.begin(), layout.generationTops_.end(), y);
        return std::max<qint32>(0, static_cast<qint32>(it - layout.generationTops_.begin()) - 1);
    };
    starts(layout.boxStarts_, static_cast<qint32>(layout.boxes_.size()),
           [&layout](qint32 i) { return layout.boxes_[i].generation; });
    starts(layout.lineStarts_, static_cast<qint32>(layout.lines_.size()),
           [&layout, &generationAt](qint32 i) {
               const QLineF& line = layout.lines_[i].line;
               return generationAt(std::min(line.y1(), line.y2()));
           });
    starts(
        layout.markStarts_, static_cast<qint32>(layout.marks_.size()),
        [&layout, &generationAt](qint32 i) { return generationAt(layout.marks_[i].rect.top()); });
    layout.flowDepth_ = layout.bounds_.height();
    if (layout.leftward()) {
        // A quarter turn: the first generation on the right, the left of a row at the top.
        const double depth = layout.flowDepth_;
        const auto turned = [depth](const QRectF& rect) {
            return QRectF(depth - rect.bottom(), rect.left(), rect.height(), rect.width());
        };
        const auto turnedPoint = [depth](QPointF point) {
            return QPointF(depth - point.y(), point.x());
        };
        for (Box& box : layout.boxes_) {
            box.rect = turned(box.rect);
        }
        for (Line& line : layout.lines_) {
            line.line = QLineF(turnedPoint(line.line.p1()), turnedPoint(line.line.p2()));
        }
        for (Mark& mark : layout.marks_) {
            mark.rect = turned(mark.rect);
        }
        for (Parents& parents : layout.parents_) {
            parents.centre = turnedPoint(parents.centre);
        }
        layout.bounds_ = turned(layout.bounds_);
    }
    return layout;
}

QRectF ChartLayout::inFlow(const QRectF& rect) const {
    if (!leftward()) {
        return rect;
    }
    return QRectF(rect.top(), flowDepth_ - rect.right(), rect.height(), rect.width());
}

QString ChartLayout::indexKey(const QString& surnameReading, const QString& givenReading,
                              const QString& surname, const QString& given) {
    const auto asRead = [](const QString& reading, const QString& name) {
        return text_fold::fold(reading.trimmed().isEmpty() ? name.trimmed() : reading.trimmed());
    };
    const QString surnameRead = asRead(surnameReading, surname);
    const QString givenRead = asRead(givenReading, given);
    // The plain kana first: "ば" and "は", "っ" and "つ" alike.
    const auto plain = [](const QString& read) {
        QString result;
        for (const QChar c : read.normalized(QString::NormalizationForm_D)) {
            const char16_t code = c.unicode();
            if (code == 0x3099 || code == 0x309A) {
                continue;
            }
            const bool small = code == u'ぁ' || code == u'ぃ' || code == u'ぅ' || code == u'ぇ' ||
                               code == u'ぉ' || code == u'っ' || code == u'ゃ' || code == u'ゅ' ||
                               code == u'ょ' || code == u'ゎ';
            result += QChar(small ? code + 1 : code);
        }
        return result;
    };
    // Parts apart by characters that sort before any of a name.
    return plain(surnameRead) + QChar(1) + plain(givenRead) + QChar(2) + surnameRead + QChar(1) +
           givenRead;
}

bool ChartLayout::indexOrder(const Box& a, const Box& b) {
    const int byReading = QString::compare(a.reading, b.reading);
    return byReading != 0 ? byReading < 0 : a.name < b.name;
}

QString ChartLayout::Line::note() const {
    return noteText(order, kind == LineKind::Divorce);
}

std::pair<int, int> ChartLayout::generationsIn(double top, double bottom) const {
    int first = 0;
    while (first < generationCount() && generationBottoms_[first] < top) {
        ++first;
    }
    int last = first;
    while (last < generationCount() && generationTops_[last] <= bottom) {
        ++last;
    }
    return {first, last};
}

std::vector<qint32> ChartLayout::boxesIn(const QRectF& area) const {
    std::vector<qint32> found;
    const QRectF flow = inFlow(area);
    const auto [first, last] = generationsIn(flow.top(), flow.bottom());
    for (int g = first; g < last; ++g) {
        // Within a generation the boxes run left to right (as laid out) without overlapping.
        const auto begin = boxes_.begin() + boxStarts_[g];
        const auto end = boxes_.begin() + boxStarts_[g + 1];
        auto it = std::lower_bound(begin, end, flow.left(), [this](const Box& box, double x) {
            return inFlow(box.rect).right() < x;
        });
        for (; it != end && inFlow(it->rect).left() <= flow.right(); ++it) {
            if (it->rect.intersects(area)) {
                found.push_back(static_cast<qint32>(it - boxes_.begin()));
            }
        }
    }
    return found;
}

std::vector<qint32> ChartLayout::linesIn(const QRectF& area) const {
    std::vector<qint32> found;
    const QRectF flow = inFlow(area);
    const auto [first, last] = generationsIn(flow.top(), flow.bottom());
    for (qint32 i = lineStarts_[first]; i < lineStarts_[last]; ++i) {
        const QLineF& line = lines_[i].line;
        // A marriage's note stands over its line, or left of it in a leftward chart.
        const double over = lines_[i].kind == LineKind::Single ? 4 : 8 + style_->mark.em();
        const QRectF reach = QRectF(line.p1(), line.p2())
                                 .normalized()
                                 .adjusted(leftward() ? -over : -4, leftward() ? -4 : -over, 4, 4);
        if (reach.intersects(area)) {
            found.push_back(i);
        }
    }
    return found;
}

std::vector<qint32> ChartLayout::marksIn(const QRectF& area) const {
    std::vector<qint32> found;
    const QRectF flow = inFlow(area);
    const auto [first, last] = generationsIn(flow.top(), flow.bottom());
    for (qint32 i = markStarts_[first]; i < markStarts_[last]; ++i) {
        if (marks_[i].rect.intersects(area)) {
            found.push_back(i);
        }
    }
    return found;
}

std::optional<FamilyGraph::PersonId> ChartLayout::personAt(QPointF point) const {
    for (const qint32 box : boxesIn(QRectF(point, QSizeF(0.01, 0.01)))) {
        if (boxes_[box].rect.contains(point)) {
            return boxes_[box].person;
        }
    }
    return std::nullopt;
}

std::optional<qint32> ChartLayout::boxOf(PersonId person) const {
    std::optional<qint32> spouseBox;
    for (size_t i = 0; i < boxes_.size(); ++i) {
        if (boxes_[i].person == person) {
            if (boxes_[i].role == Role::Lineage) {
                return static_cast<qint32>(i);
            }
            if (!spouseBox) {
                spouseBox = static_cast<qint32>(i);
            }
        }
    }
    return spouseBox;
}
