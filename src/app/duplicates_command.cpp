/*
 * Lists likely duplicate pairs of persons from the command line. It reads the pairs recorded as
 * distinct persons, builds a FamilyGraph from the records, and prints each candidate from
 * duplicates::find as two codes, a score and a reason, separated by tabs. Output is UTF-8. The
 * status is 0 for any readable file, even with no candidates, and 2 for a wrong operand count or a
 * StoreError.
 */
#include "app/duplicates_command.h"

#include "duplicates/duplicate_candidates.h"
#include "family/family_graph.h"
#include "store/distinct_persons.h"
#include "store/family_file.h"
#include "store/records.h"
#include "store/store_error.h"

#include <QDir>
#include <cstdio>

namespace {

const QString kOption = QStringLiteral("--duplicates");

void write(std::FILE* stream, const QString& text) {
    std::fputs(text.toUtf8().constData(), stream);
}

// A code as stored may hold any character; the line's tabs and end stay where they belong.
QString field(QStringView text) {
    // The view is copied so the characters can be replaced. A tab, CR or LF inside a code or
    // message would otherwise break the column and line layout.
    QString kept = text.toString();
    for (QChar& c : kept) {
        if (c == u'\t' || c == u'\r' || c == u'\n') {
            c = u' ';
        }
    }
    return kept;
}

} // namespace

bool isDuplicatesCommand(const QStringList& arguments) {
    return arguments.size() > 1 && arguments[1] == kOption;
}

int runDuplicatesCommand(const QStringList& arguments) {
    // Arguments are split by position with no option parser, so exactly one word must follow
    // --duplicates.
    const QStringList operands = arguments.mid(2);
    if (operands.size() != 1) {
        write(stderr,
              QStringLiteral("keifuna: --duplicates には家系図ファイルを一つ指定してください。\n"));
        return 2;
    }
    try {
        FamilyFile file = FamilyFile::openForReading(QDir::current().absoluteFilePath(operands[0]));
        // The recorded distinct pairs are read from the same open file and handed to
        // duplicates::find together with the graph.
        const QSet<distinct_persons::Pair> distinct = distinct_persons::read(file);
        const Records records(file);
        const FamilyGraph graph = FamilyGraph::build(records);
        QString lines;
        for (const duplicates::Candidate& candidate : duplicates::find(graph, distinct)) {
            // Candidates are printed in the order find returns them, each person written by its
            // code from the graph.
            lines += field(graph.code(candidate.first)) + QLatin1Char('\t') +
                     field(graph.code(candidate.second)) + QLatin1Char('\t') +
                     QString::number(candidate.score) + QLatin1Char('\t') + candidate.reasonText() +
                     QLatin1Char('\n');
        }
        write(stdout, lines);
        // Unlike --check, finding candidates is not a failure: a readable file always gives 0.
        return 0;
    } catch (const StoreError& error) {
        write(stderr, QStringLiteral("keifuna: %1\n").arg(field(error.message())));
        return 2;
    }
}

QString duplicatesCommandHelp() {
    return QStringLiteral("\n"
                          "  --duplicates 家系図ファイル\n"
                          "                         同じ人が二度登録されていそうな組を、"
                          "見込みの高い順に\n"
                          "                         一行に一組ずつ表示します: 当事者コード、"
                          "タブ、\n"
                          "                         もう一人の当事者コード、タブ、点数 "
                          "(100 まで)、タブ、\n"
                          "                         理由。別人と記録した組は表示しません。\n"
                          "                         ファイルは読むだけで、変更しません。"
                          "終了コードは、\n"
                          "                         読めたときは 0、読めなかったときは 2 "
                          "です。\n");
}
