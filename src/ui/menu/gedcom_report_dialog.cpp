/*
 * Shows the text report of a GEDCOM import in a modal dialog, with a line that names the saved
 * report file or, when none was saved, asks the user to copy the text. The text is read-only but
 * selectable, and the dialog closes through its one button or the window controls.
 */
#include "ui/menu/gedcom_report_dialog.h"

#include "ui/shared/accessible.h"
#include "ui/shared/fonts.h"

#include <QDialog>
#include <QDir>
#include <QHBoxLayout>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QVBoxLayout>

void showGedcomReport(QWidget* parent, const GedcomImport::Report& report) {
    QDialog dialog(parent);
    dialog.setObjectName(QStringLiteral("GedcomImportReport"));
    dialog.setWindowTitle(QStringLiteral("GEDCOM取込の報告"));
    dialog.setFont(gothicFont());
    dialog.resize(640, 480);

    // An empty reportFile means the report could not be saved, so the label tells the user to copy
    // the text below instead of naming a file.
    auto* where = new QLabel(&dialog);
    where->setObjectName(QStringLiteral("ReportFile"));
    where->setWordWrap(true);
    where->setTextInteractionFlags(Qt::TextSelectableByMouse);
    where->setText(report.reportFile.isEmpty()
                       ? QStringLiteral("報告ファイルを保存できませんでした。必要なら下の文を"
                                        "コピーしてください。")
                       : QStringLiteral("この報告は [ %1 ] にも保存しました。")
                             .arg(QDir::toNativeSeparators(report.reportFile)));
    // Read-only but still selectable, so the report can be copied when no file holds it.
    auto* text = new QPlainTextEdit(report.text, &dialog);
    text->setObjectName(QStringLiteral("ReportText"));
    text->setReadOnly(true);
    accessible::name(text, QStringLiteral("取込の報告"));
    auto* close = new QPushButton(QStringLiteral("閉じる"), &dialog);
    close->setObjectName(QStringLiteral("CloseReport"));
    close->setDefault(true);
    // Closing with the button accepts the dialog; the result is not used, so closing by the window
    // frame works the same.
    QObject::connect(close, &QPushButton::clicked, &dialog, &QDialog::accept);

    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(close);
    auto* layout = new QVBoxLayout(&dialog);
    layout->addWidget(where);
    layout->addWidget(text, 1);
    layout->addLayout(buttons);
    // Runs modally; the dialog is on the stack and its child widgets are deleted with it when the
    // function returns.
    dialog.exec();
}
