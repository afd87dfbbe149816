#include "ui/commands/registration_controller.h"

#include "store/app_state.h"
#include "store/date_text.h"
#include "store/lineage_codes.h"
#include "store/records.h"
#include "store/store_error.h"
#include "tree/family_trees.h"
#include "tree/new_codes.h"
#include "tree/row_writing.h"
#include "tree/selection.h"
#include "ui/commands/entry_panel.h"
#include "ui/commands/registration_screen.h"
#include "ui/commands/workspace_surface.h"
#include "ui/shared/prompter.h"
#include "ui/shared/twips.h"

#include <QLineEdit>
#include <QPushButton>

namespace {

constexpr int kPhotoRow = PersonGridModel::kPhotoRow;
constexpr int kFamilyCellRow = PersonGridModel::kFamilyCellRow;
constexpr int kCodeRow = PersonGridModel::kCodeRow;
constexpr int kPhotoField = 9; // field box of row 7
constexpr int kNewNodeIcon = 4;

// Field box r + 2 holds row r.
constexpr int fieldOfRow(int row) {
    return row + 2;
}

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

// Copies rows 1 to 29 (not the family-tree row) of one column to another table's column.
void copyColumn(const PersonGridModel& from, int fromColumn, PersonGridModel& to, int toColumn) {
    for (int row = 1; row < PersonGridModel::kRows; ++row) {
        if (row != kFamilyCellRow) {
            to.setText(row, toColumn, from.text(row, fromColumn));
        }
    }
}

} // namespace

RegistrationController::RegistrationController(AppState& state, UiServices services,
                                               FamilyTrees& trees, Selection& selection,
                                               WorkspaceSurface& surface,
                                               RegistrationScreen& screen, EntryPanel& panel,
                                               QObject* parent)
    : QObject(parent), state_(state), services_(services), trees_(trees), selection_(selection),
      surface_(surface), screen_(screen), panel_(panel), entryTable_(new PersonGridModel(this)) {
    screen_.setGridModel(entryTable_);
    connect(&screen_, &RegistrationScreen::cellDoubleClicked, this,
            &RegistrationController::entryTableDoubleClicked);
    connect(&screen_, &RegistrationScreen::registerClicked, this,
            &RegistrationController::registerAll);
    connect(&screen_, &RegistrationScreen::backClicked, this, [this] {
        panel_.clearFields(EntryPanel::kFirstField, EntryPanel::kLastField);
        clearEntryTable();
        leaveScreen();
    });
    connect(&screen_, &RegistrationScreen::helpRequested, this, [this] { surface_.openHelp(5); });
    connect(&panel_, &EntryPanel::buttonClicked, this, &RegistrationController::panelButtonClicked);
    connect(&panel_, &EntryPanel::fieldDoubleClicked, this,
            &RegistrationController::fieldDoubleClicked);
}

void RegistrationController::setUpEntryTable() {
    PersonGridModel& table = *entryTable_;
    for (int row = 0; row < PersonGridModel::kRows; ++row) {
        table.setBackground(row, 0, grid_colours::kHeaderOrange);
    }
    const QStringList& headers = entryRowHeaders();
    for (int row = 0; row < headers.size(); ++row) {
        table.setText(row, 0, headers[row]);
    }
    table.setText(21, 0, QStringLiteral("　配偶者名"));
    table.setText(0, 1, QStringLiteral("　　当事者"));
    for (int column = 2; column <= 9; ++column) {
        table.setText(0, column, QStringLiteral("　　配偶者%1").arg(column - 1));
    }
    table.setText(0, 10, QStringLiteral("　配偶者9"));
    for (int row = 26; row <= 29; ++row) {
        for (int column = 1; column < PersonGridModel::kColumns; ++column) {
            table.setForeground(row, column, grid_colours::kRed);
        }
    }
}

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
    const int children =
        static_cast<int>(trees_.tree(state_.currentTree).childKeys(state_.currentCode).size());
    const auto code = newChildCode(state_.currentCode, children, *records);
    if (!code) {
        services_.prompter.inform(surface_.dialogParent(),
                                  QStringLiteral("[%1] の下には、これ以上登録できません。\r\n"
                                                 "一人の下に登録できるのは %2 人までです。")
                                      .arg(state_.currentNodeText)
                                      .arg(lineage::kMaxChildren));
        return;
    }
    clearEntryTable();
    surface_.setSelectedNodeText(state_.currentNodeText + QStringLiteral("に新規登録"));
    parentCode_ = state_.currentCode;
    newCode_ = *code;
    screen_.setParentName(state_.currentNodeText);
    surface_.setToolbarVisible(false);
    trees_.clearDetails();
    screen_.show();
    screen_.raise();
    surface_.setSaveButtonsVisible(false);
    entryTable_->setText(kCodeRow, 1, newCode_);
    surface_.setTreesAndTablesEnabled(false);
    screen_.titleImage()->show();
}

