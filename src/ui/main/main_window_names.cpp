// Names and descriptions of the main window's own controls for screen readers; the panels
// name theirs.
#include "ui/main/lineage_tree_view.h"
#include "ui/main/main_window.h"
#include "ui/shared/accessible.h"
#include "ui/shared/double_click_box.h"
#include "ui/shared/person_grid_view.h"

#include <QLabel>
#include <QLineEdit>
#include <QListView>
#include <QPushButton>

// Each pass names one lineage's tree, table, save button, name box and number box, building the
// text from that lineage's label. The splitter and the list are named once, after the loop.
void MainWindow::nameControls() {
    // Entries 0 and 1 pair with entries 0 and 1 of treeViews_, tables_, saveButtons_,
    // selectedNodeBoxes_ and codeBoxes_, so each control is named for its own lineage.
    const std::array<QString, 2> lineage = {QStringLiteral("主系統"), QStringLiteral("従系統")};
    for (size_t k = 0; k < 2; ++k) {
        accessible::describe(treeViews_[k], lineage[k] + QStringLiteral("のツリー"),
                             QStringLiteral("%1の家系図。人をクリックすると右の表に表示します。"
                                            "右クリックで兄弟の並び換え。")
                                 .arg(lineage[k]));
        accessible::describe(tables_[k], lineage[k] + QStringLiteral("の表"),
                             QStringLiteral("選択した人と配偶者の%1の表。"
                                            "ダブルクリックで変更します。")
                                 .arg(lineage[k]));
        // The save button gets a name but no description.
        accessible::name(saveButtons_[k], lineage[k] + QStringLiteral("の表を上書登録"));
        accessible::describe(
            selectedNodeBoxes_[k], QStringLiteral("選択した人"),
            QStringLiteral("選択した人の氏名。ダブルクリックで整理番号を表示します。"));
        accessible::describe(codeBoxes_[k], QStringLiteral("整理番号"),
                             QStringLiteral("選択した人の整理番号"));
    }
    accessible::describe(splitter_, QStringLiteral("ツリーと表の境界"),
                         QStringLiteral("左右にドラッグしてツリーの幅を変えます"));
    accessible::describe(listView_, QStringLiteral("一覧"), QStringLiteral("一覧表示"));
}
