#pragma once

#include <QtGlobal>

// The limits every reader of what comes from elsewhere applies: GEDCOM files, family files
// made by another copy or another program, and pictures. Set here, in one place, so that a
// hostile or broken file meets the same bounds whichever way it comes in; a file past a limit
// is refused or cut with a message that names the limit, never loaded to the end of memory.
namespace input_limits {

// The longest lineage code. Families kept in Access files held 当事者 and the link columns
// 連帯者(n) in text columns of at most 255 characters, so no such family has a longer code, and
// every reader of their files may count on that. 255 characters are 126
// generations below the top person: far more than any family, and few enough that the work
// on a line, which grows with the square of its depth, stays small.
inline constexpr int kMaxCodeLength = 255;

// A GEDCOM file is read whole into memory. Our exports take about 300 bytes and 18 lines a
// person, so a family of 300,000 persons is some 90 MB in 5.4 million lines: these leave room
// for more than that, and stay far below what the reading could hold.
inline constexpr qint64 kMaxGedcomBytes = qint64(256) * 1024 * 1024;
inline constexpr qint64 kMaxGedcomLines = 10'000'000;

// No depth needs a limit of its own: a GEDCOM level has at most two digits, and a level that
// jumps is read as one below the line before, so no structure is deeper than 100 lines; in a
// family the depth is the code length, which the family check holds every file to.

// The longest line GEDCOM 5.5.1 allows, in bytes with its level, tag and line end; longer
// ones are read and told in the import's report.
inline constexpr int kGedcomLineBytes = 255;

// The most memory one picture may take once decoded, for Qt's image reader
// (QImageReader::setAllocationLimit): 256 MB holds an 8,000 × 8,000 photo at 4 bytes a pixel.
inline constexpr int kPictureAllocationMb = 256;

// A change file is read whole into memory, about 300 bytes a change: room for a million
// changes, and no line longer than a change with a long remark could need.
inline constexpr qint64 kMaxChangeFileBytes = qint64(256) * 1024 * 1024;
inline constexpr qint64 kMaxChangeLineBytes = 64 * 1024;

} // namespace input_limits
