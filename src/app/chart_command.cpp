/*
 * Draws a family chart into a PDF, SVG or PNG file from the command line. runChartCommand checks
 * every option before any application object exists and returns 2 for a wrong command line. It
 * then sets up a QGuiApplication, loads a FamilySnapshot and fills ChartOptions and ChartContent.
 * From those it builds either BranchSheets for a per-branch PDF or one ChartLayout for a single
 * chart. Failures after that point, including store errors, return 1; the exception is an unknown
 * relationship code, which returns 2.
 */
#include "app/chart_command.h"

#include "chart/chart_layout.h"
#include "chart/chart_output.h"
#include "chart/chart_photos.h"
#include "chart/chart_privacy.h"
#include "chart/family_snapshot.h"
#include "family/privacy_settings.h"
#include "store/data_folder.h"
#include "store/store_error.h"

#include <QCommandLineParser>
#include <QDate>
#include <QDir>
#include <QFileInfo>
#include <QGuiApplication>
#include <cstdio>

namespace {

const QString kChart = QStringLiteral("chart");
const QString kPaper = QStringLiteral("paper");
const QString kLandscape = QStringLiteral("landscape");
const QString kByBranch = QStringLiteral("by-branch");
const QString kGenerations = QStringLiteral("generations");
const QString kHorizontalNames = QStringLiteral("horizontal-names");
const QString kRightToLeft = QStringLiteral("right-to-left");
const QString kPhotos = QStringLiteral("photos");
const QString kProtectLiving = QStringLiteral("protect-living");
const QString kRelationshipFrom = QStringLiteral("relationship-from");

void fail(const QString& text) {
    std::fputs(QStringLiteral("keifuna: %1\n").arg(text).toLocal8Bit().constData(), stderr);
}

// The parser runs before any QCoreApplication exists, so QCoreApplication::arguments() cannot be
// used and argv is converted here.
QStringList argumentList(int argc, char** argv) {
    QStringList arguments;
    for (int i = 0; i < argc; ++i) {
        arguments.append(QString::fromLocal8Bit(argv[i]));
    }
    return arguments;
}

} // namespace

bool isChartCommand(const QStringList& arguments) {
    return arguments.size() > 1 && arguments[1] == QStringLiteral("--") + kChart;
}

QString chartCommandHelp() {
    return QStringLiteral(
        "  --chart 家系図ファイル 出力ファイル [--paper A3] [--landscape] "
        "[--right-to-left] [--horizontal-names] [--photos]\n"
        "                         [--protect-living]"
        " [--relationship-from 系統コード] [--by-branch [--generations 世代数]]\n"
        "                         家系図を PDF・SVG・PNG に書き出して終了します "
        "(出力ファイルの拡張子で形式を選びます)。\n"
        "                         家系図ファイルは変更しません。--paper (A0〜A6, B0〜B6) "
        "を指定した PDF は\n"
        "                         その用紙に分割し、索引を付けます。--photos は写真フォルダーの"
        "写真を枠に入れ、\n"
        "                         --protect-living は存命と思われる人の生没年月日と写真を"
        "省きます。\n"
        "                         --right-to-left は世代を右から左へ並べた横系図にします。\n"
        "                         --relationship-from は各人の枠に、その系統コードの人から見た"
        "続柄を添えます。\n"
        "                         --by-branch は PDF を枝ごとの用紙 (既定は A4) に分け、"
        "続き先の番号と目次・人名索引を付けます。\n"
        "                         1 枚の世代数は --generations で決められます "
        "(省略すると名前が 7 pt 以上になるように選びます)。\n");
}

