#include "store/backup_name.h"

#include "store/date_text.h"

#include <unicode/locid.h>
#include <unicode/smpdtfmt.h>
#include <unicode/timezone.h>
#include <unicode/unistr.h>

namespace backup_name {

namespace {

// The time of day as "午前0:10" … "午後11:59" (ICU's Japanese day periods, hour 0 to 11).
QString amPmHourMinute(const QTime& time) {
    UErrorCode status = U_ZERO_ERROR;
    icu::SimpleDateFormat format(icu::UnicodeString(u"aK:mm"), icu::Locale("ja_JP"), status);
    if (U_FAILURE(status)) {
        return {};
    }
    // The wall-clock time is formatted as given: as a UTC instant read back in UTC.
    format.setTimeZone(*icu::TimeZone::getGMT());
    constexpr double kMsPerMinute = 60000.0;
    icu::UnicodeString out;
    format.format((time.hour() * 60 + time.minute()) * kMsPerMinute, out);
    return QString::fromUtf16(out.getBuffer(), out.length());
}

} // namespace

QString folderName(const QDateTime& when) {
    QString name = QStringLiteral("DataBase") + date_text::eraDate(when.date()) +
                   amPmHourMinute(when.time()) + QStringLiteral("現在");
    name.remove(QLatin1Char(' '));
    name.remove(QChar(0x3000));
    name.replace(QLatin1Char(':'), QStringLiteral("時"));
    return name;
}

} // namespace backup_name
