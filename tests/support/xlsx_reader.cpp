/*
 * Reads a workbook back from its zip archive using only zlib and Qt's XML reader. zipMember finds
 * one member through the archive's central directory and inflates it. readXlsx uses it to pull the
 * workbook part, the first sheet and the shared strings, filling one XlsxWorkbook, with each cell
 * kept by its reference.
 */
#include "support/xlsx_reader.h"

#include <QFile>
#include <QRegularExpression>
#include <QXmlStreamReader>
#include <algorithm>
#include <zlib.h>

namespace {

// Reads `bytes` bytes at `at` as a little-endian number, as zip stores its fields: bytes 01 02
// give 0x0201.
quint32 le(const QByteArray& data, qsizetype at, int bytes) {
    quint32 value = 0;
    for (int i = bytes - 1; i >= 0; --i) {
        value = value << 8 | static_cast<quint8>(data[at + i]);
    }
    return value;
}

// Negative window bits mean raw deflate with no zlib header, as zip members hold it; the result
// counts only if the stream ends exactly when the declared size is filled, otherwise it is empty.
QByteArray inflateRaw(QByteArrayView compressed, qsizetype size) {
    QByteArray out(size, Qt::Uninitialized);
    z_stream stream{};
    if (inflateInit2(&stream, -MAX_WBITS) != Z_OK) {
        return {};
    }
    stream.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(compressed.data()));
    stream.avail_in = static_cast<uInt>(compressed.size());
    stream.next_out = reinterpret_cast<Bytef*>(out.data());
    stream.avail_out = static_cast<uInt>(out.size());
    const int result = inflate(&stream, Z_FINISH);
    inflateEnd(&stream);
    return result == Z_STREAM_END && stream.avail_out == 0 ? out : QByteArray();
}

// Control characters are written as _xHHHH_, which spreadsheet programs read back.
QString unescaped(const QString& text) {
    static const QRegularExpression escape(QStringLiteral("_x([0-9A-Fa-f]{4})_"));
    QString out = text;
    qsizetype at = 0;
    QRegularExpressionMatch match;
    // Searching on from just past each inserted character keeps that character from starting a new
    // match: "_x005F_x0041_" becomes "_x0041_", not "A".
    while ((at = out.indexOf(escape, at, &match)) >= 0) {
        out.replace(at, match.capturedLength(), QChar(match.captured(1).toUShort(nullptr, 16)));
        ++at;
    }
    return out;
}

// All <t> texts inside the element the reader stands on, joined (rich text has several runs);
// leaves the reader on the element's end.
QString joinedText(QXmlStreamReader& xml) {
    QString text;
    // depth counts open elements below the starting one. readElementText consumes each <t> through
    // its end, so only other elements such as runs move depth, and the loop stops on the starting
    // element's end.
    int depth = 1;
    while (depth > 0 && !xml.atEnd()) {
        switch (xml.readNext()) {
        case QXmlStreamReader::StartElement:
            if (xml.name() == u"t") {
                text += unescaped(xml.readElementText());
            } else {
                ++depth;
            }
            break;
        case QXmlStreamReader::EndElement:
            --depth;
            break;
        default:
            break;
        }
    }
    return text;
}

QStringList sharedStrings(const QByteArray& xmlText) {
    QStringList strings;
    QXmlStreamReader xml(xmlText);
    while (!xml.atEnd()) {
        // Each <si> becomes one entry, so an entry's position is the index that s-type cells hold.
        if (xml.readNext() == QXmlStreamReader::StartElement && xml.name() == u"si") {
            strings.append(joinedText(xml));
        }
    }
    return strings;
}

} // namespace

