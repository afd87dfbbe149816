/*
 * Lets the user choose how a chart is saved as a PDF or printed, and keeps a summary, and for a
 * split by branch a preview, in step with every change. The constructor builds the controls and
 * seeds them from the last choice, or from a default that depends on whether one page would leave
 * names readable. Only after that does it connect each control to updateSummary. updateSummary
 * reads the controls back through paper(), enables only the controls that apply, and describes one
 * page, a tile plan or the sheets of a split. Layouts are made lazily, at most once per flow.
 */
#include "ui/chart/chart_paper_dialog.h"

#include "chart/chart_output.h"

#include <QButtonGroup>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QImage>
#include <QLabel>
#include <QPainter>
#include <QPixmap>
#include <QPushButton>
#include <QRadioButton>
#include <QSpinBox>
#include <QVBoxLayout>
#include <cmath>

namespace {

// Minus one cannot clash with the combo's other data, which are QPageSize ids cast to int and
// never negative; paper() turns it into no paper at all.
constexpr int kOnePage = -1; // the size combo's data for "one page of the chart's own size"

QRadioButton* radio(const QString& text, const QString& name, QWidget* parent) {
    auto* button = new QRadioButton(text, parent);
    button->setObjectName(name);
    button->setAccessibleName(text);
    return button;
}

} // namespace

ChartPaperDialog::ChartPaperDialog(Layouter layout, Splitter split, Purpose purpose,
                                   const std::optional<ChartPaper>& chosen, ChartOptions::Flow flow,
                                   QWidget* parent)
    : QDialog(parent), layOut_(std::move(layout)), split_(std::move(split)) {
    setObjectName(QStringLiteral("ChartPaperDialog"));
    setWindowTitle(purpose == Purpose::Save ? QStringLiteral("PDF の用紙")
                                            : QStringLiteral("印刷の用紙"));

    size_ = new QComboBox(this);
    size_->setObjectName(QStringLiteral("PaperSize"));
    size_->setAccessibleName(QStringLiteral("用紙の大きさ"));
    // Only saving offers the one-page item, and it is then index 0; when printing, paper()
    // therefore always returns a paper.
    if (purpose == Purpose::Save) {
        size_->addItem(QStringLiteral("分けない（家系図の大きさの 1 ページ）"), kOnePage);
    }
    // Fourteen items, A0 to A6 then B0 to B6, each carrying its QPageSize id so that findData can
    // select a saved size and paper() can cast it back.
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
    down_ = radio(QStringLiteral("縦系図（上から下へ）"), QStringLiteral("PaperDownward"), this);
    leftward_ =
        radio(QStringLiteral("横系図（右から左へ）"), QStringLiteral("PaperLeftward"), this);
    // Every radio button here has this dialog as parent, so Qt's auto-exclusivity would let only
    // one of them be checked at a time; each pair gets its own QButtonGroup instead.
    auto* flows = new QButtonGroup(this);
    flows->addButton(down_);
    flows->addButton(leftward_);
    (flow == ChartOptions::Flow::Leftward ? leftward_ : down_)->setChecked(true);
    auto* flowRow = new QHBoxLayout;
    flowRow->addWidget(down_);
    flowRow->addWidget(leftward_);
    flowRow->addStretch();

    branches_ = radio(QStringLiteral("枝ごとに分ける（1 枚ずつ飾れる）"),
                      QStringLiteral("SplitByBranch"), this);
    tiles_ = radio(QStringLiteral("貼り合わせる（全体を分割）"), QStringLiteral("Tiles"), this);
    generations_ = new QSpinBox(this);
    generations_->setObjectName(QStringLiteral("GenerationsPerSheet"));
    generations_->setAccessibleName(QStringLiteral("1 枚の世代数"));
    generations_->setRange(1, 30);
    // The special text replaces the minimum, 1, so the lowest value reads as automatic; paper()
    // stores it as 0 and the constructor maps a stored 0 back to 1.
    generations_->setSpecialValueText(QStringLiteral("自動（名前 7 pt 以上）"));
    generations_->setSuffix(QStringLiteral(" 世代まで"));
    auto* splits = new QButtonGroup(this);
    splits->addButton(branches_);
    splits->addButton(tiles_);
    auto* ways = new QFormLayout;
    ways->addRow(branches_, generations_);
    ways->addRow(tiles_, new QWidget(this));
    preview_ = new QLabel(this);
    preview_->setObjectName(QStringLiteral("SheetPreview"));
    preview_->setAccessibleName(QStringLiteral("1 枚目の見本"));
    preview_->setAlignment(Qt::AlignCenter);
    preview_->setMinimumSize(210, 210); // room for the first sheet, drawn 200 pixels high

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
    form->addRow(QStringLiteral("系図"), flowRow);
    form->addRow(QStringLiteral("分け方"), ways);
    form->addRow(QStringLiteral("大きさ"), fit);
    auto* column = new QVBoxLayout(this);
    column->addLayout(form);
    column->addWidget(summary_);
    column->addWidget(preview_);
    column->addWidget(buttons);

    // A chart whose names one page could not show starts split by branch on A4, which home
    // printers take.
    ChartPaper byBranch{QPageSize::A4, false, 1};
    byBranch.split = ChartPaper::Split::Branches;
    // layout() lays the chart out for the flow radio checked above, so the flow must be set before
    // this call.
    const bool large = !onePageReadable();
    // With nothing chosen before, an unreadable chart starts split by branch on A4 and a readable
    // one on A3 portrait, one sheet wide.
    const ChartPaper start =
        chosen.value_or(large ? byBranch : ChartPaper{QPageSize::A3, false, 1});
    // Only when saving a readable chart with no earlier choice does index 0 keep the one-page
    // item; otherwise the start size is selected by its id.
    size_->setCurrentIndex(chosen || large || purpose == Purpose::Print
                               ? size_->findData(static_cast<int>(start.size))
                               : 0);
    (start.split == ChartPaper::Split::Branches ? branches_ : tiles_)->setChecked(true);
    generations_->setValue(std::max(1, start.generationsPerSheet));
    (start.landscape ? landscape_ : portrait_)->setChecked(true);
    (start.sheetsWide > 0 ? fitWidth_ : fixedScale_)->setChecked(true);
    // The spin box cannot show 0, so a fixed-scale paper leaves it at 1.
    sheetsWide_->setValue(std::max(1, start.sheetsWide));
    // A scale of 1.0 shows as 100 % and 0.35 as 35 %; the spin box clamps anything outside 10 to
    // 400 %.
    scalePercent_->setValue(static_cast<int>(std::lround(start.scale * 100)));

    connect(size_, &QComboBox::currentIndexChanged, this, &ChartPaperDialog::updateSummary);
    // Toggling one button of a pair unchecks the other, so down_ and tiles_ need no connection of
    // their own; their changes arrive through leftward_ and branches_.
    for (QRadioButton* button :
         {portrait_, landscape_, fitWidth_, fixedScale_, branches_, leftward_}) {
        connect(button, &QRadioButton::toggled, this, &ChartPaperDialog::updateSummary);
    }
    for (QSpinBox* spin : {sheetsWide_, scalePercent_, generations_}) {
        connect(spin, &QSpinBox::valueChanged, this, &ChartPaperDialog::updateSummary);
    }
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    updateSummary();
}