int runChartCommand(int& argc, char** argv) {
    const QStringList arguments = argumentList(argc, argv);
    QCommandLineParser parser;
    parser.addOption(QCommandLineOption(kChart));
    parser.addOption(QCommandLineOption(kPaper, QString(), QStringLiteral("paper")));
    parser.addOption(QCommandLineOption(kLandscape));
    parser.addOption(QCommandLineOption(kHorizontalNames));
    parser.addOption(QCommandLineOption(kRightToLeft));
    parser.addOption(QCommandLineOption(kPhotos));
    parser.addOption(QCommandLineOption(kProtectLiving));
    parser.addOption(QCommandLineOption(kRelationshipFrom, QString(), QStringLiteral("code")));
    parser.addOption(QCommandLineOption(kByBranch));
    parser.addOption(QCommandLineOption(kGenerations, QString(), QStringLiteral("count")));
    if (!parser.parse(arguments)) {
        fail(parser.errorText());
        return 2;
    }
    const QStringList files = parser.positionalArguments();
    if (files.size() != 2) {
        fail(QStringLiteral("--chart には家系図ファイルと出力ファイルを指定してください。"));
        return 2;
    }
    const QString output = QDir::current().absoluteFilePath(files[1]);
    // An output whose extension gives no format is refused before the family file is touched.
    if (!chart_output::formatOf(output)) {
        fail(QStringLiteral("出力ファイルの拡張子は .pdf, .svg, .png のどれかにしてください: %1")
                 .arg(files[1]));
        return 2;
    }
    const bool byBranch = parser.isSet(kByBranch);
    // Branch sheets exist only as PDF pages, so `--by-branch out.svg` is a command-line error.
    if (byBranch && chart_output::formatOf(output) != chart_output::Format::Pdf) {
        fail(QStringLiteral("--by-branch で枝ごとの用紙に分けられるのは PDF だけです: %1")
                 .arg(files[1]));
        return 2;
    }
    int generations = 0;
    if (parser.isSet(kGenerations)) {
        bool ok = false;
        generations = parser.value(kGenerations).toInt(&ok);
        // Checked only when given: it needs --by-branch and a whole number from 2 to 50.
        // `--generations 1`, `--generations x` and `--generations 7` without --by-branch all give
        // 2. When the option is absent, generations stays 0.
        if (!byBranch || !ok || generations < 2 || generations > 50) {
            fail(QStringLiteral("--generations は --by-branch と一緒に、2〜50 の世代数で"
                                "指定してください: %1")
                     .arg(parser.value(kGenerations)));
            return 2;
        }
    }
    std::optional<ChartPaper> paper;
    // This is checked before the paper name, so `--paper Z9 out.png` reports the format rule, not
    // the unknown paper.
    if (parser.isSet(kPaper) && chart_output::formatOf(output) != chart_output::Format::Pdf) {
        // An SVG or PNG is one picture of the whole chart; it has no sheets to cut it into.
        fail(QStringLiteral("--paper は PDF に書き出すときだけ指定できます。"
                            "SVG・PNG は家系図全体を 1 枚の画像にします: %1")
                 .arg(files[1]));
        return 2;
    }
    if (parser.isSet(kPaper)) {
        const auto size = paperSizeByName(parser.value(kPaper));
        if (!size) {
            fail(QStringLiteral("用紙は A0〜A6, B0〜B6 のどれかにしてください: %1")
                     .arg(parser.value(kPaper)));
            return 2;
        }
        // --landscape applies only together with a paper. It is ignored for nothing else here.
        paper = ChartPaper{*size, parser.isSet(kLandscape)};
    } else if (byBranch) {
        // Home printers take A4.
        paper = ChartPaper{QPageSize::A4, parser.isSet(kLandscape)};
    } else if (parser.isSet(kLandscape)) {
        // --landscape with neither --paper nor --by-branch has no paper to turn, so it is refused.
        fail(QStringLiteral("--landscape は --paper と一緒に指定してください。"));
        return 2;
    }

    // Fonts need a GUI application, but a chart needs no display.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) {
        // A platform the user chose is kept; only an unset variable is filled in.
        qputenv("QT_QPA_PLATFORM", "offscreen");
    }
    // Created only after the checks above, so a wrong command line returns without loading any
    // platform plugin.
    QGuiApplication app(argc, argv);
    try {
        const QFileInfo familyFile(QDir::current().absoluteFilePath(files[0]));
        const FamilySnapshot family(familyFile.absoluteFilePath());
        ChartOptions options;
        // Names are vertical unless --horizontal-names is given.
        options.verticalNames = !parser.isSet(kHorizontalNames);
        if (parser.isSet(kRightToLeft)) {
            options.flow = ChartOptions::Flow::Leftward;
        }
        if (parser.isSet(kRelationshipFrom)) {
            const QString code = parser.value(kRelationshipFrom);
            // A code that names nobody yields no person. Although this is inside the try, it is a
            // command-line error and returns 2.
            options.relationsFrom = family.graph().byCode(code);
            if (!options.relationsFrom) {
                fail(QStringLiteral("続柄の基準にする人が家系図にいません: 系統コード %1")
                         .arg(code));
                return 2;
            }
        }
        ChartContent content;
        std::optional<ChartPrivacy> privacy;
        if (parser.isSet(kProtectLiving)) {
            // The ChartPrivacy lives in this optional for the rest of the block, so the filter
            // pointer stored in content stays valid while the layout is built and written.
            privacy.emplace(family.graph(), QDate::currentDate(), PrivacySettings().yearsOfLife());
            content.privacy = &privacy->filter();
        }
        if (parser.isSet(kPhotos)) {
            // The photo folder beside the family file, found as the program finds it.
            const auto folder =
                data_folder::photoFolderOf(familyFile.absolutePath(), familyFile.fileName());
            // When no photo folder is found, ChartPhotos gets an empty path.
            content.photos = std::make_shared<ChartPhotos>(
                folder ? QDir(familyFile.absolutePath()).filePath(*folder) : QString());
        }
        // The references to spouses' families number the window's list, which no file holds.
        options.familyMarks = false;
        if (byBranch) {
            // Dereferencing is sound here: with byBranch the paper was always set above, either
            // from --paper or as A4.
            paper->split = ChartPaper::Split::Branches;
            paper->generationsPerSheet = generations;
            const BranchSheets sheets = BranchSheets::build(
                family.graph(), options, std::make_shared<ChartStyle>(), content, *paper);
            if (const auto error = chart_output::writeBranches(sheets, output)) {
                fail(*error);
                return 1;
            }
            return 0;
        }
        const ChartLayout layout =
            ChartLayout::build(family.graph(), options, std::make_shared<ChartStyle>(), content);
        const auto format = chart_output::formatOf(output);
        // A PDF on --paper is split across sheets, so only a one-page PDF and a PNG are measured
        // against the smallest readable name size. When the check fails, nothing is written and
        // the message suggests the branch split.
        if ((format == chart_output::Format::Pdf && !paper &&
             chart_output::namePointsOnOnePage(layout) < BranchSheets::kSmallestNamePoints) ||
            (format == chart_output::Format::Png &&
             chart_output::namePixelsInPicture(layout) < chart_output::kSmallestNamePixels)) {
            fail(QStringLiteral("家系図が大きすぎて、全体を 1 枚にすると名前が小さすぎて"
                                "読めません。何も書き出していません。\n"
                                "枝ごとに用紙に分けてください: --paper A4 --by-branch "
                                "(--landscape, --generations 世代数 も使えます)"));
            return 1;
        }
        // An empty paper means the whole chart goes on one PDF page, or into one picture.
        if (const auto error = chart_output::write(layout, output, paper)) {
            fail(*error);
            return 1;
        }
    } catch (const StoreError& error) {
        fail(error.message());
        return 1;
    }
    return 0;
}
