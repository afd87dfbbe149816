/*
 * Finds the codes that hold given person codes at their start or right after their leading capital
 * letters. One value is checked by trying each position within its leading capitals. A whole index
 * sorted in code-point order is searched by Search instead. Search walks the index prefix by
 * prefix, one capital letter deeper each time, and narrows by binary search at each level. It
 * first narrows to entries that start with the prefix plus what all the texts share, and then to
 * each text. The same walk runs again over the entries that start with the reorder marker.
 */
#include "store/code_holders.h"

#include "store/code_point_order.h"
#include "store/lineage_codes.h"

#include <algorithm>

namespace code_holders {

namespace {

bool isCapital(QChar c) {
    return c >= QLatin1Char('A') && c <= QLatin1Char('Z');
}

using Entry = std::vector<qsizetype>::const_iterator;

class Search {
public:
    Search(const std::function<QStringView(qsizetype)>& textOf, const QStringList& texts,
           const std::function<void(qsizetype)>& found)
        : textOf_(textOf), texts_(texts), found_(found) {
        // common_ becomes the longest start shared by all texts, e.g. "A0102" and "A0105" give
        // "A010". texts must not be empty, which forEachHolder ensures.
        common_ = texts.front();
        for (const QString& text : texts) {
            qsizetype length = 0;
            while (length < common_.size() && length < text.size() &&
                   common_[length] == text[length]) {
                ++length;
            }
            common_.truncate(length);
        }
    }

    // [first, last) holds the entries whose text starts with `prefix`: capital letters, after
    // the marker perhaps.
    void walk(Entry first, Entry last, const QString& prefix) {
        if (first == last) {
            return;
        }
        // One search on the shared start rules out most prefixes before any per-text search.
        const auto [commonFirst, commonLast] = startingWith(first, last, prefix + common_);
        if (commonFirst != commonLast) {
            for (const QString& text : texts_) {
                const auto [textFirst, textLast] =
                    startingWith(commonFirst, commonLast, prefix + text);
                // An entry that holds several texts is reported once per text.
                std::for_each(textFirst, textLast, found_);
            }
        }
        // One more capital letter, for each that some entry has there.
        const qsizetype depth = prefix.size();
        // Entries equal to the prefix, or with a character below 'A' after it, sort before this
        // key. So the entries with a capital at depth form one run from here, and the loop ends at
        // the first entry without one.
        Entry at = lowerBound(first, last, prefix + QLatin1Char('A'));
        while (at != last) {
            const QStringView text = textOf_(*at);
            if (text.size() <= depth || !isCapital(text[depth])) {
                break;
            }
            const QString longer = prefix + text[depth];
            // Entries starting with `longer` lie together in sorted order, so partition_point
            // finds where the run ends; e.g. "BA0102_01" is reached through prefix "B", where "B"
            // + "A0102" matches.
            const Entry end = std::partition_point(
                at, last, [&](qsizetype entry) { return textOf_(entry).startsWith(longer); });
            walk(at, end, longer);
            at = end;
        }
    }

    // The entries of [first, last) whose text starts with `prefix`.
    std::pair<Entry, Entry> startingWith(Entry first, Entry last, const QString& prefix) const {
        const Entry begin = lowerBound(first, last, prefix);
        const Entry end = std::partition_point(
            begin, last, [&](qsizetype entry) { return textOf_(entry).startsWith(prefix); });
        return {begin, end};
    }

private:
    // The comparison must be the order `sorted` is in, or the binary searches miss entries.
    Entry lowerBound(Entry first, Entry last, const QString& key) const {
        return std::partition_point(first, last, [&](qsizetype entry) {
            return compareInCodePointOrder(textOf_(entry), key) < 0;
        });
    }

    // Only references are held, so a Search must not outlive the arguments it was built from.
    const std::function<QStringView(qsizetype)>& textOf_;
    const QStringList& texts_;
    const std::function<void(qsizetype)>& found_;
    QString common_;
};

} // namespace

bool holdsAny(QStringView value, const QStringList& texts) {
    if (value.startsWith(lineage::kReorderMarker)) {
        value = value.mid(lineage::kReorderMarker.size());
    }
    // For example, "KBA0102_0101" with "A0102" fails at 0 and 1, whose characters are capitals,
    // and matches at 2.
    for (qsizetype at = 0; at <= value.size(); ++at) {
        const QStringView rest = value.mid(at);
        if (std::any_of(texts.cbegin(), texts.cend(),
                        [rest](const QString& text) { return rest.startsWith(text); })) {
            return true;
        }
        // The end check comes before indexing, so value[at] is never read past the last character.
        if (at == value.size() || !isCapital(value[at])) {
            return false;
        }
    }
    return false;
}

void forEachHolder(const std::vector<qsizetype>& sorted,
                   const std::function<QStringView(qsizetype)>& textOf, const QStringList& texts,
                   const std::function<void(qsizetype)>& found) {
    if (texts.isEmpty()) {
        return;
    }
    Search search(textOf, texts, found);
    search.walk(sorted.cbegin(), sorted.cend(), QString());
    const auto [markedFirst, markedLast] =
        search.startingWith(sorted.cbegin(), sorted.cend(), lineage::kReorderMarker);
    // With the marker as the starting prefix, the capital letters are counted after the marker.
    search.walk(markedFirst, markedLast, lineage::kReorderMarker);
}

} // namespace code_holders