// Reads the controls back as a ChartPaper, or none for the one-page item. The scale is stored even
// while fitting to a width, where a sheetsWide above zero takes over. The split and
// generationsPerSheet keep ChartPaper's defaults unless branches are chosen.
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
    if (branches_->isChecked()) {
        paper.split = ChartPaper::Split::Branches;
        // The spin box's lowest value stands for "as many as fit".
        paper.generationsPerSheet =
            generations_->value() == generations_->minimum() ? 0 : generations_->value();
    }
    return paper;
}

ChartOptions::Flow ChartPaperDialog::flow() const {
    return leftward_->isChecked() ? ChartOptions::Flow::Leftward : ChartOptions::Flow::Down;
}

const ChartLayout& ChartPaperDialog::layout() const {
    // Slot 0 holds the downward layout and slot 1 the leftward one. The Layouter runs only while a
    // slot is empty, so switching back and forth lays each way out once. The reference stays valid
    // because slots are only ever filled.
    std::shared_ptr<const ChartLayout>& laidOut = layouts_[leftward_->isChecked() ? 1 : 0];
    if (!laidOut) {
        laidOut = layOut_(flow());
    }
    return *laidOut;
}

bool ChartPaperDialog::onePageReadable() const {
    // True when the name size a single page would give, in points, is at least
    // BranchSheets::kSmallestNamePoints.
    return chart_output::namePointsOnOnePage(layout()) >= BranchSheets::kSmallestNamePoints;
}

