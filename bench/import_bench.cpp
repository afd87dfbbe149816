// How long a GEDCOM import takes: reading the file and writing the new family, on a GEDCOM file
// as another program writes it (persons with names, dates, places, notes and sources; each
// married person's spouse with her parents and siblings) of 10,000 and 50,000 persons.
#include "exchange/gedcom_import.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>
#include <cstdio>
#include <ctime>
#include <deque>

namespace {

// Builds GEDCOM 5.5.1 text in memory; the header is there from construction, and the caller
// appends the source record and trailer.
class Writer {
public:
    QByteArray text = "0 HEAD\n1 SOUR BENCH\n1 GEDC\n2 VERS 5.5.1\n2 FORM LINEAGE-LINKED\n"
                      "1 CHAR UTF-8\n";

    // Writes one INDI record and returns its id, counted from 1. The id drives the varying parts:
    // odd ids are M, even F; id 30 gets name suffix 30, birth day 1 + 30 % 28 = 3 and phone ending
    // 1030. Every person cites source @S1@.
    int person(const QByteArray& surname, const QByteArray& given, int year) {
        const int id = ++persons_;
        text +=
            "0 @I" + QByteArray::number(id) + "@ INDI\n1 NAME /" + surname + "/ " + given +
            QByteArray::number(id % 97) + "\n2 GIVN " + given + QByteArray::number(id % 97) +
            "\n2 SURN " + surname + "\n1 SEX " + (id % 2 ? "M" : "F") + "\n1 BIRT\n2 DATE " +
            QByteArray::number(1 + id % 28) + " MAR " + QByteArray::number(year) +
            "\n2 PLAC 東京都千代田区\n1 RESI\n2 ADDR 大阪府大阪市北区梅田" +
            QByteArray::number(id % 9 + 1) + "丁目\n2 PHON 06-1234-" +
            QByteArray::number(1000 + id % 9000) +
            "\n1 NOTE 趣味は囲碁と盆栽。\n2 CONT 戦後に上京した。\n1 OCCU 会社員\n1 SOUR @S1@\n";
        return id;
    }

    // A husband or wife id of 0 or less leaves that line out; every family gets the same marriage
    // date.
    void family(int husband, int wife, const std::vector<int>& children) {
        text += "0 @F" + QByteArray::number(++families_) + "@ FAM\n";
        if (husband > 0) {
            text += "1 HUSB @I" + QByteArray::number(husband) + "@\n";
        }
        if (wife > 0) {
            text += "1 WIFE @I" + QByteArray::number(wife) + "@\n";
        }
        for (const int child : children) {
            text += "1 CHIL @I" + QByteArray::number(child) + "@\n";
        }
        text += "1 MARR\n2 DATE 1950\n";
    }

    int persons() const { return persons_; }

private:
    int persons_ = 0;
    int families_ = 0;
};

QByteArray gedcomOf(int persons) {
    Writer writer;
    // Each popped person adds seven persons: a wife, her parents and sister in one family, and
    // three children in the couple's family, who join the queue 25 to 27 years on.
    std::deque<std::pair<int, int>> queue = {{writer.person("佐藤", "太郎", 1850), 1850}};
    // The count is checked only before a whole expansion, so it overshoots: 10,000 stops at 1 + 7
    // × 1,429 = 10,004 persons, 50,000 at 50,002. The queue never empties, as each step adds
    // three.
    while (writer.persons() < persons && !queue.empty()) {
        const auto [person, year] = queue.front();
        queue.pop_front();
        const int wife = writer.person("鈴木", "花子", year + 2);
        const int father = writer.person("鈴木", "一郎", year - 25);
        const int mother = writer.person("高橋", "和子", year - 23);
        const int sister = writer.person("鈴木", "幸子", year + 4);
        writer.family(father, mother, {sister, wife});
        std::vector<int> children;
        for (int n = 0; n < 3; ++n) {
            const int child = writer.person("佐藤", n % 2 ? "花" : "健太", year + 25 + n);
            children.push_back(child);
            queue.emplace_back(child, year + 25 + n);
        }
        writer.family(person, wife, children);
    }
    // The source cited by every person is written once, after all families, then the trailer.
    return writer.text + "0 @S1@ SOUR\n1 TITL 戸籍謄本\n0 TRLR\n";
}

} // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    for (const int persons : {10000, 50000}) {
        QTemporaryDir folder;
        const QString path = folder.filePath(QStringLiteral("bench.ged"));
        QFile file(path);
        file.open(QIODevice::WriteOnly);
        const QByteArray text = gedcomOf(persons);
        file.write(text);
        file.close();

        QElapsedTimer timer;
        timer.start();
        // Wall time is split into read, top suggestion and write, while clock measures processor
        // time over all three.
        const std::clock_t cpuStart = std::clock();
        const GedcomImport import = GedcomImport::read(path);
        const qint64 reading = timer.elapsed();
        const int top = *import.suggestedTop();
        const qint64 suggesting = timer.elapsed() - reading;
        const GedcomImport::Report report =
            import.write(folder.path(), QStringLiteral("ベンチ家"), top);
        const qint64 total = timer.elapsed();
        const double cpu = 1000.0 * static_cast<double>(std::clock() - cpuStart) / CLOCKS_PER_SEC;
        // The person count is what the import read, the size is in millions of bytes, and value(1)
        // prints the summary's second line, or an empty string if it has fewer.
        std::printf("GEDCOM import of %d persons (%.1f MB): read %lld ms, suggest top %lld ms, "
                    "write %lld ms, total %lld ms (processor time %.0f ms)\n  %s\n",
                    static_cast<int>(import.persons().size()), text.size() / 1e6,
                    static_cast<long long>(reading), static_cast<long long>(suggesting),
                    static_cast<long long>(total - reading - suggesting),
                    static_cast<long long>(total), cpu, qPrintable(report.summary.value(1)));
    }
    return 0;
}
