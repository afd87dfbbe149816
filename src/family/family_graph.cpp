/*
 * Builds an index of a family's rows ordered by code and answers questions about it by rowid.
 * build() copies each row's code as UTF-8 into one byte string, maps rowids to positions,
 * classifies each code and resolves spouse links to positions. derive() then computes parents,
 * children, families and problems from those. follow() updates the same structures after edits: it
 * keeps persons whose code stands still, merges in those added or moved, carries over links that
 * cannot have changed and resolves the rest. Code lookups are binary searches over positions, and
 * each public answer turns positions back into rowids through records_.
 */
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
    // The bytes are sized for an all-ASCII text first. At the first wider character they are cut
    // back to the i bytes written and the rest is appended as QString's UTF-8, so "A0あ" gives two
    // bytes and then the three of あ.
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
    // Up to 64 bytes are held inline; a longer code goes to the heap.
    QVarLengthArray<char, 64> bytes_;
};

// How `code` compares with `head` followed by `tail`, without joining them.
int compareJoined(std::string_view code, std::string_view head, std::string_view tail) {
    // Worked: for code "BA01_0101", head "BA01" and tail "_01", the first four bytes match and the
    // code is not shorter than the head. "_0101" against "_01" is then positive, so the code sorts
    // after "BA01_01". A code that is a proper prefix of head sorts before it.
    const size_t shared = std::min(code.size(), head.size());
    if (const int order = code.substr(0, shared).compare(head.substr(0, shared)); order != 0) {
        return order;
    }
    if (code.size() < head.size()) {
        return -1;
    }
    return code.substr(head.size()).compare(tail);
}

QString toQString(std::string_view code) {
    return QString::fromUtf8(code.data(), static_cast<qsizetype>(code.size()));
}

// Whether a code is in the grammar. `text` is reused for the ASCII codes, so that a pass over
// every code does not allocate for each.
bool isWellFormed(std::string_view code, QString& text) {
    // A code with any byte of 0x80 or above is decoded as UTF-8 into a new QString; the reused
    // text serves ASCII codes only.
    if (!std::all_of(code.begin(), code.end(), isAscii)) {
        return lineage::isWellFormed(toQString(code));
    }
    // Each byte widens to one QChar, so after the resize text holds exactly the code.
    text.resize(static_cast<qsizetype>(code.size()));
    std::transform(code.begin(), code.end(), text.begin(), [](char c) { return QLatin1Char(c); });
    return lineage::isWellFormed(text);
}

} // namespace

FamilyGraph FamilyGraph::build(const Records& records) {
    // resolveLinks() and idAt() reach rows through records_, so records must outlive the graph.
    FamilyGraph graph(records);
    graph.revision_ = records.revision();
    graph.reading_ = records.reading();
    const auto count = static_cast<size_t>(records.rowCount());
    graph.nodes_.reserve(count);
    graph.codeStarts_.reserve(count + 1);
    // Codes are short: room for most of them at once.
    graph.codes_.reserve(count * 12);
    std::vector<std::pair<PersonId, qint32>> byId;
    byId.reserve(count);
    bool idsInOrder = true;
    // Rows come in code order, so a node's position is its place in that order, and its code bytes
    // are appended in the same order; codeStarts_[p] is where position p's code begins.
    records.forEachRowInCodeOrder([&](const Records::RowView& row) {
        Node node;
        node.rowIndex = static_cast<qint32>(row.index());
        const auto position = static_cast<qint32>(graph.nodes_.size());
        graph.nodes_.push_back(node);
        graph.codeStarts_.push_back(static_cast<quint32>(graph.codes_.size()));
        appendUtf8(graph.codes_, row.text(Column::Code));
        const PersonId id = row.rowId();
        // The flag stays true while rowids arrive ascending, which lets the sort below be skipped.
        idsInOrder = idsInOrder && (byId.empty() || byId.back().first < id);
        byId.emplace_back(id, position);
    });
    // A closing offset, so position p's code always runs from codeStarts_[p] to codeStarts_[p +
    // 1], the last one included.
    graph.codeStarts_.push_back(static_cast<quint32>(graph.codes_.size()));
    // Shrunk only when more than a quarter of the size is spare: 8,000 bytes in 12,000 of capacity
    // are shrunk, while 8,000 in 9,000 are kept.
    if (graph.codes_.capacity() > graph.codes_.size() + graph.codes_.size() / 4) {
        graph.codes_.shrink_to_fit();
    }
    if (!idsInOrder) {
        std::sort(byId.begin(), byId.end());
    }
    graph.indexById(byId);
    // The pairs are no longer needed; assigning an empty vector frees them before the passes
    // below.
    byId = {};

    QString scratch;
    // Links are resolved only after every code is in place, as a link may name a code later in the
    // order. derive() needs the forms and kinds classify() sets.
    for (qint32 position = 0; position < static_cast<qint32>(graph.nodes_.size()); ++position) {
        graph.classify(position, scratch);
    }
    for (qint32 position = 0; position < static_cast<qint32>(graph.nodes_.size()); ++position) {
        graph.resolveLinks(position);
    }
    graph.couples_.shrink_to_fit();
    graph.derive();
    return graph;
}

