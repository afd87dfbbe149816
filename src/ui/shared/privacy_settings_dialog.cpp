/*
 * Edits the number of years of the living-person rule and stores it through PrivacySettings. OK
 * calls keep(), which saves the value; if saving fails, the user is told why and the dialog stays
 * open. edit() returns true only when the years were saved and differ from what they were before,
 * so callers refresh only on a real change.
 */
#include "ui/shared/privacy_settings_dialog.h"

#include "family/living_persons.h"
#include "family/privacy_settings.h"
#include "ui/shared/accessible.h"
#include "ui/shared/prompter.h"

#include <QDialogButtonBox>
#include <QLabel>
#include <QPushButton>
#include <QSpinBox>
#include <QVBoxLayout>

PrivacySettingsDialog::PrivacySettingsDialog(PrivacySettings& settings, Prompter& prompter,
                                             QWidget* parent)
    : QDialog(parent), settings_(settings), prompter_(prompter) {
    setObjectName(QStringLiteral("Form_PrivacySettings"));
    setWindowTitle(QStringLiteral("保護の設定"));
    auto* layout = new QVBoxLayout(this);

    auto* explanation = new QLabel(
        QStringLiteral("亡くなった日が登録されていない方は、生まれてから次の年数がたつまで存命"
                       "とみなし、印刷や書き出しで保護します。\n親・兄弟・配偶者・子の生年月日"
                       "からも判断します。「公開」「非公開」を指定した方はその指定に従います。"),
        this);
    explanation->setWordWrap(true);
    layout->addWidget(explanation);

    auto* row = new QHBoxLayout;
    auto* label = new QLabel(QStringLiteral("存命とみなす年数(&Y):"), this);
    years_ = new QSpinBox(this);
    years_->setObjectName(QStringLiteral("Spin_YearsOfLife"));
    // Setting the range first means a stored value outside it is clamped by setValue below.
    years_->setRange(PrivacySettings::kFewestYears, PrivacySettings::kMostYears);
    years_->setSuffix(QStringLiteral(" 年"));
    years_->setValue(settings.yearsOfLife());
    accessible::name(years_, QStringLiteral("存命とみなす年数"));
    label->setBuddy(years_);
    auto* byDefault = new QPushButton(
        QStringLiteral("既定値 (%1 年)").arg(family::LivingRule::kDefaultYearsOfLife), this);
    byDefault->setObjectName(QStringLiteral("Command_DefaultYears"));
    accessible::name(byDefault, QStringLiteral("年数を既定値に戻す"));
    // The default button only moves the spin box, and nothing is saved until OK.
    connect(byDefault, &QPushButton::clicked, this,
            [this] { years_->setValue(family::LivingRule::kDefaultYearsOfLife); });
    row->addWidget(label);
    row->addWidget(years_);
    row->addWidget(byDefault);
    row->addStretch();
    layout->addLayout(row);

    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    buttons->button(QDialogButtonBox::Ok)
        ->setObjectName(QStringLiteral("Command_PrivacySettingsOk"));
    buttons->button(QDialogButtonBox::Cancel)
        ->setObjectName(QStringLiteral("Command_PrivacySettingsCancel"));
    // The dialog is accepted only after a successful save, so after a failed save the user can try
    // again or cancel.
    connect(buttons, &QDialogButtonBox::accepted, this, [this] {
        if (keep()) {
            accept();
        }
    });
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    layout->addWidget(buttons);
    resize(480, sizeHint().height());
}

bool PrivacySettingsDialog::keep() {
    if (settings_.setYearsOfLife(years_->value())) {
        return true;
    }
    prompter_.inform(this,
                     QStringLiteral("設定を保存できませんでした。設定ファイルのフォルダー"
                                    "(~/.config/keifuna)に書き込めるか確認してください。"),
                     windowTitle());
    return false;
}

bool PrivacySettingsDialog::edit(PrivacySettings& settings, Prompter& prompter, QWidget* parent) {
    // The old value is read before the dialog opens, because keep() overwrites it in the settings.
    const int before = settings.yearsOfLife();
    PrivacySettingsDialog dialog(settings, prompter, parent);
    // The && evaluates keep() only when the hook says to go on, as OK would. For example, with 100
    // years stored, keeping 100 returns false and keeping 90 returns true.
    const bool kept = answerForTests ? answerForTests(dialog) && dialog.keep()
                                     : dialog.exec() == QDialog::Accepted;
    return kept && settings.yearsOfLife() != before;
}