void RegistrationController::entryTableDoubleClicked(int row, int column) {
    state_.clickedColumn = column;
    state_.clickedRow = row;
    if (row <= 9) {
        const QPoint at = screen_.pos() + QPoint(toPixels(2000), toPixels(1000));
        panel_.move(at);
        screen_.registerButton()->hide();
        screen_.backButton()->hide();
        panel_.setMode(EntryPanel::Mode::Registration);
        for (int r = 1; r <= 9; ++r) {
            panel_.setField(fieldOfRow(r), entryTable_->text(r, column));
        }
        panel_.setField(EntryPanel::kCodeField, entryTable_->text(kCodeRow, column));
        loadPanelPhoto(entryTable_->text(kPhotoRow, column));
        panel_.setCaption(entryTable_->text(0, column));
        panel_.show();
        panel_.raise();
        focusField(1);
    }
    focusField(row);
}

void RegistrationController::openForModification(int column, int row) {
    PersonGridModel& table = trees_.details(state_.currentTable);
    surface_.setSaveButtonsVisible(false);
    clearEntryTable();
    panel_.setMode(EntryPanel::Mode::Modification);
    for (int r = 1; r <= 9; ++r) {
        panel_.setField(fieldOfRow(r), table.text(r, column));
    }
    panel_.setField(EntryPanel::kCodeField, table.text(kCodeRow, column));
    loadPanelPhoto(table.text(kPhotoRow, column));
    panel_.setCaption(table.text(0, column));
    panel_.show();
    panel_.raise();
    focusField(row);
}

void RegistrationController::focusField(int row) {
    if (QLineEdit* box = panel_.fieldBox(fieldOfRow(row)); box != nullptr && box->isVisible()) {
        box->setFocus();
    }
}

void RegistrationController::loadPanelPhoto(const QString& name) {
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
    const PersonGridModel& source =
        panel_.inRegistrationMode() ? *entryTable_ : trees_.details(state_.currentTable);
    switch (index) {
    case 3:
        panel_.setField(index, source.text(1, 1));
        break;
    case 7:
        panel_.setField(index, source.text(5, 1));
        break;
    case 8:
        panel_.setField(index, source.text(6, 1));
        break;
    case 6:
    case 11:
        panel_.setField(index, date_text::todayShortDate());
        break;
    default:
        break;
    }
}

void RegistrationController::panelButtonClicked(int index) {
    switch (index) {
    case EntryPanel::Clear:
        panel_.clearFields(EntryPanel::kFirstField, EntryPanel::kLastField - 1);
        panel_.setPhoto(QImage());
        break;
    case EntryPanel::Back:
        closePanel();
        break;
    case EntryPanel::Register:
        registerColumn();
        break;
    case EntryPanel::Modify:
        modifyColumn();
        break;
    case EntryPanel::DeleteData:
        Q_EMIT deleteRequested();
        break;
    default:
        break;
    }
}

void RegistrationController::clearPanel() {
    panel_.clearFields(EntryPanel::kFirstField, EntryPanel::kLastField);
    panel_.setPhoto(QImage());
}