void FamilyGraph::classify(qint32 position, QString& scratch) {
    Node& person = nodes_[static_cast<size_t>(position)];
    const std::string_view code = codeAt(position);
    // codeKind starts as Unplaced and stays so for an empty, marked or malformed code.
    person.codeKind = Kind::Unplaced;
    if (code.empty()) {
        person.form = Form::Empty;
        return;
    }
    // The marker is checked before the grammar, so a marked code is told as a reorder marker, not
    // as malformed.
    static const std::string reorderMarker = lineage::kReorderMarker.toStdString();
    if (code.starts_with(reorderMarker)) {
        person.form = Form::Marker;
        return;
    }
    if (!isWellFormed(code, scratch)) {
        person.form = Form::Malformed;
        return;
    }
    person.form = Form::Placed;
    // Well formed, so ASCII: a byte is a character.
    const std::string_view generations = code.substr(code.find('_') + 1);
    if (isMainLetter(code.front())) {
        person.codeKind = Kind::MainLineage;
    } else if (isFamilyLetter(code.front())) {
        person.codeKind = generations == "01" || generations == "0101" ? Kind::Placeholder
                                                                       : Kind::SpouseFamilyMember;
    } else {
        // A placed code that begins with neither "A" nor B–J is a spouse's code.
        person.codeKind = Kind::Spouse;
    }
}

// byId must be sorted by rowid: lowest and highest are read from its ends, and the sparse lists
// are searched with lower_bound.
void FamilyGraph::indexById(const std::vector<std::pair<PersonId, qint32>>& byId) {
    firstId_ = 0;
    positionById_.clear();
    sparseIds_.clear();
    sparsePositions_.clear();
    if (byId.empty()) {
        return;
    }
    const PersonId lowest = byId.front().first;
    const PersonId highest = byId.back().first;
    // The rowids are dense unless most rows were deleted: then a table over their range costs
    // no more than the rowids themselves would.
    const quint64 span = static_cast<quint64>(highest) - static_cast<quint64>(lowest);
    // Worked: rowids 5, 6 and 9 span 4, well within the limit, so the table gets five slots, with
    // -1 in those for 7 and 8.
    if (span < 3 * byId.size() + 1024) {
        firstId_ = lowest;
        positionById_.assign(static_cast<size_t>(span) + 1, -1);
        for (const auto& [id, position] : byId) {
            positionById_[static_cast<size_t>(static_cast<quint64>(id) -
                                              static_cast<quint64>(lowest))] = position;
        }
        return;
    }
    // Otherwise two parallel lists, ids and positions, in rowid order.
    sparseIds_.reserve(byId.size());
    sparsePositions_.reserve(byId.size());
    for (const auto& [id, position] : byId) {
        sparseIds_.push_back(id);
        sparsePositions_.push_back(position);
    }
}

// Rebuilds the sorted (rowid, position) pairs from whichever index indexById() chose; follow()
// maps them to new positions.
std::vector<std::pair<FamilyGraph::PersonId, qint32>> FamilyGraph::idsInOrder() const {
    std::vector<std::pair<PersonId, qint32>> byId;
    byId.reserve(nodes_.size());
    if (!positionById_.empty()) {
        for (size_t offset = 0; offset < positionById_.size(); ++offset) {
            if (positionById_[offset] >= 0) {
                byId.emplace_back(static_cast<PersonId>(static_cast<quint64>(firstId_) + offset),
                                  positionById_[offset]);
            }
        }
        return byId;
    }
    for (size_t i = 0; i < sparseIds_.size(); ++i) {
        byId.emplace_back(sparseIds_[i], sparsePositions_[i]);
    }
    return byId;
}

