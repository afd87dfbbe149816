/*
 * Edits one document at a time in a form, beside two tabs: the family's documents, and the
 * documents that list the selected person. setFamily and showPerson give it the documents and
 * persons. fillForm fills the widgets and keeps formDocument's reading of them in filled_, so
 * pending typing is any difference between formDocument and filled_. Changing document, closing
 * and saving before a family closes all go through settlePendingEdits, which offers save, discard
 * or cancel. The save, remove and keepScan callbacks do the store work; an empty or false result
 * means nothing happened, and the form keeps its contents. shown_ holds the uid in the form, empty
 * for a new document.
 */
#include "ui/records/koseki_window.h"

#include "ui/shared/prompter.h"

#include <QAbstractItemView>
#include <QCloseEvent>
#include <QComboBox>
#include <QDir>
#include <QFileDialog>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTabWidget>
#include <QTableWidget>
#include <QTreeWidget>
#include <QVBoxLayout>
#include <algorithm>

namespace {

const QString kCaption = QStringLiteral("戸籍の入力");
const QString kNotHeld = QStringLiteral("（家系図にない戸籍）");
const QString kUnlinked = QStringLiteral("（家系図にいない人）");
// Column indexes of entries_: a person chooser widget, then two text items.
enum EntryColumn { PersonColumn, NameColumn, ParticularsColumn };

QLineEdit* lineEdit(QWidget* parent, const char* name) {
    auto* edit = new QLineEdit(parent);
    edit->setObjectName(QLatin1String(name));
    return edit;
}

QPushButton* button(QWidget* parent, const QString& text, const char* name) {
    auto* pushButton = new QPushButton(text, parent);
    pushButton->setObjectName(QLatin1String(name));
    return pushButton;
}

} // namespace