void RegistrationController::closePanel() {
    clearPanel();
    panel_.hide();
    if (!screenVisible()) {
        surface_.setSaveButtonsVisible(true);
    }
    screen_.registerButton()->show();
    screen_.backButton()->show();
    panel_.button(EntryPanel::Register)->hide();
    panel_.button(EntryPanel::Modify)->hide();
    panel_.button(EntryPanel::DeleteData)->hide();
}

void RegistrationController::markChanged() {
    surface_.markTableChanged(screenVisible() ? state_.currentTree : state_.currentTable);
    state_.dataChanged = 1;
}

void RegistrationController::copyPanelToColumn(PersonGridModel& table, int column) {
    for (int row = 1; row <= 9; ++row) {
        table.setText(row, column, panel_.field(fieldOfRow(row)));
    }
    table.setText(kCodeRow, column, panel_.field(EntryPanel::kCodeField));
    const QString photo = panel_.field(kPhotoField);
    table.setPicture(kPhotoRow, column, loadPhoto(state_.photoFolder, photo));
    table.setText(kPhotoRow, column, photo);
    table.setAlignment(kPhotoRow, column, Qt::AlignHCenter | Qt::AlignBottom);
}

void RegistrationController::registerColumn() {
    if (panel_.field(3).isEmpty() && panel_.field(4).isEmpty()) {
        closePanel();
        return;
    }
    const int column = state_.clickedColumn;
    PersonGridModel& table = *entryTable_;
    copyPanelToColumn(table, column);
    if (column >= 2) {
        const QString principal = table.text(kCodeRow, 1);
        const auto code = lineage::spouseCode(principal, column - 1, state_.currentTree == 1);
        table.setText(kCodeRow, column, code.value_or(QString()));
        table.setText(12, column, principal);
        table.setText(21, column, table.text(2, 1));
        table.setText(column + 10, 1, table.text(kCodeRow, column));
        table.setText(column + 19, 1, table.text(2, column));
    }
    panel_.hide();
    markChanged();
    closePanel();
}

void RegistrationController::modifyColumn() {
    const int t = state_.currentTable;
    const int column = state_.clickedColumn;
    PersonGridModel& table = trees_.details(t);
    if (panel_.field(3).isEmpty() && panel_.field(4).isEmpty()) {
        const bool keep = services_.prompter.ask(
            surface_.dialogParent(),
            QStringLiteral("姓名が入力されていませんが、これでいいですか。\r\n"
                           "　　　クリアーを続行には     「はい」\r\n"
                           "　　　削除に変更するには   「いいえ」"));
        if (!keep) {
            return;
        }
    }
    if (!panel_.field(EntryPanel::kCodeField).isEmpty()) {
        copyPanelToColumn(table, column);
        if (column == 1) {
            for (int spouse = 2; spouse < PersonGridModel::kColumns; ++spouse) {
                if (!table.text(kCodeRow, spouse).isEmpty()) {
                    table.setText(21, spouse, table.text(2, 1));
                }
            }
        } else {
            table.setText(12, column, table.text(kCodeRow, 1));
            table.setText(21, column, table.text(2, 1));
            table.setText(column + 19, 1, panel_.field(4));
        }
        markChanged();
        closePanel();
        return;
    }
    if (!registerSpouseAtOnce(table, column)) {
        return;
    }
    surface_.setSaveButtonsVisible(true);
    markChanged();
    closePanel();
}