void FamilyGraph::follow(const Records& records, const FamilyChanges& changes) {
    // A different records object, a new reading or a change to the whole family is rebuilt from
    // scratch rather than followed.
    if (&records != records_ || records.reading() != reading_ || changes.wholeFamily) {
        *this = build(records);
        return;
    }
    // The revision is taken even when nothing changed, so isCurrentFor() answers true again.
    revision_ = records.revision();
    if (changes.isEmpty()) {
        return;
    }
    // Persons that leave their place in the code order (removed, or moved to another code),
    // and persons that take one (added, or moved).
    std::vector<PersonId> comers(changes.added.begin(), changes.added.end());
    std::vector<qint32> leaving;
    std::vector<qint32> relinked; // old positions of persons whose links changed
    FamilyChanges::Columns links;
    // A change to any spouse code column means the person's links must be resolved again.
    for (int slot = 1; slot <= lineage::kSpouseSlots; ++slot) {
        links.set(static_cast<int>(spouseCodeColumn(slot)));
    }
    // A removed rowid the graph never held has position -1 and is ignored.
    for (const PersonId person : changes.removed) {
        if (const qint32 position = positionOf(person); position >= 0) {
            leaving.push_back(position);
        }
    }
    for (auto it = changes.changed.constBegin(); it != changes.changed.constEnd(); ++it) {
        const qint32 position = positionOf(it.key());
        // A change of code moves the person in the code order: the old position leaves and the
        // rowid comes again. A rowid not yet in the graph only comes.
        if (position < 0 || it->test(static_cast<int>(Column::Code))) {
            if (position >= 0) {
                leaving.push_back(position);
            }
            comers.push_back(it.key());
            continue;
        }
        // Written in place: the row keeps its index between readings, but is looked up anyway,
        // as it costs one search.
        if (const std::optional<Records::RowView> row = records.rowWithId(it.key())) {
            nodes_[static_cast<size_t>(position)].rowIndex = static_cast<qint32>(row->index());
        }
        // Only link columns force a new resolve; a change to other columns leaves the person's
        // couples as they are.
        if ((*it & links).any()) {
            relinked.push_back(position);
        }
    }
    // A person added that the graph already holds (a row given back under its rowid) takes
    // its place again like one moved.
    for (const PersonId person : changes.added) {
        if (const qint32 position = positionOf(person); position >= 0) {
            leaving.push_back(position);
        }
    }
    // A person can be met both as changed and as added, so both lists are sorted and deduplicated.
    std::sort(leaving.begin(), leaving.end());
    leaving.erase(std::unique(leaving.begin(), leaving.end()), leaving.end());
    std::sort(comers.begin(), comers.end());
    comers.erase(std::unique(comers.begin(), comers.end()), comers.end());
    if (leaving.empty() && comers.empty() && relinked.empty()) {
        return;
    }

    struct Comer {
        PersonId id;
        qint32 rowIndex;
        bool null;
        std::string code;
    };
    std::vector<Comer> coming;
    coming.reserve(comers.size());
    for (const PersonId person : comers) {
        const std::optional<Records::RowView> row = records.rowWithId(person);
        // A rowid that has no row now is left out; its old position, if it had one, is already in
        // leaving.
        if (!row) {
            continue;
        }
        Comer comer{person, static_cast<qint32>(row->index()), row->isNull(Column::Code), {}};
        appendUtf8(comer.code, row->text(Column::Code));
        coming.push_back(std::move(comer));
    }
    // By (code, file order), nulls first, as the code-ordered row source gives them.
    std::sort(coming.begin(), coming.end(), [](const Comer& a, const Comer& b) {
        if (a.null != b.null) {
            return a.null;
        }
        return a.code != b.code ? a.code < b.code : a.rowIndex < b.rowIndex;
    });

    // The codes whose holders change: who linked to their old holder or to nobody by them
    // resolves again.
    const auto oldCount = static_cast<qint32>(nodes_.size());
    std::vector<char> gone(static_cast<size_t>(oldCount), 0);
    std::vector<char> holderChanges(static_cast<size_t>(oldCount), 0);
    for (const qint32 position : leaving) {
        gone[static_cast<size_t>(position)] = 1;
        holderChanges[static_cast<size_t>(position)] = 1;
    }
    // The views point into the comers' own strings, and coming is not changed again, so they stay
    // valid through the search below.
    std::vector<std::string_view> newCodes;
    for (const Comer& comer : coming) {
        newCodes.push_back(comer.code);
        // A comer earlier in file order may displace the present first holder of its code, so
        // whoever links to that holder is resolved again.
        if (const qint32 holder = findCode(comer.code); holder >= 0) {
            holderChanges[static_cast<size_t>(holder)] = 1;
        }
    }
    std::vector<char> resolveAgain(static_cast<size_t>(oldCount), 0);
    for (const qint32 position : relinked) {
        resolveAgain[static_cast<size_t>(position)] = 1;
    }
    // A person linked to a position that leaves, or whose code gets a new holder, is resolved
    // again. This also ensures each couple carried over below names a spouse that stays.
    for (qint32 position = 0; position < oldCount; ++position) {
        const Node& person = nodes_[static_cast<size_t>(position)];
        for (qint32 c = person.couplesBegin; c < person.couplesBegin + person.coupleCount; ++c) {
            if (holderChanges[static_cast<size_t>(couples_[static_cast<size_t>(c)].spouse)] != 0) {
                resolveAgain[static_cast<size_t>(position)] = 1;
            }
        }
    }
    // A link that named no holder is resolved again when a comer brings its code.
    for (const Dangling& link : dangling_) {
        const CodeBytes bytes(link.code);
        if (std::binary_search(newCodes.begin(), newCodes.end(), bytes.view())) {
            resolveAgain[static_cast<size_t>(link.position)] = 1;
        }
    }

    // The new code order: the persons staying, in their order, with the comers merged in.
    const auto nullAt = [this](qint32 position) {
        // Null means an empty stored code whose column is null in the row, not only an empty text;
        // such rows stand before every other.
        return codeAt(position).empty() &&
               records_->row(nodes_[static_cast<size_t>(position)].rowIndex).isNull(Column::Code);
    };
    const auto comesBefore = [&](const Comer& comer, qint32 position) {
        // The same order as the sort of coming, applied between one comer and one staying person.
        const bool null = nullAt(position);
        if (comer.null != null) {
            return comer.null;
        }
        const std::string_view code = codeAt(position);
        return comer.code != code ? std::string_view(comer.code) < code
                                  : comer.rowIndex < nodes_[static_cast<size_t>(position)].rowIndex;
    };
    std::vector<qint32> staying;
    staying.reserve(static_cast<size_t>(oldCount));
    for (qint32 position = 0; position < oldCount; ++position) {
        if (gone[static_cast<size_t>(position)] == 0) {
            staying.push_back(position);
        }
    }
    // Each comer's place among the staying: the number of staying persons before it.
    std::vector<size_t> places(coming.size());
    for (size_t i = 0; i < coming.size(); ++i) {
        // staying is in code order, and comesBefore is false for the staying persons ahead of the
        // comer, so partition_point counts them. As coming is sorted, places never decrease.
        places[i] =
            static_cast<size_t>(std::partition_point(staying.begin(), staying.end(),
                                                     [&](qint32 position) {
                                                         return !comesBefore(coming[i], position);
                                                     }) -
                                staying.begin());
    }

    std::vector<Node> nodes;
    nodes.reserve(staying.size() + coming.size());
    std::string codes;
    codes.reserve(codes_.size() + coming.size() * 16);
    std::vector<quint32> codeStarts;
    codeStarts.reserve(staying.size() + coming.size() + 1);
    std::vector<qint32> newPosition(static_cast<size_t>(oldCount), -1);
    std::vector<char> resolve;
    resolve.reserve(staying.size() + coming.size());
    std::vector<qint32> oldPosition; // -1 for a comer
    oldPosition.reserve(staying.size() + coming.size());
    size_t next = 0;
    const auto placeComer = [&](const Comer& comer) {
        Node node;
        node.rowIndex = comer.rowIndex;
        nodes.push_back(node);
        codeStarts.push_back(static_cast<quint32>(codes.size()));
        codes.append(comer.code);
        resolve.push_back(1);
        oldPosition.push_back(-1);
    };
    // Each round places the comers due at s, then copies staying persons from s up to the next
    // comer's place. The loop ends once the comers due after the last staying person are placed.
    for (size_t s = 0;;) {
        while (next < coming.size() && places[next] == s) {
            placeComer(coming[next++]);
        }
        if (s == staying.size()) {
            break;
        }
        // The staying persons that stood next to one another, up to the next comer's place,
        // are copied at once: a copy for each of them costs more than the rest of the follow.
        const size_t limit = next < coming.size() ? places[next] : staying.size();
        size_t end = s + 1;
        while (end < limit && staying[end] == staying[end - 1] + 1) {
            ++end;
        }
        const auto first = static_cast<size_t>(staying[s]);
        const size_t count = end - s;
        const auto placed = static_cast<qint32>(nodes.size());
        nodes.insert(nodes.end(), nodes_.begin() + static_cast<std::ptrdiff_t>(first),
                     nodes_.begin() + static_cast<std::ptrdiff_t>(first + count));
        // shift is unsigned and may wrap: with the run's bytes at 40 in codes_ and codes already
        // 25 long, shift wraps, and 40 + shift wraps back to 25.
        const auto shift = static_cast<quint32>(codes.size()) - codeStarts_[first];
        for (size_t i = 0; i < count; ++i) {
            codeStarts.push_back(codeStarts_[first + i] + shift);
            newPosition[first + i] = placed + static_cast<qint32>(i);
            oldPosition.push_back(static_cast<qint32>(first + i));
        }
        // Consecutive old positions hold adjacent code bytes, so the whole run's codes take one
        // append.
        codes.append(codes_, codeStarts_[first], codeStarts_[first + count] - codeStarts_[first]);
        // The run's resolve flags come with it, at their new positions.
        resolve.insert(resolve.end(), resolveAgain.begin() + static_cast<std::ptrdiff_t>(first),
                       resolveAgain.begin() + static_cast<std::ptrdiff_t>(first + count));
        s = end;
    }
    codeStarts.push_back(static_cast<quint32>(codes.size()));

    // The old pairs stay sorted by rowid once their positions are mapped, and pairs of persons who
    // left are dropped.
    std::vector<std::pair<PersonId, qint32>> byId = idsInOrder();
    std::erase_if(byId, [&](std::pair<PersonId, qint32>& entry) {
        entry.second = newPosition[static_cast<size_t>(entry.second)];
        return entry.second < 0;
    });
    const auto middle = static_cast<std::ptrdiff_t>(byId.size());
    for (size_t position = 0; position < nodes.size(); ++position) {
        if (oldPosition[position] < 0) {
            // The comers' rowids, read before their rows' indexes are the graph's.
            byId.emplace_back(records.row(nodes[position].rowIndex).rowId(),
                              static_cast<qint32>(position));
        }
    }
    // Only the comers' pairs need sorting; merging them with the sorted rest keeps indexById()'s
    // precondition.
    std::sort(byId.begin() + middle, byId.end());
    std::inplace_merge(byId.begin(), byId.begin() + middle, byId.end());

    // The couples and dangling links of those not resolved again carry over, by the new
    // positions of their spouses; the others are read again.
    std::vector<StoredCouple> oldCouples = std::move(couples_);
    std::vector<Dangling> oldDangling = std::move(dangling_);
    std::vector<Node> oldNodes = std::move(nodes_);
    nodes_ = std::move(nodes);
    codes_ = std::move(codes);
    codeStarts_ = std::move(codeStarts);
    indexById(byId);
    byId = {};
    // couples_ and dangling_ are rebuilt in position order, so each person's couples stay one
    // contiguous run from couplesBegin.
    couples_.clear();
    couples_.reserve(oldCouples.size() + coming.size());
    dangling_.clear();
    QString scratch;
    size_t danglingAt = 0;
    for (qint32 position = 0; position < static_cast<qint32>(nodes_.size()); ++position) {
        Node& person = nodes_[static_cast<size_t>(position)];
        const qint32 old = oldPosition[static_cast<size_t>(position)];
        if (old < 0) {
            // Only comers are classified afresh; a staying node keeps the form and kind its
            // unchanged code gave it.
            classify(position, scratch);
        }
        if (old >= 0) {
            // oldDangling is in old position order, and staying persons are walked in old order
            // too. One cursor therefore skips the entries of persons resolved again or gone.
            while (danglingAt < oldDangling.size() && oldDangling[danglingAt].position < old) {
                ++danglingAt;
            }
        }
        // A resolved person's couples are appended anew, and the cursor leaves its old dangling
        // entries behind.
        if (resolve[static_cast<size_t>(position)] != 0) {
            person.coupleCount = 0;
            resolveLinks(position);
            continue;
        }
        for (; danglingAt < oldDangling.size() && oldDangling[danglingAt].position == old;
             ++danglingAt) {
            Dangling link = std::move(oldDangling[danglingAt]);
            link.position = position;
            dangling_.push_back(std::move(link));
        }
        const Node& before = oldNodes[static_cast<size_t>(old)];
        person.couplesBegin = static_cast<qint32>(couples_.size());
        for (qint32 c = before.couplesBegin; c < before.couplesBegin + before.coupleCount; ++c) {
            const StoredCouple& couple = oldCouples[static_cast<size_t>(c)];
            // Each spouse here stays, because any couple whose spouse left marked its person for
            // resolving, so newPosition gives a real position.
            couples_.push_back({newPosition[static_cast<size_t>(couple.spouse)], couple.slot});
        }
    }
    // derive() runs over the whole new order, as parents, families and problems may shift with any
    // person.
    derive();
}

