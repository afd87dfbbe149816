#pragma once

#include <QWidget>

class QComboBox;
class QFileSystemModel;
class QTreeView;

// The drive list (Drive1) above the folder list (Dir1). The drive list holds the home folder,
// the file-system root and the mounted removable volumes; the folder list shows the folders
// below the chosen drive, and a double-click on one makes it the chosen folder.
class FolderChooser : public QWidget {
    Q_OBJECT
public:
    explicit FolderChooser(QWidget* parent = nullptr);

    // Re-reads the drives and goes to the home folder, which becomes the chosen folder.
    void reset();

    QString folder() const { return folder_; }

Q_SIGNALS:
    // The chosen folder changed: the user double-clicked a folder or chose a drive.
    void folderChanged(const QString& path);

private:
    void showDrive(int index);
    void setFolder(const QString& path);

    QComboBox* drives_;
    QTreeView* folders_;
    QFileSystemModel* model_;
    QString folder_;
};
