/*
 * The floating tool window that shows the list model in a table, with a chooser of which facts to
 * list, a summary line, a hint and buttons. Choosing facts only emits factsChosen. The owner sets
 * the model's facts and reloads it. The model's reset then reapplies the columns, title and accept
 * button, and restores the current cell by person. Every save goes through the callback handed in:
 * the save button, Ctrl+S and the close prompt. The summary is recounted on each reset and each
 * change of data.
 */
#include "ui/facts/facts_entry_window.h"

#include "ui/facts/facts_entry_model.h"
#include "ui/facts/facts_table.h"
#include "ui/shared/accessible.h"
#include "ui/shared/fonts.h"
#include "ui/shared/prompter.h"

#include <QCloseEvent>
#include <QComboBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QItemSelectionModel>
#include <QKeyEvent>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>
#include <set>

namespace {

const QString kTitle = QStringLiteral("性別・よみの一括入力");
// Chosen by showFacts from the model's facts.
const QString kBuddhistTitle = QStringLiteral("仏事の一括入力");

} // namespace

FactsEntryWindow::FactsEntryWindow(FactsEntryModel& model, Prompter& prompter,
                                   std::function<bool()> save, QWidget* parent)
    : QWidget(parent, Qt::Tool), model_(model), prompter_(prompter), save_(std::move(save)) {
    setObjectName(QStringLiteral("frmFactsEntry"));
    setWindowTitle(kTitle);
    setFont(gothicFont(10));
    resize(780, 560);

    factsChoice_ = new QComboBox(this);
    factsChoice_->setObjectName(QStringLiteral("Combo_FactsKind"));
    factsChoice_->addItem(QStringLiteral("性別・よみ"),
                          static_cast<int>(FactsEntryModel::Facts::SexAndReadings));
    factsChoice_->addItem(QStringLiteral("仏事（戒名・墓所・菩提寺・宗派）"),
                          static_cast<int>(FactsEntryModel::Facts::Buddhist));
    auto* factsLabel = new QLabel(QStringLiteral("入力する項目(&K)"), this);
    factsLabel->setBuddy(factsChoice_);
    accessible::name(factsChoice_, QStringLiteral("入力する項目"));
    // activated is emitted only for the user's choice. The setCurrentIndex call in showFacts does
    // not emit it, so syncing the chooser never starts a reload.
    connect(factsChoice_, &QComboBox::activated, this, [this] {
        Q_EMIT factsChosen(
            static_cast<FactsEntryModel::Facts>(factsChoice_->currentData().toInt()));
    });

    summary_ = new QLabel(this);
    summary_->setObjectName(QStringLiteral("Label_FactsSummary"));
    summary_->setWordWrap(true);

    table_ = new FactsTable(this);
    table_->setObjectName(QStringLiteral("Table_Facts"));
    table_->setModel(&model_);
    table_->horizontalHeader()->setSectionResizeMode(FactsEntryModel::NameColumn,
                                                     QHeaderView::ResizeToContents);
    table_->horizontalHeader()->setSectionResizeMode(FactsEntryModel::BirthColumn,
                                                     QHeaderView::ResizeToContents);
    for (const int column : {FactsEntryModel::SexColumn, FactsEntryModel::SurnameReadingColumn}) {
        table_->horizontalHeader()->setSectionResizeMode(column, QHeaderView::Interactive);
    }
    for (const int column : {FactsEntryModel::BuddhistNameColumn, FactsEntryModel::GraveColumn,
                             FactsEntryModel::FamilyTempleColumn}) {
        table_->horizontalHeader()->setSectionResizeMode(column, QHeaderView::Interactive);
    }
    table_->horizontalHeader()->setSectionResizeMode(FactsEntryModel::DeathColumn,
                                                     QHeaderView::ResizeToContents);
    // These widths apply to the Interactive columns. The others size themselves to their contents.
    table_->setColumnWidth(FactsEntryModel::SexColumn, 70);
    table_->setColumnWidth(FactsEntryModel::SurnameReadingColumn, 160);
    table_->setColumnWidth(FactsEntryModel::BuddhistNameColumn, 170);
    table_->setColumnWidth(FactsEntryModel::GraveColumn, 170);
    table_->setColumnWidth(FactsEntryModel::FamilyTempleColumn, 120);
    accessible::describe(table_, QStringLiteral("性別とよみの一覧"),
                         QStringLiteral("Tab か Enter で次の欄へ。性別は m か お で男、f か め で"
                                        "女、Space で切り替え。灰色の候補は Enter で採用します"));

    hint_ = new QLabel(this);
    hint_->setObjectName(QStringLiteral("Label_FactsHint"));
    hint_->setWordWrap(true);

    accept_ = new QPushButton(QStringLiteral("候補を採用"), this);
    accept_->setObjectName(QStringLiteral("Command_AcceptProposals"));
    accessible::name(accept_, QStringLiteral("選んだ行のよみの候補を採用"));
    connect(accept_, &QPushButton::clicked, this, &FactsEntryWindow::acceptSelectedProposals);
    auto* saveButton = new QPushButton(QStringLiteral("保存"), this);
    saveButton->setObjectName(QStringLiteral("Command_SaveFacts"));
    // The result is not needed here: a failed save leaves the entries in the list.
    connect(saveButton, &QPushButton::clicked, this, [this] { save_(); });
    saveButton_ = saveButton;
    auto* close = new QPushButton(QStringLiteral("閉じる"), this);
    close->setObjectName(QStringLiteral("Command_CloseFacts"));
    connect(close, &QPushButton::clicked, this, &QWidget::close);

    auto* buttons = new QHBoxLayout;
    buttons->addWidget(accept_);
    buttons->addStretch();
    buttons->addWidget(saveButton);
    buttons->addWidget(close);
    auto* choiceRow = new QHBoxLayout;
    choiceRow->addWidget(factsLabel);
    choiceRow->addWidget(factsChoice_);
    choiceRow->addStretch();
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(choiceRow);
    layout->addWidget(summary_);
    layout->addWidget(table_, 1);
    layout->addWidget(hint_);
    layout->addLayout(buttons);

    // A list filled again (after a change made elsewhere) keeps the cell the user was on.
    connect(&model_, &QAbstractItemModel::modelAboutToBeReset, this, [this] {
        // Taken before the rows go. A person, not a row number, is kept because a reload reorders
        // and drops rows.
        const QModelIndex current = table_->currentIndex();
        // 0 and -1 mark "no current cell".
        currentPerson_ = current.isValid() ? model_.person(current.row()) : 0;
        currentColumn_ = current.isValid() ? current.column() : -1;
    });
    connect(&model_, &QAbstractItemModel::modelReset, this, [this] {
        // Columns are hidden before a cell is chosen, so the check below sees the new facts.
        showFacts();
        // A column of the other facts is hidden now: the row's first cell to fill instead.
        const int column = FactsEntryModel::isShown(currentColumn_, model_.facts())
                               ? currentColumn_
                               : model_.firstFillColumn();
        const int row = model_.rowOf(currentPerson_);
        if (row >= 0) {
            table_->setCurrentIndex(model_.index(row, column));
        } else if (model_.rowCount() > 0) {
            table_->setCurrentIndex(model_.index(0, model_.firstFillColumn()));
        }
        updateSummary();
    });
    connect(&model_, &QAbstractItemModel::dataChanged, this, &FactsEntryWindow::updateSummary);
    // The hint starts without proposals; the controller sets the real availability after
    // construction.
    setKanjiProposals(false);
    showFacts();
}

