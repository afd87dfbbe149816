/*
 * A group box that searches for a person and keeps the one chosen. find() clears the list, passes
 * the trimmed query to the search_ callback, and lists each result's label with its code stored
 * under Qt::UserRole. Making an item with a code current stores that code, shows the label and
 * emits chosen. Until search_ is set, find leaves the list empty.
 */
#include "ui/details/person_picker.h"

#include "ui/shared/accessible.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QVBoxLayout>

PersonPicker::PersonPicker(const QString& title, const QString& name, QWidget* parent)
    : QGroupBox(title, parent), query_(new QLineEdit(this)),
      find_(new QPushButton(QStringLiteral("検索"), this)), hits_(new QListWidget(this)),
      chosenLabel_(new QLabel(QStringLiteral("（未選択）"), this)) {
    // Child names are derived from `name`, so two pickers in one window get distinct names.
    setObjectName(name);
    query_->setObjectName(name + QStringLiteral("Query"));
    find_->setObjectName(name + QStringLiteral("Find"));
    hits_->setObjectName(name + QStringLiteral("Hits"));
    chosenLabel_->setObjectName(name + QStringLiteral("Chosen"));
    query_->setPlaceholderText(QStringLiteral("氏名・住所・備考の一部"));
    query_->setClearButtonEnabled(true);
    accessible::name(query_, title + QStringLiteral("を探す文字"));
    accessible::name(hits_, title + QStringLiteral("の候補"));
    accessible::name(chosenLabel_, title);
    chosenLabel_->setTextInteractionFlags(Qt::TextSelectableByMouse);

    auto* searchRow = new QHBoxLayout;
    searchRow->addWidget(query_, 1);
    searchRow->addWidget(find_);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(searchRow);
    layout->addWidget(hits_, 1);
    layout->addWidget(chosenLabel_);

    connect(query_, &QLineEdit::returnPressed, this, &PersonPicker::find);
    connect(find_, &QPushButton::clicked, this, &PersonPicker::find);
    connect(hits_, &QListWidget::currentItemChanged, this, [this](QListWidgetItem* item) {
        // Items without a code, such as the no-hits line, are never chosen; a null item arrives
        // when the list is cleared.
        if (item != nullptr && !item->data(Qt::UserRole).toString().isEmpty()) {
            choose(item->data(Qt::UserRole).toString(), item->text());
        }
    });
}

void PersonPicker::choose(const QString& code, const QString& label) {
    chosenCode_ = code;
    chosenLabel_->setText(label);
    Q_EMIT chosen(code);
}

void PersonPicker::find() {
    // The list is cleared first, so old hits never linger, even when no search callback is set.
    hits_->clear();
    if (!search_) {
        return;
    }
    const QList<Choice> found = search_(query_->text().trimmed());
    for (const Choice& choice : found) {
        auto* item = new QListWidgetItem(choice.label, hits_);
        item->setData(Qt::UserRole, choice.code);
    }
    if (found.isEmpty()) {
        // The no-hits line has no flags, so it cannot be selected, and it carries no code.
        auto* none = new QListWidgetItem(QStringLiteral("該当する人がいません"), hits_);
        none->setFlags(Qt::NoItemFlags);
    }
}