QByteArray zipMember(const QByteArray& archive, const QString& name) {
    // The end record lies within the last 64 KiB + 22 bytes.
    qsizetype end = archive.size() - 22;
    // Scans backwards one byte at a time from the last place a 22-byte end record fits; an archive
    // shorter than that yields nothing.
    while (end >= 0 && le(archive, end, 4) != 0x06054b50) {
        --end;
    }
    if (end < 0) {
        return {};
    }
    const quint32 entries = le(archive, end + 10, 2);
    qsizetype at = le(archive, end + 16, 4);
    const QByteArray wanted = name.toUtf8();
    // Each central entry is 46 fixed bytes followed by its name, extra field and comment, which
    // the step at the loop's end skips over.
    for (quint32 i = 0; i < entries && at + 46 <= archive.size(); ++i) {
        if (le(archive, at, 4) != 0x02014b50) {
            return {};
        }
        const quint32 method = le(archive, at + 10, 2);
        const quint32 compressedSize = le(archive, at + 20, 4);
        const quint32 size = le(archive, at + 24, 4);
        const quint32 nameLength = le(archive, at + 28, 2);
        const quint32 extraLength = le(archive, at + 30, 2);
        const quint32 commentLength = le(archive, at + 32, 2);
        const quint32 local = le(archive, at + 42, 4);
        if (archive.mid(at + 46, nameLength) == wanted) {
            // Data starts after the 30-byte local header plus the local header's own name and
            // extra lengths, which can differ from the central entry's.
            const qsizetype data =
                local + 30 + le(archive, local + 26, 2) + le(archive, local + 28, 2);
            const QByteArrayView stored(archive.constData() + data, compressedSize);
            if (method == 0) {
                return stored.toByteArray();
            }
            // Method 8 is deflate; any method but 0 and 8 gives an empty result.
            return method == 8 ? inflateRaw(stored, size) : QByteArray();
        }
        at += 46 + nameLength + extraLength + commentLength;
    }
    return {};
}

XlsxWorkbook readXlsx(const QString& path) {
    XlsxWorkbook book;
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        return book;
    }
    const QByteArray archive = file.readAll();
    const QByteArray workbook = zipMember(archive, QStringLiteral("xl/workbook.xml"));
    const QByteArray sheet = zipMember(archive, QStringLiteral("xl/worksheets/sheet1.xml"));
    if (workbook.isEmpty() || sheet.isEmpty()) {
        return book;
    }
    QXmlStreamReader names(workbook);
    while (!names.atEnd()) {
        if (names.readNext() == QXmlStreamReader::StartElement && names.name() == u"sheet") {
            book.sheetNames.append(names.attributes().value(QStringLiteral("name")).toString());
        }
    }
    // Without a shared strings part the list is empty, and every s cell then reads as empty
    // through value().
    const QStringList shared =
        sharedStrings(zipMember(archive, QStringLiteral("xl/sharedStrings.xml")));
    QXmlStreamReader xml(sheet);
    while (!xml.atEnd()) {
        if (xml.readNext() != QXmlStreamReader::StartElement) {
            continue;
        }
        if (xml.name() == u"row") {
            // lastRow is the largest r attribute seen, not a count of rows.
            book.lastRow =
                std::max(book.lastRow, xml.attributes().value(QStringLiteral("r")).toInt());
        } else if (xml.name() == u"c") {
            const QString ref = xml.attributes().value(QStringLiteral("r")).toString();
            const QString type = xml.attributes().value(QStringLiteral("t")).toString();
            XlsxCell cell;
            if (type == u"inlineStr") {
                cell.text = joinedText(xml);
            } else {
                // Reads the cell's children up to its end, keeping <v> and skipping others such as
                // a formula.
                while (xml.readNextStartElement()) {
                    if (xml.name() == u"v") {
                        cell.text = xml.readElementText();
                    } else {
                        xml.skipCurrentElement();
                    }
                }
                if (type == u"s") {
                    cell.text = shared.value(cell.text.toInt());
                }
                // Only a cell with no t attribute or t="n" is a number; shared, inline, boolean
                // and formula-string cells are text.
                cell.number = type.isEmpty() || type == u"n";
            }
            book.cells[ref] = cell;
        }
    }
    // Only errors in the sheet's XML clear readable; an error in the workbook part just cuts the
    // sheet names short.
    book.readable = !xml.hasError();
    return book;
}
