#include "chart/branch_sheets.h"

#include "chart/chart_fonts.h"
#include "family/kinship.h"
#include "family/living_persons.h"
#include "family/person_facts.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace {

constexpr double kPointsPerMm = 72.0 / 25.4;
// Between a continued person's box and the mark under it, and above a branch's head.
constexpr double kMarkGap = 30;

QString wideDigits(int number) {
    QString text = QString::number(number);
    for (QChar& c : text) {
        c = QChar(0xFF10 + c.digitValue());
    }
    return text;
}

} // namespace

BranchSheets::BranchSheets() : markText_(chart_fonts::gothic(36)) {}

BranchSheets BranchSheets::build(const FamilyGraph& graph, const ChartOptions& options,
                                 std::shared_ptr<const ChartStyle> style,
                                 const ChartContent& content, const ChartPaper& paper) {
    BranchSheets sheets;
    sheets.style_ = std::move(style);
    const QSizeF portrait = QPageSize(paper.size).size(QPageSize::Millimeter);
    sheets.page_ = paper.landscape ? portrait.transposed() : portrait;
    sheets.paper_ = paper;
    sheets.leftward_ = options.flow == ChartOptions::Flow::Leftward;
    ChartOptions own = options;
    own.familyMarks = false; // their numbers name the window's list, which no paper holds
    // Two generations at least, or a part would continue its own head for ever.
    const int most = paper.generationsPerSheet > 0 ? std::max(2, paper.generationsPerSheet) : 0;
    // The 続柄 of every part found with one kinship of the family, not one a part.
    ChartContent shared = content;
    std::optional<Kinship> kinship;
    if (options.relationsFrom && shared.kinship == nullptr) {
        kinship.emplace(graph, family::factsFromRows(graph));
        shared.kinship = &*kinship;
    }
    sheets.place(graph, own, shared, most, sheets.fitted(graph, own, shared, most, {}), -1);
    sheets.stack();
    return sheets;
}

QRectF BranchSheets::printable() const {
    return QRectF(TilePlan::kMargin, TilePlan::kMargin, page_.width() - 2 * TilePlan::kMargin,
                  page_.height() - 2 * TilePlan::kMargin);
}

QSizeF BranchSheets::room() const {
    const QSizeF printable = this->printable().size();
    return (leftward_ ? QSizeF(printable.width() - kBandHeading, printable.height())
                      : QSizeF(printable.width(), printable.height() - kBandHeading)) *
           chart_units::kPerMillimetre;
}

double BranchSheets::smallestScale() const {
    const double namePoints = style_->name.em() / chart_units::kPerMillimetre * kPointsPerMm;
    return kSmallestNamePoints / namePoints;
}

BranchSheets::Part BranchSheets::laidOut(const FamilyGraph& graph, const ChartOptions& options,
                                         const ChartContent& content, int generations,
                                         const std::vector<PersonId>& roots) const {
    ChartOptions own = options;
    own.generations = generations;
    if (!roots.empty()) {
        own.root = ChartOptions::Root::Persons;
        own.persons = roots;
    }
    Part part;
    part.roots = roots;
    part.layout =
        std::make_shared<const ChartLayout>(ChartLayout::build(graph, own, style_, content));
    const ChartLayout& layout = *part.layout;
    const auto isShown = [&content](PersonId person) {
        return content.privacy == nullptr || !content.privacy->isLeftOut(person);
    };
    for (qint32 b = 0; b < static_cast<qint32>(layout.boxes().size()); ++b) {
        const ChartLayout::Box& box = layout.boxes()[b];
        if (box.role != ChartLayout::Role::Lineage || box.generation + 1 != generations) {
            continue;
        }
        const std::vector<PersonId> kids = graph.children(box.person);
        if (std::any_of(kids.begin(), kids.end(), isShown)) {
            part.continuations.push_back({b, -1, QRectF()});
        }
    }
    // The continued persons and their spouses stand again at the head of their own parts.
    part.repeated.assign(layout.boxes().size(), false);
    for (const Continuation& continuation : part.continuations) {
        const ChartLayout::Box& box = layout.boxes()[continuation.box];
        part.repeated[continuation.box] = true;
        for (const FamilyGraph::Couple& couple : graph.couples(box.person)) {
            for (qint32 b = 0; b < static_cast<qint32>(layout.boxes().size()); ++b) {
                const ChartLayout::Box& other = layout.boxes()[b];
                if (other.person == couple.spouse && other.generation == box.generation &&
                    other.role == ChartLayout::Role::Spouse) {
                    part.repeated[b] = true;
                }
            }
        }
    }
    // Numbered in reading order: the eldest first, on the right when the chart reads so, or at
    // the top of a leftward chart.
    if (options.siblingsRightToLeft != (options.flow == ChartOptions::Flow::Leftward)) {
        std::reverse(part.continuations.begin(), part.continuations.end());
    }
    placeMarks(part);
    part.area = layout.bounds();
    const bool leftward = options.flow == ChartOptions::Flow::Leftward;
    for (const PersonId root : roots) {
        part.area = part.area.united(fromRect(part, root));
    }
    for (const Continuation& continuation : part.continuations) {
        part.area = part.area.united(continuation.rect.adjusted(
            leftward ? -style_->cousinGap : 0, 0, 0, leftward ? 0 : style_->cousinGap));
    }
    const QSizeF room = this->room();
    part.scale = std::min(
        {room.width() / part.area.width(), room.height() / part.area.height(), kLargestScale});
    return part;
}

