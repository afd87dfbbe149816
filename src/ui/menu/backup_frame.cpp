#include "ui/menu/backup_frame.h"

#include "store/backup_name.h"
#include "store/data_backup.h"
#include "store/data_folder.h"
#include "store/desktop_trash.h"
#include "store/folder_copy.h"
#include "store/store_error.h"
#include "tree/app_state.h"
#include "ui/menu/copy_progress.h"
#include "ui/menu/folder_chooser.h"
#include "ui/menu/leftover_work_folders.h"
#include "ui/menu/wrapping_button.h"
#include "ui/shared/accessible.h"
#include "ui/shared/desktop.h"
#include "ui/shared/fonts.h"
#include "ui/shared/prompter.h"
#include "ui/shared/twips.h"
#include "ui/shared/work_progress_dialog.h"

#include <QDateTime>
#include <QDir>
#include <QFileInfo>
#include <QLabel>
#include <QLineEdit>
#include <QLocale>
#include <QPushButton>
#include <algorithm>
#include <vector>

namespace {

// chooseTask copies these into the labels noted beside each field and into the group box title.
struct TaskTexts {
    QString instruction;  // Label10 (0)
    QString confirmation; // Label10 (1)
    QString heading;      // Label10 (3)
    QString caption;      // the frame's title
};

const TaskTexts& textsOf(int mode) {
    static const std::array<TaskTexts, 3> texts = {{
        {QStringLiteral("データーを保存するディレクトリを選択してください。"),
         QStringLiteral("保存先はここでいいですか。"), QStringLiteral("データーの保存処理"),
         QStringLiteral("データーを保存")},
        {QStringLiteral("ツリーから読出すデーターフォルダ(DataBase)を選択してください。"),
         QStringLiteral("読み出すデーターはこれでいいですか。"),
         QStringLiteral("データーの回復（読み出し）処理"), QStringLiteral("データーを読み出す")},
        {QStringLiteral("ツリーから削除するデーターフォルダ(DataBase)を選択してください。"),
         QStringLiteral("削除するデーターフォルダはこれでいいですか。"),
         QStringLiteral("バックアップデーターの削除処理"),
         QStringLiteral("バックアップデーターを削除します")},
    }};
    // Mode values start at 1, so Save maps to index 0, Restore to 1 and DeleteBackup to 2. at()
    // throws for any other value.
    return texts.at(static_cast<std::size_t>(mode - 1));
}

const QString kStartCaption = QStringLiteral("バックアップ処理");
const QString kStartHeading = QStringLiteral("データーのバックアップ処理");

using folder_copy::Relation;

// Uses 1024-based units with one decimal, so 1536 bytes comes out as one and a half kilobytes.
QString sizeText(std::uint64_t bytes) {
    return QLocale(QLocale::Japanese)
        .formattedDataSize(static_cast<qint64>(bytes), 1, QLocale::DataSizeTraditionalFormat);
}

// The most families a message names one by one; a long list would not fit on the screen.
constexpr qsizetype kListedFamilies = 10;

// The families one per line, "・" first, the rest counted.
QString familyLines(const QStringList& lines) {
    // With 12 lines, the first 10 are shown with a "・" mark and an eleventh line counts the other
    // 2. With 10 or fewer, no count line is added. An empty list gives an empty string.
    QStringList shown;
    for (const QString& line : lines.first(std::min(lines.size(), kListedFamilies))) {
        shown.append(QStringLiteral("・") + line);
    }
    if (lines.size() > kListedFamilies) {
        shown.append(QStringLiteral("・ほか %1 件").arg(lines.size() - kListedFamilies));
    }
    return shown.join(QStringLiteral("\r\n"));
}

// What a finished save or restore tells the user: where the data now is and how much it is.
QString finishedMessage(const QString& done, const data_backup::Finished& finished) {
    QString text =
        QStringLiteral("%1\r\nフォルダ: [ %2 ]\r\n大きさ: %3")
            .arg(done, QDir::toNativeSeparators(finished.folder), sizeText(finished.bytes));
    // Each extra paragraph appears only when its list is non-empty: links copied as their content,
    // then families moved to the trash together with the trash folder's path.
    if (!finished.followed.isEmpty()) {
        text += QStringLiteral("\r\n\r\n次のリンクは別の場所のフォルダやファイルを指して"
                               "いたため、リンクではなく中身をコピーしました:\r\n%1")
                    .arg(finished.followed.join(QStringLiteral("\r\n")));
    }
    if (!finished.trashed.isEmpty()) {
        text +=
            QStringLiteral("\r\n\r\n置き換える前の次の家系図ファイルは、写真フォルダと"
                           "ともにごみ箱に移しました。ごみ箱から元に戻せます。\r\n%1\r\n"
                           "(ごみ箱: %2)")
                .arg(familyLines(finished.trashed), QDir::toNativeSeparators(finished.trashFolder));
    }
    return text;
}

// Asked before a restore that replaces families: which ones, those changed since the backup
// first, and where the replaced files go.
QString replacingQuestion(const std::vector<data_backup::ReplacedFamily>& replaced, bool toTrash) {
    // Changed families are listed ahead of the rest, so the ten-line cap in familyLines shows them
    // first.
    QStringList changed;
    QStringList others;
    for (const data_backup::ReplacedFamily& family : replaced) {
        if (family.changedAfterBackup) {
            changed.append(family.file + QStringLiteral("（バックアップの後に変更あり）"));
        } else {
            others.append(family.file);
        }
    }
    QString text = QStringLiteral("読み出すと、今のデーターフォルダの次の家系図ファイルが"
                                  "バックアップの内容に置き換わります。\r\n%1")
                       .arg(familyLines(changed + others));
    if (!changed.isEmpty()) {
        text += QStringLiteral("\r\n\r\nバックアップの後に変更した家系図は、その変更の"
                               "ない内容に戻ります。");
    }
    // The closing paragraph follows toTrash: either the replaced files go to the trash with their
    // photo folders, or they are overwritten and cannot be recovered.
    text += toTrash ? QStringLiteral("\r\n\r\n置き換える前のファイルは写真フォルダとともに"
                                     "ごみ箱に移します。ごみ箱から元に戻せます。")
                    : QStringLiteral("\r\n\r\nごみ箱が使えないため、置き換える前のファイルは"
                                     "残らず、元に戻せません。");
    return text + QStringLiteral("\r\n\r\n読み出してもいいですか。");
}

} // namespace