// Spouse slots are read from 1 to kSpouseSlots. A blank slot is skipped, a code no row holds is
// kept as a dangling link with its slot and text, and each spouse found appends one couple.
void FamilyGraph::resolveLinks(qint32 position) {
    Node& person = nodes_[static_cast<size_t>(position)];
    const Records::RowView row = records_->row(person.rowIndex);
    person.couplesBegin = static_cast<qint32>(couples_.size());
    person.coupleCount = 0;
    for (int slot = 1; slot <= lineage::kSpouseSlots; ++slot) {
        const QStringView link = row.text(spouseCodeColumn(slot));
        if (link.isEmpty()) {
            continue;
        }
        const qint32 spouse = findCode(CodeBytes(link).view());
        if (spouse < 0) {
            dangling_.push_back({position, slot, link.toString()});
            continue;
        }
        couples_.push_back({spouse, slot});
        ++person.coupleCount;
    }
}

// linkParents() goes first: it resets each node's kind, parent, family and later-holder flag,
// which gatherFamilies() then reads. Problems are gathered pass by pass, not person by person.
void FamilyGraph::derive() {
    problems_.clear();
    children_.clear();
    members_.clear();
    families_.clear();
    linkParents();
    for (const Dangling& link : dangling_) {
        addProblem(ProblemKind::DanglingLink, link.position, link.code, link.slot);
    }
    noteOneWayLinks();
    gatherFamilies();
}