// Sizing and layout come first, then the signal wiring; openDocument({}) at the end gives an empty
// form with filled_ set to match it.
KosekiWindow::KosekiWindow(Prompter& prompter, std::function<QString(const koseki::Document&)> save,
                           std::function<bool(const QString&)> remove,
                           std::function<QString(const QString&)> keepScan, QWidget* parent)
    : QWidget(parent, Qt::Window), prompter_(prompter), save_(std::move(save)),
      remove_(std::move(remove)), keepScan_(std::move(keepScan)) {
    setObjectName(QStringLiteral("frmKoseki"));
    setWindowTitle(kCaption);
    resize(1280, 720);

    // Beside the form: the family's documents, and those of the selected person.
    sideTabs_ = new QTabWidget(this);
    sideTabs_->setObjectName(QStringLiteral("tabSide"));
    sideTabs_->setAccessibleName(QStringLiteral("戸籍の一覧"));
    auto* listPage = new QWidget(sideTabs_);
    documentList_ = new QListWidget(listPage);
    documentList_->setObjectName(QStringLiteral("lstDocuments"));
    documentList_->setAccessibleName(QStringLiteral("家系図の戸籍"));
    documentList_->setToolTip(QStringLiteral("この家系図に入力した戸籍。選ぶと左の欄に開きます"));
    documentList_->setAccessibleDescription(documentList_->toolTip());
    documentList_->setWordWrap(true);
    auto* newDocument = button(listPage, QStringLiteral("新しい戸籍(&N)"), "btnNew");
    auto* listLayout = new QVBoxLayout(listPage);
    listLayout->addWidget(documentList_);
    listLayout->addWidget(newDocument);
    sideTabs_->addTab(listPage, QStringLiteral("家系図の戸籍"));
    auto* personPage = new QWidget(sideTabs_);
    personCaption_ = new QLabel(personPage);
    personCaption_->setObjectName(QStringLiteral("lblPerson"));
    personCaption_->setWordWrap(true);
    personSources_ = new QTreeWidget(personPage);
    personSources_->setObjectName(QStringLiteral("treePersonSources"));
    personSources_->setAccessibleName(QStringLiteral("この人の戸籍"));
    personSources_->setToolTip(
        QStringLiteral("主画面で選んだ人が載っている戸籍と、その身分事項・従前戸籍のつながり"));
    personSources_->setAccessibleDescription(personSources_->toolTip());
    personSources_->setHeaderHidden(true);
    // Titles and transcriptions are long: shown whole, the list scrolls sideways.
    personSources_->setTextElideMode(Qt::ElideNone);
    personSources_->header()->setSectionResizeMode(QHeaderView::ResizeToContents);
    personSources_->header()->setStretchLastSection(false);
    auto* personLayout = new QVBoxLayout(personPage);
    personLayout->addWidget(personCaption_);
    personLayout->addWidget(personSources_);
    sideTabs_->addTab(personPage, QStringLiteral("この人の戸籍"));

    auto* form = new QWidget(this);
    kind_ = new QComboBox(form);
    kind_->setObjectName(QStringLiteral("cmbKind"));
    for (const koseki::Kind kind :
         {koseki::Kind::Current, koseki::Kind::Removed, koseki::Kind::Remade}) {
        kind_->addItem(koseki::kindName(kind), static_cast<int>(kind));
    }
    domicile_ = lineEdit(form, "txtDomicile");
    headTitle_ = new QComboBox(form);
    headTitle_->setObjectName(QStringLiteral("cmbHeadTitle"));
    headTitle_->addItems({QStringLiteral("筆頭者"), QStringLiteral("戸主")});
    head_ = lineEdit(form, "txtHead");
    auto* headRow = new QHBoxLayout;
    headRow->addWidget(headTitle_);
    headRow->addWidget(head_, 1);
    compiled_ = lineEdit(form, "txtCompiled");
    closed_ = lineEdit(form, "txtClosed");
    auto* datesRow = new QHBoxLayout;
    datesRow->addWidget(compiled_);
    datesRow->addWidget(new QLabel(QStringLiteral("消除"), form));
    datesRow->addWidget(closed_);
    // Builds one link row (a chooser of held documents, a free-text field, an open button) and
    // stores the three widgets through the reference parameters, so previous_ and next_ are set
    // before the accessibility list below uses them.
    const auto linkRow = [form](QComboBox*& box, QLineEdit*& text, QPushButton*& open,
                                const char* boxName, const char* textName, const char* openName,
                                const QString& openText) {
        box = new QComboBox(form);
        box->setObjectName(QLatin1String(boxName));
        // A minimum contents length of 24 keeps a long document title from widening the row.
        box->setSizeAdjustPolicy(QComboBox::AdjustToMinimumContentsLengthWithIcon);
        box->setMinimumContentsLength(24);
        text = lineEdit(form, textName);
        text->setPlaceholderText(QStringLiteral("家系図にない場合は本籍と筆頭者を記入"));
        open = button(form, openText, openName);
        auto* row = new QHBoxLayout;
        row->addWidget(box, 2);
        row->addWidget(text, 2);
        row->addWidget(open);
        return row;
    };
    QHBoxLayout* previousRow =
        linkRow(previous_, previousText_, openPrevious_, "cmbPrevious", "txtPreviousText",
                "btnOpenPrevious", QStringLiteral("← 従前戸籍を開く"));
    QHBoxLayout* nextRow = linkRow(next_, nextText_, openNext_, "cmbNext", "txtNextText",
                                   "btnOpenNext", QStringLiteral("転籍先を開く →"));
    // Fields that share a row with another have no label of their own for a screen reader.
    const std::pair<QWidget*, QString> spoken[] = {
        {head_, QStringLiteral("筆頭者・戸主の氏名")},
        {compiled_, QStringLiteral("編製日")},
        {closed_, QStringLiteral("消除日")},
        {previous_, QStringLiteral("従前戸籍（家系図の戸籍）")},
        {previous_->view(), QStringLiteral("従前戸籍の候補")},
        {previousText_, QStringLiteral("従前戸籍（家系図にない場合）")},
        {next_, QStringLiteral("転籍先（家系図の戸籍）")},
        {next_->view(), QStringLiteral("転籍先の候補")},
        {nextText_, QStringLiteral("転籍先（家系図にない場合）")},
    };
    for (const auto& [widget, name] : spoken) {
        widget->setAccessibleName(name);
    }
    for (QAbstractItemView* candidates : {previous_->view(), next_->view()}) {
        candidates->setToolTip(QStringLiteral("この家系図に入力した戸籍から選びます"));
        candidates->setAccessibleDescription(candidates->toolTip());
    }
    obtainedFrom_ = lineEdit(form, "txtObtainedFrom");
    obtainedOn_ = lineEdit(form, "txtObtainedOn");
    obtainedFrom_->setAccessibleName(QStringLiteral("入手先"));
    obtainedOn_->setAccessibleName(QStringLiteral("入手日"));
    auto* obtainedRow = new QHBoxLayout;
    obtainedRow->addWidget(obtainedFrom_, 2);
    obtainedRow->addWidget(new QLabel(QStringLiteral("入手日"), form));
    obtainedRow->addWidget(obtainedOn_, 1);
    scanFile_ = lineEdit(form, "txtScan");
    scanFile_->setPlaceholderText(QStringLiteral("写真フォルダに置いた画像や PDF のファイル名"));
    scanFile_->setAccessibleName(QStringLiteral("写し"));
    auto* chooseScanButton = button(form, QStringLiteral("写しを選ぶ…"), "btnChooseScan");
    chooseScanButton->setToolTip(
        QStringLiteral("スキャンした画像や PDF を選ぶと、家系図の写真フォルダにコピーします"));
    auto* scanRow = new QHBoxLayout;
    scanRow->addWidget(scanFile_, 1);
    scanRow->addWidget(chooseScanButton);
    remarks_ = new QPlainTextEdit(form);
    remarks_->setObjectName(QStringLiteral("txtRemarks"));
    remarks_->setFixedHeight(48);
    chain_ = new QLabel(form);
    chain_->setObjectName(QStringLiteral("lblChain"));
    chain_->setWordWrap(true);
    chain_->setTextFormat(Qt::PlainText);

    auto* fields = new QFormLayout;
    fields->addRow(QStringLiteral("種別"), kind_);
    fields->addRow(QStringLiteral("本籍"), domicile_);
    fields->addRow(QStringLiteral("筆頭者・戸主"), headRow);
    fields->addRow(QStringLiteral("編製日"), datesRow);
    fields->addRow(QStringLiteral("従前戸籍"), previousRow);
    fields->addRow(QStringLiteral("転籍先"), nextRow);
    fields->addRow(QStringLiteral("入手先"), obtainedRow);
    fields->addRow(QStringLiteral("写し"), scanRow);
    fields->addRow(QStringLiteral("備考"), remarks_);

    entries_ = new QTableWidget(0, 3, form);
    entries_->setObjectName(QStringLiteral("tblEntries"));
    entries_->setAccessibleName(QStringLiteral("この戸籍に載っている人"));
    entries_->setToolTip(QStringLiteral("一行に一人: 家系図の人、戸籍に書かれた氏名、身分事項"));
    entries_->setAccessibleDescription(entries_->toolTip());
    entries_->setHorizontalHeaderLabels(
        {QStringLiteral("人物"), QStringLiteral("記載の氏名"), QStringLiteral("身分事項")});
    entries_->horizontalHeader()->setSectionResizeMode(ParticularsColumn, QHeaderView::Stretch);
    entries_->setColumnWidth(PersonColumn, 240);
    entries_->setColumnWidth(NameColumn, 140);
    auto* addRow = button(form, QStringLiteral("行を追加(&A)"), "btnAddRow");
    auto* removeRow = button(form, QStringLiteral("行を削除"), "btnRemoveRow");
    auto* saveButton = button(form, QStringLiteral("保存(&S)"), "btnSave");
    auto* removeButton = button(form, QStringLiteral("この戸籍を削除"), "btnDelete");
    auto* closeButton = button(form, QStringLiteral("閉じる"), "btnClose");
    auto* buttons = new QHBoxLayout;
    buttons->addWidget(addRow);
    buttons->addWidget(removeRow);
    buttons->addStretch();
    buttons->addWidget(removeButton);
    buttons->addWidget(saveButton);
    buttons->addWidget(closeButton);

    auto* formLayout = new QVBoxLayout(form);
    formLayout->addLayout(fields);
    // Below the fields, where a long chain has the room to wrap.
    formLayout->addWidget(new QLabel(QStringLiteral("戸籍のつながり"), form));
    formLayout->addWidget(chain_);
    formLayout->addWidget(new QLabel(QStringLiteral("記載されている人"), form));
    formLayout->addWidget(entries_, 1);
    formLayout->addLayout(buttons);

    auto* layout = new QHBoxLayout(this);
    // The side tabs and the form share the width 2 : 5.
    layout->addWidget(sideTabs_, 2);
    layout->addWidget(form, 5);

    // A new document also settles pending typing first, like any other change of document.
    connect(newDocument, &QPushButton::clicked, this, [this] { goTo({}); });
    connect(documentList_, &QListWidget::itemActivated, this,
            [this](QListWidgetItem* item) { goTo(item->data(Qt::UserRole).toString()); });
    // Both click and activation open the item; when the item is already shown and nothing is
    // pending, goTo just reads it into the form again.
    connect(documentList_, &QListWidget::itemClicked, this,
            [this](QListWidgetItem* item) { goTo(item->data(Qt::UserRole).toString()); });
    // Top items and their children all carry their document's uid, so activating either opens that
    // document.
    connect(personSources_, &QTreeWidget::itemActivated, this, [this](QTreeWidgetItem* item) {
        if (const QString uid = item->data(0, Qt::UserRole).toString(); !uid.isEmpty()) {
            goTo(uid);
        }
    });
    connect(openPrevious_, &QPushButton::clicked, this, [this] {
        if (const QString uid = neighbour(false); !uid.isEmpty()) {
            goTo(uid);
        }
    });
    connect(openNext_, &QPushButton::clicked, this, [this] {
        if (const QString uid = neighbour(true); !uid.isEmpty()) {
            goTo(uid);
        }
    });
    // Choosing a held document enables or disables the matching free-text field and the open
    // buttons.
    for (QComboBox* box : {previous_, next_}) {
        connect(box, &QComboBox::currentIndexChanged, this, &KosekiWindow::updateLinks);
    }
    connect(addRow, &QPushButton::clicked, this, [this] {
        addEntryRow({});
        // The new row's name cell becomes current, so typing starts there.
        entries_->setCurrentCell(entries_->rowCount() - 1, NameColumn);
    });
    connect(removeRow, &QPushButton::clicked, this, [this] {
        if (entries_->currentRow() >= 0) {
            entries_->removeRow(entries_->currentRow());
        }
    });
    connect(chooseScanButton, &QPushButton::clicked, this, &KosekiWindow::chooseScan);
    connect(saveButton, &QPushButton::clicked, this, [this] { saveForm(); });
    connect(removeButton, &QPushButton::clicked, this, &KosekiWindow::removeShown);
    connect(closeButton, &QPushButton::clicked, this, &QWidget::close);
    openDocument({});
}

