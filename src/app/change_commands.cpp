/*
 * Runs the two change exchanges without a window: export this copy's change batches to a change
 * file, or merge a change file's batches into the family. runChangeCommand creates a
 * QCoreApplication, parses the options and sets the current author from the saved settings. It
 * then opens the family and either calls change_file::exportTo, or reads the batches and hands
 * them to merge::apply. A StoreError from any of these steps becomes a message on stderr and
 * status 2.
 */
#include "app/change_commands.h"

#include "store/change_log_tables.h"
#include "store/records.h"
#include "store/store_error.h"
#include "sync/author_settings.h"
#include "sync/change_file.h"
#include "sync/merge.h"
#include "tree/open_family.h"

#include <QCommandLineParser>
#include <QCoreApplication>
#include <QDir>
#include <cstdio>

namespace {

const QString kExport = QStringLiteral("export-changes");
const QString kApply = QStringLiteral("apply-changes");
const QString kAll = QStringLiteral("all");
const QString kTo = QStringLiteral("to");

void print(std::FILE* stream, const QString& text) {
    std::fputs(text.toLocal8Bit().constData(), stream);
}

void fail(const QString& text) {
    print(stderr, QStringLiteral("keifuna: %1\n").arg(text));
}

} // namespace

bool isChangeCommand(const QStringList& arguments) {
    return arguments.size() > 1 && (arguments[1] == QStringLiteral("--") + kExport ||
                                    arguments[1] == QStringLiteral("--") + kApply);
}

QString changeCommandHelp() {
    return QStringLiteral(
        "  --export-changes 家系図ファイル 変更ファイル [--to 相手] [--all]\n"
        "                         前回書き出した後の変更を変更ファイルに書き出して終了します。\n"
        "                         --to で渡す相手の名前を指定すると、その相手に前回書き出した\n"
        "                         後の変更を書き出します。--all ですべての変更を書き出します。\n"
        "  --apply-changes 家系図ファイル 変更ファイル\n"
        "                         同じ家系図の写しの変更ファイルを取り込んで終了します。\n"
        "                         終了コード: 0 すべて取り込んだ、1 食い違いを残して取り込んだ、\n"
        "                         2 誤りがあり何も変更していない。\n");
}

int runChangeCommand(int& argc, char** argv) {
    // The application must exist before QCoreApplication::arguments() is read by the parser below.
    QCoreApplication app(argc, argv);
    // The settings the window keeps: the author's name and the installation id.
    QCoreApplication::setApplicationName(QStringLiteral("keifuna"));
    QCommandLineParser parser;
    parser.addOption(QCommandLineOption(kExport));
    parser.addOption(QCommandLineOption(kApply));
    parser.addOption(QCommandLineOption(kAll));
    parser.addOption(QCommandLineOption(kTo, {}, QStringLiteral("相手")));
    if (!parser.parse(QCoreApplication::arguments())) {
        fail(parser.errorText());
        return 2;
    }
    const bool exporting = parser.isSet(kExport);
    const QStringList files = parser.positionalArguments();
    // --all and --to only make sense for an export. With --apply-changes they are refused like a
    // wrong file count, so `--apply-changes f.mdb c --all` gives status 2.
    if (files.size() != 2 || ((parser.isSet(kAll) || parser.isSet(kTo)) && !exporting)) {
        fail(exporting ? QStringLiteral("--export-changes には家系図ファイルと書き出す変更ファイル"
                                        "を指定してください。")
                       : QStringLiteral("--apply-changes には家系図ファイルと取り込む変更ファイル"
                                        "を指定してください。"));
        return 2;
    }
    // Relative file names are taken against the working folder.
    const QString family = QDir::current().absoluteFilePath(files[0]);
    const QString changes = QDir::current().absoluteFilePath(files[1]);
    family_sync::Author::setCurrent(author_settings::load());
    try {
        OpenFamily open(family);
        // A failed migration is raised as a StoreError, so it takes the same path as other store
        // failures: a message and status 2.
        if (!open.migration().failure.isEmpty()) {
            throw StoreError(open.migration().failure);
        }
        FamilyFile& file = open.records().file();
        if (exporting) {
            const int batches =
                change_file::exportTo(file, changes, {parser.value(kTo), parser.isSet(kAll)});
            print(stdout, QStringLiteral("変更 %1 件を書き出しました。\n").arg(batches));
            return 0;
        }
        const std::vector<family_sync::Batch> batches =
            change_file::readFile(changes, change_log_tables::familyId(file));
        const merge::Outcome outcome = merge::apply(open.records(), *open.changeLog(), batches);
        print(stdout, QStringLiteral("変更 %1 件を取り込みました（取り込み済み %2 件）。\n")
                          .arg(outcome.batchesApplied)
                          .arg(outcome.batchesKnown));
        // Conflicts do not undo what was applied. Status 1 tells a script that the user still has
        // to decide them in the window.
        if (!outcome.conflicts.empty()) {
            print(stdout, QStringLiteral("食い違いが %1 か所あります。家系図を開いて、どちらに"
                                         "するか決めてください。\n")
                              .arg(outcome.conflicts.size()));
            return 1;
        }
        return 0;
    } catch (const StoreError& error) {
        fail((exporting
                  ? QStringLiteral("変更を書き出せませんでした。\n")
                  : QStringLiteral("変更を取り込めませんでした。家系図は変更していません。\n")) +
             error.message());
        return 2;
    }
}
