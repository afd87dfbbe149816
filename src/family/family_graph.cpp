#include "family/family_graph.h"

#include "store/lineage_codes.h"

#include <QVarLengthArray>
#include <algorithm>
#include <limits>

namespace {

bool isMainLetter(char c) {
    return c == 'A';
}

bool isFamilyLetter(char c) {
    return c >= 'B' && c <= 'J';
}

bool isAscii(char c) {
    return static_cast<unsigned char>(c) < 0x80;
}

// Appends `text` to `bytes` in UTF-8: a byte a character while it is ASCII, as well-formed
// codes are.
template <typename Bytes> void appendUtf8(Bytes& bytes, QStringView text) {
    using Size = decltype(bytes.size());
    const Size start = bytes.size();
    bytes.resize(start + static_cast<Size>(text.size()));
    char* out = bytes.data() + start;
    for (qsizetype i = 0; i < text.size(); ++i) {
        const char16_t c = text[i].unicode();
        if (c >= 0x80) {
            bytes.resize(start + static_cast<Size>(i));
            const QByteArray rest = text.mid(i).toUtf8();
            bytes.append(rest.constData(), static_cast<Size>(rest.size()));
            return;
        }
        out[i] = static_cast<char>(c);
    }
}

// A code in UTF-8 for a search, kept on the stack when short, as codes are.
class CodeBytes {
public:
    explicit CodeBytes(QStringView code) { appendUtf8(bytes_, code); }
    std::string_view view() const { return {bytes_.data(), static_cast<size_t>(bytes_.size())}; }

private:
    QVarLengthArray<char, 64> bytes_;
};

QString toQString(std::string_view code) {
    return QString::fromUtf8(code.data(), static_cast<qsizetype>(code.size()));
}

// Whether a code is in the grammar. `text` is reused for the ASCII codes, so that a pass over
// every code does not allocate for each.
bool isWellFormed(std::string_view code, QString& text) {
    if (!std::all_of(code.begin(), code.end(), isAscii)) {
        return lineage::isWellFormed(toQString(code));
    }
    text.resize(static_cast<qsizetype>(code.size()));
    std::transform(code.begin(), code.end(), text.begin(), [](char c) { return QLatin1Char(c); });
    return lineage::isWellFormed(text);
}

} // namespace

FamilyGraph FamilyGraph::build(const Records& records) {
    FamilyGraph graph(records);
    graph.revision_ = records.revision();
    const auto count = static_cast<size_t>(records.rowCount());
    graph.nodes_.reserve(count);
    qsizetype codeLength = 0;
    PersonId lowest = std::numeric_limits<PersonId>::max();
    PersonId highest = std::numeric_limits<PersonId>::min();
    records.forEachRowInCodeOrder([&](const Records::RowView& row) {
        Node node;
        node.rowIndex = static_cast<qint32>(row.index());
        graph.nodes_.push_back(node);
        codeLength += row.text(Column::Code).size();
        lowest = std::min(lowest, row.rowId());
        highest = std::max(highest, row.rowId());
    });
    // As long as the UTF-16 text: exact while the codes are ASCII.
    graph.codes_.reserve(static_cast<size_t>(codeLength));
    graph.codeStarts_.reserve(graph.nodes_.size() + 1);
    for (const Node& node : graph.nodes_) {
        graph.codeStarts_.push_back(static_cast<quint32>(graph.codes_.size()));
        appendUtf8(graph.codes_, records.row(node.rowIndex).text(Column::Code));
    }
    graph.codeStarts_.push_back(static_cast<quint32>(graph.codes_.size()));
    if (graph.codes_.capacity() > graph.codes_.size()) {
        graph.codes_.shrink_to_fit();
    }

    graph.indexById(lowest, highest);
    graph.linkParents();
    graph.linkCouples();
    graph.gatherFamilies();
    return graph;
}

