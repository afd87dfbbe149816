#include "chart/branch_sheets.h"

#include "chart/chart_fonts.h"
#include "family/kinship.h"
#include "family/living_persons.h"
#include "family/person_facts.h"

#include <algorithm>
#include <cmath>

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
    ChartOptions own = options;
    own.familyMarks = false; // their numbers name the window's list, which no sheet holds
    // Two generations at least, or a sheet would continue its own head for ever.
    const int most = paper.generationsPerSheet > 0 ? std::max(2, paper.generationsPerSheet) : 0;
    // The 続柄 of every sheet found with one kinship of the family, not one a sheet.
    ChartContent shared = content;
    std::optional<Kinship> kinship;
    if (options.relationsFrom && shared.kinship == nullptr) {
        kinship.emplace(graph, family::factsFromRows(graph));
        shared.kinship = &*kinship;
    }
    sheets.place(graph, own, shared, most, sheets.fitted(graph, own, shared, most, {}), -1);
    return sheets;
}

QRectF BranchSheets::printable() const {
    return QRectF(TilePlan::kMargin, TilePlan::kMargin, page_.width() - 2 * TilePlan::kMargin,
                  page_.height() - 2 * TilePlan::kMargin);
}

double BranchSheets::smallestScale() const {
    const double namePoints = style_->name.em() / chart_units::kPerMillimetre * kPointsPerMm;
    return kSmallestNamePoints / namePoints;
}

BranchSheets::Sheet BranchSheets::laidOut(const FamilyGraph& graph, const ChartOptions& options,
                                          const ChartContent& content, int generations,
                                          const std::vector<PersonId>& roots) const {
    ChartOptions own = options;
    own.generations = generations;
    if (!roots.empty()) {
        own.root = ChartOptions::Root::Persons;
        own.persons = roots;
    }
    Sheet sheet;
    sheet.roots = roots;
    sheet.layout =
        std::make_shared<const ChartLayout>(ChartLayout::build(graph, own, style_, content));
    const ChartLayout& layout = *sheet.layout;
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
            sheet.continuations.push_back({b, -1});
        }
    }
    // The continued persons and their spouses stand again at the head of their own sheets.
    sheet.repeated.assign(layout.boxes().size(), false);
    for (const Continuation& continuation : sheet.continuations) {
        const ChartLayout::Box& box = layout.boxes()[continuation.box];
        sheet.repeated[continuation.box] = true;
        for (const FamilyGraph::Couple& couple : graph.couples(box.person)) {
            for (qint32 b = 0; b < static_cast<qint32>(layout.boxes().size()); ++b) {
                const ChartLayout::Box& other = layout.boxes()[b];
                if (other.person == couple.spouse && other.generation == box.generation &&
                    other.role == ChartLayout::Role::Spouse) {
                    sheet.repeated[b] = true;
                }
            }
        }
    }
    // Numbered in reading order: the eldest first, on the right when the chart reads so, or at
    // the top of a leftward chart.
    if (options.siblingsRightToLeft != (options.flow == ChartOptions::Flow::Leftward)) {
        std::reverse(sheet.continuations.begin(), sheet.continuations.end());
    }
    sheet.area = layout.bounds();
    const bool leftward = options.flow == ChartOptions::Flow::Leftward;
    for (const PersonId root : roots) {
        sheet.area = sheet.area.united(fromRect(sheet, root));
    }
    for (const Continuation& continuation : sheet.continuations) {
        sheet.area = sheet.area.united(continuationRect(sheet, continuation)
                                           .adjusted(leftward ? -style_->cousinGap : 0, 0, 0,
                                                     leftward ? 0 : style_->cousinGap));
    }
    const QSizeF room = printable().size() * chart_units::kPerMillimetre;
    sheet.scale = std::min(
        {room.width() / sheet.area.width(), room.height() / sheet.area.height(), kLargestScale});
    return sheet;
}

