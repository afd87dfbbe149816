#pragma once

#include <QString>

class Records;

// Every person row carries a lasting identifier (識別子), a random UUID that no renumbering
// changes and that exports carry. Registration gives one to each new person; the migration
// gives one to every person of an older file; opening gives one to the rows that came without
// (the template's top person, which every family created from the template shares, and rows
// written by other tools).
namespace person_identifiers {

// A new identifier: lower case, with hyphens, without braces.
QString create();

// Writes an identifier into every row that has none; returns the rows written. The caller runs
// it inside a transaction.
int fillMissing(Records& records);

} // namespace person_identifiers
