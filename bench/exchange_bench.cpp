// exchange_bench [N]: writes a realistic generated family of N persons (default 10,000;
// family_generator.h) and prints the median and minimum of several runs of its GEDCOM export:
// the whole command (opening the file read-only, reading the rows, writing the .ged) and the
// writing alone from rows already read, in wall-clock and CPU milliseconds.
#include "family_generator.h"

#include "exchange/gedcom_export.h"
#include "store/family_file.h"
#include "store/records.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QTemporaryDir>
#include <algorithm>
#include <cstdio>
#include <ctime>
#include <functional>
#include <vector>

namespace {

constexpr int kRuns = 5;

double cpuMillis() {
    timespec now{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &now);
    return static_cast<double>(now.tv_sec) * 1000.0 + static_cast<double>(now.tv_nsec) / 1e6;
}

void measure(const char* label, const std::function<void()>& work) {
    std::vector<double> wall;
    std::vector<double> cpu;
    for (int run = 0; run < kRuns; ++run) {
        QElapsedTimer timer;
        const double cpuStart = cpuMillis();
        timer.start();
        work();
        wall.push_back(static_cast<double>(timer.nsecsElapsed()) / 1e6);
        cpu.push_back(cpuMillis() - cpuStart);
    }
    std::sort(wall.begin(), wall.end());
    std::sort(cpu.begin(), cpu.end());
    std::printf("%-44s wall median %7.1f ms  min %7.1f ms   cpu median %7.1f ms\n", label,
                wall[kRuns / 2], wall.front(), cpu[kRuns / 2]);
}

} // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    const int persons = argc > 1 ? std::atoi(argv[1]) : 10000;
    QTemporaryDir dir;
    const QString family = dir.path() + QStringLiteral("/generated.mdb");
    writeRealisticFamily(family, persons);
    const QString ged = dir.path() + QStringLiteral("/generated.ged");
    gedcom_export::Options options;
    options.programVersion = QStringLiteral("bench");

    std::printf("GEDCOM export of a generated family of %d persons (%d runs)\n", persons, kRuns);
    gedcom_export::Summary summary;
    measure("export command (open, read, write .ged)",
            [&] { summary = gedcom_export::exportFamilyFile(family, ged, options); });
    options.privacy.protectLiving = true;
    measure("the same, protecting living persons",
            [&] { summary = gedcom_export::exportFamilyFile(family, ged, options); });
    options.privacy.protectLiving = false;
    {
        FamilyFile file = FamilyFile::open(family);
        const Records records(file);
        measure("writing alone, rows already read",
                [&] { summary = gedcom_export::writeFamily(records, {}, ged, options); });
    }
    std::printf("persons %d, families %d, file %.1f MB\n", summary.persons, summary.families,
                static_cast<double>(QFileInfo(ged).size()) / 1e6);
    return 0;
}
