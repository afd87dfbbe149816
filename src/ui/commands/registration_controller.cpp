/*
 * Drives the registration of new persons and their spouses through the registration screen's entry
 * table and the floating entry panel, and the editing of a person shown in a details table.
 * openScreen, openSiblingScreen and openParentScreen work out a code and call showScreen.
 * showScreen stores parentCode_, newCode_ and placement_ and disables the trees. A double click in
 * the entry table records state_.clickedColumn and clickedRow and fills the panel from that
 * column; registerColumn later writes the panel back to the same column. registerAll then writes
 * the whole table to the records as one undoable step through runner_ and adds the tree node.
 * Modification mode fills the panel from a details table instead, and modifyColumn either edits
 * that column or registers a spouse at once. siblingAfterParent_ carries a sibling request across
 * a parent registration.
 */
#include "ui/commands/registration_controller.h"

#include "store/date_text.h"
#include "store/lineage_codes.h"
#include "store/records.h"
#include "tree/app_state.h"
#include "tree/fact_rows.h"
#include "tree/family_trees.h"
#include "tree/grid_rows.h"
#include "tree/new_codes.h"
#include "tree/parent_registration.h"
#include "tree/registration.h"
#include "tree/row_writing.h"
#include "tree/selection.h"
#include "ui/commands/entry_panel.h"
#include "ui/commands/registration_screen.h"
#include "ui/commands/toolbar_commands.h"
#include "ui/commands/undo_controller.h"
#include "ui/commands/workspace_surface.h"
#include "ui/shared/person_grid_view.h"
#include "ui/shared/prompter.h"
#include "ui/shared/twips.h"
#include "ui/shared/work_progress_dialog.h"

#include <QLineEdit>
#include <QPushButton>
#include <utility>

namespace {

constexpr int kPhotoRow = grid_row::kPhoto;
constexpr int kCodeRow = grid_row::kCode;
// Icon given to a newly registered person's node, whether the node is added or already existed.
constexpr int kNewNodeIcon = 4;
// Translates a grid row into the entry panel's field index, as EntryPanel defines it.
constexpr int fieldOfRow(int row) {
    return EntryPanel::fieldOfRow(row);
}
const QString kNothingRegistered = QStringLiteral("何も登録していません。");
const QString kParentCaption = QStringLiteral("上に親を登録");
const QString kSiblingCaption = QStringLiteral("兄弟を登録");

// Texts for column 0, written to rows 0, 1, 2 and onward in list order; the static list is built
// once.
const QStringList& entryRowHeaders() {
    static const QStringList headers = {
        QStringLiteral("　項　目"),        QStringLiteral("　氏　名（姓）"),
        QStringLiteral("         （名）"), QStringLiteral("　旧　姓"),
        QStringLiteral("　生年月日"),      QStringLiteral("　現住所"),
        QStringLiteral("　連絡先(Tel)"),   QStringLiteral("　画像名"),
        QStringLiteral("　備　考"),        QStringLiteral("　（没年月日）　"),
        QStringLiteral("　系図表示"),      QStringLiteral("　整理番号"),
    };
    return headers;
}

} // namespace

