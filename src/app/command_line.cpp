#include "app/command_line.h"

#include <QCommandLineParser>
#include <QDir>

namespace {
const QString kHelp = QStringLiteral("help");
const QString kVersion = QStringLiteral("version");
} // namespace

CommandLine parseCommandLine(const QStringList& arguments, const QString& startFolder) {
    QCommandLineParser parser;
    parser.setSingleDashWordOptionMode(QCommandLineParser::ParseAsLongOptions);
    parser.addOption(QCommandLineOption(QStringList{QStringLiteral("h"), kHelp}));
    parser.addOption(QCommandLineOption(QStringList{QStringLiteral("v"), kVersion}));
    parser.addOption(QCommandLineOption(kFromDesktopMenuOption));
    parser.addPositionalArgument(QStringLiteral("file"), QString());

    CommandLine result;
    if (!parser.parse(arguments)) {
        result.action = CommandLine::Action::Fail;
        const QStringList unknown = parser.unknownOptionNames();
        result.error = unknown.isEmpty()
                           ? parser.errorText()
                           : QStringLiteral("不明なオプションです: %1").arg(unknown.first());
        return result;
    }
    if (parser.isSet(kHelp)) {
        result.action = CommandLine::Action::ShowHelp;
        return result;
    }
    if (parser.isSet(kVersion)) {
        result.action = CommandLine::Action::ShowVersion;
        return result;
    }
    const QStringList files = parser.positionalArguments();
    if (files.size() > 1) {
        result.action = CommandLine::Action::Fail;
        result.error = QStringLiteral("家系図ファイルは一つだけ指定してください。");
        return result;
    }
    result.fromDesktopMenu = parser.isSet(kFromDesktopMenuOption);
    if (!files.isEmpty() && !files.first().isEmpty()) {
        result.familyFile = QDir::cleanPath(QDir(startFolder).absoluteFilePath(files.first()));
    }
    return result;
}

QString commandLineHelp(const QString& programName) {
    return QStringLiteral(
               "使い方: %1 [家系図ファイル]\n"
               "\n"
               "ケイフナ: 家系図を作り、見て、書き残すためのプログラム。\n"
               "家系図ファイル (例: 佐藤家.mdb) を指定すると、そのファイルを直接開きます。\n"
               "データフォルダはそのファイルのあるフォルダになります。\n"
               "指定しないときは、起動したフォルダの下の DataBase フォルダの"
               "ファイル一覧を表示します。\n"
               "\n"
               "オプション:\n"
               "  -h, --help             この説明を表示して終了します。\n"
               "  -v, --version          版を表示して終了します。\n"
               "  --from-desktop-menu    デスクトップのメニューから起動したとき: "
               "データフォルダを\n"
               "                         ドキュメントフォルダの「ケイフナ」にします。\n")
        .arg(programName);
}
