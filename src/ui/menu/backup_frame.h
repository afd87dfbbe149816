#pragma once

#include "ui/shared/ui_services.h"

#include <QGroupBox>
#include <array>

class FolderChooser;
class QLabel;
class QLineEdit;
class QPushButton;
struct AppState;

// The backup panel of the menu screen (Frame1): saves the whole data folder into a dated
// backup folder, copies a backup back over the data folder, or deletes a backup. It lies over
// the file list and the buttons while it is open. A copy that fails or is cancelled leaves
// nothing half-made and keeps the panel open; one that succeeds closes it.
class BackupFrame : public QGroupBox {
    Q_OBJECT
public:
    BackupFrame(AppState& state, UiServices services, QWidget* parent = nullptr);

    // Shows the panel in its start state (task buttons only), in front of the menu's controls.
    void open();

    static constexpr int kWidthTwips = 6120;
    static constexpr int kHeightTwips = 4860;

Q_SIGNALS:
    // The panel closed: by "戻　る" or after a task was done.
    void closed();

private:
    enum class Mode { Save = 1, Restore = 2, DeleteBackup = 3 };

    void chooseTask(Mode mode);
    void execute();
    bool save(const QString& folder);
    bool restore(const QString& folder);
    bool deleteBackup(const QString& folder);
    // Copies with the progress dialog; false (after telling the user why) unless complete.
    bool copyWithProgress(const QString& source, const QString& target, const QString& label);
    void closePanel();

    AppState& state_;
    UiServices services_;
    Mode mode_ = Mode::Save;
    std::array<QLabel*, 5> labels_{};       // Label10 (0) to (4)
    std::array<QPushButton*, 5> buttons_{}; // Command5 (0) to (4)
    FolderChooser* chooser_;
    QLineEdit* path_; // Text4
};