RegistrationController::RegistrationController(AppState& state, UiServices services,
                                               FamilyTrees& trees, Selection& selection,
                                               WorkspaceSurface& surface,
                                               RegistrationScreen& screen, EntryPanel& panel,
                                               QObject* parent)
    : QObject(parent), state_(state), services_(services), trees_(trees), selection_(selection),
      surface_(surface), screen_(screen), panel_(panel), entryTable_(&trees.entryTable()) {
    screen_.setGridModel(entryTable_);
    connect(&screen_, &RegistrationScreen::cellDoubleClicked, this,
            &RegistrationController::entryTableDoubleClicked);
    connect(&screen_, &RegistrationScreen::registerClicked, this,
            &RegistrationController::registerAll);
    // Backing out drops everything: panel fields, entry table columns, the unsaved mark and
    // pending edits. It also cancels a sibling waiting on a parent.
    connect(&screen_, &RegistrationScreen::backClicked, this, [this] {
        panel_.clearFields(EntryPanel::kFirstField, EntryPanel::kLastField);
        clearEntryTable();
        // What the entry table held is dropped: nothing is left to save.
        surface_.markTableSaved(state_.currentTree);
        trees_.dropEdits();
        siblingAfterParent_ = false;
        leaveScreen();
        // Nobody was registered: the line names the selection again, not the registration.
        surface_.setSelectedNodeText(lineBeforeScreen_);
    });
    connect(&screen_, &RegistrationScreen::helpRequested, this, [this] { surface_.openHelp(5); });
    connect(&panel_, &EntryPanel::clearClicked, this, [this] {
        // Leaves the field at kLastField as it is, and also clears the facts and the photo.
        panel_.clearFields(EntryPanel::kFirstField, EntryPanel::kLastField - 1);
        panel_.clearFacts();
        panel_.setPhoto(QImage());
    });
    connect(&panel_, &EntryPanel::backClicked, this, &RegistrationController::closePanel);
    connect(&panel_, &EntryPanel::registerClicked, this, &RegistrationController::registerColumn);
    connect(&panel_, &EntryPanel::modifyClicked, this, &RegistrationController::modifyColumn);
    connect(&panel_, &EntryPanel::deleteClicked, this, &RegistrationController::deleteRequested);
    connect(&panel_, &EntryPanel::fieldDoubleClicked, this,
            &RegistrationController::fieldDoubleClicked);
}

// Column 1 is headed as the principal. Columns 2 to 9 are headed as spouse 1 to 8 (column 5 gives
// "配偶者4"), and column 10 as spouse 9. The red loop assumes the linkName rows for spouses 6 to 9
// run upward without gaps.
void RegistrationController::setUpEntryTable() {
    PersonGridModel& table = *entryTable_;
    for (int row = 0; row < PersonGridModel::kRows; ++row) {
        table.setBackground(row, 0, grid_colours::kHeaderOrange);
    }
    const QStringList& headers = entryRowHeaders();
    for (int row = 0; row < headers.size(); ++row) {
        table.setText(row, 0, headers[row]);
    }
    table.setText(grid_row::linkName(1), 0, QStringLiteral("　配偶者名"));
    table.setText(grid_row::kHeader, 1, QStringLiteral("　　当事者"));
    for (int column = 2; column <= 9; ++column) {
        table.setText(grid_row::kHeader, column, QStringLiteral("　　配偶者%1").arg(column - 1));
    }
    table.setText(grid_row::kHeader, 10, QStringLiteral("　配偶者9"));
    // The given names of spouses 6 to 9 are written in red.
    for (int row = grid_row::linkName(6); row <= grid_row::linkName(9); ++row) {
        for (int column = 1; column < PersonGridModel::kColumns; ++column) {
            table.setForeground(row, column, grid_colours::kRed);
        }
    }
}

// Column 0 holds the headers, so it is never cleared.
void RegistrationController::clearEntryTable() {
    for (int column = 1; column < PersonGridModel::kColumns; ++column) {
        entryTable_->clearPersonColumn(column, false);
    }
}

bool RegistrationController::screenVisible() const {
    return screen_.isVisible();
}

void RegistrationController::openScreen() {
    Records* records = trees_.records();
    if (records == nullptr) {
        return;
    }
    // An empty code means the current person has no room for another child, and refuseFullParent
    // says why.
    const auto code = newChildCode(state_.currentCode, *records);
    if (!code) {
        refuseFullParent(state_.currentCode, state_.currentNodeText);
        return;
    }
    showScreen(state_.currentCode, state_.currentNodeText, *code, Placement::Below);
}

// Siblings are registered only in the main tree, and only for a main-lineage code that the tree
// actually holds.
bool RegistrationController::siblingRegistrable() const {
    return trees_.records() != nullptr && state_.currentTree == kMainTree &&
           lineage::isMainLineage(state_.currentCode) &&
           trees_.tree(kMainTree).contains(state_.currentCode);
}

bool RegistrationController::parentRegistrable() const {
    // Every parent-registrable person is also sibling-registrable, so openSiblingScreen checks
    // this first and sends the top person down the parent path.
    return siblingRegistrable() && parent_registration::isTopCode(state_.currentCode);
}

