/*
 * Turns the program's raw arguments into a CommandLine. Qt's own options are stripped first, and
 * the rest are parsed for help, version, the desktop-menu flag and at most one family file. An
 * unknown option gives Fail with the option as the user typed it. Help is decided before version,
 * and both before the file count.
 */
#include "app/command_line.h"

#include <QCommandLineParser>
#include <QDir>

namespace {
const QString kHelp = QStringLiteral("help");
const QString kVersion = QStringLiteral("version");

// Options QApplication reads for itself (-style fusion, -platform=xcb, --reverse …): they are
// left to it, not refused as unknown.
const QStringList kQtOptionsWithValue = {
    QStringLiteral("platform"),        QStringLiteral("platformpluginpath"),
    QStringLiteral("platformtheme"),   QStringLiteral("plugin"),
    QStringLiteral("qwindowgeometry"), QStringLiteral("qwindowtitle"),
    QStringLiteral("qwindowicon"),     QStringLiteral("style"),
    QStringLiteral("stylesheet"),      QStringLiteral("session"),
    QStringLiteral("display"),         QStringLiteral("geometry"),
    QStringLiteral("title"),           QStringLiteral("name")};
const QStringList kQtFlags = {QStringLiteral("reverse"), QStringLiteral("widgetcount"),
                              QStringLiteral("nograb"), QStringLiteral("dograb"),
                              QStringLiteral("sync")};

// The option's name without its dashes and any "=value"; empty for a plain argument.
QString optionName(const QString& argument) {
    // A lone "-" or any word without a leading dash is a plain argument. "--style=fusion" gives
    // "style", and "-platform" gives "platform".
    if (!argument.startsWith(QLatin1Char('-')) || argument.size() < 2) {
        return {};
    }
    const QString bare = argument.mid(argument.startsWith(QStringLiteral("--")) ? 2 : 1);
    return bare.section(QLatin1Char('='), 0, 0);
}

QStringList withoutQtOptions(const QStringList& arguments) {
    QStringList kept;
    for (qsizetype i = 0; i < arguments.size(); ++i) {
        const QString& argument = arguments[i];
        // "--" ends the options. It is kept together with what follows, so the parser still reads
        // those words as file names, even ones starting with a dash.
        if (argument == QStringLiteral("--")) {
            kept += arguments.mid(i); // what follows are file names
            break;
        }
        const QString name = optionName(argument);
        // Index 0 is the program name and is never dropped, even if it looks like an option.
        if (i > 0 && kQtFlags.contains(name)) {
            continue;
        }
        if (i > 0 && kQtOptionsWithValue.contains(name)) {
            if (!argument.contains(QLatin1Char('='))) {
                // "-style fusion" drops both words, while "-style=fusion" drops one. When such an
                // option comes last, the skip simply ends the loop.
                ++i; // the value follows as the next argument
            }
            continue;
        }
        kept.append(argument);
    }
    return kept;
}

// The unknown option as the user typed it ("--frobnicate", not "frobnicate").
QString typedOption(const QStringList& arguments, const QString& name) {
    // The program name is skipped. If no argument matches, the bare name is returned as a
    // fallback.
    for (const QString& argument : arguments.mid(1)) {
        if (optionName(argument) == name) {
            return argument.section(QLatin1Char('='), 0, 0);
        }
    }
    return name;
}
} // namespace

CommandLine parseCommandLine(const QStringList& arguments, const QString& startFolder) {
    QCommandLineParser parser;
    // Single-dash words such as "-help" or "-version" are read as long options, the same as with
    // two dashes.
    parser.setSingleDashWordOptionMode(QCommandLineParser::ParseAsLongOptions);
    parser.addOption(QCommandLineOption(QStringList{QStringLiteral("h"), kHelp}));
    parser.addOption(QCommandLineOption(QStringList{QStringLiteral("v"), kVersion}));
    parser.addOption(QCommandLineOption(kFromDesktopMenuOption));
    parser.addPositionalArgument(QStringLiteral("file"), QString());

    CommandLine result;
    const QStringList ours = withoutQtOptions(arguments);
    if (!parser.parse(ours)) {
        result.action = CommandLine::Action::Fail;
        const QStringList unknown = parser.unknownOptionNames();
        // Unknown options get a message naming the first one. Other parse errors keep Qt's own
        // text.
        result.error =
            unknown.isEmpty()
                ? parser.errorText()
                : QStringLiteral("不明なオプションです: %1（使い方は --help で表示します）")
                      .arg(typedOption(ours, unknown.first()));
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
    // An empty file argument is treated as no file, so the menu is shown.
    if (!files.isEmpty() && !files.first().isEmpty()) {
        // The path is resolved against startFolder and cleaned: "../a.mdb" from "/home/u/x"
        // becomes "/home/u/a.mdb".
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
