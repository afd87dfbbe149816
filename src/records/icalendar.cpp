/*
 * Builds an iCalendar file as bytes. memorialCalendar writes the calendar header, then one VEVENT
 * per MemorialEntry with a date-only start, an end on the next day and an escaped summary and
 * description. Every line goes through foldedLine, which encodes it as UTF-8, folds it and ends
 * each physical line with CRLF.
 */
#include "records/icalendar.h"

#include <QStringList>

namespace records {

namespace {

// TEXT values escape backslash, semicolon, comma and line breaks.
QString escaped(const QString& text) {
    QString out;
    for (const QChar c : text) {
        switch (c.unicode()) {
        case u'\\':
        case u';':
        case u',':
            out += u'\\';
            out += c;
            break;
        case u'\n':
            out += QStringLiteral("\\n");
            break;
        case u'\r':
            // A carriage return is dropped, so a CRLF break becomes a single \n escape.
            break;
        default:
            out += c;
        }
    }
    return out;
}

QString summaryOf(const MemorialEntry& entry) {
    // Rite name, full-width space, the person's name and, when known, the relation in full-width
    // parentheses.
    QString summary = riteName(entry.rite) + QStringLiteral("　") + entry.person.name;
    if (!entry.person.relation.isEmpty()) {
        summary += u'（' + entry.person.relation + u'）';
    }
    return summary;
}

QString descriptionOf(const MemorialEntry& entry) {
    // The lines are joined with a newline, which escaped later turns into a literal \n.
    QStringList lines = {
        QStringLiteral("命日: %1").arg(entry.person.deathText),
    };
    if (!entry.person.buddhistName.isEmpty()) {
        lines.append(QStringLiteral("戒名: %1").arg(entry.person.buddhistName));
    }
    if (const QString age = ageAtDeathText(entry.person.age); !age.isEmpty()) {
        lines.append(age);
    }
    return lines.join(u'\n');
}

} // namespace

QByteArray foldedLine(const QString& line) {
    const QByteArray bytes = line.toUtf8();
    QByteArray out;
    qsizetype lineStart = 0; // where the current physical line began in `out`
    for (qsizetype i = 0; i < bytes.size();) {
        // One whole UTF-8 sequence at a time.
        qsizetype length = 1;
        // The sequence length is read from the lead byte. Because whole sequences are always
        // copied, i always lands on a lead byte.
        const auto lead = static_cast<unsigned char>(bytes[i]);
        if (lead >= 0xF0) {
            length = 4;
        } else if (lead >= 0xE0) {
            length = 3;
        } else if (lead >= 0xC0) {
            length = 2;
        }
        // lineStart points at the leading space of a continued line, so that space counts toward
        // its 75 octets. Example: 24 three-byte characters fill 72 octets and a 25th makes 75,
        // which still fits; a 26th would make 78 and folds. A continued line then holds 74 octets
        // after its space.
        if (out.size() - lineStart + length > 75) {
            out += "\r\n ";
            lineStart = out.size() - 1;
        }
        out += bytes.mid(i, length);
        i += length;
    }
    // The final CRLF is not counted in the 75.
    return out + "\r\n";
}

QByteArray memorialCalendar(const std::vector<MemorialEntry>& entries, const QString& calendarName,
                            const QDateTime& stamp) {
    QByteArray out;
    const auto add = [&out](const QString& line) { out += foldedLine(line); };
    add(QStringLiteral("BEGIN:VCALENDAR"));
    add(QStringLiteral("VERSION:2.0"));
    add(QStringLiteral("PRODID:-//keifuna//法要//JA"));
    add(QStringLiteral("CALSCALE:GREGORIAN"));
    add(QStringLiteral("METHOD:PUBLISH"));
    add(QStringLiteral("X-WR-CALNAME:") + escaped(calendarName));
    // UTC in basic format with a trailing Z, shared by every event.
    const QString dtstamp = stamp.toUTC().toString(QStringLiteral("yyyyMMdd'T'HHmmss'Z'"));
    for (const MemorialEntry& entry : entries) {
        // A person without a uid falls back to "code-" and its code.
        const QString who = entry.person.uid.isEmpty() ? QStringLiteral("code-") + entry.person.code
                                                       : entry.person.uid;
        add(QStringLiteral("BEGIN:VEVENT"));
        // The UID is built from who, the rite's enum number and the date in yyyyMMdd, so the same
        // rite on the same day always gets the same UID.
        add(QStringLiteral("UID:%1-%2-%3@keifuna")
                .arg(who)
                .arg(static_cast<int>(entry.rite))
                .arg(entry.date.toString(QStringLiteral("yyyyMMdd"))));
        add(QStringLiteral("DTSTAMP:") + dtstamp);
        add(QStringLiteral("DTSTART;VALUE=DATE:") +
            entry.date.toString(QStringLiteral("yyyyMMdd")));
        // DTEND is exclusive, so the next day makes a one-day all-day event.
        add(QStringLiteral("DTEND;VALUE=DATE:") +
            entry.date.addDays(1).toString(QStringLiteral("yyyyMMdd")));
        add(QStringLiteral("SUMMARY:") + escaped(summaryOf(entry)));
        add(QStringLiteral("DESCRIPTION:") + escaped(descriptionOf(entry)));
        // TRANSPARENT keeps the events from marking the time as busy.
        add(QStringLiteral("TRANSP:TRANSPARENT"));
        add(QStringLiteral("END:VEVENT"));
    }
    add(QStringLiteral("END:VCALENDAR"));
    return out;
}

} // namespace records