BackupFrame::BackupFrame(AppState& state, UiServices services, QWidget* parent)
    : QGroupBox(kStartCaption, parent), state_(state), services_(services) {
    setObjectName(QStringLiteral("Frame1"));
    setFont(gothicFont());
    setAutoFillBackground(true); // hides the controls it lies over

    // Each label's place, in twips. Index 3 is the heading at the top, and index 4 is the line
    // under it that names the backup folder.
    const std::array<QRect, 5> labelPlaces = {
        twipRect(180, 900, 3600, 450),  twipRect(180, 3930, 5760, 300),
        twipRect(180, 3210, 3600, 270), twipRect(180, 270, 5760, 330),
        twipRect(180, 600, 5760, 270),
    };
    for (std::size_t i = 0; i < labels_.size(); ++i) {
        labels_[i] = new QLabel(this);
        labels_[i]->setObjectName(QStringLiteral("Label10_%1").arg(i));
        labels_[i]->setGeometry(labelPlaces[i]);
        labels_[i]->setWordWrap(true);
    }
    labels_[2]->setText(QStringLiteral("ダブルクリックで選択"));
    labels_[3]->setFont(gothicFont(11, true));
    labels_[3]->setAlignment(Qt::AlignCenter);
    labels_[4]->setText(QStringLiteral("データが保存されるフォルダ名は \"DataBase+日付\" です"));
    labels_[4]->setAlignment(Qt::AlignCenter);

    // Buttons 0, 1 and 4 choose a task, 2 runs it and 3 closes the panel, as wired below.
    const std::array<std::pair<const char*, QRect>, 5> buttonTexts = {{
        {"データーを保存する　　", twipRect(3960, 900, 1980, 600)},
        {"　　データーの回復　　　（読み出し）", twipRect(3960, 1590, 1980, 600)},
        {"実　行", twipRect(3960, 4290, 900, 420)},
        {"戻　る", twipRect(5040, 4290, 900, 420)},
        {"バックアップデーターの削除", twipRect(3960, 2280, 1980, 600)},
    }};
    for (std::size_t i = 0; i < buttons_.size(); ++i) {
        buttons_[i] = new WrappingButton(QString::fromUtf8(buttonTexts[i].first), this);
        buttons_[i]->setObjectName(QStringLiteral("Command5_%1").arg(i));
        buttons_[i]->setGeometry(buttonTexts[i].second);
    }

    chooser_ = new FolderChooser(this);
    chooser_->setGeometry(twipRect(180, 1380, 3600, 1800));
    path_ = new QLineEdit(this);
    path_->setObjectName(QStringLiteral("Text4"));
    path_->setReadOnly(true); // only a folder chosen in the list is ever copied or deleted
    path_->setGeometry(twipRect(180, 3510, 4700, 360));
    // The desktop's own folder dialog, beside the lists.
    browse_ = new QPushButton(QStringLiteral("参照…"), this);
    browse_->setObjectName(QStringLiteral("Command_Browse"));
    accessible::describe(browse_, QStringLiteral("フォルダーを参照"),
                         QStringLiteral("デスクトップのフォルダー選択画面で選びます"));
    browse_->setGeometry(twipRect(4980, 3480, 960, 420));

    connect(buttons_[0], &QPushButton::clicked, this, [this] { chooseTask(Mode::Save); });
    connect(buttons_[1], &QPushButton::clicked, this, [this] { chooseTask(Mode::Restore); });
    connect(buttons_[4], &QPushButton::clicked, this, [this] { chooseTask(Mode::DeleteBackup); });
    connect(buttons_[2], &QPushButton::clicked, this, &BackupFrame::execute);
    connect(buttons_[3], &QPushButton::clicked, this, &BackupFrame::closePanel);
    // A folder from the chooser fills the path box and shows the run button. The path box is the
    // only thing execute reads.
    connect(chooser_, &FolderChooser::folderChanged, this, [this](const QString& folder) {
        path_->setText(folder);
        buttons_[2]->show();
    });
    connect(browse_, &QPushButton::clicked, this, [this] {
        // The dialog starts at the path already chosen, or at the chooser's folder when the path
        // box is empty. A non-empty choice is cleaned and then replaces the path.
        const QString start = path_->text().isEmpty() ? chooser_->folder() : path_->text();
        const QString folder =
            services_.desktop.chooseFolder(this, QStringLiteral("フォルダーの選択"), start);
        if (!folder.isEmpty()) {
            path_->setText(QDir::cleanPath(folder));
            buttons_[2]->show();
        }
    });

    // The size is fixed, converted from twips to pixels. The panel stays hidden until open is
    // called.
    setFixedSize(toPixels(kWidthTwips), toPixels(kHeightTwips));
    hide();
}