// Goes through the records each time: positions belong to the graph, rowids to the records.
FamilyGraph::PersonId FamilyGraph::idAt(qint32 position) const {
    return records_->row(nodes_[static_cast<size_t>(position)].rowIndex).rowId();
}

// A graph built or followed on another records object, or at another revision, is stale.
bool FamilyGraph::isCurrentFor(const Records& records) const {
    return &records == records_ && records.revision() == revision_;
}

qint32 FamilyGraph::positionOf(PersonId person) const {
    if (!positionById_.empty()) {
        // An id below firstId_ wraps to a huge unsigned offset and fails the size test, giving -1
        // like an id past the end.
        const quint64 offset = static_cast<quint64>(person) - static_cast<quint64>(firstId_);
        return offset < positionById_.size() ? positionById_[static_cast<size_t>(offset)] : -1;
    }
    const auto found = std::lower_bound(sparseIds_.begin(), sparseIds_.end(), person);
    return found != sparseIds_.end() && *found == person
               ? sparsePositions_[static_cast<size_t>(found - sparseIds_.begin())]
               : -1;
}

// Only for persons in the graph: an unknown rowid trips the assertion in a debug build.
const FamilyGraph::Node& FamilyGraph::node(PersonId person) const {
    const qint32 position = positionOf(person);
    Q_ASSERT(position >= 0);
    return nodes_[static_cast<size_t>(position)];
}

