/*
 * Builds one message from the error's own text, a line break, and a note chosen by the error's
 * effect, then shows it through the prompter.
 */
#include "ui/shared/store_failure.h"

#include "store/store_error.h"
#include "ui/shared/prompter.h"

void reportStoreFailure(Prompter& prompter, QWidget* parent, const StoreError& error,
                        const QString& notAppliedNote, const QString& caption) {
    QString note;
    // Only the NotApplied note comes from the caller. The Applied and Unknown effects have fixed
    // notes here.
    switch (error.effect()) {
    case StoreError::Effect::NotApplied:
        note = notAppliedNote;
        break;
    case StoreError::Effect::Applied:
        note = QStringLiteral("ディスクが異常を知らせましたが、変更は家系図ファイルに保存されて"
                              "います。");
        break;
    case StoreError::Effect::Unknown:
        note = QStringLiteral("家系図ファイルの内容を読み直せませんでした。家系図ファイルを開き"
                              "直します。");
        break;
    }
    prompter.inform(parent, error.message() + QStringLiteral("\r\n") + note, caption);
}
