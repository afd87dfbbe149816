#include "ui/chart/chart_paper_dialog.h"

#include "chart/chart_output.h"

#include <QButtonGroup>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QRadioButton>
#include <QSpinBox>
#include <QVBoxLayout>
#include <cmath>

namespace {

constexpr int kOnePage = -1; // the size combo's data for "one page of the chart's own size"

QRadioButton* radio(const QString& text, const QString& name, QWidget* parent) {
    auto* button = new QRadioButton(text, parent);
    button->setObjectName(name);
    button->setAccessibleName(text);
    return button;
}

} // namespace

ChartPaperDialog::ChartPaperDialog(std::shared_ptr<const ChartLayout> layout, Purpose purpose,
                                   const std::optional<ChartPaper>& chosen, QWidget* parent)
    : QDialog(parent), layout_(std::move(layout)) {
    setObjectName(QStringLiteral("ChartPaperDialog"));
    setWindowTitle(purpose == Purpose::Save ? QStringLiteral("PDF の用紙")
                                            : QStringLiteral("印刷の用紙"));

    size_ = new QComboBox(this);
    size_->setObjectName(QStringLiteral("PaperSize"));
    size_->setAccessibleName(QStringLiteral("用紙の大きさ"));
    if (purpose == Purpose::Save) {
        size_->addItem(QStringLiteral("分けない（家系図の大きさの 1 ページ）"), kOnePage);
    }
    for (const QChar series : {QLatin1Char('A'), QLatin1Char('B')}) {
        for (int number = 0; number <= 6; ++number) {
            const QString name = series + QString::number(number);
            size_->addItem(series == QLatin1Char('B') ? name + QStringLiteral("（JIS）") : name,
                           static_cast<int>(*paperSizeByName(name)));
        }
    }
    portrait_ = radio(QStringLiteral("縦"), QStringLiteral("Portrait"), this);
    landscape_ = radio(QStringLiteral("横"), QStringLiteral("Landscape"), this);
    auto* orientation = new QHBoxLayout;
    orientation->addWidget(portrait_);
    orientation->addWidget(landscape_);
    orientation->addStretch();

    fitWidth_ =
        radio(QStringLiteral("幅を用紙の枚数に合わせる"), QStringLiteral("FitSheetsWide"), this);
    sheetsWide_ = new QSpinBox(this);
    sheetsWide_->setObjectName(QStringLiteral("SheetsWide"));
    sheetsWide_->setAccessibleName(QStringLiteral("横に並べる用紙の枚数"));
    sheetsWide_->setRange(1, 50);
    sheetsWide_->setSuffix(QStringLiteral(" 枚"));
    fixedScale_ = radio(QStringLiteral("縮尺"), QStringLiteral("FixedScale"), this);
    scalePercent_ = new QSpinBox(this);
    scalePercent_->setObjectName(QStringLiteral("ScalePercent"));
    scalePercent_->setAccessibleName(QStringLiteral("縮尺（実寸に対する百分率）"));
    scalePercent_->setRange(10, 400);
    scalePercent_->setSingleStep(10);
    scalePercent_->setSuffix(QStringLiteral(" %"));
    auto* fit = new QFormLayout;
    fit->addRow(fitWidth_, sheetsWide_);
    fit->addRow(fixedScale_, scalePercent_);
    auto* orientations = new QButtonGroup(this);
    orientations->addButton(portrait_);
    orientations->addButton(landscape_);
    auto* fits = new QButtonGroup(this);
    fits->addButton(fitWidth_);
    fits->addButton(fixedScale_);

    summary_ = new QLabel(this);
    summary_->setObjectName(QStringLiteral("PaperSummary"));
    summary_->setWordWrap(true);
    summary_->setMinimumWidth(360);

    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    buttons->button(QDialogButtonBox::Ok)
        ->setText(purpose == Purpose::Save ? QStringLiteral("保存") : QStringLiteral("印刷..."));
    buttons->button(QDialogButtonBox::Ok)->setObjectName(QStringLiteral("PaperOk"));
    buttons->button(QDialogButtonBox::Cancel)->setText(QStringLiteral("キャンセル"));

    auto* form = new QFormLayout;
    form->addRow(QStringLiteral("用紙"), size_);
    form->addRow(QStringLiteral("向き"), orientation);
    form->addRow(QStringLiteral("大きさ"), fit);
    auto* column = new QVBoxLayout(this);
    column->addLayout(form);
    column->addWidget(summary_);
    column->addWidget(buttons);

    const ChartPaper start = chosen.value_or(ChartPaper{QPageSize::A3, false, 1});
    size_->setCurrentIndex(
        chosen || purpose == Purpose::Print ? size_->findData(static_cast<int>(start.size)) : 0);
    (start.landscape ? landscape_ : portrait_)->setChecked(true);
    (start.sheetsWide > 0 ? fitWidth_ : fixedScale_)->setChecked(true);
    sheetsWide_->setValue(std::max(1, start.sheetsWide));
    scalePercent_->setValue(static_cast<int>(std::lround(start.scale * 100)));

    connect(size_, &QComboBox::currentIndexChanged, this, &ChartPaperDialog::updateSummary);
    for (QRadioButton* button : {portrait_, landscape_, fitWidth_, fixedScale_}) {
        connect(button, &QRadioButton::toggled, this, &ChartPaperDialog::updateSummary);
    }
    for (QSpinBox* spin : {sheetsWide_, scalePercent_}) {
        connect(spin, &QSpinBox::valueChanged, this, &ChartPaperDialog::updateSummary);
    }
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    updateSummary();
}

std::optional<ChartPaper> ChartPaperDialog::paper() const {
    const int size = size_->currentData().toInt();
    if (size == kOnePage) {
        return std::nullopt;
    }
    ChartPaper paper;
    paper.size = static_cast<QPageSize::PageSizeId>(size);
    paper.landscape = landscape_->isChecked();
    paper.sheetsWide = fitWidth_->isChecked() ? sheetsWide_->value() : 0;
    paper.scale = scalePercent_->value() / 100.0;
    return paper;
}

void ChartPaperDialog::updateSummary() {
    const std::optional<ChartPaper> chosen = paper();
    for (QWidget* control :
         std::initializer_list<QWidget*>{portrait_, landscape_, fitWidth_, fixedScale_}) {
        control->setEnabled(chosen.has_value());
    }
    sheetsWide_->setEnabled(chosen && fitWidth_->isChecked());
    scalePercent_->setEnabled(chosen && fixedScale_->isChecked());
    if (!chosen) {
        summary_->setText(QStringLiteral("家系図全体を 1 ページにします（長い辺が %1 m を超えると"
                                         "縮小します）。")
                              .arg(chart_output::kLongestPdfSideMm / 1000, 0, 'f', 2));
        return;
    }
    const TilePlan plan = chart_output::planSheets(*layout_, *chosen);
    QString text = QStringLiteral("縮尺 %1 %、%2 行 × %3 列")
                       .arg(std::lround(plan.scale() * 100))
                       .arg(plan.rows())
                       .arg(plan.columns());
    if (plan.tileCount() == 1) {
        text += QStringLiteral("：1 枚に収まります。");
    } else {
        text += QStringLiteral("：%1 枚に索引 1 枚を付けて %2 枚")
                    .arg(plan.printedCount())
                    .arg(plan.printedCount() + 1);
        if (plan.printedCount() < plan.tileCount()) {
            text += QStringLiteral("（何も載らない %1 枚は省きます）")
                        .arg(plan.tileCount() - plan.printedCount());
        }
        text += QStringLiteral("。");
    }
    summary_->setText(text);
}