// Only lists and choices are rebuilt; the form fields are not refilled, so typing survives a
// refresh. Each link chooser keeps its choice, falling back to the first item when the chosen
// document is gone.
void KosekiWindow::setFamily(std::vector<koseki::Document> documents, std::vector<Person> persons) {
    documents_ = std::move(documents);
    persons_ = std::move(persons);
    fillDocumentList();
    fillPersonSources();
    fillLinkChoices(previous_, previous_->currentData().toString());
    fillLinkChoices(next_, next_->currentData().toString());
    fillChain();
}

void KosekiWindow::showPerson(const QString& personUid, const QString& label) {
    personUid_ = personUid;
    personLabel_ = label;
    fillPersonSources();
}

void KosekiWindow::showPersonSources() {
    sideTabs_->setCurrentIndex(1);
}

// A linear search; the pointer stays valid only until documents_ is replaced by the next
// setFamily.
const koseki::Document* KosekiWindow::held(const QString& uid) const {
    const auto found = std::find_if(documents_.begin(), documents_.end(),
                                    [&uid](const koseki::Document& d) { return d.uid == uid; });
    return found == documents_.end() ? nullptr : &*found;
}

void KosekiWindow::openDocument(const QString& uid) {
    // An unknown uid opens an empty new form, with shown_ emptied.
    const koseki::Document* document = uid.isEmpty() ? nullptr : held(uid);
    // shown_ is set before fillForm, because fillLinkChoices leaves the shown document out of its
    // own link choices.
    shown_ = document != nullptr ? uid : QString();
    fillForm(document != nullptr ? *document : koseki::Document{});
    markShownInList();
}