void FactsEntryWindow::showFacts() {
    const FactsEntryModel::Facts facts = model_.facts();
    for (int column = 0; column < FactsEntryModel::ColumnCount; ++column) {
        table_->setColumnHidden(column, !FactsEntryModel::isShown(column, facts));
    }
    // findData maps the Facts value back to the chooser's item.
    factsChoice_->setCurrentIndex(factsChoice_->findData(static_cast<int>(facts)));
    const bool buddhist = facts == FactsEntryModel::Facts::Buddhist;
    setWindowTitle(buddhist ? kBuddhistTitle : kTitle);
    // Proposals are readings, which the Buddhist facts do not list.
    accept_->setVisible(!buddhist);
    // Rewrites the hint for the new facts, keeping the last known availability of proposals.
    setKanjiProposals(kanjiProposals_);
}

bool FactsEntryWindow::event(QEvent* event) {
    // Ctrl+S is the main window's 上書登録 too, and a tool window's own shortcut loses to its
    // parent's: the key is claimed here, before the shortcuts see it, and saves this list.
    if (event->type() == QEvent::ShortcutOverride &&
        static_cast<QKeyEvent*>(event)->matches(QKeySequence::Save)) {
        // Accepting ShortcutOverride makes Qt deliver the key to this window as a key press, which
        // keyPressEvent turns into a save.
        event->accept();
        return true;
    }
    return QWidget::event(event);
}

