/*
 * Builds the candidates window: a summary line, a list of pairs with score, both codes and names
 * and the reasons, a table of every column of the selected pair side by side, and the buttons.
 * showCandidates keeps a copy of the candidates and a pointer to the graph, rebuilds the list,
 * restores the selection by the pair's two persons, and then calls showPair. Each list row stores
 * its index into that copy, which selected() reads back. The merge and distinct buttons only emit
 * requests for the selected pair. The graph must stay valid until the next showCandidates, because
 * showPair reads rows through the kept pointer.
 */
#include "ui/duplicates/duplicates_window.h"

#include "family/kanji_variants.h"
#include "store/person_columns.h"
#include "ui/shared/accessible.h"
#include "ui/shared/fonts.h"

#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QPushButton>
#include <QSplitter>
#include <QTableWidget>
#include <QTreeWidget>
#include <QVBoxLayout>
#include <utility>

namespace {

// The order must match the header labels set in the constructor.
enum ListColumn {
    ScoreColumn,
    FirstCodeColumn,
    FirstNameColumn,
    SecondCodeColumn,
    SecondNameColumn,
    ReasonsColumn
};
// Stored on column 0 only, holding the row's index into candidates_.
constexpr int kIndexRole = Qt::UserRole;

// The kanji by which one name differs from the other as another form of one character, each
// with its group's form and the list the pair came from: "髙 → 高（Unihan kSemanticVariant）".
QString variantNote(const QString& first, const QString& second) {
    // Each direction lists the characters of one name that have a variant source and occur nowhere
    // in the other name, regardless of position. A character found in the other name is skipped,
    // and a line already produced is not added again, so a repeated character yields one line.
    QStringList lines;
    for (const auto& [one, other] : {std::pair{first, second}, std::pair{second, first}}) {
        const QList<uint> others = other.toUcs4();
        for (const uint c : one.toUcs4()) {
            const std::optional<kanji_variants::Source> source = kanji_variants::sourceOf(c);
            if (!source || others.contains(c)) {
                continue;
            }
            // Two code points in one array, so that fromUcs4 can build a one-character string from
            // each.
            const char32_t forms[] = {c, kanji_variants::folded(c)};
            const QString line =
                QStringLiteral("%1 → %2（%3）")
                    .arg(QString::fromUcs4(forms, 1), QString::fromUcs4(forms + 1, 1),
                         kanji_variants::sourceName(*source));
            if (!lines.contains(line)) {
                lines.append(line);
            }
        }
    }
    return lines.join(QLatin1Char('\n'));
}

// Trimmed so that a missing surname or given name leaves no stray space; both missing gives an
// empty name.
QString nameOf(const Records::RowView& row) {
    return (row.text(Column::Surname).toString() + QLatin1Char(' ') +
            row.text(Column::GivenName).toString())
        .trimmed();
}

} // namespace

DuplicatesWindow::DuplicatesWindow(QWidget* parent) : QWidget(parent, Qt::Tool) {
    setObjectName(QStringLiteral("frmDuplicates"));
    setWindowTitle(QStringLiteral("重複の候補"));
    setFont(gothicFont(10));
    resize(900, 600);

    summary_ = new QLabel(this);
    summary_->setObjectName(QStringLiteral("Label_DuplicatesSummary"));
    summary_->setWordWrap(true);

    list_ = new QTreeWidget(this);
    list_->setObjectName(QStringLiteral("List_Duplicates"));
    list_->setRootIsDecorated(false);
    list_->setUniformRowHeights(true);
    list_->setAlternatingRowColors(true);
    list_->setHeaderLabels({QStringLiteral("点数"), QStringLiteral("整理番号"),
                            QStringLiteral("氏名"), QStringLiteral("整理番号"),
                            QStringLiteral("氏名"), QStringLiteral("理由")});
    // Columns fit their contents, and the last one, the reasons, takes the remaining width.
    list_->header()->setSectionResizeMode(QHeaderView::ResizeToContents);
    list_->header()->setStretchLastSection(true);
    accessible::describe(list_, QStringLiteral("重複の候補"),
                         QStringLiteral("同じ人が二度登録されていそうな組。選ぶと下に二人を"
                                        "並べて表示します"));
    connect(list_, &QTreeWidget::currentItemChanged, this, &DuplicatesWindow::showPair);

    sideBySide_ = new QTableWidget(this);
    sideBySide_->setObjectName(QStringLiteral("Table_DuplicatePair"));
    sideBySide_->setColumnCount(2);
    sideBySide_->setEditTriggers(QAbstractItemView::NoEditTriggers);
    sideBySide_->horizontalHeader()->setSectionResizeMode(QHeaderView::Stretch);
    accessible::describe(sideBySide_, QStringLiteral("二人の記録"),
                         QStringLiteral("すべての欄を左右に並べ、違う値を太字で示します"));

    auto* splitter = new QSplitter(Qt::Vertical, this);
    splitter->addWidget(list_);
    splitter->addWidget(sideBySide_);
    // The table gets twice the list's share of extra height.
    splitter->setStretchFactor(0, 1);
    splitter->setStretchFactor(1, 2);

    merge_ = new QPushButton(QStringLiteral("同じ人としてまとめる"), this);
    merge_->setObjectName(QStringLiteral("Command_MergePersons"));
    merge_->setToolTip(QStringLiteral("右の人を左の人にまとめます。違う値は備考に残します"));
    distinct_ = new QPushButton(QStringLiteral("別人"), this);
    distinct_->setObjectName(QStringLiteral("Command_MarkDistinct"));
    distinct_->setToolTip(QStringLiteral("二人は別人として記録し、もう候補に挙げません"));
    auto* close = new QPushButton(QStringLiteral("閉じる"), this);
    close->setObjectName(QStringLiteral("Command_CloseDuplicates"));
    connect(close, &QPushButton::clicked, this, &QWidget::close);
    // With no pair selected no signal is sent; showPair also disables both buttons then.
    connect(merge_, &QPushButton::clicked, this, [this] {
        if (const auto pair = selected()) {
            Q_EMIT mergeRequested(pair->first, pair->second);
        }
    });
    connect(distinct_, &QPushButton::clicked, this, [this] {
        if (const auto pair = selected()) {
            Q_EMIT distinctRequested(pair->first, pair->second);
        }
    });

    auto* buttons = new QHBoxLayout;
    buttons->addWidget(merge_);
    buttons->addWidget(distinct_);
    buttons->addStretch();
    buttons->addWidget(close);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(summary_);
    layout->addWidget(splitter, 1);
    layout->addLayout(buttons);
}

