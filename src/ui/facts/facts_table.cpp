#include "ui/facts/facts_table.h"

#include "store/person_columns.h"
#include "store/text_fold.h"
#include "ui/facts/facts_entry_model.h"

#include <QComboBox>
#include <QCoreApplication>
#include <QHeaderView>
#include <QInputMethodEvent>
#include <QKeyEvent>
#include <QStyledItemDelegate>

namespace {

using Model = FactsEntryModel;

// Two thirds of the way from `background` to `text`.
QColor between(const QColor& text, const QColor& background) {
    const auto mix = [](int ink, int ground) { return (2 * ink + ground) / 3; };
    return QColor(mix(text.red(), background.red()), mix(text.green(), background.green()),
                  mix(text.blue(), background.blue()));
}

// The choices of the sex column: what is stored and what the list says.
const std::pair<QString, QString> kSexChoices[] = {
    {QString(), QStringLiteral("不明")},
    {column_values::kMale, column_values::kMale},
    {column_values::kFemale, column_values::kFemale},
};

// Paints proposals greyed, entries not yet saved in bold and unreadable entries in red; gives
// the sex column a choice as its editor.
class FactsDelegate final : public QStyledItemDelegate {
public:
    using QStyledItemDelegate::QStyledItemDelegate;

    QWidget* createEditor(QWidget* parent, const QStyleOptionViewItem& option,
                          const QModelIndex& index) const override {
        if (index.column() != Model::SexColumn) {
            QWidget* editor = QStyledItemDelegate::createEditor(parent, option, index);
            const bool reading = index.column() == Model::SurnameReadingColumn ||
                                 index.column() == Model::GivenNameReadingColumn;
            editor->setObjectName(reading ? QStringLiteral("Editor_Reading")
                                          : QStringLiteral("Editor_Fact"));
            editor->setAccessibleName(
                index.model()->headerData(index.column(), Qt::Horizontal).toString());
            return editor;
        }
        auto* choice = new QComboBox(parent);
        choice->setObjectName(QStringLiteral("Editor_Sex"));
        choice->setAccessibleName(QStringLiteral("性別"));
        for (const auto& [stored, shown] : kSexChoices) {
            choice->addItem(shown, stored);
        }
        // A choice made is the entry: the list moves on as after Enter.
        connect(choice, &QComboBox::activated, this, [this, choice] {
            auto* self = const_cast<FactsDelegate*>(this);
            Q_EMIT self->commitData(choice);
            Q_EMIT self->closeEditor(choice, QAbstractItemDelegate::SubmitModelCache);
        });
        return choice;
    }

    void setEditorData(QWidget* editor, const QModelIndex& index) const override {
        if (auto* choice = qobject_cast<QComboBox*>(editor)) {
            choice->setCurrentIndex(std::max(0, choice->findData(index.data(Qt::EditRole))));
            return;
        }
        QStyledItemDelegate::setEditorData(editor, index);
    }

    void setModelData(QWidget* editor, QAbstractItemModel* model,
                      const QModelIndex& index) const override {
        if (auto* choice = qobject_cast<QComboBox*>(editor)) {
            model->setData(index, choice->currentData().toString(), Qt::EditRole);
            return;
        }
        QStyledItemDelegate::setModelData(editor, model, index);
    }

protected:
    void initStyleOption(QStyleOptionViewItem* option, const QModelIndex& index) const override {
        QStyledItemDelegate::initStyleOption(option, index);
        if (index.data(Model::ProposalRole).toBool()) {
            // Paler than what was entered, yet readable: the theme's placeholder grey is too
            // faint for a text to be read and confirmed.
            option->palette.setColor(QPalette::Text,
                                     between(option->palette.color(QPalette::Text),
                                             option->palette.color(QPalette::Base)));
            option->font.setItalic(true);
        } else if (index.data(Model::InvalidRole).toBool()) {
            option->palette.setColor(QPalette::Text, QColor(220, 40, 40));
            option->palette.setColor(QPalette::HighlightedText, QColor(255, 200, 200));
        }
        if (index.data(Model::EditedRole).toBool()) {
            option->font.setBold(true);
        }
    }
};

} // namespace

FactsTable::FactsTable(QWidget* parent) : QTableView(parent) {
    setItemDelegate(new FactsDelegate(this));
    setEditTriggers(QAbstractItemView::DoubleClicked | QAbstractItemView::EditKeyPressed |
                    QAbstractItemView::AnyKeyPressed);
    setSelectionBehavior(QAbstractItemView::SelectItems);
    setSelectionMode(QAbstractItemView::ExtendedSelection);
    setTabKeyNavigation(true);
    setAlternatingRowColors(true);
    setWordWrap(false);
    verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    horizontalHeader()->setStretchLastSection(true);
}