// Returns true, after telling the user, when edits wait to be saved; the screens open only when
// nothing is pending.
bool RegistrationController::refusedWhileEditing() {
    if (!trees_.editsPending()) {
        return false;
    }
    services_.prompter.inform(surface_.dialogParent(), ToolbarCommands::kPendingEditsRefusal);
    return true;
}

void RegistrationController::openSiblingScreen() {
    if (!siblingRegistrable() || refusedWhileEditing()) {
        return;
    }
    if (parentRegistrable()) {
        // Nobody stands above the top person yet to be the sibling's parent.
        if (services_.prompter.ask(
                surface_.dialogParent(),
                QStringLiteral("[%1] は家系の最上位の人のため、兄弟を登録できません。\r\n"
                               "先に [%1] の上に親を登録しますか。")
                    .arg(state_.currentNodeText),
                kSiblingCaption, Prompter::Default::No)) {
            openParentScreen();
            // The user asked for a sibling: once the parent is registered, the sibling's
            // screen follows.
            siblingAfterParent_ = !screen_.isHidden();
        }
        return;
    }
    // The sibling goes below the current person's parent, and the screen names that parent.
    const QString parent = *lineage::parentCode(state_.currentCode);
    const QString parentText = trees_.tree(kMainTree).text(parent);
    const auto code = newSiblingCode(state_.currentCode, *trees_.records());
    if (!code) {
        refuseFullParent(parent, parentText);
        return;
    }
    showScreen(parent, parentText, *code, Placement::Below);
}

void RegistrationController::openParentScreen() {
    if (!parentRegistrable() || refusedWhileEditing()) {
        return;
    }
    // Told before anything is typed: a family that cannot grow upward.
    try {
        // Throws StoreError when the family cannot grow upward; the message is shown under the
        // parent caption.
        parent_registration::checkRoomAbove(*trees_.records(), state_.currentCode);
    } catch (const StoreError& error) {
        services_.prompter.inform(surface_.dialogParent(), error.message(), kParentCaption);
        return;
    }
    // The parent screen hangs below the main root. Its new code is the top person's own code,
    // which the step then renumbers below the new parent.
    showScreen(lineage::kMainRootKey, state_.currentNodeText, state_.currentCode, Placement::Above);
}

void RegistrationController::refuseFullParent(const QString& parentCode,
                                              const QString& parentText) {
    // The length test asks whether the parent's code plus two characters would pass
    // kMaxCodeLength. If so, the depth limit is given as the reason; otherwise, the child-count
    // limit.
    const QString reason =
        parentCode.size() + 2 > lineage::kMaxCodeLength
            ? QStringLiteral("整理番号は %1 文字までのため、これより下の世代は登録できません。")
                  .arg(lineage::kMaxCodeLength)
            : QStringLiteral("一人の下に登録できるのは %1 人までです。").arg(lineage::kMaxChildren);
    services_.prompter.inform(
        surface_.dialogParent(),
        QStringLiteral("[%1] の下には、これ以上登録できません。\r\n").arg(parentText) + reason);
}

void RegistrationController::showScreen(const QString& parentCode, const QString& targetText,
                                        const QString& newCode, Placement placement) {
    clearEntryTable();
    // Taken before setSelectedNodeText overwrites the line, so that Back can put it back.
    lineBeforeScreen_ = trees_.selectionLine();
    surface_.setSelectedNodeText(state_.currentNodeText + QStringLiteral("に新規登録"));
    parentCode_ = parentCode;
    newCode_ = newCode;
    placement_ = placement;
    screen_.setParentName(targetText);
    screen_.setPlacement(placement);
    // Hiding the toolbar also disables the menu entries that press its buttons, because the menu
    // bar checks toolbar_.isHidden().
    surface_.setToolbarVisible(false);
    trees_.clearDetails();
    screen_.show();
    screen_.raise();
    surface_.setSaveButtonsVisible(false);
    // Row kCodeRow of column 1 carries the new person's code, which registerColumn and registerAll
    // later read back.
    entryTable_->setText(kCodeRow, 1, newCode_);
    surface_.setTreesAndTablesEnabled(false);
    screen_.titleImage()->show();
    // The keyboard starts on the new person's surname: the trees it was on are disabled now.
    PersonGridView* table = screen_.table();
    table->setCurrentIndex(entryTable_->indexAt(grid_row::kSurname, 1));
    table->setFocus(Qt::OtherFocusReason);
}

