/*
 * Cleans up what an interrupted copy or work step left behind and tells the user about anything
 * that could not be cleared. tidyLeftoverWorkFolders works out the folders that hold each target
 * and, for every leftover found there, removes an incomplete copy or offers to put back one that
 * holds the only copy. tidyLeftoverFiles removes scratch files in the data folder and lists the
 * ones that stay. A failure on one leftover is told and the loop goes on with the next.
 */
#include "ui/menu/leftover_work_folders.h"

#include "store/folder_copy.h"
#include "store/leftover_files.h"
#include "store/store_error.h"
#include "ui/shared/prompter.h"

#include <QDir>
#include <QFileInfo>

namespace {

// The folders a copy into `target` makes its work folder in: the one holding `target` and,
// when `target` is a link, the one holding what it points to.
QStringList foldersHolding(const QStringList& targets) {
    QStringList holders;
    for (const QString& target : targets) {
        const QFileInfo info(target);
        // Two candidate holders per target: the folder of the given path, and, when the target
        // exists, the folder of its canonical path; e.g. a link /data/fam to /mnt/usb/fam gives
        // /data and /mnt/usb.
        for (const QString& holder :
             {info.absolutePath(), info.canonicalFilePath().isEmpty()
                                       ? QString()
                                       : QFileInfo(info.canonicalFilePath()).absolutePath()}) {
            // Holders are compared in canonical form, so the same folder reached by two paths is
            // searched once; a holder that does not exist gives an empty canonical path and is
            // skipped.
            const QString real = QFileInfo(holder).canonicalFilePath();
            if (!holder.isEmpty() && !real.isEmpty() && !holders.contains(real)) {
                holders.append(real);
            }
        }
    }
    return holders;
}

} // namespace

void tidyLeftoverWorkFolders(QWidget* parent, Prompter& prompter, const QStringList& targets) {
    for (const QString& folder : foldersHolding(targets)) {
        for (const folder_copy::Leftover& leftover : folder_copy::leftoversIn(folder)) {
            try {
                // An incomplete copy is removed without asking, since it is not the only copy of
                // anything.
                if (!leftover.onlyCopy) {
                    folder_copy::removeLeftover(leftover);
                } else if (prompter.ask(parent,
                                        QStringLiteral(
                                            "前回のコピーが途中で止まったため、[ %1 ] のデーター"
                                            "が [ %2 ] に残っています。\r\n元の場所に戻しますか。")
                                            .arg(QDir::toNativeSeparators(leftover.target),
                                                 QFileInfo(leftover.path).fileName()),
                                        {}, Prompter::Default::Yes)) {
                    // Put back only on the user's Yes; on No the leftover stays and is found again
                    // the next time this runs.
                    folder_copy::putBackLeftover(leftover);
                }
            } catch (const StoreError& error) {
                // Caught per leftover, so one that cannot be removed or put back does not stop the
                // others from being tidied.
                prompter.inform(parent, error.message());
            }
        }
    }
}

void tidyLeftoverFiles(QWidget* parent, Prompter& prompter, const QString& dataFolder) {
    // The result lists the files that could not be removed; an empty list means all went and
    // nothing is said.
    const QStringList stays = leftover_files::tidy(dataFolder);
    if (!stays.isEmpty()) {
        prompter.inform(
            parent,
            QStringLiteral("前回途中で止まった作業の一時ファイルを削除できませんでした。"
                           "\r\n%1\r\n(フォルダ: %2)")
                .arg(stays.join(QStringLiteral("\r\n")), QDir::toNativeSeparators(dataFolder)));
    }
}