void FamilyGraph::indexById(PersonId lowest, PersonId highest) {
    if (nodes_.empty()) {
        return;
    }
    std::vector<qint32> positionOfRow;
    for (size_t p = 0; p < nodes_.size(); ++p) {
        const auto row = static_cast<size_t>(nodes_[p].rowIndex);
        if (row >= positionOfRow.size()) {
            positionOfRow.resize(row + 1, -1);
        }
        positionOfRow[row] = static_cast<qint32>(p);
    }
    // The rowids are dense unless most rows were deleted: then a table over their range costs
    // no more than the rowids themselves would.
    const quint64 span = static_cast<quint64>(highest) - static_cast<quint64>(lowest);
    if (span < 3 * nodes_.size() + 1024) {
        firstId_ = lowest;
        positionById_.assign(static_cast<size_t>(span) + 1, -1);
        for (size_t row = 0; row < positionOfRow.size(); ++row) {
            if (positionOfRow[row] >= 0) {
                const PersonId id = records_->row(static_cast<qsizetype>(row)).rowId();
                positionById_[static_cast<size_t>(
                    static_cast<quint64>(id) - static_cast<quint64>(lowest))] = positionOfRow[row];
            }
        }
        return;
    }
    std::vector<std::pair<PersonId, qint32>> byId;
    byId.reserve(nodes_.size());
    for (size_t row = 0; row < positionOfRow.size(); ++row) {
        if (positionOfRow[row] >= 0) {
            byId.emplace_back(records_->row(static_cast<qsizetype>(row)).rowId(),
                              positionOfRow[row]);
        }
    }
    // In rowid order already unless an undo put a row back under its old rowid since the rows
    // were read.
    if (!std::is_sorted(byId.begin(), byId.end())) {
        std::sort(byId.begin(), byId.end());
    }
    sparseIds_.reserve(byId.size());
    sparsePositions_.reserve(byId.size());
    for (const auto& [id, position] : byId) {
        sparseIds_.push_back(id);
        sparsePositions_.push_back(position);
    }
}

FamilyGraph::PersonId FamilyGraph::idAt(qint32 position) const {
    return records_->row(nodes_[static_cast<size_t>(position)].rowIndex).rowId();
}

bool FamilyGraph::isCurrentFor(const Records& records) const {
    return &records == records_ && records.revision() == revision_;
}

qint32 FamilyGraph::positionOf(PersonId person) const {
    if (!positionById_.empty()) {
        const quint64 offset = static_cast<quint64>(person) - static_cast<quint64>(firstId_);
        return offset < positionById_.size() ? positionById_[static_cast<size_t>(offset)] : -1;
    }
    const auto found = std::lower_bound(sparseIds_.begin(), sparseIds_.end(), person);
    return found != sparseIds_.end() && *found == person
               ? sparsePositions_[static_cast<size_t>(found - sparseIds_.begin())]
               : -1;
}

const FamilyGraph::Node& FamilyGraph::node(PersonId person) const {
    const qint32 position = positionOf(person);
    Q_ASSERT(position >= 0);
    return nodes_[static_cast<size_t>(position)];
}

Records::RowView FamilyGraph::row(PersonId person) const {
    return records_->row(node(person).rowIndex);
}

qint32 FamilyGraph::findCode(std::string_view code) const {
    if (code.empty()) {
        return -1;
    }
    // Equal codes stand in file order: the first is the one the cursor would find.
    const qint32 found = findFirstAtLeast(code);
    return found < static_cast<qint32>(nodes_.size()) && codeAt(found) == code ? found : -1;
}

qint32 FamilyGraph::findFirstAtLeast(std::string_view code) const {
    qint32 low = 0;
    auto high = static_cast<qint32>(nodes_.size());
    while (low < high) {
        const qint32 middle = low + (high - low) / 2;
        if (codeAt(middle) < code) {
            low = middle + 1;
        } else {
            high = middle;
        }
    }
    return low;
}

std::optional<FamilyGraph::PersonId> FamilyGraph::byCode(QStringView code) const {
    const qint32 position = findCode(CodeBytes(code).view());
    if (position < 0) {
        return std::nullopt;
    }
    return idAt(position);
}

