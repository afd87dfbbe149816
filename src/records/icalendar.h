#pragma once

#include "records/memorial_list.h"

#include <QByteArray>
#include <QDateTime>
#include <QString>
#include <vector>

// The rites of a year as an iCalendar file (RFC 5545) for a phone or a calendar program: one
// all-day event per rite. Lines end in CRLF and are folded at 75 octets, never inside a
// character. The UID of a rite stays the same from one export to the next (the person's
// identifier, the rite and its day), so that importing again updates rather than doubles.
namespace records {

// `calendarName` names the calendar (the family); `stamp` is when it was made (DTSTAMP).
QByteArray memorialCalendar(const std::vector<MemorialEntry>& entries, const QString& calendarName,
                            const QDateTime& stamp);

// A content line folded as RFC 5545 wants: at most 75 octets a line, continued on lines that
// begin with a space, each ending in CRLF.
QByteArray foldedLine(const QString& line);

} // namespace records
