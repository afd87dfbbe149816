/*
 * Stores the living-person years and each output's protection choices in QSettings, under keys of
 * the form "privacy/<output>/<choice>". Each read syncs first to pick up changes from another
 * running copy, and each write syncs and then reports the settings status. A missing, unreadable
 * or out-of-range value falls back to a default instead of failing.
 */
#include "family/privacy_settings.h"

#include "family/living_persons.h"

#include <QSettings>
#include <algorithm>
#include <array>

namespace {
const QString kYearsKey = QStringLiteral("privacy/yearsOfLife");

// For example ("gedcom", "names") gives "privacy/gedcom/names".
QString choiceKey(const QString& output, const char* name) {
    return QStringLiteral("privacy/%1/%2").arg(output, QLatin1String(name));
}

// The only stored name values accepted when reading back; any other number counts as unreadable.
constexpr std::array kNames = {family::ProtectedName::Kept, family::ProtectedName::SurnameOnly,
                               family::ProtectedName::LeftOut};
} // namespace

// An empty path means the user's native settings; any other path is read and written as an INI
// file.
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
    // A stored "abc" or 200 both give the default.
    if (!isNumber || years < kFewestYears || years > kMostYears) {
        return family::LivingRule::kDefaultYearsOfLife;
    }
    return years;
}

bool PrivacySettings::setYearsOfLife(int years) {
    // Clamped before storing: 80 is kept as 90 and 200 as 150.
    settings_->setValue(kYearsKey, std::clamp(years, kFewestYears, kMostYears));
    settings_->sync();
    return settings_->status() == QSettings::NoError;
}

std::optional<family::PrivacyOptions> PrivacySettings::choices(const QString& output) const {
    settings_->sync();
    const QVariant protect = settings_->value(choiceKey(output, "protectLiving"));
    const QVariant names = settings_->value(choiceKey(output, "names"));
    const QVariant birthYear = settings_->value(choiceKey(output, "birthYearOnly"));
    bool isNumber = false;
    // A missing value gives isNumber false, so it is treated as never chosen.
    const int name = names.toInt(&isNumber);
    const auto known = std::find_if(kNames.begin(), kNames.end(), [name](family::ProtectedName n) {
        return static_cast<int>(n) == name;
    });
    // Anything unreadable counts as never chosen, and the output starts protected.
    if (!protect.isValid() || !birthYear.isValid() || !isNumber || known == kNames.end()) {
        return std::nullopt;
    }
    family::PrivacyOptions options;
    options.protectLiving = protect.toBool();
    options.names = *known;
    options.birthYearOnly = birthYear.toBool();
    return options;
}

bool PrivacySettings::setChoices(const QString& output, const family::PrivacyOptions& options) {
    settings_->setValue(choiceKey(output, "protectLiving"), options.protectLiving);
    // Stored as the enum's integer; choices maps it back through kNames.
    settings_->setValue(choiceKey(output, "names"), static_cast<int>(options.names));
    settings_->setValue(choiceKey(output, "birthYearOnly"), options.birthYearOnly);
    settings_->sync();
    return settings_->status() == QSettings::NoError;
}