void BackupFrame::open() {
    setTitle(kStartCaption);
    for (int i : {0, 1, 4}) {
        buttons_[i]->show();
    }
    for (int i : {0, 1, 2}) {
        labels_[i]->hide();
    }
    chooser_->hide();
    path_->hide();
    browse_->hide();
    buttons_[2]->hide();
    labels_[0]->clear();
    labels_[1]->clear();
    labels_[3]->setText(kStartHeading);
    show();
    raise();
    buttons_[3]->setFocus(Qt::OtherFocusReason);
}

void BackupFrame::chooseTask(Mode mode) {
    // Going to the home folder chooses it and shows "実　行"; the path is emptied after, so
    // "実　行" does nothing until the user double-clicks a folder.
    chooser_->reset();
    mode_ = mode;
    for (int i : {0, 1, 2}) {
        labels_[i]->show();
    }
    chooser_->show();
    path_->show();
    browse_->show();
    path_->clear();
    const TaskTexts& texts = textsOf(static_cast<int>(mode));
    labels_[0]->setText(texts.instruction);
    labels_[1]->setText(texts.confirmation);
    labels_[3]->setText(texts.heading);
    setTitle(texts.caption);
}

void BackupFrame::execute() {
    const QString folder = path_->text();
    // With no folder chosen, nothing runs and the panel stays open.
    if (folder.isEmpty()) {
        return;
    }
    bool done = false;
    switch (mode_) {
    case Mode::Save:
        done = save(folder);
        break;
    case Mode::Restore:
        done = restore(folder);
        break;
    case Mode::DeleteBackup:
        done = deleteBackup(folder);
        break;
    }
    // A false result leaves the panel open for another choice. It can come from a refused folder,
    // a declined question or an error.
    if (done) {
        closePanel();
    }
}

bool BackupFrame::save(const QString& folder) {
    const QString& dataFolder = state_.dataFolderBare;
    // startFolder is the data folder's parent. Saving into the data folder, anywhere inside it, or
    // into that parent is refused.
    const QString startFolder = QFileInfo(dataFolder).path();
    // Inside the data folder the backup would copy itself into itself.
    const Relation toData = folder_copy::relation(folder, dataFolder);
    if (toData == Relation::Same || toData == Relation::Inside ||
        folder_copy::relation(folder, startFolder) == Relation::Same) {
        services_.prompter.inform(this, QStringLiteral("データーのある場所と保存先が同一です。"
                                                       "保存先には別のディレクトリを選択して"
                                                       "ください。"));
        return false;
    }
    // The backup goes into a new subfolder of the chosen folder, named by backup_name from the
    // current date and time.
    const QString target =
        data_folder::withSeparator(folder) + backup_name::folderName(QDateTime::currentDateTime());
    tidyLeftoverWorkFolders(this, services_.prompter, {target});
    return copyWithProgress(QStringLiteral("データーを保存しています。"),
                            QStringLiteral("データーを保存しました。"),
                            [&](const folder_copy::ProgressCallback& progress) {
                                return data_backup::save(dataFolder, target, progress);
                            });
}

