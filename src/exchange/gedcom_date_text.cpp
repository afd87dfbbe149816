/*
 * Turns a GEDCOM DATE value into the text typed in the date columns. It splits the value into
 * upper-cased words and drops a Gregorian calendar escape. A plain point is read first, then one
 * of the qualifiers ABT/CAL/EST, BEF, AFT or BET…AND. parsePoint accepts only "day month year",
 * "month year" or "year" of a real Gregorian day. Any value it cannot read this way is returned
 * trimmed but otherwise as written.
 */
#include "exchange/gedcom_date_text.h"

#include <QDate>
#include <QRegularExpression>
#include <QStringList>
#include <optional>

namespace gedcom {

namespace {

int monthNumber(const QString& word) {
    static const QStringList months = {
        QStringLiteral("JAN"), QStringLiteral("FEB"), QStringLiteral("MAR"), QStringLiteral("APR"),
        QStringLiteral("MAY"), QStringLiteral("JUN"), QStringLiteral("JUL"), QStringLiteral("AUG"),
        QStringLiteral("SEP"), QStringLiteral("OCT"), QStringLiteral("NOV"), QStringLiteral("DEC")};
    // A word that is not one of the twelve month abbreviations gives indexOf -1, and so 0.
    return static_cast<int>(months.indexOf(word)) + 1;
}

struct Point {
    int year = 0;
    int month = 0;
    int day = 0;
};

// "12 MAR 1970", "MAR 1970", "1970" of the Gregorian calendar; none for anything else,
// such as a dual year "1699/00", a year before 1 or a day the month lacks.
std::optional<Point> parsePoint(const QStringList& words) {
    static const QRegularExpression digits(QStringLiteral("^[0-9]{1,4}$"));
    // There must be one to three words, and the last must be a year of one to four digits.
    if (words.isEmpty() || words.size() > 3 || !digits.match(words.back()).hasMatch()) {
        return std::nullopt;
    }
    Point point;
    point.year = words.back().toInt();
    if (point.year < 1) {
        return std::nullopt;
    }
    if (words.size() >= 2) {
        // The month is the word just before the year.
        point.month = monthNumber(words[words.size() - 2]);
        if (point.month == 0) {
            return std::nullopt;
        }
    }
    if (words.size() == 3) {
        // The day must be digits and form a real date: "31 FEB 1970" gives none.
        if (!digits.match(words[0]).hasMatch()) {
            return std::nullopt;
        }
        point.day = words[0].toInt();
        if (!QDate(point.year, point.month, point.day).isValid()) {
            return std::nullopt;
        }
    }
    return point;
}

QString japanese(const Point& point) {
    if (point.day > 0) {
        return QStringLiteral("%1/%2/%3").arg(point.year).arg(point.month).arg(point.day);
    }
    if (point.month > 0) {
        return QStringLiteral("%1年%2月").arg(point.year).arg(point.month);
    }
    return QStringLiteral("%1年").arg(point.year);
}

// The point with the "年" form even for a day, so that a qualifier can follow it.
QString withSuffix(const Point& point, const QString& suffix) {
    QString text =
        point.day > 0
            ? QStringLiteral("%1年%2月%3日").arg(point.year).arg(point.month).arg(point.day)
            : japanese(point);
    return text + suffix;
}

} // namespace

QString typedDate(const QString& gedcomDate) {
    const QString value = gedcomDate.trimmed();
    // A date phrase in parentheses gives its inner words: "(不明)" becomes "不明".
    if (value.startsWith(QLatin1Char('(')) && value.endsWith(QLatin1Char(')'))) {
        return value.sliced(1, value.size() - 2).trimmed();
    }
    static const QRegularExpression space(QStringLiteral("\\s+"));
    QStringList words = value.toUpper().split(space, Qt::SkipEmptyParts);
    // Only the Gregorian escape is dropped. Any other calendar escape stays as the first word,
    // parsing fails, and the value is kept.
    if (!words.isEmpty() && words.front() == QStringLiteral("@#DGREGORIAN@")) {
        words.removeFirst();
    }
    if (words.isEmpty()) {
        return value;
    }
    const QString qualifier = words.front();
    // The plain point is tried with the whole word list, so the qualifier words are only read when
    // it fails.
    if (const auto point = parsePoint(words)) {
        return japanese(*point);
    }
    const QStringList rest = words.mid(1);
    if (qualifier == QStringLiteral("ABT") || qualifier == QStringLiteral("CAL") ||
        qualifier == QStringLiteral("EST")) {
        if (const auto point = parsePoint(rest)) {
            return withSuffix(*point, QStringLiteral("頃"));
        }
    } else if (qualifier == QStringLiteral("BEF")) {
        if (const auto point = parsePoint(rest)) {
            return withSuffix(*point, QStringLiteral("以前"));
        }
    } else if (qualifier == QStringLiteral("AFT")) {
        if (const auto point = parsePoint(rest)) {
            return withSuffix(*point, QStringLiteral("以降"));
        }
    } else if (qualifier == QStringLiteral("BET")) {
        // Without "AND", andAt is -1 and `to` is none, so the value is kept. Example: "BET 1 MAR
        // 1965 AND 1970" becomes "1965年3月1日～1970年".
        const qsizetype andAt = rest.indexOf(QStringLiteral("AND"));
        const auto from = parsePoint(rest.mid(0, andAt));
        const auto to = andAt < 0 ? std::nullopt : parsePoint(rest.mid(andAt + 1));
        if (from && to) {
            return withSuffix(*from, QString()) + QStringLiteral("～") + withSuffix(*to, QString());
        }
    }
    // The fallback is the trimmed text before upper-casing, so the file's own letter case is kept.
    return value;
}

} // namespace gedcom
