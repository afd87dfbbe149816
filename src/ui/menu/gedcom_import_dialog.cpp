/*
 * Builds the GEDCOM import dialog that gathers the three answers an import needs: the file, the
 * new family's name and the top person of the main lineage. browse picks a file and hands it to
 * load, which reads it behind a progress dialog, fills the person list and preselects the
 * suggested top person; the search box hides persons that do not match. tryAccept checks every
 * answer in turn and closes the dialog only when all pass, so callers can read import(),
 * familyName() and top() after an accept.
 */
#include "ui/menu/gedcom_import_dialog.h"

#include "exchange/gedcom_reader.h"
#include "store/data_folder.h"
#include "ui/shared/accessible.h"
#include "ui/shared/fonts.h"
#include "ui/shared/prompter.h"
#include "ui/shared/work_progress_dialog.h"

#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QVBoxLayout>

namespace {

const QString kCaption = QStringLiteral("GEDCOM取込");

// Starts in the home folder and offers both lower- and upper-case extensions, because the filter
// pattern may be matched case-sensitively.
QString defaultChooser(QWidget* parent) {
    return QFileDialog::getOpenFileName(parent, QStringLiteral("取り込む GEDCOM ファイル"),
                                        QDir::homePath(),
                                        QStringLiteral("GEDCOM ファイル (*.ged *.GED *.gedcom)"));
}

QPushButton* makeButton(const QString& text, const char* name, QWidget* parent) {
    auto* button = new QPushButton(text, parent);
    button->setObjectName(QLatin1String(name));
    return button;
}

} // namespace

// The widgets are parented to the dialog, so they are deleted with it; the layouts below only
// place them.
GedcomImportDialog::GedcomImportDialog(UiServices services, const QString& dataFolder,
                                       QWidget* parent)
    : QDialog(parent), services_(services), dataFolder_(dataFolder), pathBox_(new QLineEdit(this)),
      nameBox_(new QLineEdit(this)), searchBox_(new QLineEdit(this)),
      personList_(new QListWidget(this)), suggestion_(new QLabel(this)) {
    setObjectName(QStringLiteral("GedcomImportDialog"));
    setWindowTitle(kCaption);
    setFont(gothicFont());
    resize(560, 520);

    pathBox_->setObjectName(QStringLiteral("GedcomPath"));
    pathBox_->setReadOnly(true);
    accessible::name(pathBox_, QStringLiteral("取り込む GEDCOM ファイル"));
    auto* browseButton = makeButton(QStringLiteral("参照…"), "ChooseGedcom", this);
    accessible::name(browseButton, QStringLiteral("GEDCOM ファイルを選ぶ"));

    nameBox_->setObjectName(QStringLiteral("FamilyName"));
    // The length limit is applied in the box itself, so a name too long for a family file cannot
    // be typed.
    nameBox_->setMaxLength(data_folder::kMaxFamilyNameLength);
    accessible::name(nameBox_, QStringLiteral("新しい家系図の名前"));

    searchBox_->setObjectName(QStringLiteral("TopSearch"));
    searchBox_->setPlaceholderText(QStringLiteral("名前や番号で絞り込み"));
    accessible::name(searchBox_, QStringLiteral("最上位の人を名前で絞り込む"));
    personList_->setObjectName(QStringLiteral("TopList"));
    personList_->setSelectionMode(QAbstractItemView::SingleSelection);
    accessible::describe(personList_, QStringLiteral("主系統の最上位の人"),
                         QStringLiteral("この人と子孫が主系統になります"));
    suggestion_->setObjectName(QStringLiteral("TopSuggestion"));
    suggestion_->setWordWrap(true);

    auto* run = makeButton(QStringLiteral("取　込"), "RunImport", this);
    auto* cancel = makeButton(QStringLiteral("キャンセル"), "CancelImport", this);
    // As the default button, Enter in any line edit runs tryAccept instead of closing the dialog
    // unchecked.
    run->setDefault(true);

    auto* grid = new QGridLayout;
    grid->addWidget(new QLabel(QStringLiteral("GEDCOM ファイル"), this), 0, 0);
    grid->addWidget(pathBox_, 0, 1);
    grid->addWidget(browseButton, 0, 2);
    grid->addWidget(new QLabel(QStringLiteral("新しい家系図の名前"), this), 1, 0);
    grid->addWidget(nameBox_, 1, 1);
    // Shows the extension next to the name box, since the user types only the name and the
    // extension is added on writing.
    grid->addWidget(new QLabel(data_folder::kFamilyExtension, this), 1, 2);
    grid->addWidget(new QLabel(QStringLiteral("主系統の最上位の人"), this), 2, 0);
    grid->addWidget(searchBox_, 2, 1, 1, 2);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(run);
    buttons->addWidget(cancel);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(grid);
    layout->addWidget(personList_, 1);
    layout->addWidget(suggestion_);
    layout->addLayout(buttons);

    connect(browseButton, &QPushButton::clicked, this, &GedcomImportDialog::browse);
    connect(searchBox_, &QLineEdit::textChanged, this, &GedcomImportDialog::filterPersons);
    connect(run, &QPushButton::clicked, this, &GedcomImportDialog::tryAccept);
    connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
    // A double-click on a person both makes that person current and tries to finish, through the
    // same checks as the button.
    connect(personList_, &QListWidget::itemDoubleClicked, this, &GedcomImportDialog::tryAccept);
}

