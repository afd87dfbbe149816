/*
 * Finds glyphs in a PDF written by Qt whose font's ToUnicode map gives no text, and maps them to
 * characters beyond U+FFFF by comparing outlines. PdfFile reads the single cross-reference table
 * and trailer, then finds objects by byte offset and reads their dictionaries, integers,
 * references and streams with text searches and regular expressions. readGlyphs takes contour
 * counts and bounds from the embedded TrueType font, and mappedCodes collects the codes the map
 * already covers. candidatesFor and outlineOf give the same measures for the characters that were
 * drawn, and sameOutline compares them. addMissingCharacters runs these in that order, then
 * appends an update holding the rewritten maps, a new table and a trailer whose /Prev points back
 * to the old one.
 */
#include "chart/pdf_text_map.h"

#include <QFile>
#include <QGlyphRun>
#include <QHash>
#include <QMap>
#include <QPainterPath>
#include <QRawFont>
#include <QRegularExpression>
#include <QSet>
#include <QTextLayout>
#include <QtEndian>
#include <algorithm>
#include <cmath>
#include <optional>

namespace pdf_text_map {

namespace {

// A PDF as Qt writes it: one cross-reference table, no object streams, the dictionaries of
// fonts and their maps as plain text.
class PdfFile {
public:
    explicit PdfFile(QByteArray data) : data_(std::move(data)) {}

    // Takes the offset after the last "startxref", then reads each subsection header "first count"
    // and its entries until "trailer", keeping the offsets of in-use ('n') entries only. Returns
    // false when startxref is missing, the offset is not a number or does not point at "xref", or
    // a header does not have two fields.
    bool readCrossReferences() {
        const qsizetype start = data_.lastIndexOf("startxref");
        if (start < 0) {
            return false;
        }
        bool ok = false;
        // "startxref" is 9 bytes long; the offset is the first line after it.
        xrefOffset_ =
            data_.mid(start + 9, 24).trimmed().split('\n').value(0).trimmed().toLongLong(&ok);
        if (!ok || !data_.mid(xrefOffset_).startsWith("xref")) {
            return false;
        }
        // With no newline, indexOf gives -1 and pos becomes 0, which stops the loop and makes the
        // final check fail.
        qsizetype pos = data_.indexOf('\n', xrefOffset_) + 1;
        while (pos > 0 && pos < data_.size() && !data_.mid(pos).startsWith("trailer")) {
            const qsizetype lineEnd = data_.indexOf('\n', pos);
            const QList<QByteArray> header = data_.mid(pos, lineEnd - pos).simplified().split(' ');
            if (lineEnd < 0 || header.size() != 2) {
                return false;
            }
            const int first = header[0].toInt();
            const int count = header[1].toInt();
            pos = lineEnd + 1;
            // Each entry is 20 bytes: a 10-digit offset, a space, a 5-digit generation, a space,
            // 'n' or 'f', and two end-of-line bytes, so index 17 holds the type. For example,
            // "0000000015 00000 n \r\n" under header "0 12" records offset 15 for object first +
            // i.
            for (int i = 0; i < count; ++i, pos += 20) {
                const QByteArray entry = data_.mid(pos, 20);
                if (entry.size() == 20 && entry[17] == 'n') {
                    offsets_.insert(first + i, entry.left(10).toLongLong());
                }
            }
        }
        // The trailer is kept as text from "trailer" up to the next startxref, so that the update
        // can copy it.
        const qsizetype trailerEnd = data_.indexOf("startxref", pos);
        trailer_ = data_.mid(pos, trailerEnd - pos);
        // A file updated before has more than this table; leave it as it is.
        return pos > 0 && trailerEnd > pos && !trailer_.contains("/Prev");
    }

    QList<int> objects() const { return offsets_.keys(); }
    const QByteArray& trailer() const { return trailer_; }
    qint64 crossReferenceOffset() const { return xrefOffset_; }