void RegistrationController::entryTableDoubleClicked(int row, int column) {
    // Recorded for registerColumn and deliverPhoto, which act on this column later.
    state_.clickedColumn = column;
    state_.clickedRow = row;
    // Rows 1 to 9 and fact rows open the panel. Any other row only moves the focus through the
    // final focusField.
    if (row <= 9 || grid_row::isFactRow(row)) {
        // The panel is placed 2000 twips right of and 1000 twips below the screen's top-left
        // corner, converted to pixels.
        const QPoint at = screen_.pos() + QPoint(toPixels(2000), toPixels(1000));
        panel_.move(at);
        screen_.setButtonsVisible(false);
        panel_.setMode(EntryPanel::Mode::Registration);
        for (int r = 1; r <= 9; ++r) {
            panel_.setField(fieldOfRow(r), entryTable_->text(r, column));
        }
        panel_.setField(EntryPanel::kCodeField, entryTable_->text(kCodeRow, column));
        showFacts(*entryTable_, column);
        loadPanelPhoto(entryTable_->text(kPhotoRow, column));
        panel_.setCaption(entryTable_->text(grid_row::kHeader, column));
        panel_.show();
        panel_.raise();
        // Focus lands on row 1 first, and then the call after the block moves it to the clicked
        // row.
        focusField(1);
    }
    focusField(row);
}

// Neither clickedColumn nor clickedRow is set here: modifyColumn and deliverPhoto read the
// state_.clickedColumn the caller left.
void RegistrationController::openForModification(int column, int row) {
    PersonGridModel& table = trees_.details(state_.currentTable);
    surface_.setSaveButtonsVisible(false);
    clearEntryTable();
    panel_.setMode(EntryPanel::Mode::Modification);
    for (int r = 1; r <= 9; ++r) {
        panel_.setField(fieldOfRow(r), table.text(r, column));
    }
    panel_.setField(EntryPanel::kCodeField, table.text(kCodeRow, column));
    showFacts(table, column);
    loadPanelPhoto(table.text(kPhotoRow, column));
    panel_.setCaption(table.text(grid_row::kHeader, column));
    panel_.show();
    panel_.raise();
    focusField(row);
}

void RegistrationController::showFacts(const PersonGridModel& table, int column) {
    // With no records open, the facts are not shown.
    if (const Records* records = trees_.records()) {
        panel_.showFacts(table, column, fact_rows::contextOfColumn(*records, table, column));
    }
}

bool RegistrationController::readingsAccepted() {
    // An empty refusal means the readings were accepted; otherwise the refusal text is shown and
    // the caller stops.
    const QString refusal = panel_.foldReadings();
    if (!refusal.isEmpty()) {
        services_.prompter.inform(surface_.dialogParent(), refusal);
    }
    return refusal.isEmpty();
}

void RegistrationController::focusField(int row) {
    if (grid_row::isFactRow(row)) {
        panel_.focusFact(row);
    } else {
        panel_.focusField(fieldOfRow(row));
    }
}

void RegistrationController::loadPanelPhoto(const QString& name) {
    // An empty name clears the picture. A name that fails to load leaves the previous picture in
    // place.
    if (name.isEmpty()) {
        panel_.setPhoto(QImage());
        return;
    }
    const QImage picture = loadPhoto(state_.photoFolder, name);
    if (!picture.isNull()) {
        panel_.setPhoto(picture);
    }
}

void RegistrationController::fieldDoubleClicked(int index) {
    // The values are copied from the principal's column 1. Index 3 takes the surname, 7 the
    // address and 8 the phone; 6 and 11 take today's short date. Other indexes do nothing.
    const PersonGridModel& source =
        panel_.inRegistrationMode() ? *entryTable_ : trees_.details(state_.currentTable);
    switch (index) {
    case 3:
        panel_.setField(index, source.text(grid_row::kSurname, 1));
        break;
    case 7:
        panel_.setField(index, source.text(grid_row::kAddress, 1));
        break;
    case 8:
        panel_.setField(index, source.text(grid_row::kPhone, 1));
        break;
    case 6:
    case 11:
        panel_.setField(index, date_text::todayShortDate());
        break;
    default:
        break;
    }
}