// Brings the list selection back to shown_ after a click that chose a document which did not open.
void KosekiWindow::markShownInList() {
    for (int i = 0; i < documentList_->count(); ++i) {
        if (documentList_->item(i)->data(Qt::UserRole).toString() == shown_) {
            documentList_->setCurrentRow(i);
        }
    }
    if (shown_.isEmpty()) {
        documentList_->clearSelection();
    }
}

// Opens only when settling allowed it; a cancel, or a save that failed, keeps the current form.
void KosekiWindow::goTo(const QString& uid) {
    if (settlePendingEdits(QStringLiteral("入力した内容が保存されていません。\r\n"
                                          "保存してから別の戸籍を開きますか。"))) {
        openDocument(uid);
    } else {
        markShownInList(); // the click chose another; the form still shows this one
    }
}

void KosekiWindow::finishTyping() {
    // Without this, text still in an open cell editor is missing from formDocument, so both the
    // pending check and a save would read the cell's old text.
    const QModelIndex current = entries_->currentIndex();
    // The person column holds its choosers all the time; the editor of a text cell is there
    // only while the cell is typed in.
    if (!current.isValid() || current.column() == PersonColumn) {
        return;
    }
    if (QWidget* editor = entries_->indexWidget(current); editor != nullptr) {
        entries_->itemDelegateForIndex(current)->setModelData(editor, entries_->model(), current);
    }
}