std::optional<QString> FactsTable::sexForKey(const QString& text) {
    // Folded, so that either width and case and katakana count: "m", "Ｍ", "オ", "ｵ".
    const QString key = text_fold::fold(text);
    if (key == u"Ｍ" || key == u"お" || key == column_values::kMale) {
        return column_values::kMale;
    }
    if (key == u"Ｆ" || key == u"め" || key == column_values::kFemale) {
        return column_values::kFemale;
    }
    return std::nullopt;
}

void FactsTable::setCurrentText(const QString& text) {
    model()->setData(currentIndex(), text, Qt::EditRole);
}

void FactsTable::keyPressEvent(QKeyEvent* event) {
    const QModelIndex current = currentIndex();
    if (state() == EditingState || !current.isValid() ||
        event->modifiers() & ~Qt::ShiftModifier & ~Qt::KeypadModifier) {
        QTableView::keyPressEvent(event);
        return;
    }
    switch (event->key()) {
    case Qt::Key_Return:
    case Qt::Key_Enter:
        qobject_cast<Model*>(model())->acceptProposal(current);
        moveOn(!(event->modifiers() & Qt::ShiftModifier));
        return;
    case Qt::Key_Delete:
    case Qt::Key_Backspace:
        if (Model::isEditable(current.column())) {
            setCurrentText(QString());
        }
        return;
    default:
        break;
    }
    if (current.column() == Model::SexColumn) {
        if (event->key() == Qt::Key_Space) {
            // Unknown, 男, 女 and round again.
            const QString shown = current.data(Qt::EditRole).toString();
            const qsizetype count = static_cast<qsizetype>(std::size(kSexChoices));
            qsizetype at = 0;
            while (at < count && kSexChoices[at].first != shown) {
                ++at;
            }
            setCurrentText(kSexChoices[(at + 1) % count].first);
            return;
        }
        if (const std::optional<QString> sex = sexForKey(event->text())) {
            setCurrentText(*sex);
            return;
        }
        if (!event->text().trimmed().isEmpty()) {
            return; // no other key stands for a sex; the choice opens with F2
        }
    }
    QTableView::keyPressEvent(event);
}

void FactsTable::inputMethodEvent(QInputMethodEvent* event) {
    const QModelIndex current = currentIndex();
    if (state() == EditingState || !current.isValid() || !Model::isEditable(current.column())) {
        QTableView::inputMethodEvent(event);
        return;
    }
    event->accept();
    // Typed with an input method: "お", "め", "男" or "女" arrive as committed text.
    if (current.column() == Model::SexColumn) {
        if (const std::optional<QString> sex = sexForKey(event->commitString())) {
            setCurrentText(*sex);
        }
        return;
    }
    // The first text typed into a reading opens its editor and replaces what the cell shows,
    // as a typed key does.
    if ((!event->commitString().isEmpty() || !event->preeditString().isEmpty()) &&
        edit(current, EditKeyPressed, nullptr)) {
        if (QWidget* editor = indexWidget(current)) {
            QCoreApplication::sendEvent(editor, event);
        }
    }
}

QModelIndex FactsTable::nextCell(const QModelIndex& from, bool forward) const {
    if (model() == nullptr || model()->rowCount() == 0) {
        return {};
    }
    const auto* list = qobject_cast<const Model*>(model());
    const int first = list->firstFillColumn();
    const int last = list->lastFillColumn();
    if (!from.isValid()) {
        return model()->index(0, first);
    }
    int row = from.row();
    int column = from.column() + (forward ? 1 : -1);
    if (forward && column < first) {
        column = first;
    } else if (column > last) {
        column = first;
        ++row;
    } else if (column < first) {
        column = last;
        --row;
    }
    if (row < 0 || row >= model()->rowCount()) {
        return from; // the first or last cell: the list stays there
    }
    return model()->index(row, column);
}

void FactsTable::moveOn(bool forward) {
    const QModelIndex next = nextCell(currentIndex(), forward);
    if (next.isValid()) {
        setCurrentIndex(next);
    }
}

QModelIndex FactsTable::moveCursor(CursorAction cursorAction, Qt::KeyboardModifiers modifiers) {
    if (cursorAction == MoveNext || cursorAction == MovePrevious) {
        return nextCell(currentIndex(), cursorAction == MoveNext);
    }
    return QTableView::moveCursor(cursorAction, modifiers);
}

void FactsTable::closeEditor(QWidget* editor, QAbstractItemDelegate::EndEditHint hint) {
    // Tab, Enter and a choice move on to the next cell without opening its editor: the sex is
    // set there by a key.
    const bool forward = hint == QAbstractItemDelegate::EditNextItem ||
                         hint == QAbstractItemDelegate::SubmitModelCache;
    const bool backward = hint == QAbstractItemDelegate::EditPreviousItem;
    QTableView::closeEditor(editor, forward || backward ? QAbstractItemDelegate::NoHint : hint);
    if (forward || backward) {
        moveOn(forward);
        setFocus();
    }
}
