#pragma once

#include <QGroupBox>

class QPushButton;

// The backup panel of the menu screen (Frame_BackUp). It lies over the file list and the
// buttons while it is open; "戻　る" (Command5_3) closes it. The backup tasks are built into it.
class BackupFrame : public QGroupBox {
    Q_OBJECT
public:
    explicit BackupFrame(QWidget* parent = nullptr);

    // Shows the panel in its start state, in front of the menu's other controls.
    void open();

    static constexpr int kWidthTwips = 6120;
    static constexpr int kHeightTwips = 4860;

Q_SIGNALS:
    // "戻　る" closed the panel.
    void closed();

private:
    QPushButton* back_;
};