// Facts are not cleared here; the panel's Clear button clears them on its own path.
void RegistrationController::clearPanel() {
    panel_.clearFields(EntryPanel::kFirstField, EntryPanel::kLastField);
    panel_.setPhoto(QImage());
}

void RegistrationController::closePanel() {
    clearPanel();
    panel_.hide();
    // The save buttons come back only when the registration screen is closed, because showScreen
    // hid them for as long as it shows.
    if (!screenVisible()) {
        surface_.setSaveButtonsVisible(true);
    }
    screen_.setButtonsVisible(true);
    panel_.setMode(EntryPanel::Mode::Closed);
}

void RegistrationController::markChanged() {
    // While the screen is open, the change is recorded against the tree; otherwise against the
    // details table.
    surface_.markTableChanged(screenVisible() ? state_.currentTree : state_.currentTable);
}

// The panel always shows the new photo, even one that failed to load. toCell also writes it to the
// clicked column, and changed marks the table as changed.
void RegistrationController::deliverPhoto(const QString& name, bool toCell, bool changed) {
    const QImage picture = loadPhoto(state_.photoFolder, name);
    panel_.setField(EntryPanel::kPhotoField, name);
    panel_.setPhoto(picture);
    if (toCell) {
        PersonGridModel& table =
            panel_.inRegistrationMode() ? *entryTable_ : trees_.details(state_.currentTable);
        const int column = state_.clickedColumn;
        table.setEditedText(kPhotoRow, column, name);
        table.setPicture(kPhotoRow, column, picture);
        table.setAlignment(kPhotoRow, column, Qt::AlignHCenter | Qt::AlignBottom);
    }
    if (changed) {
        markChanged();
    }
}

void RegistrationController::copyPanelToColumn(PersonGridModel& table, int column) {
    // Cells count as edited only where the text differs from what the table showed.
    for (int row = grid_row::kFirstField; row <= grid_row::kLastField; ++row) {
        table.setEditedText(row, column, panel_.field(fieldOfRow(row)));
    }
    panel_.putFacts(table, column);
    const QString photo = panel_.field(EntryPanel::kPhotoField);
    table.setPicture(kPhotoRow, column, loadPhoto(state_.photoFolder, photo));
    table.setAlignment(kPhotoRow, column, Qt::AlignHCenter | Qt::AlignBottom);
}

void RegistrationController::registerColumn() {
    // With panel fields 3 and 4 both empty, the panel just closes and nothing is written.
    if (panel_.field(3).isEmpty() && panel_.field(4).isEmpty()) {
        closePanel();
        return;
    }
    if (!readingsAccepted()) {
        return;
    }
    const int column = state_.clickedColumn;
    PersonGridModel& table = *entryTable_;
    const QString principal = table.text(kCodeRow, 1);
    // Column n is spouse slot n-1. For column 1, spouseCode is never needed.
    const auto spouseCode = lineage::spouseCode(principal, column - 1, state_.currentTree == 1);
    if (column >= 2 && !spouseCode) {
        services_.prompter.inform(
            surface_.dialogParent(),
            QStringLiteral("配偶者の整理番号が %1 文字を超えてしまうため、この人の配偶者は"
                           "登録できません。")
                .arg(lineage::kMaxCodeLength));
        return;
    }
    copyPanelToColumn(table, column);
    // Column 1 keeps the panel's code; a spouse column's code is overwritten just below.
    table.setText(kCodeRow, column, panel_.field(EntryPanel::kCodeField));
    if (column >= 2) {
        // The new spouse and the new person name each other in their links.
        const int slot = column - 1;
        table.setText(kCodeRow, column, *spouseCode);
        table.setText(grid_row::linkCode(1), column, principal);
        table.setText(grid_row::linkName(1), column, table.text(grid_row::kGivenName, 1));
        table.setText(grid_row::linkCode(slot), 1, table.text(kCodeRow, column));
        table.setText(grid_row::linkName(slot), 1, table.text(grid_row::kGivenName, column));
    }
    panel_.hide();
    markChanged();
    closePanel();
}