    // The object's dictionary (or other value), up to its stream if it has one.
    QByteArray value(int object) const {
        const auto offset = offsets_.constFind(object);
        if (offset == offsets_.cend()) {
            return {};
        }
        // The search for "obj" starts at the object's offset and skips its "n g" prefix; the value
        // begins right after it.
        const qsizetype start = data_.indexOf("obj", *offset);
        if (start < 0) {
            return {};
        }
        qsizetype end = data_.indexOf("endobj", start);
        const qsizetype stream = data_.indexOf("stream", start);
        // The value ends at whichever comes first, "stream" or "endobj".
        if (stream >= 0 && (end < 0 || stream < end)) {
            end = stream;
        }
        return end < 0 ? QByteArray() : data_.mid(start + 3, end - start - 3);
    }

    // Matches "/Key n" or the indirect "/Key n g R". In the indirect case, n is an object whose
    // value is read as the integer: "/Length 12 0 R", with object 12 holding 345, gives 345.
    // Returns nullopt when the key is absent or either number does not parse.
    std::optional<qint64> integer(const QByteArray& dictionary, const char* key) const {
        const QRegularExpression entry(
            QStringLiteral(R"(/%1\s+(\d+)(\s+\d+\s+R)?)").arg(QLatin1String(key)));
        const auto match = entry.match(QString::fromLatin1(dictionary));
        if (!match.hasMatch()) {
            return std::nullopt;
        }
        bool ok = false;
        const qint64 number = match.captured(1).toLongLong(&ok);
        if (!match.hasCaptured(2)) {
            return ok ? std::optional<qint64>(number) : std::nullopt;
        }
        const qint64 referred = value(static_cast<int>(number)).trimmed().toLongLong(&ok);
        return ok ? std::optional<qint64>(referred) : std::nullopt;
    }

    // Returns the object number of "/Key n g R", also when it opens an array: "/DescendantFonts [7
    // 0 R]" gives 7. A direct value with no R does not match.
    std::optional<int> reference(const QByteArray& dictionary, const char* key) const {
        const QRegularExpression entry(
            QStringLiteral(R"(/%1\s*\[?\s*(\d+)\s+\d+\s+R)").arg(QLatin1String(key)));
        const auto match = entry.match(QString::fromLatin1(dictionary));
        if (!match.hasMatch()) {
            return std::nullopt;
        }
        return match.captured(1).toInt();
    }