BranchSheets::Sheet BranchSheets::fitted(const FamilyGraph& graph, const ChartOptions& options,
                                         const ChartContent& content, int most,
                                         const std::vector<PersonId>& roots) const {
    const double smallest = smallestScale();
    Sheet sheet = laidOut(graph, options, content, 2, roots);
    if (sheet.scale >= smallest) {
        // One more generation for as long as the sheet holds it with names readable.
        for (int generations = 3;
             !sheet.continuations.empty() && (most == 0 || generations <= most); ++generations) {
            Sheet deeper = laidOut(graph, options, content, generations, roots);
            if (deeper.scale < smallest) {
                break;
            }
            sheet = std::move(deeper);
        }
    } else {
        // Too wide even for a person and their children: pages side by side at the smallest
        // names (pagePlan).
        sheet.scale = smallest;
    }
    return sheet;
}

void BranchSheets::place(const FamilyGraph& graph, const ChartOptions& options,
                         const ChartContent& content, int most, Sheet sheet, qint32 from) {
    const std::vector<QString> heads = [&sheet] {
        std::vector<QString> names;
        for (const PersonId root : sheet.roots) {
            if (const auto head = sheet.layout->boxOf(root)) {
                names.push_back(sheet.layout->boxes()[*head].name);
            }
        }
        return names;
    }();
    if (sheet.roots.empty()) {
        QString surname;
        for (const ChartLayout::Box& box : sheet.layout->boxes()) {
            if (box.generation == 0 && box.role == ChartLayout::Role::Lineage) {
                surname = box.name.section(QLatin1Char(' '), 0, 0);
                break;
            }
        }
        sheet.title = surname.isEmpty() ? QStringLiteral("家系図") : surname + QStringLiteral("家");
    } else if (heads.size() <= 2) {
        QStringList names(heads.begin(), heads.end());
        sheet.title = names.join(QStringLiteral("・")) + QStringLiteral("の家系");
    } else if (!heads.empty()) {
        sheet.title = QStringLiteral("%1ほか %2 人の家系").arg(heads.front()).arg(heads.size() - 1);
    }
    sheet.from = from;
    const auto index = static_cast<qint32>(sheets_.size());
    sheet.number = index + 1;
    sheets_.push_back(std::move(sheet));
    const QSizeF room = printable().size() * chart_units::kPerMillimetre;
    Sheet& placed = sheets_.back();
    const QSizeF drawn = placed.area.size() * placed.scale;
    placed.pages = drawn.width() <= room.width() + 1e-6 && drawn.height() <= room.height() + 1e-6
                       ? 1
                       : pagePlan(placed).tileCount();
    const std::vector<Continuation> continued = placed.continuations;
    const auto personOf = [this, index, &continued](size_t c) {
        return sheets_[index].layout->boxes()[continued[c].box].person;
    };
    const double smallest = smallestScale();
    for (size_t c = 0; c < continued.size();) {
        Sheet next = fitted(graph, options, content, most, {personOf(c)});
        size_t end = c + 1;
        // The next branches in reading order go on the same sheet, as deep, for as long as
        // every name stays readable: a bushy family's small branches share sheets.
        if (next.pages == 1 && next.scale >= smallest) {
            const int generations = next.layout->generationCount();
            for (; end < continued.size(); ++end) {
                std::vector<PersonId> roots = next.roots;
                roots.push_back(personOf(end));
                Sheet gathered = laidOut(graph, options, content, generations, roots);
                if (gathered.scale < smallest) {
                    break;
                }
                next = std::move(gathered);
            }
        }
        const auto at = static_cast<qint32>(sheets_.size());
        for (size_t k = c; k < end; ++k) {
            sheets_[index].continuations[k].sheet = at;
        }
        place(graph, options, content, most, std::move(next), index);
        c = end;
    }
}

TilePlan BranchSheets::pagePlan(const Sheet& sheet) const {
    return TilePlan(sheet.area, ChartPaper{paper_.size, paper_.landscape, 0, sheet.scale});
}

QString BranchSheets::continuationText(const Continuation& continuation, bool column) const {
    const int number = sheets_[continuation.sheet].number;
    return column ? wideDigits(number) + QStringLiteral("枚目へ")
                  : QStringLiteral("→ %1枚目").arg(number);
}

