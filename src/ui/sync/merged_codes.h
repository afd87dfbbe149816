#pragma once

#include "tree/code_changes.h"

#include <QHash>
#include <QString>

class Records;

// A merge derives the codes afresh: what it did to them, person by person, so that the windows
// find their persons again.
namespace merged_codes {

// Every person's code, by 識別子.
QHash<QString, QString> byPerson(const Records& records);

// The moves, additions and removals between two such listings.
CodeChanges between(const QHash<QString, QString>& before, const QHash<QString, QString>& after);

} // namespace merged_codes
