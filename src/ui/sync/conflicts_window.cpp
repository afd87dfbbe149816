/*
 * Builds the 「食い違い」 window: a summary, a list with one row per conflict, and, below a splitter, a
 * detail pane with the base, both values side by side with their buttons, a note and a box for a
 * typed value. showLines replaces lines_ and rebuilds the list. Each list row keeps only its
 * conflict's number, and selected() finds the Line by that number. The detail pane and all three
 * buttons therefore read from lines_. The buttons only emit decided with the number and a value.
 */
#include "ui/sync/conflicts_window.h"

#include "ui/shared/accessible.h"
#include "ui/shared/fonts.h"

#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSplitter>
#include <QTreeWidget>
#include <QVBoxLayout>

namespace {

// The conflict's number is kept in column 0 of its row under this role.
constexpr int kNumberRole = Qt::UserRole;

QLabel* valueLabel(QWidget* parent, const QString& name) {
    auto* label = new QLabel(parent);
    label->setObjectName(name);
    label->setWordWrap(true);
    label->setTextInteractionFlags(Qt::TextSelectableByMouse);
    label->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    label->setMinimumHeight(48);
    QFont font = label->font();
    font.setPointSizeF(font.pointSizeF() * 1.3);
    label->setFont(font);
    return label;
}

// Changes made before the user gave a name carry none; the list and the line below it say so alike.
QString authorShown(const ConflictsWindow::Line& line) {
    return line.author.isEmpty() ? QStringLiteral("名前なし") : line.author;
}

} // namespace

// The Qt::Tool flag keeps the window above its parent as a tool window.
ConflictsWindow::ConflictsWindow(QWidget* parent) : QWidget(parent, Qt::Tool) {
    setObjectName(QStringLiteral("frmConflicts"));
    setWindowTitle(QStringLiteral("食い違い"));
    setFont(gothicFont(10));
    resize(960, 620);

    summary_ = new QLabel(this);
    summary_->setObjectName(QStringLiteral("Label_ConflictsSummary"));
    summary_->setWordWrap(true);

    list_ = new QTreeWidget(this);
    list_->setObjectName(QStringLiteral("List_Conflicts"));
    list_->setRootIsDecorated(false);
    list_->setUniformRowHeights(true);
    list_->setAlternatingRowColors(true);
    list_->setHeaderLabels({QStringLiteral("人物"), QStringLiteral("項目"),
                            QStringLiteral("元の値"), QStringLiteral("こちら"),
                            QStringLiteral("あちら"), QStringLiteral("変更した人"),
                            QStringLiteral("日時")});
    // Every column fits its contents; the last one also takes the remaining width.
    list_->header()->setSectionResizeMode(QHeaderView::ResizeToContents);
    list_->header()->setStretchLastSection(true);
    accessible::describe(list_, QStringLiteral("食い違いの一覧"),
                         QStringLiteral("二つの写しで違う値になった項目。選ぶと下に両方の値を"
                                        "並べて表示します"));
    // Every change of the current row redraws the detail pane and the buttons.
    connect(list_, &QTreeWidget::currentItemChanged, this, &ConflictsWindow::showSelected);

    auto* detail = new QWidget(this);
    base_ = new QLabel(detail);
    base_->setObjectName(QStringLiteral("Label_ConflictBase"));
    base_->setWordWrap(true);
    base_->setTextInteractionFlags(Qt::TextSelectableByMouse);
    base_->setAccessibleName(QStringLiteral("食い違う前の値"));

    auto* oursBox = new QGroupBox(QStringLiteral("こちら（この家系図）"), detail);
    ours_ = valueLabel(oursBox, QStringLiteral("Label_ConflictOurs"));
    keepOurs_ = new QPushButton(QStringLiteral("こちらを残す"), oursBox);
    keepOurs_->setObjectName(QStringLiteral("Command_KeepOurs"));
    keepOurs_->setToolTip(QStringLiteral("この家系図の値のままにします"));
    auto* oursLayout = new QVBoxLayout(oursBox);
    oursLayout->addWidget(ours_, 1);
    oursLayout->addWidget(keepOurs_, 0, Qt::AlignRight);

    auto* theirsBox = new QGroupBox(QStringLiteral("あちら（取り込んだ変更）"), detail);
    theirs_ = valueLabel(theirsBox, QStringLiteral("Label_ConflictTheirs"));
    takeTheirs_ = new QPushButton(QStringLiteral("あちらにする"), theirsBox);
    takeTheirs_->setObjectName(QStringLiteral("Command_TakeTheirs"));
    takeTheirs_->setToolTip(QStringLiteral("取り込んだ変更の値に書き換えます"));
    auto* theirsLayout = new QVBoxLayout(theirsBox);
    theirsLayout->addWidget(theirs_, 1);
    theirsLayout->addWidget(takeTheirs_, 0, Qt::AlignRight);

    note_ = new QLabel(detail);
    note_->setObjectName(QStringLiteral("Label_ConflictNote"));
    note_->setWordWrap(true);

    typed_ = new QLineEdit(detail);
    typed_->setObjectName(QStringLiteral("Text_ConflictValue"));
    accessible::name(typed_, QStringLiteral("どちらでもない値"));
    takeTyped_ = new QPushButton(QStringLiteral("この値にする"), detail);
    takeTyped_->setObjectName(QStringLiteral("Command_TakeTyped"));
    takeTyped_->setToolTip(QStringLiteral("入力した値に書き換えます"));
    auto* typedRow = new QHBoxLayout;
    typedRow->addWidget(new QLabel(QStringLiteral("別の値:"), detail));
    typedRow->addWidget(typed_, 1);
    typedRow->addWidget(takeTyped_);

    auto* sides = new QHBoxLayout;
    sides->addWidget(oursBox, 1);
    sides->addWidget(theirsBox, 1);
    auto* detailLayout = new QVBoxLayout(detail);
    detailLayout->setContentsMargins(0, 0, 0, 0);
    detailLayout->addWidget(base_);
    detailLayout->addLayout(sides, 1);
    detailLayout->addWidget(note_);
    detailLayout->addLayout(typedRow);

    auto* splitter = new QSplitter(Qt::Vertical, this);
    splitter->addWidget(list_);
    splitter->addWidget(detail);
    splitter->setStretchFactor(0, 1);
    splitter->setStretchFactor(1, 1);
    splitter->setChildrenCollapsible(false);

    auto* layout = new QVBoxLayout(this);
    layout->addWidget(summary_);
    layout->addWidget(splitter, 1);

    connect(keepOurs_, &QPushButton::clicked, this, [this] {
        if (const Line* line = selected()) {
            // oursValue may hold no value; it is passed on that way.
            Q_EMIT decided(line->number, line->oursValue);
        }
    });
    connect(takeTheirs_, &QPushButton::clicked, this, [this] {
        if (const Line* line = selected()) {
            Q_EMIT decided(line->number, line->theirsValue);
        }
    });
    connect(takeTyped_, &QPushButton::clicked, this, [this] {
        if (const Line* line = selected()) {
            // An empty box clears the value, as an emptied cell of the tables does.
            const QString text = typed_->text();
            Q_EMIT decided(line->number,
                           text.isEmpty() ? std::nullopt : std::optional<QString>(text));
        }
    });
    // Enter in the box clicks the button, which does nothing while that button is disabled.
    connect(typed_, &QLineEdit::returnPressed, takeTyped_, &QPushButton::click);
    // With no lines yet, this blanks the detail pane and disables every button.
    showSelected();
}

