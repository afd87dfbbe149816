#pragma once

#include "family/living_persons.h"

#include <QString>
#include <memory>
#include <optional>

class QSettings;

// The number of years of the living-person rule (family/living_persons.h), kept in the
// program's settings so that every printout and export of every family counts alike; and, per
// output, the protection the user last chose there.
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

    // Whether to protect, the names and the birth year as last chosen for the output named
    // `output` ("gedcom", "printing", …); none when never chosen there or when what is kept
    // cannot be read. The rule's years are not part of it.
    std::optional<family::PrivacyOptions> choices(const QString& output) const;
    // Keeps them; false when the settings could not be written.
    bool setChoices(const QString& output, const family::PrivacyOptions& options);

private:
    std::unique_ptr<QSettings> settings_;
};
