/*
 * Prints one year's memorial rites for a family from the command line. The two operands are
 * checked first: a file and a four-digit year. The family is then opened read-only and passed
 * through Records, FamilyGraph, Kinship and a PrivacyFilter with default options. The deceased
 * persons it yields are narrowed to that year's memorials and printed as lines. Store errors exit
 * with 1, and wrong operands exit with 2.
 */
#include "app/memorials_command.h"

#include "family/family_graph.h"
#include "family/kinship.h"
#include "family/living_persons.h"
#include "family/person_facts.h"
#include "records/memorial_list.h"
#include "store/family_file.h"
#include "store/records.h"
#include "store/store_error.h"

#include <QDir>
#include <QRegularExpression>
#include <cstdio>

namespace {

const QString kOption = QStringLiteral("--memorials");

void write(std::FILE* stream, const QString& text) {
    std::fputs(text.toLocal8Bit().constData(), stream);
}

void fail(const QString& message) {
    write(stderr, QStringLiteral("keifuna: %1\n").arg(message));
}

} // namespace

bool isMemorialsCommand(const QStringList& arguments) {
    return arguments.size() > 1 && arguments[1] == kOption;
}

int runMemorialsCommand(const QStringList& arguments) {
    // The operands are simply whatever follows --memorials, with no option parser, so any extra
    // word makes the count wrong and exits with 2.
    const QStringList operands = arguments.mid(2);
    if (operands.size() != 2) {
        fail(QStringLiteral("--memorials には家系図ファイルと年（西暦）を指定してください。"));
        return 2;
    }
    static const QRegularExpression kYear(QStringLiteral("^[0-9]{4}$"));
    // The pattern takes exactly four digits and the second test refuses a leading zero: "2026"
    // passes, while "0999" and "26" exit with 2.
    if (!kYear.match(operands[1]).hasMatch() || operands[1].toInt() < 1000) {
        fail(QStringLiteral("年 [ %1 ] が読めません。西暦の4桁で指定してください（例: 2026）。")
                 .arg(operands[1]));
        return 2;
    }
    try {
        // Opening checks the file and never writes it; nothing here writes either.
        FamilyFile file = FamilyFile::openForReading(QDir::current().absoluteFilePath(operands[0]));
        const Records records(file);
        const FamilyGraph graph = FamilyGraph::build(records);
        const Kinship kinship(graph, family::factsFromRows(graph));
        // The family's own list, as the window shows it: nothing is published.
        const family::PrivacyFilter filter(kinship, family::PrivacyOptions(), QDate::currentDate());
        write(stdout, records::memorialLines(records::memorialsInYear(
                          records::deceasedPersons(filter, std::nullopt), operands[1].toInt())));
    } catch (const StoreError& error) {
        fail(error.message());
        return 1;
    }
    return 0;
}

QString memorialsCommandHelp() {
    return QStringLiteral(
        "\n"
        "  --memorials 家系図ファイル 年\n"
        "                         その年（西暦）の法要（初七日・四十九日・一周忌・三回忌…\n"
        "                         五十回忌）を日付順に一行ずつ表示します: 日付、当事者コード、\n"
        "                         氏名、回忌、命日 (タブ区切り、日付は YYYY-MM-DD)。\n"
        "                         "
        "没年月日が日まで分かる人だけが載ります。ファイルは変更しません。\n");
}