void FamilyGraph::addProblem(ProblemKind kind, qint32 position, QString code, int slot) {
    problems_.push_back({kind, idAt(position), std::move(code), slot});
}

void FamilyGraph::linkParents() {
    // In code order every person comes after the persons whose codes begin his: a stack of
    // the codes that begin the current one holds the parent, if the row exists.
    std::vector<qint32> beginning;
    std::string_view previous;
    bool previousExists = false;
    const QByteArray reorderMarker = lineage::kReorderMarker.toUtf8();
    QString text;
    for (qint32 position = 0; position < static_cast<qint32>(nodes_.size()); ++position) {
        Node& person = nodes_[static_cast<size_t>(position)];
        const std::string_view code = codeAt(position);
        const bool duplicate = previousExists && code == previous && !code.empty();
        previous = code;
        previousExists = true;
        if (code.empty()) {
            addProblem(ProblemKind::MalformedCode, position, QString());
            continue;
        }
        if (code.starts_with(std::string_view(reorderMarker.constData(),
                                              static_cast<size_t>(reorderMarker.size())))) {
            addProblem(ProblemKind::ReorderMarker, position, toQString(code));
            continue;
        }
        if (!isWellFormed(code, text)) {
            addProblem(ProblemKind::MalformedCode, position, toQString(code));
            continue;
        }
        // Well formed, so ASCII: a byte is a character.
        const std::string_view generations = code.substr(code.find('_') + 1);
        if (isMainLetter(code.front())) {
            person.kind = Kind::MainLineage;
        } else if (isFamilyLetter(code.front())) {
            person.kind = generations == "01" || generations == "0101" ? Kind::Placeholder
                                                                       : Kind::SpouseFamilyMember;
        } else {
            person.kind = Kind::Spouse;
        }
        if (duplicate) {
            // Unreachable by its code: the earlier row answers for it.
            person.laterHolder = true;
            addProblem(ProblemKind::DuplicateCode, position, toQString(code));
            continue;
        }
        if (person.kind == Kind::Spouse) {
            // The spouse of a family member: nobody's child, nobody's parent.
            continue;
        }
        while (!beginning.empty() && !code.starts_with(codeAt(beginning.back()))) {
            beginning.pop_back();
        }
        const bool hangsBelow =
            person.kind == Kind::MainLineage ? code.size() > 3 : generations.size() > 2;
        if (hangsBelow) {
            const size_t parentLength = code.size() - 2;
            const auto parent =
                std::find_if(beginning.rbegin(), beginning.rend(), [&](qint32 candidate) {
                    return codeAt(candidate).size() == parentLength;
                });
            if (parent != beginning.rend()) {
                person.parent = *parent;
            } else {
                addProblem(ProblemKind::MissingParent, position,
                           toQString(code.substr(0, parentLength)));
            }
        }
        beginning.push_back(position);
    }

    // Children in code order are in child-number order: they differ in their last two digits.
    std::vector<qint32> counts(nodes_.size() + 1, 0);
    for (const Node& person : nodes_) {
        if (person.parent >= 0) {
            ++counts[static_cast<size_t>(person.parent)];
        }
    }
    qint32 begin = 0;
    for (size_t p = 0; p < nodes_.size(); ++p) {
        nodes_[p].childrenBegin = begin;
        nodes_[p].childCount = static_cast<quint8>(counts[p]);
        begin += counts[p];
    }
    children_.resize(static_cast<size_t>(begin));
    std::vector<qint32>& filled = counts;
    std::fill(filled.begin(), filled.end(), 0);
    for (qint32 position = 0; position < static_cast<qint32>(nodes_.size()); ++position) {
        const qint32 parent = nodes_[static_cast<size_t>(position)].parent;
        if (parent >= 0) {
            Node& holder = nodes_[static_cast<size_t>(parent)];
            children_[static_cast<size_t>(holder.childrenBegin + filled[parent]++)] = position;
        }
    }
}