Records::RowView FamilyGraph::row(PersonId person) const {
    return records_->row(node(person).rowIndex);
}

// Codes compare as raw UTF-8 bytes, so the search relies on positions standing in that byte order.
qint32 FamilyGraph::findCode(std::string_view code) const {
    if (code.empty()) {
        return -1;
    }
    // Equal codes stand in file order: the first is the one the cursor would find.
    const qint32 found = findFirstAtLeast(code);
    // findFirstAtLeast may return the end or a greater code; either means no row holds this one.
    return found < static_cast<qint32>(nodes_.size()) && codeAt(found) == code ? found : -1;
}

// The lower bound: the first position whose code is not less than code, or the node count when
// every code is less.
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

// The rowid of the first row holding the code in file order, with the code turned into UTF-8 for
// the byte search.
std::optional<FamilyGraph::PersonId> FamilyGraph::byCode(QStringView code) const {
    const qint32 position = findCode(CodeBytes(code).view());
    if (position < 0) {
        return std::nullopt;
    }
    return idAt(position);
}

// Problems carry the rowid rather than the position, so they mean something to callers that know
// nothing of positions.
void FamilyGraph::addProblem(ProblemKind kind, qint32 position, QString code, int slot) {
    problems_.push_back({kind, idAt(position), std::move(code), slot});
}