void RegistrationController::modifyColumn() {
    const int t = state_.currentTable;
    const int column = state_.clickedColumn;
    PersonGridModel& table = trees_.details(t);
    // Readings are checked before anything else, so a refusal leaves the panel and the table
    // unchanged.
    if (!readingsAccepted()) {
        return;
    }
    if (panel_.field(EntryPanel::kSurnameField).isEmpty() &&
        panel_.field(EntryPanel::kGivenNameField).isEmpty()) {
        const bool keep = services_.prompter.ask(
            surface_.dialogParent(),
            QStringLiteral("姓名が入力されていませんが、これでいいですか。\r\n"
                           "　　　クリアーを続行には     「はい」\r\n"
                           "　　　削除に変更するには   「いいえ」"),
            {}, Prompter::Default::Yes);
        // No returns with the panel still open and the table unchanged.
        if (!keep) {
            return;
        }
    }
    // A person with a code is edited in the details table, and the save writes the change. Without
    // a code, the column holds a spouse typed in fresh, who is written to the records at once.
    if (!panel_.field(EntryPanel::kCodeField).isEmpty()) {
        // Only the person's own fields change here; the links that carry a given name are
        // brought up to date by the save, wherever they stand.
        copyPanelToColumn(table, column);
        markChanged();
        closePanel();
        return;
    }
    if (!registerSpouseAtOnce(table, column)) {
        return;
    }
    closePanel();
}

bool RegistrationController::registerSpouseAtOnce(const PersonGridModel& table, int column) {
    const QString principal = table.text(kCodeRow, 1);
    // Column 1 is the principal and cannot be a spouse. An empty principal code leaves no one to
    // link the spouse to.
    if (column < 2 || principal.isEmpty()) {
        services_.prompter.inform(surface_.dialogParent(),
                                  QStringLiteral("整理番号のない人は登録できません。\r\n"
                                                 "ツリーから登録する人を選択し直してください。"));
        return false;
    }
    Records* records = trees_.records();
    if (records == nullptr) {
        return false;
    }
    RowValues fields;
    // Each grid row lands in its record column. An empty text becomes a null QVariant rather than
    // an empty string.
    for (int row = grid_row::kFirstField; row <= grid_row::kLastField; ++row) {
        const QString text = panel_.field(fieldOfRow(row));
        fields[static_cast<size_t>(*grid_row::columnOfRow(row))] =
            text.isEmpty() ? QVariant() : QVariant(text);
    }
    panel_.putFacts(fields);
    const StepName step{
        UndoController::stepLabel(QStringLiteral("配偶者登録"),
                                  fields[static_cast<size_t>(Column::Surname)].toString(),
                                  fields[static_cast<size_t>(Column::GivenName)].toString()),
        principal, principal};
    // The spouse's rows and the principal's link are written together.
    const CommandOutcome outcome = runner_.run(
        *records, step,
        [&] { registration::registerSpouse(*records, principal, column - 1, fields); },
        {.notAppliedNote = kNothingRegistered, .beforeReopening = [this] { closePanel(); }});
    // Both NotApplied and Reopened keep the panel from being closed a second time; Reopened
    // already closed it in beforeReopening.
    if (outcome == CommandOutcome::NotApplied || outcome == CommandOutcome::Reopened) {
        return false;
    }
    return true;
}

std::vector<RowValues> RegistrationController::preparedSpouses() const {
    std::vector<RowValues> spouses;
    // Only spouse columns with a code are taken, in column order; columns left blank are skipped.
    for (int column = 2; column < PersonGridModel::kColumns; ++column) {
        if (!entryTable_->text(kCodeRow, column).isEmpty()) {
            spouses.push_back(rowValuesOf(*entryTable_, column));
        }
    }
    return spouses;
}