BranchSheets::Part BranchSheets::fitted(const FamilyGraph& graph, const ChartOptions& options,
                                        const ChartContent& content, int most,
                                        const std::vector<PersonId>& roots) const {
    const double smallest = smallestScale();
    Part part = laidOut(graph, options, content, 2, roots);
    if (part.scale >= smallest) {
        // One more generation for as long as the part holds it with names readable.
        for (int generations = 3; !part.continuations.empty() && (most == 0 || generations <= most);
             ++generations) {
            Part deeper = laidOut(graph, options, content, generations, roots);
            if (deeper.scale < smallest) {
                break;
            }
            part = std::move(deeper);
        }
    } else {
        // Too wide even for a person and their children: pages side by side at the smallest
        // names (pagePlan).
        part.scale = smallest;
    }
    return part;
}

void BranchSheets::place(const FamilyGraph& graph, const ChartOptions& options,
                         const ChartContent& content, int most, Part part, qint32 from) {
    const std::vector<QString> heads = [&part] {
        std::vector<QString> names;
        for (const PersonId root : part.roots) {
            if (const auto head = part.layout->boxOf(root)) {
                names.push_back(part.layout->boxes()[*head].name);
            }
        }
        return names;
    }();
    if (part.roots.empty()) {
        QString surname;
        for (const ChartLayout::Box& box : part.layout->boxes()) {
            if (box.generation == 0 && box.role == ChartLayout::Role::Lineage) {
                surname = box.name.section(QLatin1Char(' '), 0, 0);
                break;
            }
        }
        part.title = surname.isEmpty() ? QStringLiteral("家系図") : surname + QStringLiteral("家");
    } else if (heads.size() <= 2) {
        QStringList names(heads.begin(), heads.end());
        part.title = names.join(QStringLiteral("・")) + QStringLiteral("の家系");
    } else if (!heads.empty()) {
        part.title = QStringLiteral("%1ほか %2 人の家系").arg(heads.front()).arg(heads.size() - 1);
    }
    part.from = from;
    const auto index = static_cast<qint32>(parts_.size());
    parts_.push_back(std::move(part));
    const QSizeF room = this->room();
    Part& placed = parts_.back();
    const QSizeF drawn = placed.area.size() * placed.scale;
    placed.pages = drawn.width() <= room.width() + 1e-6 && drawn.height() <= room.height() + 1e-6
                       ? 1
                       : pagePlan(placed).tileCount();
    const std::vector<Continuation> continued = placed.continuations;
    const auto personOf = [this, index, &continued](size_t c) {
        return parts_[index].layout->boxes()[continued[c].box].person;
    };
    const double smallest = smallestScale();
    for (size_t c = 0; c < continued.size();) {
        Part next = fitted(graph, options, content, most, {personOf(c)});
        size_t end = c + 1;
        // The next branches in reading order go in the same part, as deep, for as long as
        // every name stays readable: a bushy family's small branches share parts.
        if (next.pages == 1 && next.scale >= smallest) {
            const int generations = next.layout->generationCount();
            for (; end < continued.size(); ++end) {
                std::vector<PersonId> roots = next.roots;
                roots.push_back(personOf(end));
                Part gathered = laidOut(graph, options, content, generations, roots);
                if (gathered.scale < smallest) {
                    break;
                }
                next = std::move(gathered);
            }
        }
        const auto at = static_cast<qint32>(parts_.size());
        for (size_t k = c; k < end; ++k) {
            parts_[index].continuations[k].part = at;
        }
        place(graph, options, content, most, std::move(next), index);
        c = end;
    }
}

