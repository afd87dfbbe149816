#pragma once

#include <QWidget>

class QLineEdit;

// The new-file panel of the menu screen: prompt (Label4), name box (Text3) followed by the
// fixed extension (Label3) and the buttons "実　行" (Command3_0) and "戻　る" (Command3_1).
// It only collects the name; the menu screen creates the family.
class NewFilePanel : public QWidget {
    Q_OBJECT
public:
    explicit NewFilePanel(QWidget* parent = nullptr);

    // Empties the name box, shows the panel and gives the box the keyboard focus.
    void open();

    // The name as typed, without the extension.
    QString name() const;

    // Size of the panel in twips, for the menu screen's layout.
    static constexpr int kWidthTwips = 2640;
    static constexpr int kHeightTwips = 1710;

Q_SIGNALS:
    void executeClicked();
    void backClicked();

private:
    QLineEdit* nameBox_;
};
