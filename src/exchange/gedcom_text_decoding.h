#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>
#include <vector>

// The character sets a GEDCOM file comes in, told apart by its byte-order mark, its
// "1 CHAR" line and its bytes: UTF-8 (with or without mark), UTF-16 with a mark, and
// Shift_JIS as Japanese Windows programs write it ("SHIFT_JIS", "SJIS", or "ANSI" on a
// Japanese system). ANSEL is read only where it equals ASCII: converting its combining
// accents is not worth it for Japanese families, and a wrong guess would garble names.
namespace gedcom {

struct DecodedLines {
    std::vector<QString> lines;   // without their line ends
    std::vector<int> byteLengths; // of each line in the file, for the 255-byte limit
    QString encoding;             // "UTF-8", "Shift_JIS", "UTF-16"
    QStringList notices;
};

// Throws ReadError naming the line that cannot be read in the character set found.
DecodedLines decodeLines(const QByteArray& bytes);

} // namespace gedcom