bool KosekiWindow::hasPendingEdits() {
    finishTyping();
    // Both sides come from formDocument, with text trimmed and blank rows dropped, so typing only
    // spaces, or adding an empty row, counts as no edit.
    return formDocument() != filled_;
}

void KosekiWindow::dropPendingEdits() {
    // Reads the shown document again from documents_; if it is no longer held, the form becomes
    // empty.
    openDocument(shown_);
}

bool KosekiWindow::settlePendingEdits(const QString& question) {
    if (!hasPendingEdits()) {
        return true;
    }
    // Save gives saveForm's result, so a save that failed keeps the caller from moving on or
    // closing.
    switch (prompter_.askAboutPendingEdits(this, question, kCaption)) {
    case Prompter::PendingEdits::Save:
        return saveForm();
    case Prompter::PendingEdits::Discard:
        dropPendingEdits();
        return true;
    case Prompter::PendingEdits::Cancel:
        return false;
    }
    // Reached only for a value outside the three cases, and treated as a cancel.
    return false;
}

// Closing from the close button or from the controller's close() goes through the same question.
void KosekiWindow::closeEvent(QCloseEvent* event) {
    if (settlePendingEdits(
            QStringLiteral("入力した内容が保存されていません。\r\n保存してから閉じますか。"))) {
        event->accept();
    } else {
        event->ignore();
    }
}

