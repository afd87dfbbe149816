// search_bench [N]: the person search on a realistic family of N rows (default 100,000;
// family_generator.h) with readings filled in for its names. Prints the index build, and for
// each query the search (PersonSearch plus the lines of up to 500 hits) beside a plain
// substring scan of the same columns that folds nothing, with the ratio of the two medians.
#include "family_generator.h"

#include "family/person_search.h"
#include "store/family_file.h"
#include "store/records.h"
#include "tree/text_search.h"

#include <QCoreApplication>
#include <QTemporaryDir>
#include <algorithm>
#include <array>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <functional>
#include <optional>
#include <vector>

namespace {

// Seven runs give an odd count, so the median taken in medianMillis is one real measurement (the
// fourth of seven after sorting) and not an average of two.
constexpr int kRuns = 7;

// Counts CPU time of the whole process rather than wall-clock time, so time spent by other
// programs on the machine is not measured.
double cpuMillis() {
    timespec now{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &now);
    return now.tv_sec * 1e3 + now.tv_nsec / 1e6;
}

// Runs `work` kRuns times and returns the middle time once sorted, so one slow outlier run (a
// cache miss, a page fault) does not move the result. `work` must therefore give the same result
// when repeated.
double medianMillis(const std::function<void()>& work) {
    std::vector<double> times;
    for (int run = 0; run < kRuns; ++run) {
        const double start = cpuMillis();
        work();
        times.push_back(cpuMillis() - start);
    }
    std::sort(times.begin(), times.end());
    return times[times.size() / 2];
}

// The generator's names and their readings.
void addReadings(const QString& path) {
    // Each surname is paired with its hiragana reading; the reading is written only to rows whose
    // stored surname equals the name exactly, and all other rows keep their reading column as
    // generated.
    const std::array<std::pair<const char*, const char*>, 12> surnames = {{
        {"佐藤", "さとう"},
        {"鈴木", "すずき"},
        {"高橋", "たかはし"},
        {"田中", "たなか"},
        {"伊藤", "いとう"},
        {"渡辺", "わたなべ"},
        {"山本", "やまもと"},
        {"中村", "なかむら"},
        {"𠮷田", "よしだ"},
        {"小林", "こばやし"},
        {"加藤", "かとう"},
        {"斎藤", "さいとう"},
    }};
    // Several written forms share a reading (two entries both read はなこ), so the readings let
    // queries match names written in different scripts.
    const std::array<std::pair<const char*, const char*>, 24> givenNames = {{
        {"太郎", "たろう"},   {"一郎", "いちろう"}, {"健太", "けんた"},   {"翔", "しょう"},
        {"大輔", "だいすけ"}, {"誠", "まこと"},     {"ひろし", "ひろし"}, {"ケンジ", "けんじ"},
        {"正雄", "まさお"},   {"茂", "しげる"},     {"𠮷男", "よしお"},   {"ﾀｶｼ", "たかし"},
        {"花子", "はなこ"},   {"幸子", "さちこ"},   {"美咲", "みさき"},   {"さくら", "さくら"},
        {"恵子", "けいこ"},   {"陽菜", "ひな"},     {"トメ", "とめ"},     {"和子", "かずこ"},
        {"由美", "ゆみ"},     {"愛", "あい"},       {"ﾊﾅｺ", "はなこ"},    {"𠮷子", "よしこ"},
    }};
    FamilyFile file = FamilyFile::open(path);
    // BEGIN and COMMIT wrap all 36 updates, so they are committed together as one transaction.
    file.execute(QStringLiteral("BEGIN"));
    for (const auto& [name, reading] : surnames) {
        file.execute(QStringLiteral("UPDATE \"登録\" SET \"姓よみ\" = ? WHERE \"氏名(姓)\" = ?"),
                     {QString::fromUtf8(reading), QString::fromUtf8(name)});
    }
    for (const auto& [name, reading] : givenNames) {
        file.execute(QStringLiteral("UPDATE \"登録\" SET \"名よみ\" = ? WHERE \"名\" = ?"),
                     {QString::fromUtf8(reading), QString::fromUtf8(name)});
    }
    file.execute(QStringLiteral("COMMIT"));
}

} // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    const int rows = argc > 1 ? std::atoi(argv[1]) : 100000;
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("bench.mdb"));
    writeRealisticFamily(path, rows);
    addReadings(path);
    // The file is opened again after addReadings has let its own handle go, so Records sees the
    // readings just written.
    FamilyFile file = FamilyFile::open(path);
    Records records(file);

    std::printf("person search on a generated family of %d rows (readings added), median of "
                "%d runs, CPU time\n",
                records.rowCount(), kRuns);
    std::optional<PersonSearch> index;
    // Each of the seven runs replaces the index built by the run before it; the index left by the
    // last run is the one every query below uses.
    const double build = medianMillis([&] { index.emplace(PersonSearch::build(records)); });
    std::printf("  %-24s %8.2f ms (once per change of the rows)\n", "index build", build);

    // These are the columns the plain scan looks in, the same ones the search is meant to cover,
    // so the two found counts can be compared.
    const std::array<Column, 7> searched = {
        Column::Surname, Column::GivenName,      Column::FormerName,      Column::Address,
        Column::Remarks, Column::SurnameReading, Column::GivenNameReading};
    for (const char* typed :
         {"た", "たかし", "takahashi", "高橋 花子", "髙橋", "𠮷田", "1970", "S45", "該当者なし"}) {
        const QString query = QString::fromUtf8(typed);
        qsizetype found = 0;
        const double search =
            medianMillis([&] { found = text_search::search(*index, records, query, 500).total; });
        // The plain scan: the query as typed, looked for in each column as stored.
        qsizetype plainFound = 0;
        // The scan stops at a row's first matching column, so plainFound counts rows, not column
        // matches. `contains` compares the text exactly as stored, so a query in Latin letters
        // finds only rows that store Latin text.
        const double plain = medianMillis([&] {
            std::vector<qsizetype> hits;
            records.forEachRow([&](const Records::RowView& row) {
                for (Column column : searched) {
                    if (row.text(column).contains(query)) {
                        hits.push_back(row.index());
                        break;
                    }
                }
            });
            plainFound = static_cast<qsizetype>(hits.size());
        });
        // The ratio is search time over scan time: for example 2.00 ms against 8.00 ms prints
        // 0.25x, and any value below 1 means the search was faster.
        std::printf("  search %-17s %8.2f ms  %6lld found | plain scan %8.2f ms %6lld found | "
                    "%.2fx\n",
                    typed, search, static_cast<long long>(found), plain,
                    static_cast<long long>(plainFound), search / plain);
    }
    return 0;
}
