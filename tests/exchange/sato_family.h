#pragma once

#include "family_rows.h"

#include <QString>

// A small family with what an export has to get right: 旧姓, 和暦 and partial dates, a second
// marriage, children of each marriage and one whose other parent is not given, an adopted
// child, spouses' families with their placeholders, a sub-lineage spouse, photos (a JPEG
// under an upper-case name, a bitmap under a ".jpg" name, one missing) and a remark longer
// than a GEDCOM line with 𠮷 and "@" in it.
//
// Writes "<folder>/佐藤家.mdb" and its photo folder "<folder>/佐藤家写真"; returns the
// family file's path.
QString writeSatoFamily(const QString& folder);