void ChartPaperDialog::showBranches(const ChartPaper& paper) {
    // An empty Splitter, a null result and a split with no sheets all end in the same message and
    // an empty preview.
    const std::shared_ptr<const BranchSheets> sheets = split_ ? split_(paper, flow()) : nullptr;
    if (!sheets || sheets->sheets().empty()) {
        summary_->setText(QStringLiteral("枝ごとに分けられる人がいません。"));
        preview_->clear();
        return;
    }
    int pages = 0;
    int generations = 0;
    // Starts at 10 and is lowered to the smallest part scale, so the quoted name size is the least
    // over all parts; generations likewise become the largest count of any part.
    double scale = 10;
    for (const BranchSheets::Sheet& sheet : sheets->sheets()) {
        pages += sheet.pages;
    }
    for (const BranchSheets::Part& part : sheets->parts()) {
        generations = std::max(generations, part.layout->generationCount());
        scale = std::min(scale, part.scale);
    }
    // The name's em in chart units becomes millimetres, is scaled, then turned into points at 72
    // per 25.4 mm: 4 mm at scale 0.5 gives 2 mm, about 5.7 pt.
    const double points =
        layout().style().name.em() / chart_units::kPerMillimetre * scale * 72 / 25.4;
    summary_->setText(QStringLiteral("枝ごとに %1 枚（%2 ページ）、1 枚に %3 世代まで、名前は "
                                     "%4 pt 以上。目次と人名索引を付けます。")
                          .arg(sheets->sheets().size())
                          .arg(pages)
                          .arg(generations)
                          .arg(points, 0, 'f', 1));
    // The first sheet as it prints, small.
    const QSizeF page = sheets->page();
    // The page's longer side is drawn 200 pixels long: an A4 portrait page of 210 × 297 mm gives
    // about 0.673 pixels per mm and a 141 × 200 image.
    const double pixelsPerMm = 200.0 / std::max(page.width(), page.height());
    QImage image((page * pixelsPerMm).toSize(), QImage::Format_RGB32);
    image.fill(Qt::white);
    {
        QPainter painter(&image);
        // Chart units are mapped to millimetres, and millimetres to preview pixels.
        painter.scale(pixelsPerMm / chart_units::kPerMillimetre,
                      pixelsPerMm / chart_units::kPerMillimetre);
        chart_output::paintBranchPage(painter, *sheets, 0, 0);
    }
    preview_->setPixmap(QPixmap::fromImage(image));
}

void ChartPaperDialog::updateSummary() {
    const std::optional<ChartPaper> chosen = paper();
    for (QWidget* control :
         std::initializer_list<QWidget*>{portrait_, landscape_, fitWidth_, fixedScale_}) {
        control->setEnabled(chosen.has_value());
    }
    const bool byBranch = chosen && chosen->split == ChartPaper::Split::Branches;
    for (QWidget* control : std::initializer_list<QWidget*>{branches_, tiles_}) {
        control->setEnabled(chosen.has_value());
    }
    // Generations per sheet apply only to a split by branch, and the width and scale controls only
    // to tiles, each spin box only while its radio is checked.
    generations_->setEnabled(byBranch);
    fitWidth_->setEnabled(chosen && !byBranch);
    fixedScale_->setEnabled(chosen && !byBranch);
    sheetsWide_->setEnabled(chosen && !byBranch && fitWidth_->isChecked());
    scalePercent_->setEnabled(chosen && !byBranch && fixedScale_->isChecked());
    // A chart whose names could not be read is not written.
    if (auto* ok = findChild<QPushButton*>(QStringLiteral("PaperOk"))) {
        // The button is found by the object name given in the constructor; a one-page chart whose
        // names would be too small cannot be accepted.
        ok->setEnabled(chosen || onePageReadable());
    }
    if (!chosen) {
        preview_->clear();
        summary_->setText(
            onePageReadable()
                ? QStringLiteral("家系図全体を 1 ページにします（長い辺が %1 m を超えると"
                                 "縮小します）。")
                      .arg(chart_output::kLongestPdfSideMm / 1000, 0, 'f', 2)
                : QStringLiteral("家系図が大きすぎて、1 ページでは名前が %1 pt になり読めません。"
                                 "用紙を選び、枝ごとに分けてください。")
                      .arg(chart_output::namePointsOnOnePage(layout()), 0, 'f', 1));
        return;
    }
    if (byBranch) {
        showBranches(*chosen);
        return;
    }
    preview_->clear();
    const TilePlan plan = chart_output::planSheets(layout(), *chosen);
    QString text = QStringLiteral("縮尺 %1 %、%2 行 × %3 列")
                       .arg(std::lround(plan.scale() * 100))
                       .arg(plan.rows())
                       .arg(plan.columns());
    if (plan.tileCount() == 1) {
        text += QStringLiteral("：1 枚に収まります。");
    } else {
        text += QStringLiteral("：%1 枚に、初めに索引、終わりに人名索引を付けます")
                    .arg(plan.printedCount());
        // With a tileCount of 6 and a printedCount of 4, the text names 4 sheets and says 2 empty
        // ones are left out.
        if (plan.printedCount() < plan.tileCount()) {
            text += QStringLiteral("（何も載らない %1 枚は省きます）")
                        .arg(plan.tileCount() - plan.printedCount());
        }
        text += QStringLiteral("。");
    }
    summary_->setText(text);
}
