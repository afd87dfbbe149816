/*
 * Keeps one set of protection choices per output in PrivacySettings under a fixed name, and builds
 * the text shown about that protection. initialOptions starts from saved choices when there are
 * any and then always takes the rule's years from the settings, so saved choices never carry
 * years. protectionSummary and nameChoiceText only format text.
 */
#include "family/privacy_choices.h"

#include "family/privacy_settings.h"

namespace family {

namespace {

// Chart, and any value not listed, falls through to "chart".
QString settingsName(PrivacyOutput output) {
    switch (output) {
    case PrivacyOutput::Printing:
        return QStringLiteral("printing");
    case PrivacyOutput::Gedcom:
        return QStringLiteral("gedcom");
    case PrivacyOutput::Spreadsheet:
        return QStringLiteral("spreadsheet");
    case PrivacyOutput::Chart:
        break;
    }
    return QStringLiteral("chart");
}

} // namespace

PrivacyOptions initialOptions(PrivacyOutput output, const PrivacySettings& settings) {
    PrivacyOptions options;
    options.protectLiving = true;
    // Saved choices replace the whole struct, protectLiving included; the years are set after this
    // so that the copy cannot overwrite them.
    if (const auto chosen = settings.choices(settingsName(output))) {
        options = *chosen;
    }
    options.rule.yearsOfLife = settings.yearsOfLife();
    return options;
}

bool rememberChoices(PrivacyOutput output, const PrivacyOptions& options,
                     PrivacySettings& settings) {
    return settings.setChoices(settingsName(output), options);
}

QString nameChoiceText(ProtectedName names) {
    switch (names) {
    case ProtectedName::Kept:
        return QStringLiteral("名前はそのまま");
    case ProtectedName::SurnameOnly:
        return QStringLiteral("姓だけ（名は「%1」）").arg(kHiddenGivenName);
    case ProtectedName::LeftOut:
        break;
    }
    return QStringLiteral("子孫とともに省く");
}

QString protectionSummary(const PrivacyOptions& options, qsizetype protectedPersons,
                          qsizetype leftOut) {
    // Nothing to report when protection is off or found nobody.
    if (!options.protectLiving || protectedPersons == 0) {
        return {};
    }
    // Gives both counts, e.g. 2 protected and 7 left out in all when their descendants went too.
    if (options.names == ProtectedName::LeftOut) {
        return QStringLiteral("存命者として保護した %1 人を、その子孫などとともに省きました"
                              "（省いたのは計 %2 人）。")
            .arg(protectedPersons)
            .arg(leftOut);
    }
    QString line = QStringLiteral("存命者として保護した %1 人は、").arg(protectedPersons);
    // Built from three pieces; birthYearOnly false with names Kept gives "存命者として保護した 3
    // 人は、生年月日・住所・電話・写真・備考を除きました。".
    line += options.birthYearOnly ? QStringLiteral("生年だけを残し、住所・電話・写真・備考を除き")
                                  : QStringLiteral("生年月日・住所・電話・写真・備考を除き");
    line += options.names == ProtectedName::SurnameOnly
                ? QStringLiteral("、名を「%1」としました。").arg(kHiddenGivenName)
                : QStringLiteral("ました。");
    return line;
}

} // namespace family
