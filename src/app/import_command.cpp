/*
 * Creates a new family file from a GEDCOM file on the command line. The target name must end in
 * .mdb. GedcomImport then reads the GEDCOM, a top person is chosen, and the family is written
 * beside the target path. The summary and the report's path go to stdout; read and store errors
 * exit with 1, and wrong arguments exit with 2.
 */
#include "app/import_command.h"

#include "exchange/gedcom_import.h"
#include "exchange/gedcom_reader.h"
#include "store/data_folder.h"
#include "store/store_error.h"

#include <QCommandLineParser>
#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <cstdio>

namespace {

const QString kImport = QStringLiteral("import-gedcom");
const QString kTop = QStringLiteral("top");

void print(std::FILE* stream, const QString& text) {
    std::fputs(text.toLocal8Bit().constData(), stream);
}

void fail(const QString& text) {
    print(stderr, QStringLiteral("keifuna: %1\n").arg(text));
}

} // namespace

bool isImportCommand(const QStringList& arguments) {
    return arguments.size() > 1 && arguments[1] == QStringLiteral("--") + kImport;
}

QString importCommandHelp() {
    return QStringLiteral(
        "  --import-gedcom GEDCOMファイル 家系図ファイル [--top @I12@]\n"
        "                         GEDCOM ファイルから新しい家系図ファイル (例: 佐藤家.mdb) を"
        "作って終了します。\n"
        "                         --top で主系統の最上位の人を指定します (省略時は子孫が"
        "もっとも多い人)。\n"
        "                         取込の報告は「家系図名_取込報告.txt」として家系図ファイルの"
        "横に書きます。\n");
}

int runImportCommand(int& argc, char** argv) {
    QCoreApplication app(argc, argv);
    QCommandLineParser parser;
    parser.addOption(QCommandLineOption(kImport));
    // --top takes a value, the GEDCOM cross-reference of a person, such as "@I12@".
    parser.addOption(QCommandLineOption(kTop, QString(), QStringLiteral("xref")));
    if (!parser.parse(QCoreApplication::arguments())) {
        fail(parser.errorText());
        return 2;
    }
    const QStringList files = parser.positionalArguments();
    if (files.size() != 2) {
        fail(QStringLiteral("--import-gedcom には GEDCOM ファイルと新しい家系図ファイルを指定して"
                            "ください。"));
        return 2;
    }
    const QFileInfo family(QDir::current().absoluteFilePath(files[1]));
    // The suffix is compared case-insensitively, so "佐藤家.MDB" passes, while "佐藤家.db" exits with 2
    // before the GEDCOM is read.
    if (family.suffix().compare(QStringLiteral("mdb"), Qt::CaseInsensitive) != 0) {
        fail(QStringLiteral("家系図ファイルの名前は .mdb で終えてください: %1").arg(files[1]));
        return 2;
    }
    try {
        const GedcomImport import = GedcomImport::read(QDir::current().absoluteFilePath(files[0]));
        // The suggestion is used only without --top; a --top that names no person ends with 1 and
        // does not fall back to it.
        std::optional<int> top = import.suggestedTop();
        if (parser.isSet(kTop)) {
            top = import.personByXref(parser.value(kTop));
            if (!top) {
                fail(QStringLiteral("GEDCOM ファイルに人物 %1 がいません。")
                         .arg(parser.value(kTop)));
                return 1;
            }
        }
        const GedcomImport::Report report =
            import.write(family.absolutePath(), family.completeBaseName(), top.value_or(0));
        print(stdout, report.summary.join(QLatin1Char('\n')) + QLatin1Char('\n'));
        // An empty reportFile means only the report could not be saved; the import still exits
        // with 0.
        print(stdout, report.reportFile.isEmpty()
                          ? QStringLiteral("取込の報告を保存できませんでした。\n")
                          : QStringLiteral("取込の報告: %1\n").arg(report.reportFile));
    } catch (const gedcom::ReadError& error) {
        fail(error.message());
        return 1;
    } catch (const StoreError& error) {
        fail(error.message());
        return 1;
    }
    return 0;
}
