#pragma once

#include <QString>

// Writes a family file whose main lineage holds `persons` persons, three or four children
// each, every tenth with a spouse whose family adds four rows (two placeholders, the spouse,
// a sibling). Returns the number of rows written.
int writeSyntheticFamily(const QString& path, int persons);
