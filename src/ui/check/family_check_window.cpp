/*
 * Builds the check window and fills its list from family_check findings. showFindings rebuilds the
 * list on every call and restores the scroll position. It writes a count of problems and warnings
 * into the summary. It shows only those repair buttons whose kRepairButtons entry mends a kind
 * found among the findings. Each row carries its finding's person id and code in item data, and
 * activating the row sends them out with personChosen. Each repair button sends its Repair out
 * through repairRequested.
 */
#include "ui/check/family_check_window.h"

#include "ui/shared/accessible.h"
#include "ui/shared/fonts.h"
#include "ui/shared/theme_text.h"

#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QPushButton>
#include <QScrollBar>
#include <QTreeWidget>
#include <QVBoxLayout>
#include <algorithm>
#include <set>
#include <vector>

namespace {

using family_check::FindingKind;
using Repair = FamilyCheckWindow::Repair;

// Column indices of the list, in the order of the header labels set in the constructor.
enum ListColumn { SeverityColumn, CodeColumn, NameColumn, DescriptionColumn };
// Both roles are stored on column 0 of each row, and the itemActivated handler reads them back
// from there.
constexpr int kPersonRole = Qt::UserRole;
constexpr int kCodeRole = Qt::UserRole + 1;

// A repair button: the Repair it emits, the finding kinds whose presence makes it visible, its
// object name, and its label.
struct RepairButton {
    Repair repair;
    std::vector<FindingKind> mends;
    const char* objectName;
    const char* text;
};

// The order here is the order of the buttons to the left of 閉じる. MendKoseki becomes visible when
// any of its three koseki kinds is present.
const RepairButton kRepairButtons[] = {
    {Repair::StripMarkers,
     {FindingKind::ReorderMarker},
     "Command_StripMarkers",
     "並び換えの跡を直す"},
    {Repair::RestorePlaceholders,
     {FindingKind::MissingPlaceholder},
     "Command_RestorePlaceholders",
     "先代・先々代の行を補う"},
    {Repair::CompleteLinks,
     {FindingKind::OneWayLink},
     "Command_CompleteLinks",
     "配偶者のつながりを直す"},
    {Repair::MendKoseki,
     {FindingKind::KosekiEntryOfMissingPerson, FindingKind::KosekiMissingDocument,
      FindingKind::KosekiMissingLink},
     "Command_MendKoseki",
     "戸籍の記載を直す"},
};

} // namespace

// Qt::Tool makes this a tool window that belongs to its parent rather than a separate top-level
// window.
FamilyCheckWindow::FamilyCheckWindow(QWidget* parent) : QWidget(parent, Qt::Tool) {
    setObjectName(QStringLiteral("frmFamilyCheck"));
    setWindowTitle(QStringLiteral("家系チェック"));
    setFont(gothicFont(10));
    resize(820, 460);

    summary_ = new QLabel(this);
    summary_->setObjectName(QStringLiteral("Label_CheckSummary"));
    summary_->setWordWrap(true);

    list_ = new QTreeWidget(this);
    list_->setObjectName(QStringLiteral("List_Findings"));
    list_->setRootIsDecorated(false);
    list_->setUniformRowHeights(true);
    list_->setAlternatingRowColors(true);
    list_->setHeaderLabels({QStringLiteral("種類"), QStringLiteral("整理番号"),
                            QStringLiteral("氏名"), QStringLiteral("内容")});
    // Columns size to their contents, and the last one, 内容, takes the remaining width.
    list_->header()->setSectionResizeMode(QHeaderView::ResizeToContents);
    list_->header()->setStretchLastSection(true);
    accessible::describe(list_, QStringLiteral("見つかった問題"),
                         QStringLiteral("行をダブルクリックするか Enter を押すと、その人を"
                                        "家系図で選択します"));
    // itemActivated fires on a double-click and on Enter. The person id is read back with
    // toLongLong, and the code as a string.
    connect(list_, &QTreeWidget::itemActivated, this, [this](QTreeWidgetItem* item) {
        Q_EMIT personChosen(item->data(0, kPersonRole).toLongLong(),
                            item->data(0, kCodeRole).toString());
    });

    auto* hint =
        new QLabel(QStringLiteral("行をダブルクリックすると、その人を家系図で選択します。"), this);
    hint->setObjectName(QStringLiteral("Label_CheckHint"));

    auto* buttons = new QHBoxLayout;
    for (const RepairButton& entry : kRepairButtons) {
        auto* button = new QPushButton(QString::fromUtf8(entry.text), this);
        button->setObjectName(QString::fromLatin1(entry.objectName));
        // Hidden until showFindings finds a kind that this button mends.
        button->hide();
        // A named local lets the lambda capture the Repair by value.
        const Repair repair = entry.repair;
        connect(button, &QPushButton::clicked, this,
                [this, repair] { Q_EMIT repairRequested(repair); });
        buttons->addWidget(button);
        // repairButtons_ keeps the order of kRepairButtons; showFindings walks it to set each
        // button's visibility.
        repairButtons_.emplace_back(repair, button);
    }
    buttons->addStretch();
    auto* close = new QPushButton(QStringLiteral("閉じる"), this);
    close->setObjectName(QStringLiteral("Command_CloseCheck"));
    connect(close, &QPushButton::clicked, this, &QWidget::close);
    buttons->addWidget(close);

    auto* layout = new QVBoxLayout(this);
    layout->addWidget(summary_);
    // Stretch factor 1 gives all extra height to the list.
    layout->addWidget(list_, 1);
    layout->addWidget(hint);
    layout->addLayout(buttons);
}