void KosekiWindow::fillForm(const koseki::Document& document) {
    kind_->setCurrentIndex(kind_->findData(static_cast<int>(document.kind)));
    domicile_->setText(document.domicile);
    // An empty head title shows the first choice.
    headTitle_->setCurrentText(document.headTitle.isEmpty() ? QStringLiteral("筆頭者")
                                                            : document.headTitle);
    head_->setText(document.head);
    compiled_->setText(document.compiled);
    closed_->setText(document.closed);
    // Choices are filled before the free-text fields get their text; updateLinks then decides
    // which text fields are enabled.
    fillLinkChoices(previous_, document.previousUid);
    previousText_->setText(document.previousText);
    fillLinkChoices(next_, document.nextUid);
    nextText_->setText(document.nextText);
    obtainedFrom_->setText(document.obtainedFrom);
    obtainedOn_->setText(document.obtainedOn);
    scanFile_->setText(document.scanFile);
    remarks_->setPlainText(document.remarks);
    // Removing all rows also drops their chooser widgets before the document's entries are added.
    entries_->setRowCount(0);
    for (const koseki::Entry& entry : document.entries) {
        addEntryRow(entry);
    }
    fillChain();
    // The baseline is read back from the widgets, not copied from document, so values normalised
    // by the widgets do not count as edits.
    filled_ = formDocument();
}

void KosekiWindow::fillLinkChoices(QComboBox* box, const QString& selected) {
    // Blocked so clearing and filling the chooser does not run updateLinks for each step; it runs
    // once at the end.
    const QSignalBlocker quiet(box);
    box->clear();
    box->addItem(kNotHeld, QString());
    for (const koseki::Document& document : documents_) {
        // A saved document cannot link to itself; an unsaved form has no uid, so every held
        // document is offered.
        if (document.uid != shown_ || shown_.isEmpty()) {
            box->addItem(koseki::title(document), document.uid);
        }
    }
    // findData gives -1 for a uid not held, which falls back to index 0, the not-held item.
    box->setCurrentIndex(std::max(0, box->findData(selected)));
    updateLinks();
}

// For an unsaved form only a chosen link is found, since held(shown_) finds nothing.
QString KosekiWindow::neighbour(bool next) const {
    // The link chosen in the form, else the document that names this one the other way.
    if (const QString chosen = (next ? next_ : previous_)->currentData().toString();
        !chosen.isEmpty()) {
        return chosen;
    }
    const koseki::Document* document = held(shown_);
    if (document == nullptr) {
        return {};
    }
    const auto found =
        next ? koseki::nextOf(documents_, *document) : koseki::previousOf(documents_, *document);
    return found ? found->uid : QString();
}

void KosekiWindow::updateLinks() {
    openPrevious_->setEnabled(!neighbour(false).isEmpty());
    openNext_->setEnabled(!neighbour(true).isEmpty());
    // A free-text link is typed only when no held document is chosen, matching formDocument, which
    // drops that text otherwise.
    previousText_->setEnabled(previous_->currentData().toString().isEmpty());
    nextText_->setEnabled(next_->currentData().toString().isEmpty());
}

void KosekiWindow::addEntryRow(const koseki::Entry& entry) {
    const int row = entries_->rowCount();
    entries_->insertRow(row);
    // Each row has its own chooser, filled from persons_ when the row is made, with an unlinked
    // item first.
    auto* person = new QComboBox(entries_);
    person->setObjectName(QStringLiteral("cmbPerson"));
    person->addItem(kUnlinked, QString());
    for (const Person& candidate : persons_) {
        person->addItem(candidate.label, candidate.uid);
    }
    // An entry whose person is not offered shows as unlinked.
    person->setCurrentIndex(std::max(0, person->findData(entry.personUid)));
    entries_->setCellWidget(row, PersonColumn, person);
    auto* name = new QTableWidgetItem(entry.name);
    // The entry's uid rides on the name item, so saving again keeps each entry's identity.
    name->setData(Qt::UserRole, entry.uid);
    entries_->setItem(row, NameColumn, name);
    entries_->setItem(row, ParticularsColumn, new QTableWidgetItem(entry.particulars));
    // A person picked from the family brings his given name when none is written yet.
    connect(person, &QComboBox::currentIndexChanged, this, [this, person, name] {
        const QString uid = person->currentData().toString();
        const auto found = std::find_if(persons_.begin(), persons_.end(),
                                        [&uid](const Person& p) { return p.uid == uid; });
        if (found != persons_.end() && name->text().trimmed().isEmpty()) {
            name->setText(found->givenName);
        }
    });
}

