#pragma once

#include <QDialog>
#include <functional>

class PrivacySettings;
class Prompter;
class QSpinBox;

// 「保護の設定」: the number of years of the living-person rule, for every printout and export.
class PrivacySettingsDialog : public QDialog {
    Q_OBJECT
public:
    PrivacySettingsDialog(PrivacySettings& settings, Prompter& prompter, QWidget* parent);

    // Keeps the years shown; false (and the user told why) when they could not be kept.
    bool keep();

    // Shows the dialog; true when the user changed and kept the years.
    static bool edit(PrivacySettings& settings, Prompter& prompter, QWidget* parent);

    // Tests answer in the user's place: they set the dialog's controls and say whether to keep.
    static inline std::function<bool(PrivacySettingsDialog&)> answerForTests;

private:
    PrivacySettings& settings_;
    Prompter& prompter_;
    QSpinBox* years_ = nullptr;
};
