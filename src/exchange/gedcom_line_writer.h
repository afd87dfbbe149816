#pragma once

#include <QByteArray>
#include <QString>
#include <QStringView>

// Writes GEDCOM lines in UTF-8: "<level> [@xref@ ]<tag>[ <value>]". A value is written as
// the user typed it: "@" doubled, a line break continued on a CONT line, and a part that
// would make the line longer than kMaxLineBytes continued on CONC lines. A split falls only
// between two characters as the user sees them, never inside a UTF-8 sequence, a surrogate
// pair or a character with its combining marks, and never next to a space (readers may drop
// spaces at the ends of a line).
class GedcomLineWriter {
public:
    // Counting the level, tag, delimiters and the line's end.
    static constexpr int kMaxLineBytes = 255;

    // `out` collects the lines; it must outlive the writer.
    explicit GedcomLineWriter(QByteArray& out) : out_(out) {}

    // "0 @I1@ INDI", "0 HEAD".
    void record(QStringView tag, QStringView xref = {});
    // "<level> <tag> <value>"; a value split over CONC and CONT lines as needed.
    void line(int level, QStringView tag, QStringView value = {});
    // "<level> <tag> @<xref>@": a pointer, written as it is.
    void pointer(int level, QStringView tag, QStringView xref);

private:
    void writeLine(int level, QStringView tag, const QByteArray& value);
    // One line of the value, continued on CONC lines at `continuationLevel`.
    void writeBrokenLine(int level, QStringView tag, QStringView text, int continuationLevel);

    QByteArray& out_;
};