koseki::Document KosekiWindow::formDocument() const {
    koseki::Document document;
    document.uid = shown_;
    // Kinds are stored in the chooser as int data and cast back here.
    document.kind = static_cast<koseki::Kind>(kind_->currentData().toInt());
    document.domicile = domicile_->text().trimmed();
    document.headTitle = headTitle_->currentText();
    document.head = head_->text().trimmed();
    document.compiled = compiled_->text().trimmed();
    document.closed = closed_->text().trimmed();
    document.previousUid = previous_->currentData().toString();
    document.previousText =
        document.previousUid.isEmpty() ? previousText_->text().trimmed() : QString();
    document.nextUid = next_->currentData().toString();
    document.nextText = document.nextUid.isEmpty() ? nextText_->text().trimmed() : QString();
    document.obtainedFrom = obtainedFrom_->text().trimmed();
    document.obtainedOn = obtainedOn_->text().trimmed();
    document.scanFile = scanFile_->text().trimmed();
    document.remarks = remarks_->toPlainText().trimmed();
    // Entries keep the row order of the table.
    for (int row = 0; row < entries_->rowCount(); ++row) {
        const auto* person = qobject_cast<QComboBox*>(entries_->cellWidget(row, PersonColumn));
        const QTableWidgetItem* name = entries_->item(row, NameColumn);
        const QTableWidgetItem* particulars = entries_->item(row, ParticularsColumn);
        koseki::Entry entry;
        entry.personUid = person != nullptr ? person->currentData().toString() : QString();
        entry.name = name != nullptr ? name->text().trimmed() : QString();
        entry.uid = name != nullptr ? name->data(Qt::UserRole).toString() : QString();
        entry.particulars = particulars != nullptr ? particulars->text().trimmed() : QString();
        // A row left blank is no entry.
        if (entry.personUid.isEmpty() && entry.name.isEmpty() && entry.particulars.isEmpty()) {
            continue;
        }
        document.entries.push_back(entry);
    }
    return document;
}

bool KosekiWindow::saveForm() {
    // The cell being typed in is committed before the form is read.
    finishTyping();
    // The controller's save refreshes the documents before it returns, so held() finds the uid,
    // new or old, that openDocument opens next.
    const QString uid = save_(formDocument());
    if (uid.isEmpty()) {
        return false; // told why; the form keeps what was typed
    }
    // Reopening from documents_ sets filled_ to the saved state, so nothing is pending any more.
    openDocument(uid);
    return true;
}

void KosekiWindow::chooseScan() {
    // When chooseScanFile is set, it takes the place of the file dialog.
    const QString source =
        chooseScanFile ? chooseScanFile(this)
                       : QFileDialog::getOpenFileName(
                             this, QStringLiteral("戸籍の写しを選ぶ"), QDir::homePath(),
                             QStringLiteral("画像・PDF (*.jpg *.jpeg *.png *.gif *.bmp *.tif "
                                            "*.tiff *.pdf);;すべてのファイル (*)"));
    // An empty source means the choice was cancelled.
    if (source.isEmpty()) {
        return;
    }
    // Only the field changes: the document takes the name when it is saved.
    if (const QString kept = keepScan_(source); !kept.isEmpty()) {
        scanFile_->setText(kept);
    }
}

