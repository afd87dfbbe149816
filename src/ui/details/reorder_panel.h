#pragma once

#include <QFrame>

class QLabel;
class QTableWidget;

// The sibling reorder panel: a title image to drag it by, the two labels, the reorder list
// (header row plus one row per sibling; columns 0 current name, 1 new name, 2 current code,
// 3 new code, 4 the sibling count in its header) and the buttons "クリアー", "生年月日順",
// "キャンセル", "実　行". It only shows and reports; the reordering itself lives elsewhere.
class ReorderPanel : public QFrame {
    Q_OBJECT
public:
    static constexpr int kDefaultRows = 24; // rows 1..24 below the header

    explicit ReorderPanel(QWidget* parent = nullptr);

    // Rows are numbered from 1 (the header is row 0); columns 0 to 4.
    QString cell(int row, int column) const;
    void setCell(int row, int column, const QString& text);
    // Makes room for `rows` sibling rows (at least kDefaultRows are always there).
    void ensureRows(int rows);
    int rowCount() const;
    // The text of the header of column 4 (the sibling count).
    void setCountText(const QString& text);
    QString countText() const;

    QWidget* titleImage() const;

Q_SIGNALS:
    void cellDoubleClicked(int row, int column); // row from 1
    void clearClicked();                         // "クリアー"
    void birthOrderClicked();                    // "生年月日順"
    void cancelClicked();                        // "キャンセル"
    void executeClicked();                       // "実　行"
    void helpRequested();

private:
    QTableWidget* list_ = nullptr;
    QLabel* titleImage_ = nullptr;
};
