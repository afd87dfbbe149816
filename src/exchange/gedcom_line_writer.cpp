/*
 * Appends GEDCOM lines to the caller's byte array, each ending in a single "\n" whatever break the
 * input used. record() and pointer() write their line at once. line() cuts a value at its line
 * breaks and hands each part to writeBrokenLine. That method escapes the part and, when it is too
 * long for one line, cuts it at grapheme boundaries into CONC lines. writeLine does the final
 * formatting of every line.
 */
#include "exchange/gedcom_line_writer.h"

#include <QTextBoundaryFinder>

namespace {

// The doubling is done on the UTF-8 bytes, so every length measured from this result counts each
// "@" twice: "a@b" becomes 4 bytes.
QByteArray escaped(QStringView text) {
    QByteArray bytes = text.toUtf8();
    if (bytes.contains('@')) {
        bytes.replace('@', QByteArrayLiteral("@@"));
    }
    return bytes;
}

// Both the ASCII space and the ideographic space U+3000 count, since either could be lost at the
// end of a line.
bool isSpace(QChar c) {
    return c == QLatin1Char(' ') || c == QChar(0x3000);
}

} // namespace

// The xref is written unescaped; only values pass through escaped().
void GedcomLineWriter::record(QStringView tag, QStringView xref) {
    out_ += "0 ";
    if (!xref.isEmpty()) {
        out_ += '@';
        out_ += xref.toUtf8();
        out_ += "@ ";
    }
    out_ += tag.toUtf8();
    out_ += '\n';
}

void GedcomLineWriter::pointer(int level, QStringView tag, QStringView xref) {
    writeLine(level, tag, '@' + xref.toUtf8() + '@');
}

void GedcomLineWriter::line(int level, QStringView tag, QStringView value) {
    // "\r\n", "\r" and "\n" each end a line of the text.
    qsizetype start = 0;
    bool first = true;
    // The loop runs one past the last character, so the final part is always written: an empty
    // value gives one bare line, and a trailing break gives a last empty CONT line. For "a\r\nb"
    // at level 1: "1 TAG a", the "\n" is skipped, then "2 CONT b".
    for (qsizetype i = 0; i <= value.size(); ++i) {
        const bool end = i == value.size();
        if (!end && value[i] != QLatin1Char('\n') && value[i] != QLatin1Char('\r')) {
            continue;
        }
        // CONC lines of any part, the first included, go one level below the original line, the
        // same level as the CONT lines.
        writeBrokenLine(first ? level : level + 1, first ? tag : QStringView(u"CONT"),
                        value.mid(start, i - start), level + 1);
        first = false;
        if (!end && value[i] == QLatin1Char('\r') && i + 1 < value.size() &&
            value[i + 1] == QLatin1Char('\n')) {
            ++i;
        }
        start = i + 1;
    }
}

// Example of the room for level 1 and tag NOTE: 255 - (1 + 4 + 3) = 247 bytes, the 3 being two
// spaces and the newline.
void GedcomLineWriter::writeBrokenLine(int level, QStringView tag, QStringView text,
                                       int continuationLevel) {
    // What the first line and each CONC line leave for the value.
    const auto room = [level](QStringView lineTag) {
        return kMaxLineBytes -
               static_cast<int>(QByteArray::number(level).size() + lineTag.toUtf8().size() + 3);
    };
    QByteArray value = escaped(text);
    if (value.size() <= room(tag)) {
        writeLine(level, tag, value);
        return;
    }
    // Boundaries come back as UTF-16 positions in `text`, so every mid() below cuts only between
    // user-visible characters.
    QTextBoundaryFinder graphemes(QTextBoundaryFinder::Grapheme, text.toString());
    qsizetype pieceStart = 0; // in UTF-16 units of `text`
    qsizetype lastGood = -1;  // the last boundary where the piece may end
    qsizetype pieceBytes = 0;
    QStringView lineTag = tag;
    int lineLevel = level;
    qsizetype previous = 0;
    graphemes.toStart();
    for (qsizetype boundary = graphemes.toNextBoundary(); boundary != -1;
         boundary = graphemes.toNextBoundary()) {
        const qsizetype clusterBytes = escaped(text.mid(previous, boundary - previous)).size();
        // A piece is closed only once it holds at least one cluster. Without the `previous >
        // pieceStart` check, a cluster wider than the room would write an empty line and loop on
        // nothing.
        if (pieceBytes + clusterBytes > room(lineTag) && previous > pieceStart) {
            // Beside a space only when the piece holds no other place to end.
            const qsizetype split = lastGood > pieceStart ? lastGood : previous;
            writeLine(lineLevel, lineTag, escaped(text.mid(pieceStart, split - pieceStart)));
            lineTag = u"CONC";
            lineLevel = continuationLevel;
            // The clusters between the split and this boundary move into the new piece, the
            // current one included, so their escaped size is measured again rather than reset to
            // zero.
            pieceBytes = escaped(text.mid(split, boundary - split)).size();
            pieceStart = split;
        } else {
            pieceBytes += clusterBytes;
        }
        previous = boundary;
        // A piece may end here unless a space stands on either side.
        if (boundary < text.size() && !isSpace(text[boundary - 1]) && !isSpace(text[boundary])) {
            lastGood = boundary;
        }
    }
    // Whatever follows the last split is written here, under the tag and level the last split
    // left.
    writeLine(lineLevel, lineTag, escaped(text.mid(pieceStart)));
}

void GedcomLineWriter::writeLine(int level, QStringView tag, const QByteArray& value) {
    out_ += QByteArray::number(level);
    out_ += ' ';
    out_ += tag.toUtf8();
    // An empty value writes no trailing space, as in "1 BIRT".
    if (!value.isEmpty()) {
        out_ += ' ';
        out_ += value;
    }
    out_ += '\n';
}
