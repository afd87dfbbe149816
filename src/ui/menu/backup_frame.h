#pragma once

#include "store/data_backup.h"
#include "ui/shared/ui_services.h"

#include <QGroupBox>
#include <array>
#include <functional>
#include <optional>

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
    // Runs a save or restore with the progress dialog and tells the user how it ended; false
    // unless complete.
    using CopyWork =
        std::function<std::optional<data_backup::Finished>(const folder_copy::ProgressCallback&)>;
    bool copyWithProgress(const QString& label, const QString& doneText, const CopyWork& work);
    void closePanel();

    AppState& state_;
    UiServices services_;
    Mode mode_ = Mode::Save;
    std::array<QLabel*, 5> labels_{};       // Label10 (0) to (4)
    std::array<QPushButton*, 5> buttons_{}; // Command5 (0) to (4)
    FolderChooser* chooser_;
    QLineEdit* path_;     // Text4
    QPushButton* browse_; // the desktop's folder dialog
};