void FamilyGraph::linkCouples() {
    // Read from the rows here rather than kept from the first pass: holding every link's text
    // until now would cost more memory than the couples themselves.
    for (qint32 position = 0; position < static_cast<qint32>(nodes_.size()); ++position) {
        Node& person = nodes_[static_cast<size_t>(position)];
        const Records::RowView row = records_->row(person.rowIndex);
        for (int slot = 1; slot <= lineage::kSpouseSlots; ++slot) {
            const QStringView link = row.text(spouseCodeColumn(slot));
            if (link.isEmpty()) {
                continue;
            }
            const qint32 spouse = findCode(CodeBytes(link).view());
            if (spouse < 0) {
                addProblem(ProblemKind::DanglingLink, position, link.toString(), slot);
                continue;
            }
            if (person.coupleCount == 0) {
                person.couplesBegin = static_cast<qint32>(couples_.size());
            }
            couples_.push_back({spouse, slot});
            ++person.coupleCount;
        }
    }
    couples_.shrink_to_fit();
    for (size_t p = 0; p < nodes_.size(); ++p) {
        const Node& person = nodes_[p];
        for (qint32 c = person.couplesBegin; c < person.couplesBegin + person.coupleCount; ++c) {
            const StoredCouple& couple = couples_[static_cast<size_t>(c)];
            const Node& spouse = nodes_[static_cast<size_t>(couple.spouse)];
            const auto first = couples_.begin() + spouse.couplesBegin;
            const bool linkedBack =
                std::any_of(first, first + spouse.coupleCount, [p](const StoredCouple& back) {
                    return back.spouse == static_cast<qint32>(p);
                });
            if (!linkedBack) {
                addProblem(ProblemKind::OneWayLink, static_cast<qint32>(p),
                           toQString(codeAt(couple.spouse)), couple.slot);
            }
        }
    }
}

void FamilyGraph::gatherFamilies() {
    // A family's members share the code's part before "_": in code order they stand together.
    std::string_view currentKey;
    for (qint32 position = 0; position < static_cast<qint32>(nodes_.size()); ++position) {
        Node& person = nodes_[static_cast<size_t>(position)];
        if ((person.kind != Kind::Placeholder && person.kind != Kind::SpouseFamilyMember) ||
            person.laterHolder) {
            continue;
        }
        const std::string_view code = codeAt(position);
        const std::string_view key = code.substr(0, code.find('_'));
        if (families_.empty() || key != currentKey) {
            currentKey = key;
            families_.push_back({static_cast<qint32>(members_.size()), 0});
        }
        person.family = static_cast<qint32>(families_.size()) - 1;
        members_.push_back(position);
        families_.back().membersEnd = static_cast<qint32>(members_.size());
    }
    for (size_t f = 0; f < families_.size(); ++f) {
        StoredFamily& family = families_[f];
        const qint32 first = members_[static_cast<size_t>(family.membersBegin)];
        const std::string_view code = codeAt(first);
        const std::string_view key = code.substr(0, code.find('_'));
        for (const std::string_view generations : {"_01", "_0101"}) {
            const std::string placeholder = std::string(key).append(generations);
            if (findCode(placeholder) < 0) {
                addProblem(ProblemKind::MissingPlaceholder, first, toQString(placeholder));
            }
        }
        const qint32 principal = findCode(key.substr(1));
        if (principal < 0) {
            addProblem(ProblemKind::MissingParent, first, toQString(key.substr(1)));
            continue;
        }
        family.principal = principal;
        // The spouse is whom the principal's link names, wherever a reorder put her.
        const Node& holder = nodes_[static_cast<size_t>(principal)];
        for (qint32 c = holder.couplesBegin; c < holder.couplesBegin + holder.coupleCount; ++c) {
            Node& linked = nodes_[static_cast<size_t>(couples_[static_cast<size_t>(c)].spouse)];
            if (linked.family == static_cast<qint32>(f) && linked.kind != Kind::Placeholder) {
                linked.kind = Kind::Spouse;
                family.spouse = couples_[static_cast<size_t>(c)].spouse;
                break;
            }
        }
    }
    // Kept as long as the graph: without the room their growth left.
    members_.shrink_to_fit();
    families_.shrink_to_fit();
    // A family member's own spouse ("K" + the member's code) belongs to the member's family.
    for (Node& person : nodes_) {
        if (person.kind != Kind::Spouse || person.family >= 0) {
            continue;
        }
        const std::string_view member =
            codeAt(static_cast<qint32>(&person - nodes_.data())).substr(1);
        const qint32 position = findCode(member);
        if (position >= 0) {
            person.family = nodes_[static_cast<size_t>(position)].family;
        }
    }
}

