/*
 * Lists the memorial rites that fall in a chosen year for the deceased of the open family, and
 * prints that list, writes it to an iCalendar file, or prints a death register of every deceased
 * person. refresh rebuilds entries_ from deceased() and the year, and the table, summary, printed
 * sheet and calendar all read that one entries_, so each shows what was last refreshed. The
 * records and the base person for the relation column come from outside: the records through the
 * rows_ callback at each use, the base through setBase. The window itself is the sheet that
 * sheet_printer::print draws, through sheetSize and paintSheet.
 */
#include "ui/records/memorials_window.h"

#include "family/kinship_cache.h"
#include "family/relationship.h"
#include "records/death_register.h"
#include "records/icalendar.h"
#include "store/published_output.h"
#include "store/records.h"
#include "store/store_error.h"
#include "ui/shared/accessible.h"
#include "ui/shared/desktop.h"
#include "ui/shared/fonts.h"
#include "ui/shared/prompter.h"
#include "ui/shared/published_pdf.h"
#include "ui/shared/window_shortcut.h"

#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeySequence>
#include <QLabel>
#include <QLocale>
#include <QPainter>
#include <QPrinter>
#include <QPushButton>
#include <QSpinBox>
#include <QTableWidget>
#include <QVBoxLayout>

namespace {

const QString kCaption = QStringLiteral("今年の法要");

// The columns of the list, and of its printed sheet.
const QStringList kHeaders = {QStringLiteral("日付"), QStringLiteral("法要"),
                              QStringLiteral("氏名"), QStringLiteral("続柄"),
                              QStringLiteral("命日"), QStringLiteral("戒名")};
// Column widths of the printed sheet in kHeaders order; they sum to 790, so the sheet is 830 wide
// with its 20 margin on each side.
constexpr int kSheetWidths[] = {130, 90, 150, 110, 150, 160};
constexpr int kSheetRow = 26;
// The header row starts here, below the title band drawn from 10 to 50.
constexpr int kSheetTop = 60;

// For example, a date falling on a Wednesday in March reads like 3月5日（水）, the day name in the
// Japanese locale.
QString dayText(const QDate& date) {
    return QLocale(QLocale::Japanese).toString(date, QStringLiteral("M月d日（ddd）"));
}

// The cells are in the order of kHeaders, which both the table and the printed sheet rely on.
QStringList cellsOf(const records::MemorialEntry& entry) {
    return {dayText(entry.date),   records::riteName(entry.rite), entry.person.name,
            entry.person.relation, entry.person.deathText,        entry.person.buddhistName};
}

} // namespace

MemorialsWindow::MemorialsWindow(std::function<const Records*()> rows, KinshipCache& kinship,
                                 UiServices services, QWidget* parent)
    : QWidget(parent, Qt::Window), rows_(std::move(rows)), kinship_(kinship), services_(services),
      year_(new QSpinBox(this)), summary_(new QLabel(this)), table_(new QTableWidget(this)),
      print_(new QPushButton(QStringLiteral("印刷"), this)),
      calendar_(new QPushButton(QStringLiteral("カレンダーに書き出す"), this)),
      register_(new QPushButton(QStringLiteral("過去帳を印刷"), this)) {
    setObjectName(QStringLiteral("frmMemorials"));
    setWindowTitle(kCaption);
    setFont(gothicFont(10));
    year_->setObjectName(QStringLiteral("memorialsYear"));
    year_->setRange(1000, 9999);
    year_->setSuffix(QStringLiteral(" 年"));
    year_->setValue(QDate::currentDate().year());
    accessible::name(year_, QStringLiteral("年"));
    summary_->setObjectName(QStringLiteral("memorialsSummary"));
    table_->setObjectName(QStringLiteral("memorialsTable"));
    table_->setColumnCount(static_cast<int>(kHeaders.size()));
    table_->setHorizontalHeaderLabels(kHeaders);
    table_->setEditTriggers(QAbstractItemView::NoEditTriggers);
    table_->setSelectionBehavior(QAbstractItemView::SelectRows);
    table_->verticalHeader()->hide();
    table_->horizontalHeader()->setStretchLastSection(true);
    accessible::name(table_, QStringLiteral("法要の一覧"));
    print_->setObjectName(QStringLiteral("memorialsPrint"));
    calendar_->setObjectName(QStringLiteral("memorialsCalendar"));
    calendar_->setToolTip(QStringLiteral("この年の法要を、スマートフォンやカレンダーのプログラムで"
                                         "読める iCalendar ファイル (.ics) に書き出します"));
    register_->setObjectName(QStringLiteral("memorialsRegister"));
    register_->setToolTip(QStringLiteral("亡くなった人を命日の日ごとのページに載せた過去帳を、"
                                         "縦書きで印刷します"));
    auto* close = new QPushButton(QStringLiteral("閉じる"), this);
    close->setObjectName(QStringLiteral("memorialsClose"));

    auto* top = new QHBoxLayout;
    auto* yearLabel = new QLabel(QStringLiteral("年(&Y):"), this);
    yearLabel->setBuddy(year_);
    top->addWidget(yearLabel);
    top->addWidget(year_);
    top->addWidget(summary_, 1);
    auto* buttons = new QHBoxLayout;
    buttons->addWidget(print_);
    buttons->addWidget(calendar_);
    buttons->addWidget(register_);
    buttons->addStretch(1);
    buttons->addWidget(close);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(top);
    layout->addWidget(table_, 1);
    layout->addLayout(buttons);
    resize(820, 520);

    connect(year_, &QSpinBox::valueChanged, this, &MemorialsWindow::refresh);
    connect(print_, &QPushButton::clicked, this, &MemorialsWindow::printList);
    connect(calendar_, &QPushButton::clicked, this, &MemorialsWindow::writeCalendar);
    connect(register_, &QPushButton::clicked, this, &MemorialsWindow::printRegister);
    connect(close, &QPushButton::clicked, this, &QWidget::close);
    addWindowShortcut(this, QKeySequence::HelpContents, "Key_Help",
                      [this] { Q_EMIT helpRequested(); });
    // Fills the table, summary and buttons before the window is first shown.
    refresh();
}

