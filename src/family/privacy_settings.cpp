#include "family/privacy_settings.h"

#include "family/living_persons.h"

#include <QSettings>
#include <algorithm>

namespace {
const QString kYearsKey = QStringLiteral("privacy/yearsOfLife");
} // namespace

PrivacySettings::PrivacySettings(const QString& settingsFile)
    : settings_(settingsFile.isEmpty()
                    ? std::make_unique<QSettings>(QSettings::NativeFormat, QSettings::UserScope,
                                                  QStringLiteral("keifuna"),
                                                  QStringLiteral("keifuna"))
                    : std::make_unique<QSettings>(settingsFile, QSettings::IniFormat)) {}

PrivacySettings::~PrivacySettings() = default;

int PrivacySettings::yearsOfLife() const {
    // Another running copy may have changed it since this one started.
    settings_->sync();
    bool isNumber = false;
    const int years = settings_->value(kYearsKey).toInt(&isNumber);
    if (!isNumber || years < kFewestYears || years > kMostYears) {
        return family::LivingRule::kDefaultYearsOfLife;
    }
    return years;
}

bool PrivacySettings::setYearsOfLife(int years) {
    settings_->setValue(kYearsKey, std::clamp(years, kFewestYears, kMostYears));
    settings_->sync();
    return settings_->status() == QSettings::NoError;
}