bool BackupFrame::restore(const QString& folder) {
    const QString& dataFolder = state_.dataFolderBare;
    const Relation toData = folder_copy::relation(folder, dataFolder);
    // A folder inside the data folder (a photo folder) has "/DataBase" in its path but is no
    // backup: saving never writes one there.
    if (!folder.contains(QLatin1String("/DataBase")) || toData == Relation::Inside) {
        services_.prompter.inform(this, QStringLiteral("選択したフォルダはバックアップデーターでは"
                                                       "ありません。再選択してください。"));
        return false;
    }
    if (toData == Relation::Same) {
        services_.prompter.inform(this,
                                  QStringLiteral("選択したフォルダは今のデーターフォルダです。"
                                                 "読み出すバックアップデーターを選択して"
                                                 "ください。"));
        return false;
    }
    if (toData == Relation::Contains) {
        services_.prompter.inform(this, QStringLiteral("選択したフォルダには今のデーターフォルダが"
                                                       "含まれています。読み出すバックアップ"
                                                       "データーを選択してください。"));
        return false;
    }
    // Runs on the data folder, the restore's target, before the list of what will be replaced is
    // read.
    tidyLeftoverWorkFolders(this, services_.prompter, {dataFolder});
    // What the restore replaces is said first; a yes keeps it in the trash where there is one.
    std::vector<data_backup::ReplacedFamily> replaced;
    // Reading the replaced families can throw StoreError. Its message is shown, and nothing is
    // copied.
    try {
        replaced = data_backup::replacedFamilies(folder, dataFolder);
    } catch (const StoreError& error) {
        services_.prompter.inform(this, error.message());
        return false;
    }
    // When nothing is replaced, toTrash is true without checking the trash, and no question is
    // asked. Otherwise the question defaults to No, so only an explicit yes goes on.
    const bool toTrash = replaced.empty() || desktop_trash::available(dataFolder);
    if (!replaced.empty() &&
        !services_.prompter.ask(this, replacingQuestion(replaced, toTrash),
                                QStringLiteral("読み出しの確認"), Prompter::Default::No)) {
        return false;
    }
    return copyWithProgress(QStringLiteral("データーを読み出しています。"),
                            QStringLiteral("データーを読み出しました。"),
                            [&](const folder_copy::ProgressCallback& progress) {
                                return data_backup::restore(
                                    folder, dataFolder, progress,
                                    toTrash ? data_backup::Replaced::ToTrash
                                            : data_backup::Replaced::Overwritten);
                            });
}

bool BackupFrame::copyWithProgress(const QString& label, const QString& doneText,
                                   const CopyWork& work) {
    // An empty result shows no message and returns false.
    std::optional<data_backup::Finished> finished;
    {
        CopyProgress progress(window(), title(), label);
        // The dialog lets events through while it runs; the panel takes no second command.
        setEnabled(false);
        try {
            finished = work(progress.callback());
        } catch (const StoreError& error) {
            // Re-enabled here as well, because this return skips the enabling after the try.
            setEnabled(true);
            services_.prompter.inform(this, error.message());
            return false;
        }
        setEnabled(true);
    }
    if (finished) {
        services_.prompter.inform(this, finishedMessage(doneText, *finished));
    }
    return finished.has_value();
}

bool BackupFrame::deleteBackup(const QString& folder) {
    // Only a folder apart from the data folder may be deleted. The data folder itself, any folder
    // inside it and any folder containing it are all refused.
    if (folder_copy::relation(folder, state_.dataFolderBare) != Relation::Apart) {
        services_.prompter.inform(this, QStringLiteral("今のデーターフォルダ、それを含むフォルダ、"
                                                       "その中のフォルダは削除できません。削除"
                                                       "するバックアップデーターを選択して"
                                                       "ください。"));
        return false;
    }
    if (!services_.prompter.ask(
            this, QStringLiteral("〔%1〕を、本当に削除してもいいですか。").arg(folder),
            QStringLiteral("削除の確認 "), Prompter::Default::No)) {
        path_->clear();
        return false;
    }
    try {
        // Deleting many files takes a while on some disks; once begun it is not stopped, as
        // half a backup is no backup.
        WorkProgressDialog work(window(), title(),
                                QStringLiteral("バックアップデーターを削除しています。"), false);
        // The removal reports through work.step(). A StoreError from the dialog or the removal is
        // shown, and the panel stays open.
        folder_copy::removeFolder(folder, work.step());
    } catch (const StoreError& error) {
        services_.prompter.inform(this, error.message());
        return false;
    }
    return true;
}

void BackupFrame::closePanel() {
    // Hides before emitting, so any receiver of closed sees the panel already hidden.
    hide();
    Q_EMIT closed();
}