TilePlan BranchSheets::pagePlan(const Part& part) const {
    return TilePlan(part.area, ChartPaper{paper_.size, paper_.landscape, 0, part.scale});
}

void BranchSheets::stack() {
    const QRectF printable = this->printable();
    // Bands run down the sheet, or from right to left across it under a leftward chart, whose
    // parts are tall.
    const double length = leftward_ ? printable.width() : printable.height();
    const auto drawnLength = [this](const Part& part) {
        return (leftward_ ? part.area.width() : part.area.height()) * part.scale /
               chart_units::kPerMillimetre;
    };
    const auto extent = [&drawnLength](const Part& part) {
        return kBandHeading + drawnLength(part);
    };
    double used = 0;
    for (qint32 p = 0; p < static_cast<qint32>(parts_.size()); ++p) {
        Part& part = parts_[p];
        // A part enlarged beyond full size gives up as much of that as it must to share a sheet.
        const double room = (length - used - kBandGap - kBandHeading) *
                            chart_units::kPerMillimetre /
                            (leftward_ ? part.area.width() : part.area.height());
        // A part printed on pages of its own shares none of them.
        if (sheets_.empty() || part.pages > 1 || sheets_.back().pages > 1 ||
            room < std::min(part.scale, 1.0) - 1e-9) {
            sheets_.push_back({p, p + 1, part.pages});
            used = extent(part);
        } else {
            part.scale = std::min(part.scale, room);
            sheets_.back().endPart = p + 1;
            used += kBandGap + extent(part);
        }
        part.sheet = static_cast<qint32>(sheets_.size()) - 1;
    }
    for (const Sheet& sheet : sheets_) {
        if (sheet.pages > 1) {
            parts_[sheet.firstPart].band = printable;
            continue;
        }
        // The bands of a sheet stand together in the middle of its page.
        double total = -kBandGap;
        for (qint32 p = sheet.firstPart; p < sheet.endPart; ++p) {
            total += kBandGap + extent(parts_[p]);
        }
        double at = (length - total) / 2;
        for (qint32 p = sheet.firstPart; p < sheet.endPart; ++p) {
            const double size = extent(parts_[p]);
            parts_[p].band =
                leftward_ ? QRectF(printable.right() - at - size, printable.top(), size,
                                   printable.height())
                          : QRectF(printable.left(), printable.top() + at, printable.width(), size);
            at += size + kBandGap;
        }
    }
}

QString BranchSheets::sheetLabel(const Part& part) const {
    return QStringLiteral("%1枚目").arg(part.sheet + 1);
}

QString BranchSheets::continuationText(const Continuation& continuation, bool column) const {
    const int number = parts_[continuation.part].sheet + 1;
    return column ? wideDigits(number) + QStringLiteral("枚目へ")
                  : QStringLiteral("→ %1枚目").arg(number);
}

QString BranchSheets::fromText(const Part& part, bool column) const {
    if (part.from < 0) {
        return {};
    }
    const int number = parts_[part.from].sheet + 1;
    return column ? wideDigits(number) + QStringLiteral("枚目より")
                  : QStringLiteral("← %1枚目より").arg(number);
}

QString BranchSheets::headingText(const Part& part) const {
    return part.from < 0
               ? part.title
               : part.title + QStringLiteral("　") + fromText(part, headingInColumn(part));
}

QRectF BranchSheets::headingRect(const Part& part) const {
    if (part.pages > 1) {
        // Pages of their own are headed in their top margins.
        return QRectF(printable().left(), 0, printable().width(), TilePlan::kMargin);
    }
    if (leftward_) {
        return QRectF(part.band.right() - kBandHeading, part.band.top(), kBandHeading,
                      part.band.height());
    }
    return QRectF(part.band.topLeft(), QSizeF(part.band.width(), kBandHeading));
}

bool BranchSheets::marksInColumns(const Part& part) {
    const ChartOptions& options = part.layout->options();
    // Beside the boxes of a leftward chart a column would run into the next box's mark.
    return options.verticalNames && options.flow != ChartOptions::Flow::Leftward;
}