    // The object's stream, inflated when it is compressed.
    std::optional<QByteArray> stream(int object) const {
        const QByteArray dictionary = value(object);
        const auto length = integer(dictionary, "Length");
        const auto offset = offsets_.constFind(object);
        if (!length || offset == offsets_.cend()) {
            return std::nullopt;
        }
        // The data starts after the "stream" keyword and the CRLF or LF that ends its line.
        qsizetype start = data_.indexOf("stream", data_.indexOf("obj", *offset));
        if (start < 0) {
            return std::nullopt;
        }
        start += 6;
        if (data_.mid(start, 2) == "\r\n") {
            start += 2;
        } else if (data_.at(start) == '\n') {
            ++start;
        }
        // A Length that would run past the end of the file is refused rather than truncated.
        if (start + *length > data_.size()) {
            return std::nullopt;
        }
        QByteArray bytes = data_.mid(start, *length);
        if (!dictionary.contains("/FlateDecode")) {
            return bytes;
        }
        // qUncompress wants the size ahead of the zlib data; it is only a first guess.
        const qint64 expected = integer(dictionary, "Length1").value_or(bytes.size() * 4);
        QByteArray sized(4, '\0');
        // qUncompress expects the four big-endian size bytes that qCompress writes in front of the
        // zlib data.
        qToBigEndian(static_cast<quint32>(expected), sized.data());
        QByteArray inflated = qUncompress(sized + bytes);
        // An empty result is taken as a failed inflate.
        if (inflated.isEmpty()) {
            return std::nullopt;
        }
        return inflated;
    }

private:
    // The whole file, read once; every offset indexes into it.
    QByteArray data_;
    QByteArray trailer_;
    qint64 xrefOffset_ = 0;
    // Object number to byte offset, for in-use objects only. QMap keeps the keys ascending, so
    // objects() lists them in order.
    QMap<int, qint64> offsets_;
};

// Where a glyph's outline lies, in the font's own units, and how many contours it has.
struct Outline {
    // The five signed 16-bit fields of a glyf header. A composite glyph stores a negative count
    // there, and outlineOf counts move-tos, which are never negative.
    int contours = 0;
    int xMin = 0, yMin = 0, xMax = 0, yMax = 0;
};

// The glyphs of a TrueType font Qt embeds (the "glyf" outlines it made from the original).
std::optional<QList<std::optional<Outline>>> readGlyphs(const QByteArray& font, int& unitsPerEm) {
    // Reads big-endian values and gives 0 past the end, so a truncated font yields zeros instead
    // of reading outside the buffer.
    const auto u16 = [&font](qsizetype at) {
        return at + 2 <= font.size() ? qFromBigEndian<quint16>(font.constData() + at) : 0;
    };
    const auto u32 = [&font](qsizetype at) {
        return at + 4 <= font.size() ? qFromBigEndian<quint32>(font.constData() + at) : 0;
    };
    QHash<QByteArray, qsizetype> tables;
    // numTables is at offset 4. Each 16-byte table record starts at 12 + 16 * i, with its tag
    // first and its offset 8 bytes in.
    const int count = u16(4);
    for (int i = 0; i < count; ++i) {
        tables.insert(font.mid(12 + 16 * i, 4), u32(12 + 16 * i + 8));
    }
    for (const char* tag : {"head", "maxp", "loca", "glyf"}) {
        if (!tables.contains(tag)) {
            return std::nullopt;
        }
    }
    const qsizetype head = tables["head"];
    // unitsPerEm is at offset 18 of head and indexToLocFormat is at offset 50. A format of 1 means
    // 32-bit loca entries; otherwise the 16-bit entries hold half the offset, which is why they
    // are doubled.
    unitsPerEm = u16(head + 18);
    const bool longOffsets = u16(head + 50) == 1;
    // numGlyphs is at offset 4 of maxp; loca has one more entry than that, so glyphOffset(glyph +
    // 1) exists for the last glyph.
    const int glyphs = u16(tables["maxp"] + 4);
    const qsizetype loca = tables["loca"];
    const qsizetype glyf = tables["glyf"];
    const auto glyphOffset = [&](int glyph) -> qsizetype {
        return longOffsets ? u32(loca + 4 * glyph) : 2 * qsizetype(u16(loca + 2 * glyph));
    };
    QList<std::optional<Outline>> outlines;
    for (int glyph = 0; glyph < glyphs; ++glyph) {
        const qsizetype at = glyf + glyphOffset(glyph);
        // A glyph whose next loca entry is not larger has no outline and gets nullopt. For
        // example, 16-bit entries 0, 0, 24 make glyph 0 empty and give glyph 1 bytes 0 to 48 of
        // glyf. A glyph whose 10-byte header would run past the font also gets nullopt.
        if (glyphOffset(glyph + 1) <= glyphOffset(glyph) || at + 10 > font.size()) {
            outlines.append(std::nullopt);
            continue;
        }
        const auto s16 = [&](qsizetype offset) { return static_cast<qint16>(u16(at + offset)); };
        outlines.append(Outline{s16(0), s16(2), s16(4), s16(6), s16(8)});
    }
    return outlines;
}

// The codes of the ToUnicode map that have a character.
QSet<int> mappedCodes(const QByteArray& map) {
    // A bfrange line "<0003> <0005> …" adds codes 3, 4 and 5; a bfchar line adds its first code.
    // Under an Identity mapping these codes are glyph indexes, which the caller relies on.
    QSet<int> codes;
    const QString text = QString::fromLatin1(map);
    const QRegularExpression ranges(QStringLiteral(R"(beginbfrange(.*?)endbfrange)"),
                                    QRegularExpression::DotMatchesEverythingOption);
    const QRegularExpression range(QStringLiteral(R"(^\s*<([0-9A-Fa-f]+)>\s*<([0-9A-Fa-f]+)>)"),
                                   QRegularExpression::MultilineOption);
    for (auto section = ranges.globalMatch(text); section.hasNext();) {
        const QString lines = section.next().captured(1);
        for (auto it = range.globalMatch(lines); it.hasNext();) {
            const auto m = it.next();
            const int last = m.captured(2).toInt(nullptr, 16);
            for (int code = m.captured(1).toInt(nullptr, 16); code <= last; ++code) {
                codes.insert(code);
            }
        }
    }
    const QRegularExpression chars(QStringLiteral(R"(beginbfchar(.*?)endbfchar)"),
                                   QRegularExpression::DotMatchesEverythingOption);
    const QRegularExpression single(QStringLiteral(R"(^\s*<([0-9A-Fa-f]+)>)"),
                                    QRegularExpression::MultilineOption);
    for (auto section = chars.globalMatch(text); section.hasNext();) {
        const QString lines = section.next().captured(1);
        for (auto it = single.globalMatch(lines); it.hasNext();) {
            codes.insert(it.next().captured(1).toInt(nullptr, 16));
        }
    }
    return codes;
}

// A drawn character and the glyph of the face Qt picked for it from the font's families.
struct Candidate {
    char32_t code;
    QRawFont face;
    quint32 glyph;
};

// Only characters beyond U+FFFF are kept, and each font-and-character pair only once. Laying out
// the character also yields the glyph of any fallback face Qt picks, through run.rawFont(). One
// character can give several candidates, from its own font and from the plain one.
QList<Candidate> candidatesFor(const QList<DrawnCharacter>& drawn) {
    QList<Candidate> candidates;
    QSet<QString> seen;
    for (const DrawnCharacter& character : drawn) {
        if (character.code <= 0xFFFF) {
            continue;
        }
        const QString text = QString::fromUcs4(&character.code, 1);
        if (seen.contains(character.font.key() + text)) {
            continue;
        }
        seen.insert(character.font.key() + text);
        // A face without a bold weight is made bold by Qt, which embeds its plain outline and
        // strokes it; the outline to compare with is then the one of the plain font.
        QFont plain = character.font;
        plain.setBold(false);
        for (const QFont& font : {character.font, plain}) {
            QTextLayout layout(text, font);
            layout.beginLayout();
            layout.createLine();
            layout.endLayout();
            for (const QGlyphRun& run : layout.glyphRuns()) {
                for (const quint32 glyph : run.glyphIndexes()) {
                    candidates.append({character.code, run.rawFont(), glyph});
                }
            }
        }
    }
    return candidates;
}

// At a pixel size equal to unitsPerEm, path coordinates are in font units and so compare directly
// with the glyf header. Contours are counted as move-to elements.
Outline outlineOf(const Candidate& candidate, int unitsPerEm) {
    QRawFont face = candidate.face;
    face.setPixelSize(unitsPerEm);
    const QPainterPath path = face.pathForGlyph(candidate.glyph);
    Outline outline;
    for (int i = 0; i < path.elementCount(); ++i) {
        outline.contours += path.elementAt(i).isMoveTo() ? 1 : 0;
    }
    // The path runs downwards, the font's units upwards.
    const QRectF bounds = path.boundingRect();
    outline.xMin = static_cast<int>(std::lround(bounds.left()));
    outline.xMax = static_cast<int>(std::lround(bounds.right()));
    // A path spanning top -880 to bottom 120 gives yMin -120 and yMax 880.
    outline.yMin = static_cast<int>(std::lround(-bounds.bottom()));
    outline.yMax = static_cast<int>(std::lround(-bounds.top()));
    return outline;
}

bool sameOutline(const Outline& a, const Outline& b, int unitsPerEm) {
    // Qt rounds the outline it embeds to whole units; a little slack absorbs that.
    const int slack = std::max(2, unitsPerEm / 500);
    return a.contours == b.contours && std::abs(a.xMin - b.xMin) <= slack &&
           std::abs(a.yMin - b.yMin) <= slack && std::abs(a.xMax - b.xMax) <= slack &&
           std::abs(a.yMax - b.yMax) <= slack;
}

// A character beyond U+FFFF becomes its surrogate pair in two four-digit groups: U+20BB7 gives
// D842DFB7.
QByteArray utf16Hex(char32_t code) {
    QByteArray hex;
    for (const QChar unit : QString::fromUcs4(&code, 1)) {
        hex += QByteArray::number(unit.unicode(), 16).rightJustified(4, '0').toUpper();
    }
    return hex;
}

// The entries go into bfchar sections placed just before "endcmap", so they join the map's
// existing sections. For example, 250 glyphs give sections of 100, 100 and 50, and glyph 1234 is
// written as <04D2>.
QByteArray withCharacters(QByteArray map, const QMap<int, char32_t>& added) {
    QByteArray entries;
    const QList<int> codes = added.keys();
    // A map section holds at most 100 entries.
    for (qsizetype first = 0; first < codes.size(); first += 100) {
        const qsizetype count = std::min<qsizetype>(100, codes.size() - first);
        entries += QByteArray::number(count) + " beginbfchar\n";
        for (qsizetype i = first; i < first + count; ++i) {
            entries += '<' + QByteArray::number(codes[i], 16).rightJustified(4, '0').toUpper() +
                       "> <" + utf16Hex(added[codes[i]]) + ">\n";
        }
        entries += "endbfchar\n";
    }
    map.insert(map.indexOf("endcmap"), entries);
    return map;
}

} // namespace

// A file that cannot be opened for reading gives -1.
int addMissingCharacters(const QString& path, const std::function<QList<DrawnCharacter>()>& drawn) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        return -1;
    }
    PdfFile pdf(file.readAll());
    file.close();
    // A file whose table cannot be read, or that was already updated, is left alone and reports 0.
    if (!pdf.readCrossReferences()) {
        return 0;
    }

    // One font that lacks text: the object number of its map, the map's text, the glyphs to fill,
    // the outlines indexed by glyph, and its units per em.
    struct Font {
        int map;
        QByteArray mapText;
        QList<int> missing;
        QList<std::optional<Outline>> outlines;
        int unitsPerEm;
    };
    QList<Font> fonts;
    for (const int object : pdf.objects()) {
        const QByteArray font = pdf.value(object);
        // Only composite fonts with Identity-H encoding are handled; in their text, each two-byte
        // code is the CID.
        if (!font.contains("/Subtype /Type0") || !font.contains("/Identity-H")) {
            continue;
        }
        const auto map = pdf.reference(font, "ToUnicode");
        const auto cidFont = pdf.reference(font, "DescendantFonts");
        if (!map || !cidFont) {
            continue;
        }
        const QByteArray cidFontValue = pdf.value(*cidFont);
        const auto descriptor = pdf.reference(cidFontValue, "FontDescriptor");
        // With an Identity CIDToGIDMap, a CID equals the glyph index, so a glyph index missing
        // from the map is a glyph without text.
        if (!cidFontValue.contains("/CIDToGIDMap /Identity") || !descriptor) {
            continue;
        }
        // FontFile2 is the embedded TrueType program whose glyf table readGlyphs reads.
        const auto program = pdf.reference(pdf.value(*descriptor), "FontFile2");
        const auto mapText = pdf.stream(*map);
        const auto fontFile = program ? pdf.stream(*program) : std::nullopt;
        if (!mapText || !fontFile) {
            continue;
        }
        Font entry{*map, *mapText, {}, {}, 0};
        const auto outlines = readGlyphs(*fontFile, entry.unitsPerEm);
        if (!outlines || entry.unitsPerEm <= 0) {
            continue;
        }
        entry.outlines = *outlines;
        const QSet<int> mapped = mappedCodes(entry.mapText);
        // Glyph 0 is the font's "missing character" box, which has no text.
        for (int glyph = 1; glyph < entry.outlines.size(); ++glyph) {
            // Glyphs with no outline are skipped, since there is nothing to compare them with.
            if (!mapped.contains(glyph) && entry.outlines[glyph]) {
                entry.missing.append(glyph);
            }
        }
        if (!entry.missing.isEmpty()) {
            fonts.append(entry);
        }
    }
    if (fonts.isEmpty()) {
        return 0;
    }

    // drawn is called only here, once some font is known to lack text.
    const QList<Candidate> candidates = candidatesFor(drawn());
    QMap<int, QByteArray> newMaps;
    int added = 0;
    for (const Font& font : fonts) {
        QMap<int, char32_t> characters;
        for (const int glyph : font.missing) {
            QSet<char32_t> matches;
            for (const Candidate& candidate : candidates) {
                // Every missing glyph is compared with every candidate, and the candidate's
                // outline is recomputed at each font's units per em.
                if (sameOutline(*font.outlines[glyph], outlineOf(candidate, font.unitsPerEm),
                                font.unitsPerEm)) {
                    // matches holds character codes, so the plain and bold candidates of one
                    // character still count as a single match.
                    matches.insert(candidate.code);
                }
            }
            // Two characters that look alike to this test are left without text rather
            // than guessed.
            if (matches.size() == 1) {
                characters.insert(glyph, *matches.begin());
            }
        }
        if (!characters.isEmpty()) {
            // Keyed by the map's object number, so the object written below replaces the old map
            // under the same number.
            newMaps.insert(font.map, withCharacters(font.mapText, characters));
            added += static_cast<int>(characters.size());
        }
    }
    if (newMaps.isEmpty()) {
        return 0;
    }

    // An update appended to the file: the new maps, a table for them and a trailer pointing
    // back to the original one.
    if (!file.open(QIODevice::ReadOnly)) {
        return -1;
    }
    const qint64 end = file.size();
    file.close();
    // The leading newline keeps the first object off the line that holds "%%EOF".
    QByteArray update = "\n";
    QMap<int, qint64> offsets;
    for (auto it = newMaps.cbegin(); it != newMaps.cend(); ++it) {
        // Each object's offset is the file's end plus the bytes of the update before it. The
        // object keeps generation 0 and its stream is written uncompressed, with its length.
        offsets.insert(it.key(), end + update.size());
        update += QByteArray::number(it.key()) + " 0 obj\n<< /Length " +
                  QByteArray::number(it.value().size()) + " >>\nstream\n" + it.value() +
                  "\nendstream\nendobj\n";
    }
    const qint64 table = end + update.size();
    update += "xref\n";
    // Each replaced object gets its own one-entry subsection, "n 1".
    for (auto it = offsets.cbegin(); it != offsets.cend(); ++it) {
        update += QByteArray::number(it.key()) + " 1\n" +
                  QByteArray::number(it.value()).rightJustified(10, '0') + " 00000 n \n";
    }
    // The trailer is copied with its "trailer" keyword; Size and Root stay valid because no new
    // object numbers are used.
    QByteArray trailer = pdf.trailer().trimmed();
    const qsizetype close = trailer.lastIndexOf(">>");
    if (close < 0) {
        return 0;
    }
    // /Prev goes just before the trailer's last ">>" and names the original table, so a reader
    // still finds the objects the update leaves out.
    trailer.insert(close, "/Prev " + QByteArray::number(pdf.crossReferenceOffset()) + "\n");
    // startxref now names the new table, whose offset was measured before the table was appended.
    update += trailer + "\nstartxref\n" + QByteArray::number(table) + "\n%%EOF\n";
    // Opening in append mode leaves every byte Qt wrote in place.
    if (!file.open(QIODevice::Append) || file.write(update) != update.size() || !file.flush()) {
        return -1;
    }
    // The total over all fonts of the glyphs that were given a character.
    return added;
}

} // namespace pdf_text_map
