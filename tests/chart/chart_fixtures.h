#pragma once

#include "chart/chart_layout.h"
#include "family/family_graph.h"
#include "store/family_file.h"
#include "store/records.h"
#include "support/temp_family.h"

#include <memory>
#include <vector>

// A family written from rows and opened for reading, with its graph.
struct OpenedFamily {
    explicit OpenedFamily(const QString& path)
        : file(FamilyFile::open(path)), records(std::make_unique<Records>(file)),
          graph(FamilyGraph::build(*records)) {}
    FamilyFile file;
    std::unique_ptr<Records> records;
    FamilyGraph graph;
};

// Small families that each show one thing a chart must get right.
namespace chart_fixtures {

struct Family {
    const char* name;
    std::vector<TempFamily::Row> rows;
};

std::vector<Family> smallFamilies();

// The code of spouse `slot` of main-lineage person `principal`.
QString spouseOf(const QString& principal, int slot);

// Writes `value` into `column` of the row of `code` in the family file at `path`.
void setColumn(const QString& path, const QString& code, Column column, const QString& value);

// Gives every other row of the family at `path` (the first, the third, …) a photo named after
// its code, written into `folder` as a camera writes it (portrait, turned by its orientation
// tag, `pixels` as stored); returns the codes given one.
QStringList givePhotos(const QString& path, const QString& folder, QSize pixels);

// The standard output of `program` run with `arguments`.
QString run(const QString& program, const QStringList& arguments);

struct Word {
    QRectF rect; // points
    QString text;
};

// The words pdftotext finds on `page` of `pdf`, with their boxes.
std::vector<Word> wordsOf(const QString& pdf, int page);

} // namespace chart_fixtures

// Checks what every chart must hold, reporting each breach as a test failure: no two boxes
// or references overlap, each generation's boxes share one top below the one before, parents
// are centred over their children, whose order is the graph's child-number order (right to
// left unless asked otherwise), cousins stand further apart than siblings need, and every
// child of a shown person is shown.
void expectChartRules(const ChartLayout& layout, const FamilyGraph& graph);
