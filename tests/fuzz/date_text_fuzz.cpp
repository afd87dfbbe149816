// The date-text functions on any typed or stored text: no crash, no undefined behaviour, and
// a date they accept is a valid date that they can write in both forms.
#include "store/date_text.h"

#include <QDate>
#include <QVariant>
#include <cstddef>
#include <cstdint>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const QString text =
        QString::fromUtf8(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size));
    const QDate today(2026, 12, 13);
    if (const auto date = date_text::parseDate(text, today)) {
        if (!date->isValid()) {
            std::abort();
        }
        (void)date_text::eraDate(*date);
    }
    (void)date_text::displayText(QVariant(text), today);
    return 0;
}