void BranchSheets::placeMarks(Part& part) const {
    const ChartLayout& layout = *part.layout;
    const bool leftward = layout.options().flow == ChartOptions::Flow::Leftward;
    // Beyond the last generation's furthest box (under it, or left of it in a leftward chart),
    // so that the marks of one row line up.
    const qint32 last = layout.generationCount() - 1;
    double beyond =
        leftward ? std::numeric_limits<double>::max() : std::numeric_limits<double>::lowest();
    for (const ChartLayout::Box& box : layout.boxes()) {
        if (box.generation == last) {
            beyond =
                leftward ? std::min(beyond, box.rect.left()) : std::max(beyond, box.rect.bottom());
        }
    }
    const bool column = marksInColumns(part);
    // The text of the longest number the sheets could come to is not known yet; three digits
    // are room enough for every family.
    const QString text = column ? QStringLiteral("０００枚目へ") : QStringLiteral("→ 000枚目");
    const QSizeF size = column ? QSizeF(markText_.em(), markText_.columnLength(text))
                               : QSizeF(markText_.lineWidth(text), markText_.em());
    const QPointF step =
        leftward ? QPointF(-(size.width() + kMarkGap), 0) : QPointF(0, size.height() + kMarkGap);
    // A mark wider than the boxes it stands under would run into its neighbour's: it steps a
    // row further. The marks go along the row in order, so only the last few can be in the way.
    constexpr size_t kInTheWay = 8;
    for (size_t c = 0; c < part.continuations.size(); ++c) {
        Continuation& continuation = part.continuations[c];
        const QRectF box = layout.boxes()[continuation.box].rect;
        QRectF rect =
            leftward
                ? QRectF(QPointF(beyond - kMarkGap - size.width(),
                                 box.center().y() - size.height() / 2),
                         size)
                : QRectF(QPointF(box.center().x() - size.width() / 2, beyond + kMarkGap), size);
        for (size_t k = c > kInTheWay ? c - kInTheWay : 0; k < c;) {
            if (part.continuations[k].rect.intersects(rect)) {
                rect.translate(step);
                k = c > kInTheWay ? c - kInTheWay : 0;
            } else {
                ++k;
            }
        }
        continuation.rect = rect;
    }
}

QRectF BranchSheets::fromRect(const Part& part, PersonId root) const {
    const std::optional<qint32> head = part.layout->boxOf(root);
    if (!head) {
        return {};
    }
    const QRectF box = part.layout->boxes()[*head].rect;
    // Sized for the longest number, as the continuation marks are: the sheets are numbered
    // after they are laid out.
    const double length = markText_.columnLength(QStringLiteral("０００枚目より"));
    const double width = markText_.lineWidth(QStringLiteral("← 000枚目より"));
    if (part.layout->options().flow == ChartOptions::Flow::Leftward) {
        // A line right of the head, where the line from the part before comes in.
        return QRectF(box.right() + kMarkGap / 2, box.center().y() - markText_.em() / 2, width,
                      markText_.em());
    }
    if (marksInColumns(part)) {
        // A column over the head, as narrow as the names under it.
        return QRectF(box.center().x() - markText_.em() / 2, box.top() - kMarkGap / 2 - length,
                      markText_.em(), length);
    }
    return QRectF(box.center().x() - width / 2, box.top() - kMarkGap / 2 - markText_.em(), width,
                  markText_.em());
}

QRectF BranchSheets::pageArea(const Part& part, int page) const {
    if (part.pages == 1) {
        return part.area;
    }
    const TilePlan plan = pagePlan(part);
    return plan.chartArea(page / plan.columns(), page % plan.columns());
}

QRectF BranchSheets::onPage(const Part& part, int page, const QRectF& rect) const {
    const QRectF room = printable();
    const double mmPerUnit = part.scale / chart_units::kPerMillimetre;
    const QRectF area = pageArea(part, page);
    QPointF corner = room.topLeft();
    if (part.pages == 1) {
        // Under its heading, across the middle of its band.
        corner = leftward_ ? QPointF(part.band.right() - kBandHeading - area.width() * mmPerUnit,
                                     room.top() + (room.height() - area.height() * mmPerUnit) / 2)
                           : QPointF(room.left() + (room.width() - area.width() * mmPerUnit) / 2,
                                     part.band.top() + kBandHeading);
    }
    return QRectF(corner + (rect.topLeft() - area.topLeft()) * mmPerUnit, rect.size() * mmPerUnit);
}
