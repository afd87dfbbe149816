#pragma once

#include "family/living_persons.h"

#include <QGroupBox>

class PrivacySettings;
class Prompter;
class QCheckBox;
class QComboBox;
class QLabel;

// 「存命者の保護」 in every output dialog and print panel: whether to protect, how a protected
// person's name appears, whether the birth year stays, and 「保護の設定…」 for the years.
class PrivacyChoicesBox : public QGroupBox {
    Q_OBJECT
public:
    PrivacyChoicesBox(PrivacySettings& settings, Prompter& prompter, QWidget* parent);

    family::PrivacyOptions options() const;
    void setOptions(const family::PrivacyOptions& options);
    // A line under the choices, such as how many persons the output protects.
    void setNote(const QString& note);

Q_SIGNALS:
    // Any choice, or the years, changed.
    void changed();

private:
    void showEnabled();
    void editSettings();
    void showYears();

    PrivacySettings& settings_;
    Prompter& prompter_;
    family::LivingRule rule_;
    QCheckBox* protect_ = nullptr;
    QComboBox* names_ = nullptr;
    QCheckBox* birthYear_ = nullptr;
    QLabel* years_ = nullptr;
    QLabel* note_ = nullptr;
};
