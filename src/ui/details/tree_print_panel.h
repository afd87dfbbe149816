#pragma once

#include "ui/details/sheet_printer.h"
#include "ui/details/tree_outline.h"

#include <QFrame>
#include <array>

class LineageTreeModel;
class QLabel;
class QPushButton;
class QScrollBar;

// The tree print panel: a title, a white print area that shows part of the print tree (the
// scroll bars choose which part), and the buttons "印　刷" and "戻　る". It prints what the
// print area shows, with the title, as one sheet.
class TreePrintPanel : public QFrame, public PrintSheet {
    Q_OBJECT
public:
    explicit TreePrintPanel(QWidget* parent);

    // Shows `model` (the print tree) at the top-left corner of the print area.
    void showTree(const LineageTreeModel& model, const ProgressStep& progress = {});
    void setTitle(const QString& title);
    QString title() const;
    // The buttons and scroll bars, which never go on the sheet.
    void setControlsVisible(bool visible);
    // A line printed under the title, where the scroll bar stands on the screen: how many
    // persons the sheet protects. Empty for none.
    void setSheetNote(const QString& note) { note_ = note; }
    const QString& sheetNote() const { return note_; }

    const TreeOutline& outline() const { return outline_; }

    QSize sheetSize() const override;
    void paintSheet(QPainter& painter) const override;

    static constexpr int kScrollRange = 20000; // twips

Q_SIGNALS:
    void printClicked();
    void backClicked();

private:
    void scrolled();

    TreeOutline outline_;
    QString note_;
    QLabel* title_ = nullptr;
    QWidget* area_ = nullptr;
    QWidget* treeView_ = nullptr;
    QScrollBar* horizontal_ = nullptr;
    QScrollBar* vertical_ = nullptr;
    std::array<QPushButton*, 2> buttons_{};
};
