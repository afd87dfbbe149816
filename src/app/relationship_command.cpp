/*
 * Prints on one line how one person stands to another in a family, from the command line. After
 * three operands are checked, the family is opened read-only and its graph is built. Both lineage
 * codes are looked up, and family::relationship runs on a Kinship of that graph. Its fields are
 * joined with tabs. An unknown code or a store error exits with 1, and a wrong operand count exits
 * with 2.
 */
#include "app/relationship_command.h"

#include "family/family_graph.h"
#include "family/kinship.h"
#include "family/relationship.h"
#include "store/family_file.h"
#include "store/records.h"
#include "store/store_error.h"

#include <QDir>
#include <cstdio>

namespace {

const QString kOption = QStringLiteral("--relationship");

void write(std::FILE* stream, const QString& text) {
    std::fputs(text.toLocal8Bit().constData(), stream);
}

void fail(const QString& message) {
    write(stderr, QStringLiteral("keifuna: %1\n").arg(message));
}

} // namespace

bool isRelationshipCommand(const QStringList& arguments) {
    return arguments.size() > 1 && arguments[1] == kOption;
}

int runRelationshipCommand(const QStringList& arguments) {
    const QStringList operands = arguments.mid(2);
    // Exactly three operands follow the flag: the family file, code A and code B. Their order sets
    // the direction, so the result is B as seen from A.
    if (operands.size() != 3) {
        fail(QStringLiteral("--relationship には家系図ファイルと二人の当事者コードを指定して"
                            "ください。"));
        return 2;
    }
    try {
        // Opening checks the file and never writes it; nothing here writes either.
        FamilyFile file = FamilyFile::openForReading(QDir::current().absoluteFilePath(operands[0]));
        const Records records(file);
        const FamilyGraph graph = FamilyGraph::build(records);
        // Both codes are looked up before the Kinship is built, so an unknown code fails early and
        // the message names the file it was looked for in.
        std::optional<FamilyGraph::PersonId> persons[2];
        for (int i = 0; i < 2; ++i) {
            persons[i] = graph.byCode(operands[1 + i]);
            if (!persons[i]) {
                fail(QStringLiteral("当事者コード %1 の人は %2 にいません。")
                         .arg(operands[1 + i], operands[0]));
                return 1;
            }
        }
        const Kinship kinship(graph, family::factsFromRows(graph));
        const family::Relationship found = family::relationship(kinship, *persons[0], *persons[1]);
        // A relationship without a degree leaves the third field empty, so the line always has
        // five tab-separated fields, with two tabs in a row where the degree would be.
        const QStringList fields = {found.term, found.reading,
                                    found.degree ? QString::number(*found.degree) : QString(),
                                    family::kindName(found.kind), found.pathText()};
        write(stdout, fields.join(QLatin1Char('\t')) + QLatin1Char('\n'));
    } catch (const StoreError& error) {
        fail(error.message());
        return 1;
    }
    return 0;
}

QString relationshipCommandHelp() {
    return QStringLiteral(
        "\n"
        "  --relationship 家系図ファイル コードA コードB\n"
        "                         コードBの人がコードAの人から見て何にあたるかを一行で\n"
        "                         表示します: 続柄、読み、親等、血族・姻族などの別、\n"
        "                         たどった道筋 (タブ区切り)。ファイルは変更しません。\n");
}
