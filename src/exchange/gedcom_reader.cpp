/*
 * Turns the bytes of a GEDCOM file into a tree of Nodes. read enforces size and line limits,
 * decodes the text, and parses each line into level, xref, tag and value. It hangs each line under
 * the entry one level up and folds CONC and CONT lines into the line they continue. Problems that
 * do not stop the reading become notices, with repeats of one kind capped by NoticeList. The
 * HEAD's GEDC VERS decides how doubled '@' signs are undone in the lines after it.
 */
#include "exchange/gedcom_reader.h"

#include "exchange/gedcom_text_decoding.h"
#include "store/input_limits.h"

#include <algorithm>
#include <optional>

namespace gedcom {

namespace {

// Notices of one kind listed line by line before the rest are only counted.
constexpr int kListedNotices = 10;

struct ParsedLine {
    int level = 0;
    QString xref;
    QString tag;
    QString value;
};

bool isDelimiter(QChar c) {
    return c == QLatin1Char(' ') || c == QLatin1Char('\t');
}

// "<level> [@xref@ ]<tag>[ <value>]"; none for a line that is not one. Leading white space
// is allowed (GEDCOM 5.5 files indent by level); the value is everything after the one
// delimiter that follows the tag.
std::optional<ParsedLine> parseLine(const QString& text) {
    ParsedLine parsed;
    qsizetype i = 0;
    while (i < text.size() && isDelimiter(text[i])) {
        ++i;
    }
    const qsizetype levelStart = i;
    // The level must be one or two ASCII digits followed by a delimiter; anything else makes the
    // line unreadable.
    while (i < text.size() && text[i].isDigit() && text[i].unicode() < 0x80) {
        ++i;
    }
    if (i == levelStart || i - levelStart > 2 || i >= text.size() || !isDelimiter(text[i])) {
        return std::nullopt;
    }
    parsed.level = QStringView(text).sliced(levelStart, i - levelStart).toInt();
    while (i < text.size() && isDelimiter(text[i])) {
        ++i;
    }
    // An xref needs text between its two '@' and a delimiter after the closing one, so both "0 @@
    // INDI" and "0 @I1@INDI" are rejected.
    if (i < text.size() && text[i] == QLatin1Char('@')) {
        const qsizetype end = text.indexOf(QLatin1Char('@'), i + 1);
        if (end < 0 || end == i + 1) {
            return std::nullopt;
        }
        parsed.xref = text.sliced(i + 1, end - i - 1);
        i = end + 1;
        if (i >= text.size() || !isDelimiter(text[i])) {
            return std::nullopt;
        }
        while (i < text.size() && isDelimiter(text[i])) {
            ++i;
        }
    }
    const qsizetype tagStart = i;
    while (i < text.size() && !isDelimiter(text[i])) {
        ++i;
    }
    if (i == tagStart) {
        return std::nullopt;
    }
    // Tags are uppercased. The value is not trimmed, so "1 NOTE  x" keeps " x".
    parsed.tag = text.sliced(tagStart, i - tagStart).toUpper();
    if (i < text.size()) {
        parsed.value = text.sliced(i + 1);
    }
    return parsed;
}

// Matches values like "@I1@": longer than two characters, '@' at both ends and nowhere else, and
// no space.
bool looksLikePointer(QStringView value) {
    return value.size() > 2 && value.front() == QLatin1Char('@') &&
           value.back() == QLatin1Char('@') && !value.sliced(1, value.size() - 2).contains(u'@') &&
           !value.contains(u' ');
}

// GEDCOM 5.5 doubles every "@" of a text; 7.0 only one at its start.
QString undoubled(const QString& value, bool version7) {
    // Pointers are returned untouched. Otherwise, in 5.5 every "@@" is undone, so "a@@b" becomes
    // "a@b"; in 7.0 only a leading "@@" loses one '@'.
    if (looksLikePointer(value)) {
        return value;
    }
    if (version7) {
        return value.startsWith(QStringLiteral("@@")) ? value.sliced(1) : value;
    }
    if (!value.contains(QStringLiteral("@@"))) {
        return value;
    }
    QString result = value;
    result.replace(QStringLiteral("@@"), QStringLiteral("@"));
    return result;
}

// Appends the first kListedNotices notices of one kind to a shared list and counts the rest.
// finish() must be called once after the last add to append the count through counted_'s %1; with
// 13 notices, 10 are listed and finish adds a line for 3.
class NoticeList {
public:
    NoticeList(QStringList& out, QString counted) : out_(out), counted_(std::move(counted)) {}
    void add(const QString& notice) {
        if (++count_ <= kListedNotices) {
            out_.append(notice);
        }
    }
    void finish() {
        if (count_ > kListedNotices) {
            out_.append(counted_.arg(count_ - kListedNotices));
        }
    }

private:
    QStringList& out_;
    QString counted_;
    int count_ = 0;
};

QString shortened(const QString& text) {
    return text.size() > 40 ? text.left(40) + QStringLiteral("…") : text;
}

} // namespace

// Tags are compared exactly, and parseLine stores them upper case, so a lower-case tag never
// matches.
const Node* Node::child(QStringView childTag) const {
    for (const Node& node : children) {
        if (node.tag == childTag) {
            return &node;
        }
    }
    return nullptr;
}

QString Node::childValue(QStringView childTag) const {
    const Node* node = child(childTag);
    return node ? node->value : QString();
}

bool Node::isPointer() const {
    return looksLikePointer(value);
}

// Gives the xref inside a pointer value, so "@I1@" yields "I1"; it is empty when the value is not
// a pointer.
QString Node::pointer() const {
    return isPointer() ? value.sliced(1, value.size() - 2) : QString();
}

Document read(const QByteArray& bytes) {
    // The size limit is checked on the raw bytes before any decoding. The line limit can only be
    // checked after decoding.
    if (bytes.size() > input_limits::kMaxGedcomBytes) {
        throw ReadError(QStringLiteral("GEDCOM ファイルが大きすぎるため、読み込めません"
                                       "（%1 MB まで）。")
                            .arg(input_limits::kMaxGedcomBytes / (1024 * 1024)));
    }
    DecodedLines decoded = decodeLines(bytes);
    if (static_cast<qint64>(decoded.lines.size()) > input_limits::kMaxGedcomLines) {
        throw ReadError(QStringLiteral("GEDCOM ファイルの行が多すぎるため、読み込めません"
                                       "（%1 行まで）。")
                            .arg(input_limits::kMaxGedcomLines));
    }
    Document document;
    document.encoding = decoded.encoding;
    // Decoding notices come first, so reading notices follow them in the list.
    document.notices = decoded.notices;
    NoticeList unreadable(document.notices,
                          QStringLiteral("ほかに %1 行を GEDCOM の行として読めず、飛ばしました。"));
    NoticeList levelJumps(document.notices,
                          QStringLiteral("ほかに %1 行で階層番号が飛んでいました。"));
    int longLines = 0;
    int firstLongLine = 0;
    bool version7 = false;
    bool ended = false;

    // The path from the record down to the line read last; a line hangs under the entry one
    // level up. Pointers stay valid: only the vector of the deepest entry's parent grows.
    std::vector<Node*> path;
    for (size_t i = 0; i < decoded.lines.size(); ++i) {
        const QString& text = decoded.lines[i];
        const int lineNumber = static_cast<int>(i) + 1;
        // Blank lines are skipped but still counted, so line numbers in notices match the file.
        if (text.trimmed().isEmpty()) {
            continue;
        }
        // Long lines are only counted, keeping the first one's number; they are parsed like any
        // other.
        if (decoded.byteLengths[i] > input_limits::kGedcomLineBytes && ++longLines == 1) {
            firstLongLine = lineNumber;
        }
        std::optional<ParsedLine> parsed = parseLine(text);
        if (!parsed) {
            unreadable.add(QStringLiteral("%1 行目を GEDCOM の行として読めず、飛ばしました: %2")
                               .arg(lineNumber)
                               .arg(shortened(text)));
            continue;
        }
        // Lines after TRLR are parsed before this test, so an unreadable one is still reported
        // while readable ones are dropped.
        if (ended) {
            continue; // after TRLR nothing belongs to the file
        }
        int level = parsed->level;
        // A line too deep for the one before it is clamped to hang under that line. With path
        // holding levels 0 and 1, a level-3 line is reported as jumping from 1 to 3 and read as
        // level 2.
        if (level > static_cast<int>(path.size())) {
            levelJumps.add(QStringLiteral("%1 行目: 階層番号が %2 から %3 に飛んでいます。"
                                          "一つ上の行に続くものとして読みました。")
                               .arg(lineNumber)
                               .arg(static_cast<int>(path.size()) - 1)
                               .arg(level));
            level = static_cast<int>(path.size());
        }
        // Cutting path to `level` entries leaves the parent at path.back(); at level 0 it empties
        // the path.
        path.resize(static_cast<size_t>(level));
        // A continuation extends the value of the line one level up instead of becoming a node:
        // CONT starts a new line of text, and CONC joins directly. At level 0 these tags become
        // records.
        if (level > 0 &&
            (parsed->tag == QStringLiteral("CONC") || parsed->tag == QStringLiteral("CONT"))) {
            Node& continued = *path.back();
            if (parsed->tag == QStringLiteral("CONT")) {
                continued.value += QLatin1Char('\n');
            }
            continued.value += undoubled(parsed->value, version7);
            path.push_back(&continued); // a continuation's own children belong to the line
            continue;
        }
        Node node;
        node.tag = std::move(parsed->tag);
        node.xref = std::move(parsed->xref);
        node.value = undoubled(parsed->value, version7);
        node.line = lineNumber;
        std::vector<Node>& siblings = level == 0 ? document.records : path.back()->children;
        siblings.push_back(std::move(node));
        path.push_back(&siblings.back());

        // The version is taken when HEAD.GEDC.VERS is read, so only later lines follow the 7.0
        // rule. Any version not starting with '7' keeps the 5.5 rule.
        if (level == 2 && path[1]->tag == QStringLiteral("GEDC") &&
            path[2]->tag == QStringLiteral("VERS") && path[0]->tag == QStringLiteral("HEAD")) {
            document.version = path[2]->value.trimmed();
            version7 = document.version.startsWith(QLatin1Char('7'));
        }
        if (level == 0 && path[0]->tag == QStringLiteral("TRLR")) {
            ended = true;
        }
    }
    unreadable.finish();
    levelJumps.finish();
    if (longLines > 0) {
        document.notices.append(QStringLiteral("%1 バイトを超える行が %2 行ありました（最初は %3 "
                                               "行目）。そのまま読みました。")
                                    .arg(input_limits::kGedcomLineBytes)
                                    .arg(longLines)
                                    .arg(firstLongLine));
    }
    if (!ended) {
        document.notices.append(QStringLiteral(
            "ファイルの終わりを示す「0 TRLR」がありません。ファイルが途中で切れている"
            "おそれがあります。読めたところまでを取り込みました。"));
    }
    // SOUR is read from the first record whatever its tag; a file with no records never sets
    // sourceProgram.
    if (const Node* head = document.records.empty() ? nullptr : &document.records.front()) {
        document.sourceProgram = head->childValue(u"SOUR").trimmed();
    }
    return document;
}

} // namespace gedcom
