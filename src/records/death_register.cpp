/*
 * Lays out and paints the 過去帳 as an A4 book. registerPages puts each person on the day registerDay
 * finds and splits a day into pages of kPersonsPerPage. paintPage draws one page as vertical
 * columns from right to left through drawVertical. paintDeathRegister scales the painter so that
 * all geometry is in points and paints the pages one after another. writeDeathRegister paints into
 * a PDF at a hidden path from the published output and publishes it only when painting succeeded
 * and the file is not empty; otherwise it throws StoreError.
 */
#include "records/death_register.h"

#include "store/old_calendar.h"
#include "store/published_output.h"
#include "store/store_error.h"

#include <QFileInfo>
#include <QFont>
#include <QPageLayout>
#include <QPageSize>
#include <QPainter>
#include <QPdfWriter>
#include <QRegularExpression>
#include <array>

namespace records {

namespace {

// Page geometry in points (the writer draws at 72 per inch): A4.
constexpr double kPageWidth = 595.0;
constexpr double kPageHeight = 842.0;
constexpr double kMargin = 48.0;
constexpr double kDayColumn = 64.0; // the day's heading at the right
// Each entry's column: (595 − 2·48 − 64) / 6 = 435 / 6 = 72.5 points wide.
constexpr double kEntryWidth =
    (kPageWidth - 2 * kMargin - kDayColumn) / static_cast<double>(kPersonsPerPage);
// Vertical text runs from 88 points down to 794 points (kTextBottom), a room of 706 points.
constexpr double kTextTop = kMargin + 40.0;
constexpr double kTextBottom = kPageHeight - kMargin;

const QString kFace = QStringLiteral("IPAMincho");

// The face at `points` points of the page, whatever the resolution of the device the painter
// (scaled to points) draws on.
QFont pageFont(const QPainter& painter, double points) {
    QFont font(kFace);
    // The painter is already scaled by dpi/72, so the size is divided by the same factor here. At
    // 300 dpi a 20-point request becomes 4.8 device points, which the scale multiplies back to 20
    // points on the page.
    font.setPointSizeF(points * 72.0 / painter.device()->logicalDpiY());
    return font;
}

// Characters that turn a quarter to the right when written vertically.
bool turnsInVerticalText(QChar c) {
    static const QString kTurned = QStringLiteral("ー－―～〜…‥（）「」『』()[]-~");
    return kTurned.contains(c);
}

// Writes `text` down from `top`, centred on `x`, one character per em; a text longer than the
// room is made smaller to fit.
void drawVertical(QPainter& painter, const QString& text, double x, double top, double bottom,
                  double points) {
    if (text.isEmpty()) {
        return;
    }
    // Counts code points, not UTF-16 units, so a character outside the BMP takes one cell like any
    // other.
    const qsizetype characters = text.toUcs4().size();
    const double room = bottom - top;
    // Example: 30 characters at 26 points need 780 points, more than the 706 of room, so each
    // character gets 706 / 30 ≈ 23.5 points.
    if (points * static_cast<double>(characters) > room) {
        points = room / static_cast<double>(characters);
    }
    painter.setFont(pageFont(painter, points));
    double y = top;
    for (const uint code : text.toUcs4()) {
        // Each code point becomes its own string. A surrogate pair has size 2 and is therefore
        // never tested for turning.
        const QString glyph = QString::fromUcs4(reinterpret_cast<const char32_t*>(&code), 1);
        // A square cell, one em on each side, centred on the column's x.
        const QRectF cell(x - points / 2, y, points, points);
        if (glyph.size() == 1 && turnsInVerticalText(glyph[0])) {
            painter.save();
            // Rotating about the cell's centre keeps the turned glyph inside its own cell.
            painter.translate(cell.center());
            painter.rotate(90);
            painter.drawText(QRectF(-points / 2, -points / 2, points, points), Qt::AlignCenter,
                             glyph);
            painter.restore();
        } else if (glyph == u"、" || glyph == u"。") {
            // Punctuation sits at the upper right of its cell in vertical text.
            painter.drawText(cell.translated(points * 0.55, -points * 0.45), Qt::AlignCenter,
                             glyph);
        } else {
            painter.drawText(cell, Qt::AlignCenter, glyph);
        }
        y += points;
    }
}

// The era date with its digits in kanji, followed by 没, then 享年 and the counted age after a
// full-width space when the age was counted.
QString deathLine(const DeceasedPerson& person) {
    QString line = withKanjiNumbers(family::toJapaneseEra(person.death)) + QStringLiteral("没");
    if (person.age.counted) {
        line += QStringLiteral("　享年") + kanjiNumber(*person.age.counted);
    }
    return line;
}

void paintPage(QPainter& painter, const RegisterPage& page, const QString& title) {
    const double right = kPageWidth - kMargin;
    // The day at the right, large.
    QString heading = kanjiNumber(page.day) + QStringLiteral("日");
    // For day 12 the heading is 十二日, at 26 points in the middle of the day column.
    drawVertical(painter, heading, right - kDayColumn / 2, kTextTop, kTextBottom, 26);
    if (page.continued) {
        drawVertical(painter, QStringLiteral("（続き）"), right - kDayColumn / 2,
                     kTextTop + 26 * (heading.size() + 1), kTextBottom, 11);
    }
    if (!title.isEmpty()) {
        // The title sits right-aligned in the 20-point band just above the top margin, from 28 to
        // 48 points.
        painter.setFont(pageFont(painter, 10));
        painter.drawText(QRectF(kMargin, kMargin - 20, kPageWidth - 2 * kMargin, 20),
                         Qt::AlignRight | Qt::AlignVCenter, title);
    }
    painter.setPen(QPen(Qt::black, 0.6));
    // The frame starts 16 points below the margin, leaving the band above it for the title.
    painter.drawRect(
        QRectF(kMargin, kMargin + 16, kPageWidth - 2 * kMargin, kPageHeight - 2 * kMargin - 16));
    // x is the right edge of the current entry. It starts at the left edge of the day column and
    // moves left by one entry width per person.
    double x = right - kDayColumn;
    painter.drawLine(QPointF(x, kMargin + 16), QPointF(x, kPageHeight - kMargin));
    for (const DeceasedPerson* person : page.persons) {
        // 戒名 large at the right of the entry, then 俗名, then the day of death, 享年 and 続柄.
        drawVertical(painter, person->buddhistName, x - kEntryWidth * 0.28, kTextTop, kTextBottom,
                     20);
        drawVertical(painter, QStringLiteral("俗名　") + person->name, x - kEntryWidth * 0.60,
                     kTextTop + 20, kTextBottom, 11);
        QString last = deathLine(*person);
        if (!person->relation.isEmpty()) {
            last += QStringLiteral("　") + person->relation;
        }
        drawVertical(painter, last, x - kEntryWidth * 0.82, kTextTop + 20, kTextBottom, 10);
        x -= kEntryWidth;
        painter.setPen(QPen(Qt::gray, 0.3));
        painter.drawLine(QPointF(x, kMargin + 16), QPointF(x, kPageHeight - kMargin));
        // Restores the black pen so that the next entry's text is not drawn in the separator's
        // grey.
        painter.setPen(QPen(Qt::black, 0.6));
    }
}

} // namespace

// Returns 0 when the death is not a date, is a range (it has an end), or is less precise than a
// day. Such persons are left out of the book. When fromGregorian gives no day, the western day is
// used as it stands.
int registerDay(const DeceasedPerson& person) {
    if (!person.death.isDate() || person.death.end ||
        person.death.start.precision != family::DatePrecision::Day) {
        return 0;
    }
    if (person.death.start.old) {
        return person.death.start.old->day;
    }
    // A western day before 1873 is written as the old calendar named it.
    const QDate day(person.death.start.year, person.death.start.month, person.death.start.day);
    if (const std::optional<old_calendar::Day> old = old_calendar::fromGregorian(day)) {
        return old->day;
    }
    return person.death.start.day;
}

std::vector<RegisterPage> registerPages(const std::vector<DeceasedPerson>& persons) {
    // One bucket per day, indexed by day − 1. A registerDay outside 1 to 31, including 0, leaves
    // the person out.
    std::array<std::vector<const DeceasedPerson*>, 31> byDay;
    for (const DeceasedPerson& person : persons) {
        const int day = registerDay(person);
        if (day >= 1 && day <= 31) {
            // The pages hold pointers into `persons`, so they stay valid only while that vector
            // lives unchanged.
            byDay[static_cast<size_t>(day - 1)].push_back(&person);
        }
    }
    std::vector<RegisterPage> pages;
    for (int day = 1; day <= 31; ++day) {
        const auto& on = byDay[static_cast<size_t>(day - 1)];
        size_t next = 0;
        // The do-while gives every day one page even when nobody is on it, so the result has at
        // least 31 pages. 14 persons on day 5 give three pages of 6, 6 and 2, the last two marked
        // continued.
        do {
            RegisterPage page{day, next > 0, {}};
            for (; next < on.size() && page.persons.size() < kPersonsPerPage; ++next) {
                page.persons.push_back(on[next]);
            }
            pages.push_back(std::move(page));
        } while (next < on.size());
    }
    return pages;
}

// Numbers below 0 or from 10000 up are returned in Arabic digits.
QString kanjiNumber(int number) {
    static const QString kDigits = QStringLiteral("〇一二三四五六七八九");
    if (number < 0 || number >= 10000) {
        return QString::number(number);
    }
    if (number == 0) {
        return kDigits.left(1);
    }
    static const std::array<std::pair<int, const char16_t*>, 3> kUnits = {
        {{1000, u"千"}, {100, u"百"}, {10, u"十"}}};
    QString text;
    int rest = number;
    for (const auto& [unit, name] : kUnits) {
        const int count = rest / unit;
        // A digit is written before a unit only when the count is above 1, so 10 is 十, 100 is 百
        // and 1000 is 千. Zero places are skipped: 2024 is 二千二十四 and 105 is 百五.
        if (count > 1) {
            text += kDigits[count];
        }
        if (count > 0) {
            text += QString::fromUtf16(name);
        }
        rest %= unit;
    }
    if (rest > 0) {
        text += kDigits[rest];
    }
    return text;
}

QString withKanjiNumbers(const QString& text) {
    // Each run of digits is converted whole. A run of 10000 or more therefore stays in Arabic
    // digits, as kanjiNumber leaves it.
    static const QRegularExpression kRun(QStringLiteral("[0-9]+"));
    QString out;
    qsizetype last = 0;
    for (const QRegularExpressionMatch& match : kRun.globalMatch(text)) {
        // The text between matches is copied unchanged.
        out += text.mid(last, match.capturedStart() - last);
        out += kanjiNumber(match.captured().toInt());
        last = match.capturedEnd();
    }
    return out + text.mid(last);
}

bool paintDeathRegister(QPagedPaintDevice& device, const std::vector<DeceasedPerson>& persons,
                        const QString& title) {
    // A4 portrait with zero margins in points, so the page's coordinates match kPageWidth and
    // kPageHeight.
    device.setPageLayout(QPageLayout(QPageSize(QPageSize::A4), QPageLayout::Portrait,
                                     QMarginsF(0, 0, 0, 0), QPageLayout::Point));
    QPainter painter;
    if (!painter.begin(&device)) {
        return false;
    }
    // Points whatever the device's resolution.
    const double scale = device.logicalDpiX() / 72.0;
    painter.scale(scale, scale);
    bool first = true;
    for (const RegisterPage& page : registerPages(persons)) {
        // The device starts on a page, so newPage is called only before the second and later
        // pages.
        if (!first) {
            device.newPage();
        }
        paintPage(painter, page, first ? title : QString());
        first = false;
    }
    return painter.end();
}

void writeDeathRegister(const QString& target, const std::vector<DeceasedPerson>& persons,
                        const QString& title) {
    published_output::Publication publication;
    const QString hidden = publication.addFile(target);
    bool painted = false;
    {
        QPdfWriter writer(hidden);
        writer.setResolution(300);
        writer.setTitle(title);
        writer.setCreator(QStringLiteral("ケイフナ"));
        painted = paintDeathRegister(writer, persons, title);
    }
    // Both a failed paint and an empty file count as failure. publish is reached only when neither
    // happened.
    if (!painted || QFileInfo(hidden).size() == 0) {
        throw StoreError(QStringLiteral("過去帳のPDF [ %1 ] を書き出せませんでした。")
                             .arg(QFileInfo(target).fileName()));
    }
    publication.publish();
}

} // namespace records
