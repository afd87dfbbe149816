/*
 * Runs the family check from the command line and prints its findings. The file is opened for
 * reading, its records are built into a FamilyGraph, and koseki::familyFindings yields the
 * findings. Each finding is printed as one tab-separated UTF-8 line. The exit status follows
 * family_check::hasProblems, with 2 for a wrong operand count or a StoreError.
 */
#include "app/check_command.h"

#include "family/family_check.h"
#include "records/koseki_check.h"
#include "store/family_file.h"
#include "store/records.h"
#include "store/store_error.h"

#include <QDir>
#include <cstdio>

namespace {

const QString kOption = QStringLiteral("--check");

void write(std::FILE* stream, const QString& text) {
    std::fputs(text.toUtf8().constData(), stream);
}

// A code as stored may hold any character; the line's tab and end stay where they belong.
QString field(QString text) {
    // Every tab, CR or LF becomes a space, so each finding prints as exactly one line with one
    // tab. For example, "A\tB" is printed as "A B".
    for (QChar& c : text) {
        if (c == u'\t' || c == u'\r' || c == u'\n') {
            c = u' ';
        }
    }
    return text;
}

} // namespace

bool isFamilyCheckCommand(const QStringList& arguments) {
    return arguments.size() > 1 && arguments[1] == kOption;
}

int runFamilyCheckCommand(const QStringList& arguments) {
    // Arguments are split by position, with no option parser, so anything after --check counts as
    // an operand, and two operands give status 2.
    const QStringList operands = arguments.mid(2);
    if (operands.size() != 1) {
        write(stderr,
              QStringLiteral("keifuna: --check には家系図ファイルを一つ指定してください。\n"));
        return 2;
    }
    try {
        FamilyFile file = FamilyFile::openForReading(QDir::current().absoluteFilePath(operands[0]));
        const Records records(file);
        const FamilyGraph graph = FamilyGraph::build(records);
        const std::vector<family_check::Finding> findings = koseki::familyFindings(file, graph);
        // All lines are collected first and written with a single call.
        QString lines;
        for (const family_check::Finding& finding : findings) {
            const bool warning = finding.severity == family_check::Severity::Warning;
            // A warning keeps its line but gets the prefix before the description. Warnings alone
            // do not change the exit status, which depends only on hasProblems.
            lines += field(finding.code) + QLatin1Char('\t') +
                     (warning ? QStringLiteral("（注意）") : QString()) + finding.description +
                     QLatin1Char('\n');
        }
        write(stdout, lines);
        return family_check::hasProblems(findings) ? 1 : 0;
    } catch (const StoreError& error) {
        write(stderr, QStringLiteral("keifuna: %1\n").arg(field(error.message())));
        return 2;
    }
}

QString familyCheckCommandHelp() {
    return QStringLiteral(
        "\n"
        "  --check 家系図ファイル\n"
        "                         家系図の誤りや矛盾を一行に一件ずつ表示します:\n"
        "                         当事者コード、タブ、内容。戸籍についての指摘は\n"
        "                         人の行ではないので、当事者コードが空です。\n"
        "                         ファイルは読むだけで、変更しません。\n"
        "                         終了コードは、問題がなければ 0 (注意だけの\n"
        "                         ときも 0)、問題があれば 1、読めなかったときは\n"
        "                         2 です。\n");
}
