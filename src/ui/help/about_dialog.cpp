/*
 * Builds the about box as one column: a bold title, a line on purpose, the licence notice, the
 * family folder, the bundled third-party notices rendered from Markdown, and a close button. Every
 * plain line goes through makeLabel, so each one wraps and can be selected.
 */
#include "ui/help/about_dialog.h"

#include "ui/shared/accessible.h"
#include "ui/shared/fonts.h"

#include <QDialogButtonBox>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QPushButton>
#include <QTextBrowser>
#include <QVBoxLayout>

namespace {

QLabel* makeLabel(const QString& text, const QString& name, QWidget* parent) {
    auto* label = new QLabel(text, parent);
    label->setObjectName(name);
    label->setTextFormat(Qt::PlainText); // a folder may be named like a tag
    label->setWordWrap(true);
    // The folder and the licence are things a user may want to copy into a mail.
    label->setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);
    return label;
}

} // namespace

QString licenceNotice() {
    return QStringLiteral(
        "Copyright (C) 2026 ケイフナの作者\n"
        "ライセンス GPL-3.0-or-later: GNU General Public License 第3版またはそれ以降の版\n"
        "<https://www.gnu.org/licenses/gpl-3.0.html>\n"
        "これはフリーソフトウェアです。このライセンスの条件で改変・再配布できます。\n"
        "法律の許す限り、無保証です。\n");
}

// Reads the built-in resource whole as UTF-8; if it cannot be opened, the result is empty and the
// notices pane stays blank.
QString AboutDialog::thirdPartyNotices() {
    QFile file(QStringLiteral(":/about/THIRD-PARTY.md"));
    if (!file.open(QIODevice::ReadOnly)) {
        return {};
    }
    return QString::fromUtf8(file.readAll());
}

AboutDialog::AboutDialog(const AboutFacts& facts, QWidget* parent) : QDialog(parent) {
    setObjectName(QStringLiteral("AboutDialog"));
    setWindowTitle(QStringLiteral("バージョン情報"));
    auto* layout = new QVBoxLayout(this);

    // With an empty version the title is the bare name, so no version label is left without a
    // number.
    QLabel* title =
        makeLabel(facts.version.isEmpty() ? QStringLiteral("ケイフナ")
                                          : QStringLiteral("ケイフナ　版 %1").arg(facts.version),
                  QStringLiteral("AboutVersion"), this);
    title->setFont(gothicFont(14, true));
    layout->addWidget(title);
    layout->addWidget(
        makeLabel(QStringLiteral("家系図を作り、見て、書き残すためのプログラムです。"),
                  QStringLiteral("AboutPurpose"), this));

    // trimmed() drops the notice's final newline, which would otherwise leave a blank line under
    // the label.
    QLabel* licence = makeLabel(licenceNotice().trimmed(), QStringLiteral("AboutLicence"), this);
    layout->addWidget(licence);

    // Native separators show the path as the system writes it, such as backslashes on Windows; an
    // empty folder shows （未設定） instead.
    const QString folder = QDir::toNativeSeparators(facts.familyFolder);
    QLabel* place = makeLabel(QStringLiteral("家系図のフォルダー: %1")
                                  .arg(folder.isEmpty() ? QStringLiteral("（未設定）") : folder),
                              QStringLiteral("AboutFolder"), this);
    accessible::name(place, place->text());
    layout->addWidget(place);

    auto* notices = new QTextBrowser(this);
    notices->setObjectName(QStringLiteral("AboutNotices"));
    accessible::name(notices, QStringLiteral("含まれるデータと使うライブラリ"));
    notices->setOpenExternalLinks(true);
    notices->setMarkdown(thirdPartyNotices());
    layout->addWidget(notices, 1);

    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Close, this);
    QPushButton* close = buttons->button(QDialogButtonBox::Close);
    close->setText(QStringLiteral("閉じる"));
    close->setObjectName(QStringLiteral("AboutClose"));
    close->setDefault(true);
    // Close has the reject role, so rejected is the one signal to wire; Escape ends the dialog the
    // same way.
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    layout->addWidget(buttons);

    resize(640, 560);
    // Focus goes to Close once every widget exists, so a key press closes the box at once.
    close->setFocus();
}
