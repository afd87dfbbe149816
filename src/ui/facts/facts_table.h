#pragma once

#include <QTableView>
#include <optional>

// The quick-entry list's table, made for the keyboard: Tab and Enter move over the cells a
// user fills (性別, 姓よみ, 名よみ; or 戒名, 墓所, 菩提寺, 宗派) row after row, Enter on a proposed
// reading takes it, the sex is set by one key (m or お for 男, f or め for 女, Space for the next
// choice, Delete for unknown), and typing into a reading or a Buddhist fact opens its editor.
// Double-click or F2 opens the editor of any of those cells; the sex one is a choice.
class FactsTable : public QTableView {
    Q_OBJECT
public:
    explicit FactsTable(QWidget* parent = nullptr);

    // The sex a key typed in the sex column stands for: "男", "女"; none for other keys.
    static std::optional<QString> sexForKey(const QString& text);

protected:
    void keyPressEvent(QKeyEvent* event) override;
    void inputMethodEvent(QInputMethodEvent* event) override;
    QModelIndex moveCursor(CursorAction cursorAction, Qt::KeyboardModifiers modifiers) override;
    void closeEditor(QWidget* editor, QAbstractItemDelegate::EndEditHint hint) override;

private:
    // The cell to fill after (or before) `from`: the next fillable column, then the next row.
    QModelIndex nextCell(const QModelIndex& from, bool forward) const;
    void moveOn(bool forward);
    void setCurrentText(const QString& text);
};
