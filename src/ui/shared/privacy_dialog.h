#pragma once

#include "family/living_persons.h"

#include <QDialog>
#include <functional>
#include <optional>

class PrivacyChoicesBox;
class PrivacySettings;
class Prompter;

// Asked before an export: how living persons are protected in it. 「出力」 goes on with the
// choices, 「キャンセル」 stops the export.
class PrivacyDialog : public QDialog {
    Q_OBJECT
public:
    PrivacyDialog(const QString& caption, const QString& text,
                  const family::PrivacyOptions& initial, PrivacySettings& settings,
                  Prompter& prompter, QWidget* parent);

    family::PrivacyOptions options() const;

    // Shows the dialog; none when the user cancels.
    static std::optional<family::PrivacyOptions> ask(const QString& caption, const QString& text,
                                                     const family::PrivacyOptions& initial,
                                                     PrivacySettings& settings, Prompter& prompter,
                                                     QWidget* parent);

    // Tests answer in the user's place: given the dialog as it would be shown, they set its
    // controls and say whether to go on.
    static inline std::function<bool(PrivacyDialog&)> answerForTests;

private:
    PrivacyChoicesBox* choices_ = nullptr;
};
