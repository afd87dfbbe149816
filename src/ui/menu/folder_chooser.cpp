/*
 * Builds the folder chooser: a drive combo box above a tree that lists only folders. reset fills
 * the combo from drivePaths and shows its first entry; choosing a drive re-roots the tree through
 * showDrive, and a double-click in the tree picks a folder. Both paths end in setFolder, which
 * stores the path in folder_ and emits folderChanged, so folder() and the signal always agree.
 */
#include "ui/menu/folder_chooser.h"
#include "ui/shared/accessible.h"

#include <QComboBox>
#include <QDir>
#include <QFileSystemModel>
#include <QHeaderView>
#include <QStorageInfo>
#include <QTreeView>
#include <QVBoxLayout>

namespace {

// Where removable media and other disks are mounted on a desktop.
bool isVolumeMount(const QString& path) {
    return path.startsWith(QLatin1String("/media/")) || path.startsWith(QLatin1String("/mnt/")) ||
           path.startsWith(QLatin1String("/run/media/"));
}

// Home comes first, then the drive roots (on Unix QDir::drives gives only "/"), then mounted
// removable volumes; removeDuplicates keeps the first occurrence, so home stays at index 0 even
// when it is also a mount point, which reset relies on.
QStringList drivePaths() {
    QStringList paths{QDir::homePath()};
    for (const QFileInfo& root : QDir::drives()) {
        paths.append(root.absoluteFilePath());
    }
    for (const QStorageInfo& volume : QStorageInfo::mountedVolumes()) {
        // A volume that is listed but not ready, such as a drive with no medium, is left out so
        // the tree is never rooted at a path it cannot read.
        if (volume.isValid() && volume.isReady() && isVolumeMount(volume.rootPath())) {
            paths.append(volume.rootPath());
        }
    }
    paths.removeDuplicates();
    return paths;
}

} // namespace

FolderChooser::FolderChooser(QWidget* parent)
    : QWidget(parent), drives_(new QComboBox(this)), folders_(new QTreeView(this)),
      model_(new QFileSystemModel(this)) {
    drives_->setObjectName(QStringLiteral("Drive1"));
    folders_->setObjectName(QStringLiteral("Dir1"));
    accessible::name(drives_, QStringLiteral("ドライブ"));
    accessible::describe(folders_, QStringLiteral("フォルダ"), QStringLiteral("フォルダの一覧"));

    // Dirs with NoDotAndDotDot shows folders only, without "." and ".." entries; files are never
    // listed, because a folder is what gets chosen.
    model_->setFilter(QDir::Dirs | QDir::NoDotAndDotDot | QDir::Drives);
    model_->setReadOnly(true);
    folders_->setModel(model_);
    // Column 0 is the name; size, type and date columns are hidden, and so is the header over the
    // one column left.
    for (int column = 1; column < model_->columnCount(); ++column) {
        folders_->hideColumn(column);
    }
    folders_->header()->hide();
    folders_->setEditTriggers(QAbstractItemView::NoEditTriggers);
    folders_->setSelectionMode(QAbstractItemView::SingleSelection);

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(4);
    layout->addWidget(drives_);
    layout->addWidget(folders_, 1);

    // activated fires only on a user's choice, not on setCurrentIndex, so reset has to call
    // showDrive itself.
    connect(drives_, &QComboBox::activated, this, &FolderChooser::showDrive);
    connect(folders_, &QTreeView::doubleClicked, this,
            [this](const QModelIndex& index) { setFolder(model_->filePath(index)); });
}

void FolderChooser::reset() {
    drives_->clear();
    drives_->addItems(drivePaths());
    drives_->setCurrentIndex(0);
    // Index 0 is the home folder (see drivePaths), so a reset always lands there and makes it the
    // chosen folder.
    showDrive(0);
}

void FolderChooser::showDrive(int index) {
    const QString drive = drives_->itemText(index);
    // setRootPath makes the model start reading and watching that path; the view's root index must
    // then be set to the same path, or the tree would still show the file-system top.
    model_->setRootPath(drive);
    folders_->setRootIndex(model_->index(drive));
    folders_->clearSelection();
    // Choosing a drive makes the drive itself the chosen folder until the user double-clicks a
    // folder below it.
    setFolder(drive);
}

void FolderChooser::setFolder(const QString& path) {
    folder_ = path;
    Q_EMIT folderChanged(path);
}
