#pragma once

#include <QHash>
#include <QString>
#include <QStringList>
#include <functional>
#include <vector>

// What the benchmark programs share: CPU time, peak memory, the raw read that opening is
// measured against, the generated family written apart, and the branches of about 1,000 rows
// that the deletion and reorder workloads take.
namespace bench {

// CPU time of the process in milliseconds: on a machine shared with other work, wall-clock
// time measures the neighbours too.
double cpuMillis();
// The resident high-water mark of the process in MB.
double peakMegabytes();
double median(std::vector<double> values);
double timeOf(const std::function<void()>& work);
// Times `work` (after `prepare`, untimed) `runs` times; milliseconds.
std::vector<double> timed(int runs, const std::function<void()>& prepare,
                          const std::function<void()>& work);

// Every row of "当事者クエリー" read through SQLite and nothing kept: what opening cannot
// beat. Returns the bytes of text read.
double rawRead(const QString& path);

// Writes the generated family of `rows` rows in a child process, so that its memory is not
// counted in this one, and opens it there once as the program first does.
void writeFamilyApart(const QString& path, int rows);

// Every code in the file, in file order.
QStringList allCodes(const QString& path);
// The main-lineage person a code belongs under: spouse letters and the family part dropped.
QString mainPart(const QString& code);
// Rows below each main-lineage code, itself included.
QHash<QString, int> subtreeSizes(const QStringList& codes);

struct Branches {
    QString deleted;   // the person whose subtree is nearest 1,000 rows
    QString reordered; // a parent of two or more whose children's subtrees come nearest
};
// Picks the two from `sizes`, the reordered one among those `reorderable` accepts; of two
// equally near, the smaller code, so that every program takes the same.
Branches nearestThousand(const QHash<QString, int>& sizes,
                         const std::function<bool(const QString&)>& reorderable = {});

} // namespace bench
