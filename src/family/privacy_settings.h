#pragma once

#include <QString>
#include <memory>

class QSettings;

// The number of years of the living-person rule (family/living_persons.h), kept in the
// program's settings so that every printout and export of every family counts alike.
class PrivacySettings {
public:
    static constexpr int kFewestYears = 90;
    static constexpr int kMostYears = 150;

    // `settingsFile` empty: the user's own settings file (~/.config/keifuna/keifuna.conf).
    explicit PrivacySettings(const QString& settingsFile = {});
    ~PrivacySettings();
    PrivacySettings(const PrivacySettings&) = delete;
    PrivacySettings& operator=(const PrivacySettings&) = delete;

    // The years set, or the rule's default when none is set or a value is out of range.
    int yearsOfLife() const;
    // Keeps `years` (within kFewestYears to kMostYears); false when the settings could not
    // be written.
    bool setYearsOfLife(int years);

private:
    std::unique_ptr<QSettings> settings_;
};
