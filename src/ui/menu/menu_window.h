#pragma once

#include "ui/shared/ui_services.h"

#include <QWidget>
#include <optional>

struct AppState;
class DataFolderMemory;
class HelpWindow;

// The menu screen (Form_Menu, "ファイル選択"): lists the family files of the data folder,
// opens one, creates a new family from the template, deletes a family with its photos,
// leads to the backup panel and the help window, and ends the program.
class MenuWindow : public QWidget {
    Q_OBJECT
public:
    MenuWindow(AppState& state, UiServices services, HelpWindow& help, QWidget* parent = nullptr);

    // Menu start-up, once per run: derives the data folder from state.dataFolder (the start
    // directory) unless state.dataFolderBare already names it, writes the template when it is
    // missing (and `writeMissingTemplate`), lists the family files and shows the window.
    // Returns false (after telling the user) when the data folder is unusable.
    bool start(bool writeMissingTemplate = true);

    // The folder offered instead when the data folder cannot be created.
    void setFallbackDataFolder(const QString& folder);

    // Where the folders the user opens are remembered for the next start. With
    // `rememberStartFolder` the folder this start settles on is remembered too (the launcher's
    // first start); `rememberedButMissing` is a remembered folder that was not found, which
    // start() names to the user with the folder opened instead.
    void setFolderMemory(DataFolderMemory* memory, bool rememberStartFolder,
                         const QString& rememberedButMissing = {});

    // Re-reads the family files of the data folder.
    void refreshFileList();

protected:
    // Closing the menu screen by its frame ends the program, as "終　了" does; otherwise only
    // the backdrop would be left, with no way on.
    void closeEvent(QCloseEvent* event) override;
    void changeEvent(QEvent* event) override;

Q_SIGNALS:
    // The user chose to open state.familyFileName (a created or an existing family; its real
    // name is state.familyFileOnDisk); state.photoFolderName is set and the menu is hidden.
    void openFamilyRequested();
    // "終　了" was pressed.
    void quitRequested();

private:
    bool prepareDataFolder(bool writeMissingTemplate);
    // 「別のフォルダーを開く…」: the desktop's folder dialog, then the families of the folder
    // chosen, which is remembered for the next start.
    void openOtherFolder();
    // Why `folder` cannot be the family folder, or none when it can.
    std::optional<QString> otherFolderProblem(const QString& folder) const;
    void rememberFolder();
    void onFileSelected();
    void openSelected();
    void createNewFamily();
    // Before a family is copied from the template: when the template cannot be opened, says
    // why and offers to write a fresh one, keeping the old one under another name. False when
    // no usable template is there to copy.
    bool ensureUsableTemplate();
    void closeNewFilePanel();
    void deleteSelected();
    void openBackupPanel();
    void sendInquiry();
    // Hides the selected-file box and the menu, then asks for the family to be opened.
    void leaveForFamily();
    // "実　行", "終　了", "削　除" and "バックアップ処理"; hidden while the new-file panel is open.
    void setNormalButtonsVisible(bool visible);
    // The controls under the backup panel are disabled while it is open.
    void setCoveredEnabled(bool enabled);
    // The texts the menu colours itself stand out on the window's ground, light or dark.
    void applyThemeColours();

    struct Controls;
    AppState& state_;
    UiServices services_;
    HelpWindow& help_;
    Controls* controls_; // owned through Qt parenting
};

// The backdrop behind the menu screen (Form_Back): a plain window with a picture.
class BackdropWindow : public QWidget {
    Q_OBJECT
public:
    explicit BackdropWindow(QWidget* parent = nullptr);

protected:
    void paintEvent(QPaintEvent* event) override;
};