// A linear search over the table; a Repair with no entry gives an empty string.
QString FamilyCheckWindow::buttonText(Repair repair) {
    for (const RepairButton& entry : kRepairButtons) {
        if (entry.repair == repair) {
            return QString::fromUtf8(entry.text);
        }
    }
    return {};
}

void FamilyCheckWindow::showFindings(const std::vector<family_check::Finding>& findings,
                                     const FamilyGraph& graph) {
    // The list keeps its place, as far as the findings allow, when it is filled again after
    // a repair or an undo.
    const int scrolled = list_->verticalScrollBar()->value();
    list_->clear();
    int problems = 0;
    std::set<FindingKind> kinds;
    QList<QTreeWidgetItem*> items;
    items.reserve(static_cast<qsizetype>(findings.size()));
    // One row per finding, in the given order. The items are collected first and then added in a
    // single addTopLevelItems call.
    for (const family_check::Finding& finding : findings) {
        const bool problem = finding.severity == family_check::Severity::Problem;
        problems += problem ? 1 : 0;
        kinds.insert(finding.kind);
        // A finding with person 0 has no row in the graph, so its own name is shown. Otherwise the
        // name is taken from the graph.
        auto* item = new QTreeWidgetItem(
            {problem ? QStringLiteral("問題") : QStringLiteral("注意"), finding.code,
             finding.person == 0 ? finding.name : family_check::personName(graph, finding.person),
             finding.description});
        item->setData(0, kPersonRole, finding.person);
        item->setData(0, kCodeRole, finding.code);
        item->setToolTip(DescriptionColumn, finding.description);
        if (problem) {
            // Only problems are coloured red in the 種類 column, with the shade chosen for the
            // current theme.
            item->setForeground(SeverityColumn, theme_text::darkTheme() ? theme_text::kRedOnDark
                                                                        : theme_text::kRedOnLight);
        }
        items.append(item);
    }
    list_->addTopLevelItems(items);
    if (!items.isEmpty()) {
        // The first row becomes current, so keyboard activation has a row to act on at once.
        list_->setCurrentItem(items.first());
    }
    // setValue clamps to the new range. For example, 300 on a list whose range is now 0 to 120
    // ends at 120.
    list_->verticalScrollBar()->setValue(scrolled);

    // Every finding that is not a Problem counts as a warning. With 5 findings and 2 problems, the
    // summary is 「問題 2 件、注意 3 件が見つかりました。」 plus the note about warnings. With 3 problems alone it
    // is 「問題 3 件が見つかりました。」. With no findings it is 問題は見つかりませんでした。
    const int warnings = static_cast<int>(findings.size()) - problems;
    QString summary = findings.empty() ? QStringLiteral("問題は見つかりませんでした。")
                                       : QStringLiteral("問題 %1 件").arg(problems);
    if (warnings > 0) {
        summary += QStringLiteral("、注意 %1 件").arg(warnings);
    }
    if (!findings.empty()) {
        summary += QStringLiteral("が見つかりました。");
    }
    if (warnings > 0) {
        summary += QStringLiteral("注意は、確かめて正しければそのままでかまいません。");
    }
    summary_->setText(summary);
    // Visibility is set anew on every call, so a button disappears once none of its kinds remain,
    // for example after its repair has run.
    for (const auto& [shownRepair, button] : repairButtons_) {
        const auto repair = shownRepair; // a lambda may not capture a structured binding
        // Every button was made from kRepairButtons, so this search always finds its entry.
        const auto entry =
            std::find_if(std::begin(kRepairButtons), std::end(kRepairButtons),
                         [repair](const RepairButton& e) { return e.repair == repair; });
        button->setVisible(
            std::any_of(entry->mends.begin(), entry->mends.end(),
                        [&kinds](FindingKind kind) { return kinds.contains(kind); }));
    }
}