void DuplicatesWindow::showCandidates(const std::vector<duplicates::Candidate>& candidates,
                                      const FamilyGraph& graph) {
    // Read before clearing, since selected() looks at the old list and the old candidates_.
    const std::optional<duplicates::Candidate> before = selected();
    graph_ = &graph;
    candidates_ = candidates;
    // Without the blocker, clearing and refilling would fire currentItemChanged and run showPair
    // against a half-built list; showPair is called once at the end instead.
    const QSignalBlocker blocker(list_);
    list_->clear();
    QTreeWidgetItem* current = nullptr;
    for (size_t i = 0; i < candidates_.size(); ++i) {
        const duplicates::Candidate& candidate = candidates_[i];
        auto* item = new QTreeWidgetItem(list_);
        item->setText(ScoreColumn, QString::number(candidate.score));
        item->setTextAlignment(ScoreColumn, Qt::AlignRight | Qt::AlignVCenter);
        item->setText(FirstCodeColumn, graph.code(candidate.first).toString());
        item->setText(FirstNameColumn, nameOf(graph.row(candidate.first)));
        item->setText(SecondCodeColumn, graph.code(candidate.second).toString());
        item->setText(SecondNameColumn, nameOf(graph.row(candidate.second)));
        item->setText(ReasonsColumn, candidate.reasonText());
        item->setToolTip(ReasonsColumn, variantNote(nameOf(graph.row(candidate.first)),
                                                    nameOf(graph.row(candidate.second))));
        // Only the index is stored, so selected() copies the pair from candidates_; the index
        // holds only until candidates_ is replaced.
        item->setData(0, kIndexRole, static_cast<qulonglong>(i));
        // Matches both persons in the same order, so a pair now listed with its persons swapped is
        // not taken as the old selection.
        if (before && before->first == candidate.first && before->second == candidate.second) {
            current = item;
        }
    }
    summary_->setText(candidates_.empty()
                          ? QStringLiteral("二度登録されていそうな人は見つかりませんでした。")
                          : QStringLiteral("二度登録されていそうな組が %1 組あります。"
                                           "組を選ぶと、二人の記録を並べて表示します。")
                                .arg(candidates_.size()));
    // Falls back to the first row. With an empty list current stays null, and showPair disables
    // the buttons and empties the table.
    if (current == nullptr && list_->topLevelItemCount() > 0) {
        current = list_->topLevelItem(0);
    }
    list_->setCurrentItem(current);
    showPair();
}

std::optional<duplicates::Candidate> DuplicatesWindow::selected() const {
    const QTreeWidgetItem* item = list_->currentItem();
    if (item == nullptr) {
        return std::nullopt;
    }
    const auto index = item->data(0, kIndexRole).toULongLong();
    // An index beyond the current candidates gives no pair rather than reading out of range.
    return index < candidates_.size() ? std::optional(candidates_[index]) : std::nullopt;
}

void DuplicatesWindow::showPair() {
    const std::optional<duplicates::Candidate> pair = selected();
    merge_->setEnabled(pair.has_value());
    distinct_->setEnabled(pair.has_value());
    sideBySide_->clearContents();
    // graph_ is null until the first showCandidates.
    if (!pair || graph_ == nullptr) {
        sideBySide_->setRowCount(0);
        return;
    }
    const Records::RowView first = graph_->row(pair->first);
    const Records::RowView second = graph_->row(pair->second);
    sideBySide_->setHorizontalHeaderLabels(
        {first.text(Column::Code).toString(), second.text(Column::Code).toString()});
    // One row for each record column, in column order, named by the vertical header.
    sideBySide_->setRowCount(kColumnCount);
    QStringList names;
    for (int c = 0; c < kColumnCount; ++c) {
        const auto column = static_cast<Column>(c);
        names.append(columnName(column));
        const QString left = first.text(column).toString();
        const QString right = second.text(column).toString();
        for (int side = 0; side < 2; ++side) {
            auto* cell = new QTableWidgetItem(side == 0 ? left : right);
            // Both cells of a row are bold when their text differs; two empty values count as
            // equal.
            if (left != right) {
                QFont bold = font();
                bold.setBold(true);
                cell->setFont(bold);
            }
            sideBySide_->setItem(c, side, cell);
        }
    }
    sideBySide_->setVerticalHeaderLabels(names);
}
