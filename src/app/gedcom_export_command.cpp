/*
 * Runs the GEDCOM export from the command line without a window. main checks isGedcomExportCommand
 * on the raw arguments, and then runGedcomExportCommand runs. It builds its own QCoreApplication,
 * parses the two positional files, fills gedcom_export::Options and passes absolute paths to
 * exportFamilyFile. The summary goes to stdout, and every failure goes to stderr after "keifuna:".
 */
#include "app/gedcom_export_command.h"

#include "exchange/gedcom_export.h"
#include "family/privacy_settings.h"

#include <QCommandLineParser>
#include <QCoreApplication>
#include <QDir>
#include <cstdio>

namespace {

const QString kExport = QStringLiteral("export-gedcom");
const QString kProtectLiving = QStringLiteral("protect-living");

void print(std::FILE* stream, const QString& text) {
    std::fputs(text.toLocal8Bit().constData(), stream);
}

void fail(const QString& text) {
    print(stderr, QStringLiteral("keifuna: %1\n").arg(text));
}

} // namespace

bool isGedcomExportCommand(const QStringList& arguments) {
    // Only the second argument is compared, so the flag must come straight after the program name;
    // "--export-gedcom" further along the line does not select this command.
    return arguments.size() > 1 && arguments[1] == QStringLiteral("--") + kExport;
}

QString gedcomExportCommandHelp() {
    return QStringLiteral(
        "  --export-gedcom 家系図ファイル GEDCOMファイル [--protect-living]\n"
        "                         家系図を GEDCOM 5.5.1 ファイル (UTF-8) に書き出して終了します。\n"
        "                         写真は GEDCOM ファイルの横の「名前_写真」フォルダーに写します。\n"
        "                         --protect-living で存命の人の生年月日・住所・電話・写真・備考を"
        "除きます。\n");
}

int runGedcomExportCommand(int& argc, char** argv, const QString& programVersion) {
    // The application object must exist before QCoreApplication::arguments() is read below; it
    // lives only for this call.
    QCoreApplication app(argc, argv);
    QCommandLineParser parser;
    // The flag is registered only so that the parser accepts it; the two files are the positional
    // arguments around it.
    parser.addOption(QCommandLineOption(kExport));
    parser.addOption(QCommandLineOption(kProtectLiving));
    if (!parser.parse(QCoreApplication::arguments())) {
        fail(parser.errorText());
        return 2;
    }
    const QStringList files = parser.positionalArguments();
    if (files.size() != 2) {
        fail(QStringLiteral("--export-gedcom には家系図ファイルと出力する GEDCOM ファイルを"
                            "指定してください。"));
        return 2;
    }
    gedcom_export::Options options;
    options.privacy.protectLiving = parser.isSet(kProtectLiving);
    // The years rule is read from the saved settings even without --protect-living; it matters
    // only once protectLiving is true.
    options.privacy.rule.yearsOfLife = PrivacySettings().yearsOfLife(); // as 「保護の設定」 set it
    options.programVersion = programVersion;
    try {
        const gedcom_export::Summary summary =
            gedcom_export::exportFamilyFile(QDir::current().absoluteFilePath(files[0]),
                                            QDir::current().absoluteFilePath(files[1]), options);
        print(stdout, gedcom_export::summaryText(summary) + QLatin1Char('\n'));
    } catch (const gedcom_export::ExportError& error) {
        fail(error.message());
        return 1;
    }
    return 0;
}