GedcomImportDialog::~GedcomImportDialog() = default;

void GedcomImportDialog::browse() {
    // A chooser set by tests replaces the file dialog; an empty result is a cancel and leaves the
    // dialog as it was.
    const QString path = chooseFile ? chooseFile(this) : defaultChooser(this);
    if (!path.isEmpty()) {
        load(path);
    }
}

void GedcomImportDialog::load(const QString& gedcomPath) {
    // The result is read into a local first, so a read error leaves import_ and the list from any
    // earlier file untouched.
    std::optional<GedcomImport> loaded;
    try {
        // The progress dialog is scoped to the try, so it is gone before the error message is
        // shown; false here gives it no cancel button.
        WorkProgressDialog progress(this, kCaption,
                                    QStringLiteral("GEDCOM ファイルを読んでいます。"), false);
        loaded.emplace(GedcomImport::read(gedcomPath, progress.step()));
    } catch (const gedcom::ReadError& error) {
        services_.prompter.inform(this, error.message(), kCaption);
        return;
    }
    // From here on the new file replaces the old one completely: its path, its persons and the
    // suggestion.
    import_ = std::move(loaded);
    pathBox_->setText(QDir::toNativeSeparators(gedcomPath));
    // A name the user already typed is kept; only an empty box takes the file's base name, e.g.
    // "smith.ged" gives "smith".
    if (nameBox_->text().isEmpty()) {
        nameBox_->setText(QFileInfo(gedcomPath).completeBaseName());
    }
    // The filter is cleared before the list is refilled, so no person of the new file starts
    // hidden.
    searchBox_->clear();
    personList_->clear();
    const auto suggested = import_->suggestedTop();
    for (const GedcomImport::Person& person : import_->persons()) {
        auto* item = new QListWidgetItem(person.label, personList_);
        // The person's index in the import is kept in the item, because the label text need not be
        // unique and top() must return the index.
        item->setData(Qt::UserRole, person.index);
        // suggestedTop is optional; when it holds no value, no item becomes current and the user
        // must pick one.
        if (suggested == person.index) {
            personList_->setCurrentItem(item);
        }
    }
    if (personList_->currentItem()) {
        personList_->scrollToItem(personList_->currentItem());
    }
    // The reason line appears only when a suggestion was made and is blanked otherwise, so no
    // reason from an earlier file stays.
    suggestion_->setText(
        suggested ? QStringLiteral("初めに選んである人: %1").arg(import_->suggestionReason())
                  : QString());
}

void GedcomImportDialog::filterPersons(const QString& text) {
    // Spaces are collapsed and trimmed first, so a search of only spaces counts as empty and shows
    // every person.
    const QString wanted = text.simplified();
    for (int row = 0; row < personList_->count(); ++row) {
        QListWidgetItem* item = personList_->item(row);
        // Matching is a case-insensitive substring test on the shown label; hidden items keep
        // their place and come back when the filter changes.
        item->setHidden(!wanted.isEmpty() && !item->text().contains(wanted, Qt::CaseInsensitive));
    }
}

QString GedcomImportDialog::familyName() const {
    return nameBox_->text().trimmed();
}

int GedcomImportDialog::top() const {
    const QListWidgetItem* item = personList_->currentItem();
    // -1 means no person is current; tryAccept refuses that case, so an accepted dialog always
    // gives a real index.
    return item ? item->data(Qt::UserRole).toInt() : -1;
}

void GedcomImportDialog::tryAccept() {
    // The checks run in a fixed order and stop at the first failing one, so the user hears of one
    // problem at a time.
    if (!import_) {
        services_.prompter.inform(
            this, QStringLiteral("取り込む GEDCOM ファイルを選んでください。"), kCaption);
        return;
    }
    const QString name = familyName();
    if (name.isEmpty()) {
        services_.prompter.inform(this, QStringLiteral("新規登録ファイル名を入力してください。"),
                                  kCaption);
        return;
    }
    if (const auto problem = data_folder::newFamilyNameProblem(name)) {
        services_.prompter.inform(this, *problem, kCaption);
        return;
    }
    // A file of the same name in any case already in the data folder counts as taken, e.g. "Smith"
    // is refused when "SMITH.mdb" exists.
    if (data_folder::resolveIgnoringCase(dataFolder_, name + data_folder::kFamilyExtension)) {
        services_.prompter.inform(
            this, QStringLiteral("同名のファイルが存在します。入力し直してください。"), kCaption);
        return;
    }
    const QListWidgetItem* item = personList_->currentItem();
    // A current person hidden by the search is not taken as chosen, since the user cannot see whom
    // they would be importing from.
    if (!item || item->isHidden()) {
        services_.prompter.inform(this, QStringLiteral("主系統の最上位の人を選んでください。"),
                                  kCaption);
        return;
    }
    accept();
}
