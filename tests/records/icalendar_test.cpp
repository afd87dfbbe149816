/*
 * Tests the iCalendar file of memorial rites. Each MemorialEntry becomes one all-day VEVENT, every
 * line ends in CRLF and is folded at 75 octets without splitting a UTF-8 character, and text
 * values are escaped. strictRead parses the output itself and checks these rules line by line,
 * returning each event's properties. A further test gives the same file to the Python icalendar
 * library, when it is installed, as a second, independent reader.
 */
#include "records/icalendar.h"

#include <gtest/gtest.h>

#include <QFile>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <map>
#include <set>

namespace {

QString q(const char* text) {
    return QString::fromUtf8(text);
}

// Every entry shares the code A0101, the ages 74 and 72 and a death day of 2024-02-29, so only the
// date, rite and text differ between events. An empty uid makes memorialCalendar supply one, since
// strictRead requires a distinct UID on every event.
records::MemorialEntry entry(const char* date, records::Rite rite, const char* uid,
                             const char* name, const char* relation, const char* buddhistName,
                             const char* death) {
    records::MemorialEntry made{QDate::fromString(q(date), Qt::ISODate), rite, {}, {}};
    made.person.code = q("A0101");
    made.person.uid = q(uid);
    made.person.name = q(name);
    made.person.relation = q(relation);
    made.person.buddhistName = q(buddhistName);
    made.person.deathText = q(death);
    // The pair appears in the description in this order: 享年74（数え） and then 行年72（満）.
    made.person.age = {74, 72};
    made.deathDay = QDate(2024, 2, 29);
    return made;
}

// Two rites, one with a name and 戒名 long enough to fold several times, and text that needs
// escaping.
std::vector<records::MemorialEntry> entries() {
    // The second entry's name and relation are long enough to need folding. Its 戒名 holds a comma,
    // a semicolon and a backslash, each of which must be escaped.
    return {entry("2026-02-28", records::Rite::Third, "0f8fad5b-d9cb-469f-a165-70867728950e",
                  "佐藤 二郎", "父", "釈浄願", "2024/2/29"),
            entry("2026-12-20", records::Rite::FirstYear, "", "長谷川 左衛門之丞勘解由小路三郎兵衛",
                  "高祖父の兄弟の配偶者", "大慈院殿釈浄光大居士, 又の名; 院号\\あり",
                  "令和7年12月20日")};
}

// A strict reading of the file: every line ends in CRLF and has at most 75 octets of whole
// UTF-8 characters; folded lines are joined; components nest; each event has one UID,
// DTSTAMP, and an all-day DTSTART and DTEND. Returns each event's properties, unescaped.
std::vector<std::map<QString, QString>> strictRead(const QByteArray& file) {
    std::vector<std::map<QString, QString>> events;
    EXPECT_TRUE(file.endsWith("\r\n"));
    QStringList lines;
    // Splitting at LF leaves each physical line with its CR, which is checked and then dropped.
    // The 75-octet limit is therefore measured without the CRLF.
    for (QByteArray physical : file.split('\n')) {
        if (physical.isEmpty()) {
            continue; // after the last CRLF
        }
        EXPECT_TRUE(physical.endsWith('\r')) << physical.toStdString();
        physical.chop(1);
        EXPECT_LE(physical.size(), 75) << physical.toStdString();
        const QString text = QString::fromUtf8(physical);
        // Decoding and re-encoding gives back the same bytes only if no multi-byte character was
        // cut at a fold.
        EXPECT_EQ(text.toUtf8(), physical) << "a character split by folding";
        EXPECT_FALSE(text.contains(QChar::ReplacementCharacter));
        // A line starting with a space continues the previous one. Only that one space is dropped
        // when the lines are joined.
        if (text.startsWith(u' ')) {
            EXPECT_FALSE(lines.isEmpty());
            lines.last() += text.mid(1);
        } else {
            lines.append(text);
        }
    }
    // open is a stack of component names taken from BEGIN lines, so each END must name the
    // innermost one still open.
    QStringList open;
    std::map<QString, QString> event;
    for (const QString& line : lines) {
        // The name is everything before the first colon, so parameters stay in the key. For
        // example, DTSTART;VALUE=DATE is read as one name.
        const qsizetype colon = line.indexOf(u':');
        EXPECT_GT(colon, 0) << line.toStdString();
        const QString name = line.left(colon);
        QString value = line.mid(colon + 1);
        if (name == u"BEGIN") {
            open.append(value);
            // Clearing on every BEGIN makes each VEVENT start with no properties left over from
            // the one before.
            event.clear();
            continue;
        }
        if (name == u"END") {
            EXPECT_FALSE(open.isEmpty());
            EXPECT_EQ(open.takeLast(), value);
            if (value == u"VEVENT") {
                events.push_back(event);
            }
            continue;
        }
        // Only properties directly inside a VEVENT are collected. Calendar-level lines are checked
        // for a colon and otherwise ignored.
        if (!open.isEmpty() && open.last() == u"VEVENT") {
            EXPECT_EQ(event.count(name), 0U) << "twice: " << name.toStdString();
            // Undoes the text escapes. A written \n becomes a newline, and a backslash before a
            // backslash, semicolon or comma is dropped.
            value.replace(QStringLiteral("\\n"), QStringLiteral("\n"));
            value.replace(QRegularExpression(QStringLiteral(R"(\\([\\;,]))")),
                          QStringLiteral("\\1"));
            event[name] = value;
        }
    }
    EXPECT_TRUE(open.isEmpty());
    static const QRegularExpression kDate(QStringLiteral("^[0-9]{8}$"));
    static const QRegularExpression kStamp(QStringLiteral("^[0-9]{8}T[0-9]{6}Z$"));
    // UIDs must all differ, and DTSTAMP must be a UTC time. The all-day DTEND must come after
    // DTSTART; the values are compared as YYYYMMDD strings, which sort like dates.
    std::set<QString> uids;
    for (const auto& properties : events) {
        EXPECT_TRUE(properties.count(q("UID")));
        EXPECT_TRUE(uids.insert(properties.at(q("UID"))).second);
        EXPECT_TRUE(kStamp.match(properties.at(q("DTSTAMP"))).hasMatch());
        EXPECT_TRUE(kDate.match(properties.at(q("DTSTART;VALUE=DATE"))).hasMatch());
        EXPECT_LT(properties.at(q("DTSTART;VALUE=DATE")), properties.at(q("DTEND;VALUE=DATE")));
    }
    return events;
}

TEST(MemorialCalendarFile, ReadsBackStrictlyWithEveryRite) {
    const QByteArray file = records::memorialCalendar(
        entries(), q("佐藤家の法要 2026"), QDateTime(QDate(2026, 12, 14), QTime(9, 30), Qt::UTC));
    const auto events = strictRead(file);
    ASSERT_EQ(events.size(), 2U);
    EXPECT_EQ(events[0].at(q("DTSTART;VALUE=DATE")), q("20260228"));
    // An all-day DTEND is the day after the rite: 2026-02-28 ends on 20260301, because 2026 has no
    // 29 February.
    EXPECT_EQ(events[0].at(q("DTEND;VALUE=DATE")), q("20260301"));
    EXPECT_EQ(events[0].at(q("DTSTAMP")), q("20261214T093000Z"));
    EXPECT_EQ(events[0].at(q("SUMMARY")), q("三回忌　佐藤 二郎（父）"));
    EXPECT_EQ(events[1].at(q("SUMMARY")),
              q("一周忌　長谷川 左衛門之丞勘解由小路三郎兵衛（高祖父の兄弟の配偶者）"));
    EXPECT_EQ(events[1].at(q("DESCRIPTION")),
              q("命日: 令和7年12月20日\n戒名: 大慈院殿釈浄光大居士, 又の名; 院号\\あり\n"
                "享年74（数え）・行年72（満）"));
    // The same rite exported again keeps its UID.
    const auto again =
        strictRead(records::memorialCalendar(entries(), q("x"), QDateTime::currentDateTimeUtc()));
    EXPECT_EQ(again[0].at(q("UID")), events[0].at(q("UID")));
}

TEST(MemorialCalendarFile, FoldsAtSeventyFiveOctetsBetweenCharacters) {
    // 3-octet characters after a 5-octet name: no fold may fall inside one.
    for (int length = 20; length <= 60; ++length) {
        // Lengths 20 to 60 of the 3-octet 法 after the 5 octets of NAME: give lines that need one
        // fold or several. The folds fall at different offsets within the characters.
        const QByteArray folded = records::foldedLine(q("NAME:") + QString(length, u'法'));
        const QString joined =
            QString::fromUtf8(QByteArray(folded).replace("\r\n ", "").chopped(2));
        EXPECT_EQ(joined, q("NAME:") + QString(length, u'法'));
        for (const QByteArray& line : folded.split('\n')) {
            // 76 allows for the CR that splitting at LF leaves on each line.
            EXPECT_LE(line.size(), 76); // with its CR
        }
    }
}

// A calendar library reads it as a phone or calendar program would: Debian's python3-icalendar,
// which belongs to the system's Python.
TEST(MemorialCalendarFile, ACalendarLibraryReadsTheEvents) {
    const QString python3 = q("/usr/bin/python3");
    // QProcess::execute returns the exit code, or a negative value when python3 cannot run. Any
    // non-zero result skips the test.
    if (QProcess::execute(python3, {q("-c"), q("import icalendar")}) != 0) {
        GTEST_SKIP() << "python3-icalendar is not installed";
    }
    QTemporaryDir dir;
    const QString path = dir.filePath(q("法要.ics"));
    QFile out(path);
    ASSERT_TRUE(out.open(QIODevice::WriteOnly));
    out.write(records::memorialCalendar(entries(), q("佐藤家"), QDateTime::currentDateTimeUtc()));
    out.close();
    QProcess python;
    // The script prints each event's start date, summary and UID separated by |. Only the date and
    // summary prefix are matched below, because the second UID is generated.
    python.start(python3, {q("-c"),
                           q("import sys, icalendar\n"
                             "cal = icalendar.Calendar.from_ical(open(sys.argv[1], 'rb').read())\n"
                             "for e in cal.walk('VEVENT'):\n"
                             "    print(e.decoded('dtstart').isoformat(), str(e['summary']),\n"
                             "          str(e['uid']), sep='|')\n"),
                           path});
    ASSERT_TRUE(python.waitForFinished(60000));
    // Python's standard error is shown if the script failed, for example on a parse error.
    EXPECT_EQ(python.exitCode(), 0) << python.readAllStandardError().toStdString();
    const QStringList lines =
        QString::fromUtf8(python.readAllStandardOutput()).split(u'\n', Qt::SkipEmptyParts);
    ASSERT_EQ(lines.size(), 2);
    EXPECT_TRUE(lines[0].startsWith(q("2026-02-28|三回忌　佐藤 二郎（父）|")))
        << lines[0].toStdString();
    EXPECT_TRUE(lines[1].startsWith(
        q("2026-12-20|一周忌　長谷川 左衛門之丞勘解由小路三郎兵衛（高祖父の兄弟の配偶者）|")))
        << lines[1].toStdString();
}

} // namespace