void FactsEntryWindow::setKanjiProposals(bool available) {
    // Stored so that showFacts can rebuild the hint after a switch of facts.
    kanjiProposals_ = available;
    if (model_.facts() == FactsEntryModel::Facts::Buddhist) {
        hint_->setText(QStringLiteral(
            "Tab か Enter で次の欄へ進みます。Delete で空けます。亡くなった人（没年月日に日付か"
            "「死亡」などのある人）のうち、戒名・墓所・菩提寺・宗派のどれかが入っていない人を"
            "表示しています。"));
        updateSummary();
        return;
    }
    QString hint = QStringLiteral(
        "Tab か Enter で次の欄へ進みます。性別は m か お で男、f か め で女、Space で切り替え、"
        "Delete で空けます。よみはひらがなかカタカナで入力してください。");
    hint += available ? QStringLiteral("灰色の字は名前から読んだ候補です。Enter か"
                                       "「候補を採用」で入力され、保存するまで書き込まれません。")
                      : QStringLiteral("漢字の辞書（KAKASI）がないため、漢字の名前のよみの候補は"
                                       "出せません。");
    hint_->setText(hint);
    updateSummary();
}

void FactsEntryWindow::updateSummary() {
    const int rows = model_.rowCount();
    int proposals = 0;
    int edited = 0;
    for (int row = 0; row < rows; ++row) {
        bool rowEdited = false;
        // Starting at SexColumn covers hidden columns too. An entry under the other facts still
        // counts its row as edited.
        for (int column = FactsEntryModel::SexColumn; column < FactsEntryModel::ColumnCount;
             ++column) {
            const QModelIndex cell = model_.index(row, column);
            proposals += cell.data(FactsEntryModel::ProposalRole).toBool() ? 1 : 0;
            rowEdited = rowEdited || cell.data(FactsEntryModel::EditedRole).toBool();
        }
        // Counted per person: a row with both sex and a reading entered adds 1.
        edited += rowEdited ? 1 : 0;
    }
    const QString missing = model_.facts() == FactsEntryModel::Facts::Buddhist
                                ? QStringLiteral("仏事の情報が入っていない亡くなった人")
                                : QStringLiteral("性別かよみが入っていない人");
    // rows includes persons kept only for their entries, so they count among those missing facts.
    QString summary = rows == 0 ? QStringLiteral("%1はいません。").arg(missing)
                                : QStringLiteral("%1が %2 人います。").arg(missing).arg(rows);
    if (edited > 0) {
        summary += QStringLiteral("　入力して保存していない人: %1 人").arg(edited);
    }
    summary_->setText(summary);
    // The accept button works only where some cell shows a proposal.
    accept_->setEnabled(proposals > 0);
}

QList<int> FactsEntryWindow::chosenRows() const {
    // A set merges the selected cells of one row into a single row and sorts the rows.
    std::set<int> rows;
    for (const QModelIndex& index : table_->selectionModel()->selectedIndexes()) {
        rows.insert(index.row());
    }
    if (rows.empty() && table_->currentIndex().isValid()) {
        // With nothing selected, the row of the current cell is used.
        rows.insert(table_->currentIndex().row());
    }
    return QList<int>(rows.begin(), rows.end());
}

void FactsEntryWindow::acceptSelectedProposals() {
    const QList<int> rows = chosenRows();
    if (model_.acceptProposals(rows) == 0) {
        // The title stays kTitle here, because proposals exist only in the reading list.
        prompter_.inform(this, QStringLiteral("選んだ行に、よみの候補はありません。"), kTitle);
    }
}

void FactsEntryWindow::keyPressEvent(QKeyEvent* event) {
    if (event->key() == Qt::Key_Escape) {
        // Closing goes through closeEvent, so unsaved entries are asked about.
        close();
        return;
    }
    if (event->matches(QKeySequence::Save)) {
        // The button takes the focus first, as a click does, so that the cell being typed
        // in is finished before it is saved.
        saveButton_->setFocus(Qt::ShortcutFocusReason);
        saveButton_->click();
        // Focus returns to the table so typing can go on.
        table_->setFocus(Qt::ShortcutFocusReason);
        return;
    }
    QWidget::keyPressEvent(event);
}

void FactsEntryWindow::closeEvent(QCloseEvent* event) {
    // Nothing to lose: the window closes without asking.
    if (!model_.hasEdits()) {
        event->accept();
        return;
    }
    switch (prompter_.askAboutPendingEdits(
        this, QStringLiteral("入力した内容が保存されていません。\r\n保存してから閉じますか。"),
        windowTitle())) {
    case Prompter::PendingEdits::Save:
        // A refused or failed save keeps the window open with its entries.
        if (save_()) {
            event->accept();
        } else {
            event->ignore();
        }
        return;
    case Prompter::PendingEdits::Discard:
        // Dropped entries are gone for good: the list shows only the stored values.
        model_.dropEdits();
        event->accept();
        return;
    case Prompter::PendingEdits::Cancel:
        event->ignore();
        return;
    }
}
