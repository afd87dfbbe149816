// The partial-date reader on any typed text: no crash, no undefined behaviour, the text kept as
// typed; a date is a real period of days that reads back the same from its era form; and its
// GEDCOM value is printable ASCII but for the date phrase, which stays on one line within its
// parentheses.
#include "family/partial_date.h"

#include <QString>
#include <cstddef>
#include <cstdint>
#include <cstdlib>

namespace {

void require(bool condition) {
    if (!condition) {
        std::abort();
    }
}

void checkGedcom(const QString& gedcom) {
    const qsizetype open = gedcom.indexOf(QLatin1Char('('));
    const QStringView value = open < 0 ? QStringView(gedcom) : QStringView(gedcom).first(open);
    for (const QChar c : value) {
        require(c.unicode() >= 0x20 && c.unicode() < 0x7f);
    }
    if (open < 0) {
        return;
    }
    require(gedcom.endsWith(QLatin1Char(')')));
    for (const QChar c : QStringView(gedcom).sliced(open + 1).chopped(1)) {
        require(c != QLatin1Char('(') && c != QLatin1Char(')') &&
                c.category() != QChar::Other_Control && c != QChar::LineSeparator &&
                c != QChar::ParagraphSeparator);
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const QString text =
        QString::fromUtf8(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size));
    const family::PartialDate date = family::parsePartialDate(text);
    require(date.text == text);
    checkGedcom(family::toGedcom(date));
    require(!family::sortsBefore(date, date));
    (void)family::fullYearsBetween(date, date);
    const QString era = family::toJapaneseEra(date);
    if (!date.isDate()) {
        require(era == text);
        return 0;
    }
    require(date.earliestDay().isValid() && date.earliestDay() <= date.latestDay());
    const family::PartialDate again = family::parsePartialDate(era);
    require(again.isDate() && again.qualifier == date.qualifier &&
            again.earliestDay() == date.earliestDay() && again.latestDay() == date.latestDay());
    return 0;
}