bool RegistrationController::registerSpouseAtOnce(PersonGridModel& table, int column) {
    const QString principal = table.text(kCodeRow, 1);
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
    const bool subLineage = state_.currentTable == 1;
    const QString spouse = *lineage::spouseCode(principal, column - 1, subLineage);

    // The buffer columns of the registration table: placeholders first (main lineage only),
    // the spouse last.
    clearEntryTable();
    PersonGridModel& buffer = *entryTable_;
    int spouseColumn = 1;
    if (!subLineage) {
        const QString family = lineage::familyPrefix(spouse);
        buffer.setText(1, 1, QStringLiteral("先々代"));
        buffer.setText(kCodeRow, 1, family + QStringLiteral("_01"));
        buffer.setText(1, 2, QStringLiteral("先代"));
        buffer.setText(kCodeRow, 2, family + QStringLiteral("_0101"));
        spouseColumn = 3;
    }
    for (int row = 1; row <= 9; ++row) {
        buffer.setText(row, spouseColumn, panel_.field(fieldOfRow(row)));
    }
    buffer.setText(kCodeRow, spouseColumn, spouse);
    buffer.setText(12, spouseColumn, principal);
    buffer.setText(21, spouseColumn, table.text(2, 1));

    try {
        // A row that already holds one of these codes is reused, never doubled.
        Records::Transaction transaction(*records);
        for (int c = 1; c <= spouseColumn; ++c) {
            if (!records->locateCode(buffer.text(kCodeRow, c))) {
                records->addNew();
            }
            writeColumnToRow(buffer, c, *records);
        }
        transaction.commit();
    } catch (const StoreError& error) {
        services_.prompter.inform(surface_.dialogParent(), error.message());
        clearEntryTable();
        return false;
    }
    panel_.setField(EntryPanel::kCodeField, spouse);
    table.setText(column + 10, 1, spouse);
    table.setText(column + 19, 1, panel_.field(4));
    copyColumn(buffer, spouseColumn, table, column);
    clearEntryTable();
    return true;
}

void RegistrationController::registerAll() {
    Records* records = trees_.records();
    if (records == nullptr) {
        return;
    }
    const int tree = state_.currentTree;
    PersonGridModel& details = trees_.details(tree);
    const PersonGridModel& entries = *entryTable_;

    // Every code this registration creates, in writing order, with its column (0: a
    // placeholder row holding only a code and a surname).
    struct NewRow {
        int column;
        QString code;
        QString surname;
    };
    std::vector<NewRow> rows;
    for (int column = 1; column < PersonGridModel::kColumns; ++column) {
        const QString code = entries.text(kCodeRow, column);
        if (code.isEmpty()) {
            continue;
        }
        rows.push_back({column, code, QString()});
        if (column >= 2 && tree == 0) {
            const QString family = lineage::familyPrefix(code);
            rows.push_back({0, family + QStringLiteral("_01"), QStringLiteral("先々代")});
            rows.push_back({0, family + QStringLiteral("_0101"), QStringLiteral("先代")});
        }
    }
    for (const NewRow& row : rows) {
        if (records->locateCode(row.code)) {
            services_.prompter.inform(
                surface_.dialogParent(),
                QStringLiteral("整理番号 [ %1 ] はすでに使われているため、登録できません。")
                    .arg(row.code));
            return;
        }
    }

    trees_.clearDetails();
    for (int column = 1; column < PersonGridModel::kColumns; ++column) {
        copyColumn(entries, column, details, column);
    }
    try {
        Records::Transaction transaction(*records);
        for (const NewRow& row : rows) {
            records->addNew();
            if (row.column > 0) {
                writeColumnToRow(details, row.column, *records);
            } else {
                records->setField(Column::Code, row.code);
                records->setField(Column::Surname, row.surname);
                records->update();
            }
        }
        transaction.commit();
    } catch (const StoreError& error) {
        services_.prompter.inform(surface_.dialogParent(), error.message());
        trees_.clearDetails();
        return;
    }

    const QString text = details.text(1, 1) + QLatin1Char('_') + details.text(2, 1) +
                         QLatin1Char('/') + details.text(2, 2) + QLatin1Char('/') +
                         details.text(2, 3);
    trees_.tree(tree).addNode(parentCode_, newCode_, text, kNewNodeIcon);
    surface_.showTreeNode(tree, newCode_);
    state_.currentCode = newCode_;
    selection_.refreshSelection();
    leaveScreen();
}

void RegistrationController::leaveScreen() {
    surface_.setToolbarVisible(true);
    screen_.hide();
    surface_.setSaveButtonsVisible(true);
    surface_.setTreesAndTablesEnabled(true);
    screen_.titleImage()->hide();
}
