#include "tree/selection.h"

#include "store/app_state.h"
#include "store/data_folder.h"
#include "store/date_text.h"
#include "store/records.h"
#include "tree/family_trees.h"

#include <QImageReader>
#include <array>
#include <utility>

const QString Selection::kPendingEditsRefusal =
    QStringLiteral("データーが変更されてます。\r\n上書きを実行しないと別のノードには移れません。");

namespace {

constexpr int kPhotoRow = PersonGridModel::kPhotoRow;
constexpr int kPersonIcon = 1;
constexpr int kSelectedIcon = 4;

constexpr std::array<std::pair<int, Column>, 7> kTextRows = {{
    {1, Column::Surname},
    {2, Column::GivenName},
    {3, Column::FormerName},
    {5, Column::Address},
    {6, Column::Phone},
    {8, Column::Remarks},
    {11, Column::Code},
}};

} // namespace

QImage loadPhoto(const QString& photoFolder, const QString& name) {
    if (name.isEmpty() || photoFolder.isEmpty()) {
        return {};
    }
    const auto found = data_folder::resolveIgnoringCase(photoFolder, name);
    if (!found) {
        return {};
    }
    QImageReader reader(data_folder::withSeparator(photoFolder) + *found);
    reader.setDecideFormatFromContent(true); // a ".jpg" may hold a bitmap and so on
    return reader.read();
}

Selection::Selection(AppState& state, FamilyTrees& trees) : state_(state), trees_(trees) {}

Selection::ClickOutcome Selection::nodeClicked(int tree, const QString& key) {
    if (state_.dataChanged == 1) {
        return ClickOutcome::Refused;
    }
    state_.currentTree = tree;
    state_.currentCode = key;
    state_.currentNodeText = trees_.tree(tree).text(key);
    if (state_.lastTreeButton == 2) {
        return ClickOutcome::Reorder;
    }
    trees_.setSelectionLine(FamilyTrees::kSelectingPrefix + state_.currentNodeText);
    refreshSelection();
    return ClickOutcome::Selected;
}

void Selection::refreshSelection() {
    if (records_ == nullptr) {
        return;
    }
    trees_.clearDetails();
    if (!records_->locateCode(state_.currentCode)) {
        return;
    }
    fillColumn(1);
    PersonGridModel& table = trees_.details(state_.currentTree);
    for (int slot = 1; slot <= 9; ++slot) {
        const QString spouse = table.text(11 + slot, 1);
        if (!spouse.isEmpty() && records_->locateCode(spouse)) {
            fillColumn(slot + 1);
        }
    }

    for (int t = 0; t < 2; ++t) {
        trees_.tree(t).setAllIcons(kPersonIcon);
    }
    LineageTreeModel& tree = trees_.tree(state_.currentTree);
    tree.setIcon(state_.currentCode, kSelectedIcon);
    trees_.setSelectionLine(
        (state_.currentTree == 1 ? FamilyTrees::kSubLinePrefix : FamilyTrees::kMainLinePrefix) +
        state_.currentNodeText);
    // Separators are written also for missing spouses: "姓 名//" for a single person.
    tree.setText(state_.currentCode, table.text(1, 1) + QLatin1Char(' ') + table.text(2, 1) +
                                         QLatin1Char('/') + table.text(2, 2) + QLatin1Char('/') +
                                         table.text(2, 3));
}

void Selection::showSubTree(const QString& spouseCode) {
    trees_.buildSubTree(spouseCode);
    refreshSelection();
}

void Selection::fillColumn(int column) {
    PersonGridModel& table = trees_.details(state_.currentTree);
    const Records& records = *records_;
    for (const auto& [row, field] : kTextRows) {
        const QVariant value = records.field(field);
        if (!value.isNull()) {
            table.setText(row, column, value.toString());
        }
    }
    for (const auto& [row, field] : {std::pair{4, Column::Birth}, std::pair{9, Column::Death}}) {
        const QVariant value = records.field(field);
        if (!value.isNull()) {
            table.setText(row, column, date_text::displayText(value));
        }
    }
    const QVariant photo = records.field(Column::PhotoFile);
    if (!photo.isNull()) {
        table.setText(kPhotoRow, column, photo.toString());
    }
    table.setAlignment(kPhotoRow, column, Qt::AlignRight | Qt::AlignBottom);
    for (int slot = 1; slot <= 9; ++slot) {
        const QVariant code = records.field(spouseCodeColumn(slot));
        if (!code.isNull()) {
            table.setText(11 + slot, column, code.toString());
        }
        const QVariant name = records.field(spouseNameColumn(slot));
        if (!name.isNull()) {
            table.setText(20 + slot, column, name.toString());
        }
    }
    state_.lastSurname = table.text(1, column);
    table.setPicture(kPhotoRow, column, QImage());

    const QString photoName = table.text(kPhotoRow, column);
    if (!photoName.isEmpty()) {
        state_.imageName = photoName;
        const QImage picture = loadPhoto(state_.photoFolder, photoName);
        if (!picture.isNull()) {
            table.setPicture(kPhotoRow, column, picture);
            table.setAlignment(kPhotoRow, column, Qt::AlignHCenter | Qt::AlignBottom);
        }
    }
}