void FamilyGraph::linkParents() {
    // In code order every person comes after the persons whose codes begin his: a stack of
    // the codes that begin the current one holds the parent, if the row exists.
    std::vector<qint32> beginning;
    std::string_view previous;
    bool previousExists = false;
    for (qint32 position = 0; position < static_cast<qint32>(nodes_.size()); ++position) {
        Node& person = nodes_[static_cast<size_t>(position)];
        const std::string_view code = codeAt(position);
        // Equal codes stand next to one another in code order, so a comparison with the previous
        // row finds every holder after the first. previous is updated for every row, placed or
        // not.
        const bool duplicate = previousExists && code == previous && !code.empty();
        previous = code;
        previousExists = true;
        // kind starts again from the code's kind on each derive(), as gatherFamilies() may turn a
        // member into a spouse.
        person.kind = person.codeKind;
        person.parent = -1;
        person.family = -1;
        person.laterHolder = false;
        switch (person.form) {
        case Form::Empty:
            addProblem(ProblemKind::MalformedCode, position, QString());
            continue;
        case Form::Marker:
            addProblem(ProblemKind::ReorderMarker, position, toQString(code));
            continue;
        case Form::Malformed:
            addProblem(ProblemKind::MalformedCode, position, toQString(code));
            continue;
        case Form::Placed:
            break;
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
        // Pop until the top's code begins this one: what is left is the chain of rows whose codes
        // are its prefixes.
        while (!beginning.empty() && !code.starts_with(codeAt(beginning.back()))) {
            beginning.pop_back();
        }
        const std::string_view generations = code.substr(code.find('_') + 1);
        // Worked: "A0102" is longer than three bytes, so it looks for a prefix two bytes shorter,
        // "A01"; "A01" hangs below nothing. In a spouse's family "BA0102_0101" hangs below
        // "BA0102_01", while "BA0102_01" hangs below nothing.
        const bool hangsBelow =
            person.kind == Kind::MainLineage ? code.size() > 3 : generations.size() > 2;
        if (hangsBelow) {
            const size_t parentLength = code.size() - 2;
            const auto parent =
                std::find_if(beginning.rbegin(), beginning.rend(), [&](qint32 candidate) {
                    return codeAt(candidate).size() == parentLength;
                });
            // A missing parent is told with the code it would have. The person is still pushed, so
            // its own children find it.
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
    // A counting pass: counts gives each parent's number of children, running totals place each
    // parent's run in children_, and then the counts are reused as fill cursors.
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

// For each couple, the spouse's own couples are searched for one that points back. A missing
// return is told on this person with the spouse's code and the slot; a link both sides hold is
// never told.
void FamilyGraph::noteOneWayLinks() {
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
        // Only placed family members and placeholders join families, and a later holder of a
        // duplicate code joins none.
        if ((person.kind != Kind::Placeholder && person.kind != Kind::SpouseFamilyMember) ||
            person.laterHolder) {
            continue;
        }
        const std::string_view code = codeAt(position);
        const std::string_view key = code.substr(0, code.find('_'));
        if (families_.empty() || key != currentKey) {
            currentKey = key;
            // A new key starts a family. membersEnd grows with each member, so a family is the run
            // of members_ from membersBegin to membersEnd.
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
            // The first row holding a placeholder's code is a member of its family, and the
            // members stand in code order: a look at the first few instead of a search.
            qint32 m = family.membersBegin;
            int order = -1;
            while (m < family.membersEnd &&
                   (order = compareJoined(codeAt(members_[static_cast<size_t>(m)]), key,
                                          generations)) < 0) {
                ++m;
            }
            // Worked: with members "BA0102_01", "BA0102_0101" and "BA0102_02", the first compares
            // equal for "_01", and for "_0101" the first is less and the second equal. A family
            // starting at "BA0102_02" has neither, and both are told on its first member.
            if (m == family.membersEnd || order != 0) {
                addProblem(ProblemKind::MissingPlaceholder, first,
                           toQString(std::string(key).append(generations)));
            }
        }
        // The principal's code is the key less its family letter, "A0102" for "BA0102"; it is
        // sought among the links of the family's first members before the whole graph.
        const qint32 principal = linkedHolder(family, key.substr(1));
        if (principal < 0) {
            addProblem(ProblemKind::MissingParent, first, toQString(key.substr(1)));
            continue;
        }
        family.principal = principal;
        // The spouse is whom the principal's link names, wherever a reorder put her.
        const Node& holder = nodes_[static_cast<size_t>(principal)];
        // The first person the principal links to who is in this family and is no placeholder
        // becomes the family's spouse, and its kind changes from member to Spouse.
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
        // For a code "KBA0102_02" the member's code is "BA0102_02". The spouse takes that holder's
        // family, which stays -1 if the holder belongs to none.
        const auto self = static_cast<qint32>(&person - nodes_.data());
        const std::string_view member = codeAt(self).substr(1);
        const qint32 position = linkedHolder(self, member);
        if (position >= 0) {
            person.family = nodes_[static_cast<size_t>(position)].family;
        }
    }
}

qint32 FamilyGraph::linkedHolder(qint32 position, std::string_view code) const {
    // A link names the first holder of its code, as findCode finds it.
    const Node& holder = nodes_[static_cast<size_t>(position)];
    // The person's own couples are tried first, which needs no search. Each couple was resolved by
    // findCode, so a match is the same first holder the fallback would give.
    for (qint32 c = holder.couplesBegin; c < holder.couplesBegin + holder.coupleCount; ++c) {
        const qint32 spouse = couples_[static_cast<size_t>(c)].spouse;
        if (codeAt(spouse) == code) {
            return spouse;
        }
    }
    return findCode(code);
}

qint32 FamilyGraph::linkedHolder(const StoredFamily& family, std::string_view code) const {
    // The principal is linked from the spouse, who is among the family's first members: her
    // placeholders, then herself.
    constexpr qint32 kFirstMembers = 4;
    for (qint32 m = family.membersBegin;
         m < std::min(family.membersEnd, family.membersBegin + kFirstMembers); ++m) {
        const Node& member = nodes_[static_cast<size_t>(members_[static_cast<size_t>(m)])];
        for (qint32 c = member.couplesBegin; c < member.couplesBegin + member.coupleCount; ++c) {
            const qint32 spouse = couples_[static_cast<size_t>(c)].spouse;
            if (codeAt(spouse) == code) {
                return spouse;
            }
        }
    }
    return findCode(code);
}

// Turns a stored family into rowids. Its key is the first member's code up to "_", and principal
// and spouse are set only when found.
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
    // Only a key whose first character is an ASCII letter from B to J can name a family.
    if (key.isEmpty() || key.front().unicode() >= 0x80 ||
        !isFamilyLetter(static_cast<char>(key.front().unicode()))) {
        return std::nullopt;
    }
    // The prefix includes "_", so key "BA01" does not match the codes of family "BA0102".
    const std::string prefix = std::string(CodeBytes(key).view()) + '_';
    // Rows the grammar does not place may stand among the members.
    for (qint32 position = findFirstAtLeast(prefix);
         position < static_cast<qint32>(nodes_.size()) && codeAt(position).starts_with(prefix);
         ++position) {
        // The first row under the prefix that belongs to a family gives it; malformed or unplaced
        // rows there have family -1 and are passed over.
        const qint32 family = nodes_[static_cast<size_t>(position)].family;
        if (family >= 0) {
            return familyAt(family);
        }
    }
    return std::nullopt;
}

// Rowids in position order, which is code order with nulls first and equal codes in file order.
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

// Children come in code order, which is child-number order.
std::vector<FamilyGraph::PersonId> FamilyGraph::children(PersonId person) const {
    const Node& holder = node(person);
    std::vector<PersonId> found;
    found.reserve(holder.childCount);
    for (qint32 c = holder.childrenBegin; c < holder.childrenBegin + holder.childCount; ++c) {
        found.push_back(idAt(children_[static_cast<size_t>(c)]));
    }
    return found;
}

// Each couple gives its slot and the spouse's rowid, in the slot order in which resolveLinks()
// read them.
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