void MemorialsWindow::setBase(std::optional<FamilyGraph::PersonId> base) {
    base_ = base;
    refresh();
}

void MemorialsWindow::showYear(int year) {
    // setValue signals only on an actual change, so the explicit refresh also covers a call with
    // the year already shown, at the cost of a second refresh otherwise.
    year_->setValue(year); // refreshes when it changes
    refresh();
}

// Empty with no records open. The privacy filter uses default options and today's date, and the
// base person decides the relation each deceased person is given.
std::vector<records::DeceasedPerson> MemorialsWindow::deceased() const {
    const Records* records = rows_();
    if (records == nullptr) {
        return {};
    }
    const Kinship& kinship = kinship_.ofEveryone(*records);
    // The family's own list: nothing of it is published beyond the family.
    const family::PrivacyFilter filter(kinship, family::PrivacyOptions(), QDate::currentDate());
    return records::deceasedPersons(filter, family::relationBase(kinship.graph(), base_));
}

void MemorialsWindow::refresh() {
    const Records* records = rows_();
    entries_ = records::memorialsInYear(deceased(), year_->value());
    table_->setRowCount(static_cast<int>(entries_.size()));
    for (int row = 0; row < static_cast<int>(entries_.size()); ++row) {
        const QStringList cells = cellsOf(entries_[static_cast<size_t>(row)]);
        for (int column = 0; column < cells.size(); ++column) {
            table_->setItem(row, column, new QTableWidgetItem(cells[column]));
        }
    }
    table_->resizeColumnsToContents();
    // Three cases: no family open, no rite this year, or the count, noting that only people whose
    // date of death is known to the day are listed.
    summary_->setText(records == nullptr ? QStringLiteral("家系図が開かれていません。")
                      : entries_.empty()
                          ? QStringLiteral("%1年の法要はありません。").arg(year_->value())
                          : QStringLiteral("%1年の法要は %2 件です。（没年月日が日まで分かる人）")
                                .arg(year_->value())
                                .arg(entries_.size()));
    // Printing and the calendar need at least one entry; the register lists every deceased person
    // regardless of year, so it needs only an open family.
    for (QPushButton* button : {print_, calendar_}) {
        button->setEnabled(!entries_.empty());
    }
    register_->setEnabled(records != nullptr);
}

// The file's name without its last suffix, so a path ending in sato.family.db gives sato.family;
// empty with no family open.
QString MemorialsWindow::familyName() const {
    const Records* records = rows_();
    return records == nullptr ? QString() : QFileInfo(records->file().path()).completeBaseName();
}

QSize MemorialsWindow::sheetSize() const {
    int width = 0;
    for (const int column : kSheetWidths) {
        width += column;
    }
    // The header row plus one row per entry, with room above and 40 below; with three entries the
    // height is 60 + 26 × 4 + 40 = 204.
    return {width + 40, kSheetTop + kSheetRow * (static_cast<int>(entries_.size()) + 1) + 40};
}