void KosekiWindow::removeShown() {
    // A form never saved is only emptied, with no question and no callback.
    const koseki::Document* document = held(shown_);
    if (document == nullptr) {
        openDocument({});
        return;
    }
    if (!prompter_.ask(this,
                       QStringLiteral("戸籍「%1」と、その記載 %2 人分を削除しますか？")
                           .arg(koseki::title(*document))
                           .arg(document->entries.size()),
                       kCaption, Prompter::Default::No)) {
        return;
    }
    // On success the controller has already refreshed the documents, so the emptied form no longer
    // lists the removed one.
    if (remove_(shown_)) {
        openDocument({});
    }
}

void KosekiWindow::fillDocumentList() {
    documentList_->clear();
    for (const koseki::Document& document : documents_) {
        // Each item shows the title and, on a second line, the entry count, with the uid as item
        // data for opening.
        auto* item = new QListWidgetItem(
            QStringLiteral("%1\n%2 人").arg(koseki::title(document)).arg(document.entries.size()),
            documentList_);
        item->setData(Qt::UserRole, document.uid);
        if (document.uid == shown_) {
            documentList_->setCurrentItem(item);
        }
    }
}

// "改製原戸籍謄本 … → 【除籍謄本 …】 → 転籍先: 神奈川県…": the whole chain, the shown one marked.
static QString chainText(const std::vector<koseki::Document>& chain, const QString& shown) {
    // For a chain A, B with A.previousText "X", B.nextText empty and B shown, the result is "従前: X
    // → A → 【B】".
    QStringList steps;
    if (!chain.empty() && !chain.front().previousText.isEmpty()) {
        steps.append(QStringLiteral("従前: ") + chain.front().previousText);
    }
    for (const koseki::Document& document : chain) {
        const QString title = koseki::title(document);
        steps.append(document.uid == shown ? QStringLiteral("【%1】").arg(title) : title);
    }
    if (!chain.empty() && !chain.back().nextText.isEmpty()) {
        steps.append(QStringLiteral("転籍先: ") + chain.back().nextText);
    }
    return steps.join(QStringLiteral(" → "));
}

void KosekiWindow::fillChain() {
    // An unsaved form shows a placeholder, because the chain is built only from held documents.
    const koseki::Document* document = held(shown_);
    chain_->setText(document == nullptr ? QStringLiteral("（保存するとここに表示します）")
                                        : chainText(koseki::chainOf(documents_, shown_), shown_));
}

void KosekiWindow::fillPersonSources() {
    personSources_->clear();
    // With no person selected, the tab shows a hint and stays empty.
    if (personUid_.isEmpty()) {
        personCaption_->setText(QStringLiteral("家系図で人物を選ぶと、その人が記載された戸籍を"
                                               "表示します。"));
        return;
    }
    int found = 0;
    // Each entry listing the person gives one top item, so a person listed twice in one document
    // shows twice and counts twice.
    for (const koseki::Document& document : documents_) {
        for (const koseki::Entry& entry : document.entries) {
            if (entry.personUid != personUid_) {
                continue;
            }
            ++found;
            auto* item = new QTreeWidgetItem(personSources_, {koseki::title(document)});
            item->setData(0, Qt::UserRole, document.uid);
            item->setToolTip(0, item->text(0));
            const auto child = [item, &document](const QString& text) {
                auto* line = new QTreeWidgetItem(item, {text});
                line->setData(0, Qt::UserRole, document.uid);
                line->setToolTip(0, text);
            };
            // Newlines in the particulars become spaces, so each child stays on one line.
            child(QStringLiteral("身分事項: ") + QString(entry.particulars).replace(u'\n', u' '));
            child(QStringLiteral("つながり: ") +
                  chainText(koseki::chainOf(documents_, document.uid), document.uid));
            item->setExpanded(true);
        }
    }
    personCaption_->setText(
        found == 0 ? QStringLiteral("%1 が記載された戸籍はありません。").arg(personLabel_)
                   : QStringLiteral("%1 が記載された戸籍: %2 通").arg(personLabel_).arg(found));
}