void ConflictsWindow::showLines(std::vector<Line> lines) {
    // The selected number is taken before the move, because the pointer points into the old
    // lines_.
    const Line* before = selected();
    // 0 stands for no selection.
    const qint64 kept = before != nullptr ? before->number : 0;
    lines_ = std::move(lines);
    summary_->setText(lines_.empty()
                          ? QStringLiteral("決まっていない食い違いはありません。")
                          : QStringLiteral("決まっていない食い違いが %1 件あります。一つずつ選び、"
                                           "どちらの値にするか決めてください。")
                                .arg(lines_.size()));
    // Blocking signals keeps clear and setCurrentItem from redrawing the detail while the list is
    // half built; showSelected runs once at the end.
    const QSignalBlocker quiet(list_);
    list_->clear();
    QTreeWidgetItem* current = nullptr;
    for (const Line& line : lines_) {
        auto* item = new QTreeWidgetItem(list_, {line.person, line.column, line.base, line.ours,
                                                 line.theirs, authorShown(line), line.time});
        item->setData(0, kNumberRole, line.number);
        // The first row is chosen unless the kept number turns up. With numbers 3, 5 and 7 and 5
        // kept, current is 3 and then 5.
        if (line.number == kept || current == nullptr) {
            current = item;
        }
    }
    // An empty list gives a null current item, which leaves the detail pane blank.
    list_->setCurrentItem(current);
    showSelected();
}

const ConflictsWindow::Line* ConflictsWindow::selected() const {
    const QTreeWidgetItem* item = list_->currentItem();
    if (item == nullptr) {
        return nullptr;
    }
    // The row's number is matched against lines_ by a linear scan.
    const qint64 number = item->data(0, kNumberRole).toLongLong();
    for (const Line& line : lines_) {
        if (line.number == number) {
            return &line;
        }
    }
    // A row whose number is no longer held shows as no selection.
    return nullptr;
}

void ConflictsWindow::showSelected() {
    const Line* line = selected();
    base_->setText(line == nullptr ? QString()
                                   : QStringLiteral("%1 の「%2」　元の値: %3　（%4 が %5 に変更）")
                                         .arg(line->person, line->column, line->base,
                                              authorShown(*line), line->time));
    ours_->setText(line == nullptr ? QString() : line->ours);
    theirs_->setText(line == nullptr ? QString() : line->theirs);
    keepOurs_->setEnabled(line != nullptr);
    // Taking the other value and typing a value are each allowed only when the line says so;
    // keeping ours only needs a line.
    takeTheirs_->setEnabled(line != nullptr && line->theirsTakable);
    typed_->setEnabled(line != nullptr && line->typable);
    takeTyped_->setEnabled(line != nullptr && line->typable);
    typed_->setText(line == nullptr ? QString() : line->typedStart);
    // The note appears only for a selected line whose other value cannot be taken.
    note_->setText(line != nullptr && !line->theirsTakable
                       ? QStringLiteral("あちらの値はこの家系図にはそのまま書き込めません。人物の"
                                        "追加や削除は系図画面で行い、ここでは「こちらを残す」で"
                                        "決めてください。")
                       : QString());
    // Hidden when empty, so it leaves no gap.
    note_->setVisible(!note_->text().isEmpty());
}