void MemorialsWindow::paintSheet(QPainter& painter) const {
    painter.setFont(sheet_printer::panelFont(minchoFont(), 14));
    painter.drawText(QRect(20, 10, sheetSize().width() - 40, 40), Qt::AlignLeft | Qt::AlignVCenter,
                     QStringLiteral("%1　%2年の法要").arg(familyName()).arg(year_->value()));
    painter.setFont(sheet_printer::panelFont(minchoFont(), 10));
    // Each cell is inset 4 on both sides of its column, and a rule is drawn under the row across
    // the width of all its columns.
    const auto drawRow = [&painter](int y, const QStringList& cells) {
        int x = 20;
        for (int column = 0; column < cells.size(); ++column) {
            painter.drawText(QRect(x + 4, y, kSheetWidths[column] - 8, kSheetRow),
                             Qt::AlignLeft | Qt::AlignVCenter, cells[column]);
            x += kSheetWidths[column];
        }
        painter.drawLine(20, y + kSheetRow, x, y + kSheetRow);
    };
    drawRow(kSheetTop, kHeaders);
    int y = kSheetTop + kSheetRow;
    for (const records::MemorialEntry& entry : entries_) {
        drawRow(y, cellsOf(entry));
        y += kSheetRow;
    }
}

void MemorialsWindow::printList() {
    QPrinter printer(QPrinter::HighResolution);
    printer.setDocName(kCaption);
    // The file name is preset for when the chosen printer writes a PDF.
    printer.setOutputFileName(QDir::current().absoluteFilePath(
        QStringLiteral("%1_法要_%2.pdf").arg(familyName()).arg(year_->value())));
    // A false answer means the user cancelled the printer choice, so nothing is printed.
    if (!services_.desktop.choosePrinter(printer, this)) {
        return;
    }
    // A problem comes back as a message, shown to the user; no message means it printed.
    if (const auto problem = sheet_printer::print(printer, *this)) {
        services_.prompter.inform(this, *problem, kCaption);
    }
}

void MemorialsWindow::writeCalendar() {
    const QString suggested = QDir::current().absoluteFilePath(
        QStringLiteral("%1_法要_%2.ics").arg(familyName()).arg(year_->value()));
    // When chooseCalendarFile is set it replaces the save dialog; an empty answer from either is a
    // cancel.
    const QString target =
        chooseCalendarFile
            ? chooseCalendarFile(this, suggested)
            : QFileDialog::getSaveFileName(this, QStringLiteral("カレンダーに書き出す"), suggested,
                                           QStringLiteral("iCalendar ファイル (*.ics)"));
    if (target.isEmpty()) {
        return;
    }
    // The calendar is built from the entries last refreshed, with the current UTC time passed
    // along.
    const QByteArray calendar = records::memorialCalendar(
        entries_, QStringLiteral("%1の法要").arg(familyName()), QDateTime::currentDateTimeUtc());
    try {
        published_output::Publication publication;
        publication.writeFile(target, calendar);
        // The file is written and then published; a StoreError from either step is reported and
        // skips the success message.
        publication.publish();
    } catch (const StoreError& error) {
        services_.prompter.inform(
            this,
            QStringLiteral("カレンダーのファイルを書き出せませんでした。\r\n%1")
                .arg(error.message()),
            kCaption);
        return;
    }
    services_.prompter.inform(this,
                              QStringLiteral("%1年の法要 %2 件を [ %3 ] に書き出しました。")
                                  .arg(year_->value())
                                  .arg(entries_.size())
                                  .arg(QDir::toNativeSeparators(target)),
                              kCaption);
}

void MemorialsWindow::printRegister() {
    // The deceased are read fresh here, not taken from entries_, since the register covers every
    // deceased person and not only this year's rites.
    const std::vector<records::DeceasedPerson> persons = deceased();
    QPrinter printer(QPrinter::HighResolution);
    printer.setDocName(QStringLiteral("過去帳"));
    printer.setOutputFileName(
        QDir::current().absoluteFilePath(QStringLiteral("%1_過去帳.pdf").arg(familyName())));
    if (!services_.desktop.choosePrinter(printer, this)) {
        return;
    }
    bool printed = false;
    {
        PublishedPdf pdf(printer);
        // The steps short-circuit: a PDF that is not ready, a failed painting, a printer in error
        // or a failed publish each leaves printed false.
        printed = pdf.ready() &&
                  records::paintDeathRegister(printer, persons,
                                              QStringLiteral("%1　過去帳").arg(familyName())) &&
                  printer.printerState() != QPrinter::Error && pdf.publish();
    }
    if (!printed) {
        services_.prompter.inform(
            this,
            QStringLiteral("過去帳を印刷できませんでした。プリンタや保存先を確かめてください。"),
            kCaption);
    }
}