FamilyGraph::Family FamilyGraph::familyAt(qint32 index) const {
    const StoredFamily& stored = families_[static_cast<size_t>(index)];
    Family family;
    const std::string_view first = codeAt(members_[static_cast<size_t>(stored.membersBegin)]);
    family.key = toQString(first.substr(0, first.find('_')));
    if (stored.principal >= 0) {
        family.principal = idAt(stored.principal);
    }
    if (stored.spouse >= 0) {
        family.spouse = idAt(stored.spouse);
    }
    family.members.reserve(static_cast<size_t>(stored.membersEnd - stored.membersBegin));
    for (qint32 m = stored.membersBegin; m < stored.membersEnd; ++m) {
        family.members.push_back(idAt(members_[static_cast<size_t>(m)]));
    }
    return family;
}

std::optional<FamilyGraph::Family> FamilyGraph::familyOf(PersonId person) const {
    const qint32 family = node(person).family;
    if (family < 0) {
        return std::nullopt;
    }
    return familyAt(family);
}

std::optional<FamilyGraph::Family> FamilyGraph::familyByKey(QStringView key) const {
    if (key.isEmpty() || key.front().unicode() >= 0x80 ||
        !isFamilyLetter(static_cast<char>(key.front().unicode()))) {
        return std::nullopt;
    }
    const std::string prefix = std::string(CodeBytes(key).view()) + '_';
    // Rows the grammar does not place may stand among the members.
    for (qint32 position = findFirstAtLeast(prefix);
         position < static_cast<qint32>(nodes_.size()) && codeAt(position).starts_with(prefix);
         ++position) {
        const qint32 family = nodes_[static_cast<size_t>(position)].family;
        if (family >= 0) {
            return familyAt(family);
        }
    }
    return std::nullopt;
}

std::vector<FamilyGraph::PersonId> FamilyGraph::personsInCodeOrder() const {
    std::vector<PersonId> persons;
    persons.reserve(nodes_.size());
    for (const Node& node : nodes_) {
        persons.push_back(idAt(static_cast<qint32>(&node - nodes_.data())));
    }
    return persons;
}

std::optional<FamilyGraph::PersonId> FamilyGraph::parent(PersonId person) const {
    const qint32 parent = node(person).parent;
    if (parent < 0) {
        return std::nullopt;
    }
    return idAt(parent);
}

std::vector<FamilyGraph::PersonId> FamilyGraph::children(PersonId person) const {
    const Node& holder = node(person);
    std::vector<PersonId> found;
    found.reserve(holder.childCount);
    for (qint32 c = holder.childrenBegin; c < holder.childrenBegin + holder.childCount; ++c) {
        found.push_back(idAt(children_[static_cast<size_t>(c)]));
    }
    return found;
}

std::vector<FamilyGraph::Couple> FamilyGraph::couples(PersonId person) const {
    const Node& holder = node(person);
    std::vector<Couple> found;
    found.reserve(holder.coupleCount);
    for (qint32 c = holder.couplesBegin; c < holder.couplesBegin + holder.coupleCount; ++c) {
        const StoredCouple& couple = couples_[static_cast<size_t>(c)];
        found.push_back({couple.slot, idAt(couple.spouse)});
    }
    return found;
}
