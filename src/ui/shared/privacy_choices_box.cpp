/*
 * Builds the group box in which an output's protection of living persons is chosen: a protect
 * check box, a combo for how a protected name appears, a birth-year-only check box, a line stating
 * the years rule, a button for 「保護の設定…」 and a note that stays hidden until set. options() reads
 * the controls together with rule_, and setOptions writes them back. rule_ carries the years; it
 * is filled from the settings here and again after a kept edit. Each change of a control re-runs
 * showEnabled and emits changed().
 */
#include "ui/shared/privacy_choices_box.h"

#include "family/privacy_choices.h"
#include "family/privacy_settings.h"
#include "ui/shared/accessible.h"
#include "ui/shared/privacy_settings_dialog.h"

#include <QCheckBox>
#include <QComboBox>
#include <QFormLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>
#include <array>

namespace {
// The combo keeps each choice's enum value as item data, so options() and setOptions go by that
// value, never by the row index.
constexpr std::array kNameChoices = {family::ProtectedName::Kept,
                                     family::ProtectedName::SurnameOnly,
                                     family::ProtectedName::LeftOut};
} // namespace

PrivacyChoicesBox::PrivacyChoicesBox(PrivacySettings& settings, Prompter& prompter, QWidget* parent)
    : QGroupBox(QStringLiteral("存命者の保護"), parent), settings_(settings), prompter_(prompter) {
    setObjectName(QStringLiteral("Frame_Privacy"));
    auto* layout = new QVBoxLayout(this);

    protect_ = new QCheckBox(QStringLiteral("存命者を保護(&P)"), this);
    protect_->setObjectName(QStringLiteral("Check_ProtectLiving"));
    accessible::name(protect_, QStringLiteral("存命と思われる方の生年月日・住所・電話・写真・"
                                              "備考を出さない"));
    layout->addWidget(protect_);

    auto* form = new QFormLayout;
    names_ = new QComboBox(this);
    names_->setObjectName(QStringLiteral("Combo_ProtectedName"));
    for (const family::ProtectedName choice : kNameChoices) {
        names_->addItem(family::nameChoiceText(choice), static_cast<int>(choice));
    }
    accessible::name(names_, QStringLiteral("保護する方の名前の出し方"));
    auto* namesLabel = new QLabel(QStringLiteral("名前(&N):"), this);
    namesLabel->setBuddy(names_);
    form->addRow(namesLabel, names_);
    layout->addLayout(form);

    birthYear_ = new QCheckBox(QStringLiteral("生年だけ残す(&B)"), this);
    birthYear_->setObjectName(QStringLiteral("Check_BirthYearOnly"));
    accessible::name(birthYear_, QStringLiteral("保護する方の生年月日のうち年だけを出す"));
    layout->addWidget(birthYear_);

    years_ = new QLabel(this);
    years_->setObjectName(QStringLiteral("Label_PrivacyYears"));
    years_->setWordWrap(true);
    layout->addWidget(years_);

    auto* settingsButton = new QPushButton(QStringLiteral("保護の設定(&S)…"), this);
    settingsButton->setObjectName(QStringLiteral("Command_PrivacySettings"));
    accessible::name(settingsButton, QStringLiteral("存命とみなす年数を設定する"));
    layout->addWidget(settingsButton, 0, Qt::AlignLeft);

    note_ = new QLabel(this);
    note_->setObjectName(QStringLiteral("Label_PrivacyNote"));
    note_->setWordWrap(true);
    note_->hide();
    layout->addWidget(note_);

    // The stored years start the rule; setOptions later replaces the whole rule with the caller's.
    rule_.yearsOfLife = settings_.yearsOfLife();
    showYears();
    showEnabled();
    // Protect and name changes can enable or disable the other controls, so they refresh before
    // announcing.
    connect(protect_, &QCheckBox::toggled, this, [this] {
        showEnabled();
        Q_EMIT changed();
    });
    connect(names_, &QComboBox::currentIndexChanged, this, [this] {
        showEnabled();
        Q_EMIT changed();
    });
    // The birth-year box enables nothing, so it only passes the change on.
    connect(birthYear_, &QCheckBox::toggled, this, &PrivacyChoicesBox::changed);
    connect(settingsButton, &QPushButton::clicked, this, &PrivacyChoicesBox::editSettings);
}

family::PrivacyOptions PrivacyChoicesBox::options() const {
    family::PrivacyOptions options;
    options.protectLiving = protect_->isChecked();
    options.rule = rule_;
    options.names = static_cast<family::ProtectedName>(names_->currentData().toInt());
    options.birthYearOnly = birthYear_->isChecked();
    return options;
}

void PrivacyChoicesBox::setOptions(const family::PrivacyOptions& options) {
    // This blocks only the box's own signals: the child controls still fire, so their handlers
    // re-run showEnabled, but changed() reaches no listener while options are loaded.
    const QSignalBlocker quiet(this);
    protect_->setChecked(options.protectLiving);
    names_->setCurrentIndex(names_->findData(static_cast<int>(options.names)));
    birthYear_->setChecked(options.birthYearOnly);
    rule_ = options.rule;
    showYears();
    showEnabled();
}

void PrivacyChoicesBox::setNote(const QString& note) {
    note_->setText(note);
    note_->setVisible(!note.isEmpty());
}

// A disabled check box keeps its check, and options() still reports it. With protection on and
// names LeftOut, the name combo is enabled but the birth-year box is not.
void PrivacyChoicesBox::showEnabled() {
    names_->setEnabled(protect_->isChecked());
    birthYear_->setEnabled(protect_->isChecked() &&
                           names_->currentData().toInt() !=
                               static_cast<int>(family::ProtectedName::LeftOut));
}

void PrivacyChoicesBox::showYears() {
    years_->setText(
        QStringLiteral("亡くなった日のない、%1 年以内に生まれた方などを存命とみなします。")
            .arg(rule_.yearsOfLife));
}

// Nothing changes when the dialog is cancelled or when the years kept are the same as before,
// since edit returns false in both cases.
void PrivacyChoicesBox::editSettings() {
    if (PrivacySettingsDialog::edit(settings_, prompter_, window())) {
        rule_.yearsOfLife = settings_.yearsOfLife();
        showYears();
        Q_EMIT changed();
    }
}