QString BranchSheets::fromText(const Sheet& sheet, bool column) const {
    if (sheet.from < 0) {
        return {};
    }
    const int number = sheets_[sheet.from].number;
    return column ? wideDigits(number) + QStringLiteral("枚目より")
                  : QStringLiteral("← %1枚目より").arg(number);
}

bool BranchSheets::marksInColumns(const Sheet& sheet) {
    const ChartOptions& options = sheet.layout->options();
    return options.verticalNames || options.flow == ChartOptions::Flow::Leftward;
}

QRectF BranchSheets::continuationRect(const Sheet& sheet, const Continuation& continuation) const {
    const ChartLayout& layout = *sheet.layout;
    const ChartLayout::Box& box = layout.boxes()[continuation.box];
    const bool leftward = layout.options().flow == ChartOptions::Flow::Leftward;
    // Beyond the generation's furthest box (under it, or left of it in a leftward chart), so
    // that the marks of one row line up.
    double beyond = leftward ? box.rect.left() : box.rect.bottom();
    for (const ChartLayout::Box& other : layout.boxes()) {
        if (other.generation == box.generation) {
            beyond = leftward ? std::min(beyond, other.rect.left())
                              : std::max(beyond, other.rect.bottom());
        }
    }
    const bool column = marksInColumns(sheet);
    // The text of the longest number the sheets could come to is not known yet; three digits
    // are room enough for every family.
    const QString text = column ? QStringLiteral("０００枚目へ") : QStringLiteral("→ 000枚目");
    const QSizeF size = column ? QSizeF(markText_.em(), markText_.columnLength(text))
                               : QSizeF(markText_.lineWidth(text), markText_.em());
    if (leftward) {
        return QRectF(beyond - kMarkGap - size.width(), box.rect.center().y() - size.height() / 2,
                      size.width(), size.height());
    }
    return QRectF(box.rect.center().x() - size.width() / 2, beyond + kMarkGap, size.width(),
                  size.height());
}

QRectF BranchSheets::fromRect(const Sheet& sheet, PersonId root) const {
    const std::optional<qint32> head = sheet.layout->boxOf(root);
    if (!head) {
        return {};
    }
    const QRectF box = sheet.layout->boxes()[*head].rect;
    // Sized for the longest number, as the continuation marks are: the sheets are numbered
    // after they are laid out.
    const double length = markText_.columnLength(QStringLiteral("０００枚目より"));
    if (sheet.layout->options().flow == ChartOptions::Flow::Leftward) {
        // A column right of the head, where the line from the sheet before comes in.
        return QRectF(box.right() + kMarkGap / 2, box.center().y() - length / 2, markText_.em(),
                      length);
    }
    if (marksInColumns(sheet)) {
        // A column over the head, as narrow as the names under it.
        return QRectF(box.center().x() - markText_.em() / 2, box.top() - kMarkGap / 2 - length,
                      markText_.em(), length);
    }
    const double width = markText_.lineWidth(QStringLiteral("← 000枚目より"));
    return QRectF(box.center().x() - width / 2, box.top() - kMarkGap / 2 - markText_.em(), width,
                  markText_.em());
}

QRectF BranchSheets::pageArea(const Sheet& sheet, int page) const {
    if (sheet.pages == 1) {
        return sheet.area;
    }
    const TilePlan plan = pagePlan(sheet);
    return plan.chartArea(page / plan.columns(), page % plan.columns());
}

QRectF BranchSheets::onPage(const Sheet& sheet, int page, const QRectF& rect) const {
    const QRectF room = printable();
    const double mmPerUnit = sheet.scale / chart_units::kPerMillimetre;
    const QRectF area = pageArea(sheet, page);
    QPointF corner = room.topLeft();
    if (sheet.pages == 1) {
        // A sheet smaller than the page stands in its middle.
        corner += QPointF((room.width() - area.width() * mmPerUnit) / 2,
                          (room.height() - area.height() * mmPerUnit) / 2);
    }
    return QRectF(corner + (rect.topLeft() - area.topLeft()) * mmPerUnit, rect.size() * mmPerUnit);
}
