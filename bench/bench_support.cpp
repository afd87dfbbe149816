/*
 * Measures CPU time and peak memory for the benchmark programs, and finds in a family file the
 * branches they work on. allCodes reads every code, subtreeSizes counts each code under every
 * odd-length prefix of its main part, and nearestThousand picks from those counts the deletion and
 * reorder targets.
 */
#include "bench_support.h"

#include "family_generator.h"
#include "tree/open_family.h"

#include <QFile>
#include <algorithm>
#include <cstdlib>
#include <ctime>
#include <sqlite3.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

namespace bench {

double cpuMillis() {
    timespec now{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &now);
    return static_cast<double>(now.tv_sec) * 1e3 + static_cast<double>(now.tv_nsec) / 1e6;
}

double peakMegabytes() {
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return static_cast<double>(usage.ru_maxrss) / 1024.0;
}

double median(std::vector<double> values) {
    std::sort(values.begin(), values.end());
    // For an even count this is the upper middle value, e.g. the third of four sorted values; at
    // least one value is needed.
    return values[values.size() / 2];
}

double timeOf(const std::function<void()>& work) {
    const double start = cpuMillis();
    work();
    return cpuMillis() - start;
}

std::vector<double> timed(int runs, const std::function<void()>& prepare,
                          const std::function<void()>& work) {
    std::vector<double> times;
    for (int run = 0; run < runs; ++run) {
        prepare();
        times.push_back(timeOf(work));
    }
    return times;
}

double rawRead(const QString& path) {
    sqlite3* db = nullptr;
    sqlite3_open_v2(QFile::encodeName(path).constData(), &db, SQLITE_OPEN_READONLY, nullptr);
    sqlite3_stmt* select = nullptr;
    sqlite3_prepare_v2(db, "SELECT * FROM \"当事者クエリー\"", -1, &select, nullptr);
    size_t bytes = 0;
    while (sqlite3_step(select) == SQLITE_ROW) {
        for (int c = 0; c < sqlite3_column_count(select); ++c) {
            // Asking for the text first makes column_bytes give the length of that text, so
            // numbers count as their digits.
            sqlite3_column_text(select, c);
            bytes += static_cast<size_t>(sqlite3_column_bytes(select, c));
        }
    }
    sqlite3_finalize(select);
    sqlite3_close(db);
    return static_cast<double>(bytes);
}

void writeFamilyApart(const QString& path, int rows) {
    if (const pid_t child = fork(); child == 0) {
        // Only the child runs this branch; the parent waits for it, so the file is complete when
        // this returns.
        writeRealisticFamily(path, rows);
        // Opened once, as the program does on first opening it (identifiers given), so that
        // the openings measured are ordinary ones.
        { const OpenFamily family(path); }
        // _exit leaves out the exit handlers and static destructors the child inherited from the
        // parent.
        _exit(0);
    } else {
        int status = 0;
        waitpid(child, &status, 0);
    }
}

QStringList allCodes(const QString& path) {
    QStringList codes;
    sqlite3* db = nullptr;
    sqlite3_open_v2(QFile::encodeName(path).constData(), &db, SQLITE_OPEN_READONLY, nullptr);
    sqlite3_stmt* select = nullptr;
    sqlite3_prepare_v2(db, "SELECT \"当事者\" FROM \"登録\"", -1, &select, nullptr);
    while (sqlite3_step(select) == SQLITE_ROW) {
        codes.append(
            QString::fromUtf8(reinterpret_cast<const char*>(sqlite3_column_text(select, 0))));
    }
    sqlite3_finalize(select);
    sqlite3_close(db);
    return codes;
}

QString mainPart(const QString& code) {
    qsizetype start = 0;
    // Spouse letters before the first 'A' are skipped, e.g. "xA0102_3" gives "A0102"; a code
    // without 'A' gives an empty main part.
    while (start < code.size() && code[start] != QLatin1Char('A')) {
        ++start;
    }
    const qsizetype underscore = code.indexOf(QLatin1Char('_'));
    return code.mid(start, underscore < 0 ? -1 : underscore - start);
}

QHash<QString, int> subtreeSizes(const QStringList& codes) {
    QHash<QString, int> sizes;
    for (const QString& code : codes) {
        const QString main = mainPart(code);
        // Lengths 3, 5, 7 and so on: "A0102" adds one to "A01" and one to "A0102".
        for (qsizetype length = 3; length <= main.size(); length += 2) {
            ++sizes[main.left(length)];
        }
    }
    return sizes;
}

Branches nearestThousand(const QHash<QString, int>& sizes,
                         const std::function<bool(const QString&)>& reorderable) {
    QStringList codes = sizes.keys();
    std::sort(codes.begin(), codes.end());
    Branches picked;
    // Far above any distance, so the first candidate is always taken.
    int bestDelete = 1 << 30;
    int bestReorder = 1 << 30;
    for (const QString& code : std::as_const(codes)) {
        const int distance = std::abs(sizes.value(code) - 1000);
        // Codes of length 3 are never deleted; keys go in sorted order and only a strictly nearer
        // size replaces the pick, so a tie keeps the smaller code.
        if (code.size() > 3 && distance < bestDelete) {
            bestDelete = distance;
            picked.deleted = code;
        }
        // The code with "02" appended must be among the keys, i.e. a second child, so that there
        // is an order to change.
        if (distance < bestReorder && sizes.contains(code + QStringLiteral("02")) &&
            (!reorderable || reorderable(code))) {
            bestReorder = distance;
            picked.reordered = code;
        }
    }
    return picked;
}

} // namespace bench