void RegistrationController::registerAll() {
    Records* records = trees_.records();
    if (records == nullptr) {
        return;
    }
    // A parent registered above takes its own path, with renumbering and a progress dialog.
    if (placement_ == Placement::Above) {
        registerParent(*records);
        return;
    }
    const int tree = state_.currentTree;
    const PersonGridModel& entries = *entryTable_;
    const std::vector<RowValues> spouses = preparedSpouses();
    const QString code = entries.text(kCodeRow, 1);
    const StepName step{UndoController::stepLabel(QStringLiteral("新規登録"),
                                                  entries.text(grid_row::kSurname, 1),
                                                  entries.text(grid_row::kGivenName, 1)),
                        code, code};
    const CommandOutcome outcome = runner_.run(
        *records, step,
        [&] { registration::registerPersons(*records, rowValuesOf(entries, 1), spouses); },
        {.notAppliedNote = kNothingRegistered, .beforeReopening = [this] { leaveScreen(); }});
    if (outcome == CommandOutcome::NotApplied || outcome == CommandOutcome::Reopened) {
        return;
    }

    // The node reads Surname_Given/Spouse1Given/Spouse2Given. Missing spouses leave empty parts,
    // as in "Surname_Given//".
    const QString text = entries.text(grid_row::kSurname, 1) + QLatin1Char('_') +
                         entries.text(grid_row::kGivenName, 1) + QLatin1Char('/') +
                         entries.text(grid_row::kGivenName, grid_row::spouseColumn(1)) +
                         QLatin1Char('/') +
                         entries.text(grid_row::kGivenName, grid_row::spouseColumn(2));
    // The announcement showed the new person; the node reads as the screen wrote him.
    LineageTreeModel& model = trees_.tree(tree);
    // addNode returns false when a node with this code already exists; that node's text and icon
    // are replaced instead.
    if (!model.addNode(parentCode_, newCode_, text, kNewNodeIcon)) {
        model.setText(newCode_, text);
        model.setIcon(newCode_, kNewNodeIcon);
    }
    state_.currentCode = newCode_;
    state_.currentNodeText = text;
    selection_.refreshSelection();
    surface_.showTreeNode(tree, newCode_);
    // Everything prepared is in the file now: nothing is left to save.
    surface_.markTableSaved(tree);
    trees_.dropEdits();
    clearEntryTable();
    leaveScreen();
}

void RegistrationController::registerParent(Records& records) {
    const PersonGridModel& entries = *entryTable_;
    const QString top = newCode_;
    // Before the step the code names the top person; after it, the same person is the
    // parent's first child.
    const StepName step{UndoController::stepLabel(kParentCaption,
                                                  entries.text(grid_row::kSurname, 1),
                                                  entries.text(grid_row::kGivenName, 1)),
                        top, *lineage::childCode(top, 1)};
    // The optional lets the dialog be destroyed early: before any message (beforeTelling) and on
    // success before the tree is shown.
    std::optional<WorkProgressDialog> work(std::in_place, surface_.dialogParent(), kParentCaption,
                                           QStringLiteral("整理番号を付け直しています。"), false);
    // The selection follows, with the announcement, the person it was on, now the parent's
    // child.
    const CommandOutcome outcome =
        runner_.run(records, step,
                    [&] {
                        parent_registration::registerParentAbove(
                            records, top, rowValuesOf(entries, 1), preparedSpouses(), work->step());
                    },
                    {.notAppliedNote = kNothingRegistered,
                     .caption = kParentCaption,
                     .beforeTelling = [&work] { work.reset(); },
                     .beforeReopening = [this] { leaveScreen(); }});
    if (outcome == CommandOutcome::Reopened) {
        siblingAfterParent_ = false; // the family was read again; the user starts anew
    }
    if (outcome == CommandOutcome::NotApplied || outcome == CommandOutcome::Reopened) {
        return;
    }
    work.reset();
    surface_.showTreeNode(kMainTree, state_.currentCode);
    surface_.markTableSaved(kMainTree);
    trees_.dropEdits();
    clearEntryTable();
    leaveScreen();
    // std::exchange clears the flag before openSiblingScreen runs, which reads state_.currentCode
    // afresh.
    if (std::exchange(siblingAfterParent_, false)) {
        openSiblingScreen();
    }
}

// Restores everything showScreen hid or disabled, then returns the keyboard to the selected tree.
void RegistrationController::leaveScreen() {
    surface_.setToolbarVisible(true);
    screen_.hide();
    surface_.setSaveButtonsVisible(true);
    surface_.setTreesAndTablesEnabled(true);
    screen_.titleImage()->hide();
    surface_.focusSelectedTree();
}
