// Times backing up and restoring a synthetic data folder: one large family file and photo
// folders of many small pictures, against the same bytes in a single file, so that the
// cost per file shows beside the cost per byte. Backup and restore run as the program runs
// them, with the families locked and checked; the single file is a bare folder copy.
//
//   backup_bench [total MB = 1024] [photo KB = 100] [work folder = a temporary folder]

#include "store/data_backup.h"
#include "store/folder_copy.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>
#include <cstdio>
#include <cstdlib>

#include <sys/resource.h>
#include <unistd.h>

namespace {

void writeFile(const QString& path, qint64 size) {
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly)) {
        std::fprintf(stderr, "cannot write %s\n", qPrintable(path));
        std::exit(1);
    }
    QByteArray block(1 << 20, 'x');
    for (qint64 left = size; left > 0; left -= block.size()) {
        const qint64 n = std::min<qint64>(left, block.size());
        block[0] = static_cast<char>(left); // not all blocks alike
        file.write(block.constData(), n);
    }
}

// User and system time of this process: what the copy itself costs, apart from the disk.
double cpuSeconds() {
    rusage usage{};
    ::getrusage(RUSAGE_SELF, &usage);
    const auto seconds = [](const timeval& t) { return t.tv_sec + t.tv_usec / 1e6; };
    return seconds(usage.ru_utime) + seconds(usage.ru_stime);
}

enum class Kind { BareCopy, Backup, Restore };

bool copy(Kind kind, const QString& source, const QString& target,
          const folder_copy::ProgressCallback& progress) {
    switch (kind) {
    case Kind::BareCopy:
        return folder_copy::copyInto(source, target, progress) == folder_copy::Result::Done;
    case Kind::Backup:
        return data_backup::save(source, target, progress).has_value();
    case Kind::Restore:
        return data_backup::restore(source, target, progress).has_value();
    }
    return false;
}

void run(const char* what, Kind kind, const QString& source, const QString& target,
         double megabytes, int files) {
    ::sync(); // each run starts with nothing of the earlier ones left to write
    int reports = 0;
    const double cpuBefore = cpuSeconds();
    QElapsedTimer timer;
    timer.start();
    const bool done = copy(kind, source, target, [&](const folder_copy::Progress&) {
        ++reports;
        return true;
    });
    const double seconds = static_cast<double>(timer.nsecsElapsed()) / 1e9;
    const double cpu = cpuSeconds() - cpuBefore;
    std::printf("%-32s %6d files %6.0f MB %7.2f s (CPU %5.2f s) %7.1f MB/s %6.0f files/s "
                "%6d reports%s\n",
                what, files, megabytes, seconds, cpu, megabytes / seconds, files / seconds, reports,
                done ? "" : " (cancelled)");
    std::fflush(stdout);
}

} // namespace

int main(int argc, char** argv) {
    const qint64 totalMb = argc > 1 ? std::atoll(argv[1]) : 1024;
    const qint64 photoKb = argc > 2 ? std::atoll(argv[2]) : 100;
    QTemporaryDir scratch(argc > 3 ? QString::fromLocal8Bit(argv[3]) + "/backup_bench-XXXXXX"
                                   : QDir::tempPath() + "/backup_bench-XXXXXX");
    const QString root = scratch.path();

    // Many small files: a 50 MB family file and the rest as photos in folders of 1000.
    const QString data = root + "/DataBase";
    const qint64 familyBytes = std::min<qint64>(50, totalMb / 2) << 20;
    const qint64 photoBytes = photoKb << 10;
    const int photos = static_cast<int>(((totalMb << 20) - familyBytes) / photoBytes);
    QDir().mkpath(data);
    writeFile(data + "/佐藤家.mdb", familyBytes);
    for (int i = 0; i < photos; ++i) {
        const QString folder = data + QStringLiteral("/家%1写真").arg(i / 1000);
        if (i % 1000 == 0) {
            QDir().mkpath(folder);
        }
        writeFile(folder + QStringLiteral("/%1.jpg").arg(i), photoBytes);
    }
    // The same bytes in one file.
    const QString single = root + "/single";
    QDir().mkpath(single);
    writeFile(single + "/one.mdb", familyBytes + photos * photoBytes);

    const double megabytes = static_cast<double>(familyBytes + photos * photoBytes) / (1 << 20);
    QDir().mkpath(root + "/backups");
    run("one file", Kind::BareCopy, single, root + "/single-copy", megabytes, 1);
    run("backup (new folder)", Kind::Backup, data, root + "/backups/DataBase令和8年", megabytes,
        photos + 1);
    run("restore (over the data folder)", Kind::Restore, root + "/backups/DataBase令和8年", data,
        megabytes, photos + 1);
    return 0;
}
