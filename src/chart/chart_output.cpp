#include "chart/chart_output.h"

#include "chart/chart_fonts.h"
#include "chart/chart_painter.h"
#include "chart/pdf_text_map.h"
#include "store/published_output.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QPageLayout>
#include <QPagedPaintDevice>
#include <QPainter>
#include <QPdfWriter>
#include <QSet>
#include <QSvgGenerator>
#include <algorithm>
#include <cmath>

namespace chart_output {

namespace {

// Sheets are painted in tenths of a millimetre, the chart's own unit.
constexpr double kUnitsPerMm = chart_units::kPerMillimetre;
// A PNG is drawn at this resolution unless that would make too large a picture.
constexpr double kPngDpi = 200.0;
constexpr double kLargestPngPixels = 16e6;

const QColor kInk(0x20, 0x20, 0x20);
const QColor kGrid(0xc0, 0x30, 0x30);
const QColor kSkipped(0xb0, 0xb0, 0xb0);

QString cannotWrite(const QString& path) {
    return QStringLiteral("家系図を書き出せませんでした。\r\nファイル「%1」に書き込めません。"
                          "保存先のフォルダーと空き容量を確認してください。")
        .arg(QDir::toNativeSeparators(path));
}

void paintWhole(QPainter& painter, const ChartLayout& layout, const ProgressStep& progress) {
    painter.fillRect(layout.bounds(), Qt::white);
    chart_painter::paint(painter, layout, layout.bounds(), std::nullopt,
                         chart_painter::PhotoWaiting::Wait, progress);
}

// The characters beyond U+FFFF the chart draws, with the fonts it draws them in.
QList<pdf_text_map::DrawnCharacter> charactersBeyondBmp(const ChartLayout& layout) {
    QSet<char32_t> names;
    QSet<char32_t> dates;
    QSet<char32_t> marks;
    const auto note = [](QSet<char32_t>& into, const QString& text) {
        forEachCharacter(text, [&into](char32_t code) {
            if (code > 0xFFFF) {
                into.insert(code);
            }
        });
    };
    for (const ChartLayout::Box& box : layout.boxes()) {
        note(names, box.name);
        note(dates, box.former);
        note(dates, box.birth);
        note(dates, box.death);
    }
    for (const ChartLayout::Mark& mark : layout.marks()) {
        note(marks, mark.text);
    }
    QList<pdf_text_map::DrawnCharacter> drawn;
    for (const char32_t code : names) {
        drawn.append({code, layout.style().name.font()});
    }
    for (const char32_t code : dates) {
        drawn.append({code, layout.style().date.font()});
    }
    for (const char32_t code : marks) {
        drawn.append({code, layout.style().mark.font()});
    }
    return drawn;
}

void paintCropMarks(QPainter& painter, const QRectF& area) {
    const double gap = 1.5 * kUnitsPerMm;
    const double length = 6 * kUnitsPerMm;
    painter.setPen(QPen(kInk, 1.5));
    for (const QPointF corner :
         {area.topLeft(), area.topRight(), area.bottomLeft(), area.bottomRight()}) {
        const double dx = corner.x() == area.left() ? -1 : 1;
        const double dy = corner.y() == area.top() ? -1 : 1;
        painter.drawLine(QPointF(corner.x() + dx * gap, corner.y()),
                         QPointF(corner.x() + dx * (gap + length), corner.y()));
        painter.drawLine(QPointF(corner.x(), corner.y() + dy * gap),
                         QPointF(corner.x(), corner.y() + dy * (gap + length)));
    }
}

void paintTile(QPainter& painter, const ChartLayout& layout, const TilePlan& plan, int row,
               int column, const ProgressStep& progress) {
    const QRectF printable(plan.printable().topLeft() * kUnitsPerMm,
                           plan.printable().size() * kUnitsPerMm);
    QRectF area = plan.chartArea(row, column);
    double scale = plan.scale();
    QPointF corner = printable.topLeft();
    if (plan.tileCount() == 1) {
        // A chart on one sheet stands in its middle; at full size, the default, a small one
        // is enlarged to fill it (as far as names stay a sensible size).
        area = layout.bounds();
        if (scale == 1.0) {
            scale = std::clamp(
                std::min(printable.width() / area.width(), printable.height() / area.height()), 1.0,
                4.0);
        }
        corner += QPointF(printable.width() - area.width() * scale,
                          printable.height() - area.height() * scale) /
                  2;
    }
    painter.save();
    painter.setClipRect(printable);
    painter.translate(corner);
    painter.scale(scale, scale);
    painter.translate(-area.topLeft());
    chart_painter::paint(painter, layout, area, std::nullopt, chart_painter::PhotoWaiting::Wait,
                         progress);
    painter.restore();
    if (plan.tileCount() == 1) {
        return;
    }
    paintCropMarks(painter, printable);
    const ChartText label(chart_fonts::gothic(32));
    const ChartText note(chart_fonts::gothic(22));
    painter.setPen(kInk);
    const QString text = QStringLiteral("%1 行 %2 列").arg(row + 1).arg(column + 1);
    const QString skipped =
        plan.printedCount() < plan.tileCount()
            ? QStringLiteral("・何もない %1 枚は省略").arg(plan.tileCount() - plan.printedCount())
            : QString();
    const double top = (TilePlan::kMargin * kUnitsPerMm - label.em()) / 2;
    label.drawLine(painter, QPointF(printable.left() + 80, top), TilePlan::label(row, column));
    note.drawLine(painter, QPointF(printable.left() + 200, top + label.em() - note.em()),
                  text + QStringLiteral("（全 %1 行 × %2 列%3・重なり %4 mm）")
                             .arg(plan.rows())
                             .arg(plan.columns())
                             .arg(skipped)
                             .arg(TilePlan::kOverlap));
}

void paintIndex(QPainter& painter, const ChartLayout& layout, const TilePlan& plan) {
    const QRectF printable(plan.printable().topLeft() * kUnitsPerMm,
                           plan.printable().size() * kUnitsPerMm);
    const ChartText title(chart_fonts::gothic(40));
    painter.setPen(kInk);
    const QString count = plan.printedCount() == plan.tileCount()
                              ? QStringLiteral("%1 枚").arg(plan.tileCount())
                              : QStringLiteral("%1 枚、何もない %2 枚は省略")
                                    .arg(plan.printedCount())
                                    .arg(plan.tileCount() - plan.printedCount());
    title.drawLine(painter, printable.topLeft(),
                   QStringLiteral("家系図 索引（%1 行 × %2 列、%3、縮尺 %4 %）")
                       .arg(plan.rows())
                       .arg(plan.columns())
                       .arg(count)
                       .arg(std::lround(plan.scale() * 100)));
    const QRectF room = printable.adjusted(0, title.em() * 2, 0, 0);
    const QRectF chart = layout.bounds();
    const double fit = std::min(room.width() / chart.width(), room.height() / chart.height());
    painter.save();
    painter.translate(room.topLeft());
    painter.scale(fit, fit);
    painter.translate(-chart.topLeft());
    chart_painter::paint(painter, layout, chart);
    painter.restore();

    const ChartText cellLabel(chart_fonts::gothic(36));
    for (int row = 0; row < plan.rows(); ++row) {
        for (int column = 0; column < plan.columns(); ++column) {
            const QRectF area = plan.chartArea(row, column).intersected(chart);
            const QRectF cell(room.topLeft() + (area.topLeft() - chart.topLeft()) * fit,
                              area.size() * fit);
            if (!plan.isPrinted(row, column)) {
                // Where no sheet is printed the grid says so, without a label.
                painter.setPen(QPen(kSkipped, 2, Qt::DashLine));
                painter.setBrush(Qt::NoBrush);
                painter.drawRect(cell);
                continue;
            }
            painter.setPen(QPen(kGrid, 3));
            painter.setBrush(Qt::NoBrush);
            painter.drawRect(cell);
            const QString text = TilePlan::label(row, column);
            painter.setPen(kGrid);
            // In the narrow cells of a long chart the label shrinks to stay inside its cell.
            const double width = cellLabel.lineWidth(text);
            const double shrink =
                std::min({1.0, cell.width() * 0.8 / width, cell.height() * 0.8 / cellLabel.em()});
            painter.save();
            painter.translate(cell.center());
            painter.scale(shrink, shrink);
            cellLabel.drawLine(painter, QPointF(-width / 2, -cellLabel.em() / 2), text);
            painter.restore();
        }
    }
}

// Each writer draws into a hidden file beside the target that takes its place once complete
// (store/published_output.h): a failed or interrupted export leaves whatever was there.
std::optional<QString> writePdf(const ChartLayout& layout, const QString& path,
                                const std::optional<ChartPaper>& paper,
                                const ProgressStep& progress,
                                published_output::Publication& publication) {
    const QString part = publication.addFile(path);
    {
        // Opened here, so that a file that cannot be written is told in our words only, not
        // also by a painter that fails to begin.
        QFile file(part);
        if (!file.open(QIODevice::WriteOnly)) {
            return cannotWrite(path);
        }
        QPdfWriter writer(&file);
        writer.setResolution(static_cast<int>(std::lround(kUnitsPerMm * 25.4)));
        writer.setCreator(QStringLiteral("ケイフナ"));
        writer.setTitle(QFileInfo(path).completeBaseName());
        QPainter painter;
        if (paper) {
            const TilePlan plan = planSheets(layout, *paper);
            writer.setPageLayout(QPageLayout(
                QPageSize(paper->size),
                paper->landscape ? QPageLayout::Landscape : QPageLayout::Portrait, QMarginsF()));
            if (!painter.begin(&writer)) {
                return cannotWrite(path);
            }
            paintSheets(painter, writer, layout, plan, progress);
        } else {
            const QSizeF natural = layout.bounds().size() / kUnitsPerMm;
            const double shrink =
                std::min(1.0, kLongestPdfSideMm / std::max(natural.width(), natural.height()));
            writer.setPageLayout(QPageLayout(QPageSize(natural * shrink, QPageSize::Millimeter),
                                             QPageLayout::Portrait, QMarginsF()));
            if (!painter.begin(&writer)) {
                return cannotWrite(path);
            }
            painter.scale(shrink, shrink);
            paintWhole(painter, layout, progress);
        }
        if (!painter.end()) {
            return cannotWrite(path);
        }
    }
    // Qt leaves the rarer kanji of names without text; put it back so names can be found.
    mendPdfText(part, layout);
    return std::nullopt;
}

std::optional<QString> writeSvg(const ChartLayout& layout, const QString& path,
                                const ProgressStep& progress,
                                published_output::Publication& publication) {
    const QString part = publication.addFile(path);
    {
        QFile file(part);
        if (!file.open(QIODevice::WriteOnly)) {
            return cannotWrite(path);
        }
        const QRectF bounds = layout.bounds();
        QSvgGenerator generator;
        generator.setOutputDevice(&file);
        generator.setTitle(QFileInfo(path).completeBaseName());
        generator.setResolution(96);
        generator.setSize(
            (bounds.size() / kUnitsPerMm / 25.4 * 96).toSize().expandedTo(QSize(1, 1)));
        generator.setViewBox(bounds);
        QPainter painter;
        if (!painter.begin(&generator)) {
            return cannotWrite(path);
        }
        paintWhole(painter, layout, progress);
        if (!painter.end()) {
            return cannotWrite(path);
        }
    }
    if (QFileInfo(part).size() == 0) {
        return cannotWrite(path);
    }
    return std::nullopt;
}

std::optional<QString> writePng(const ChartLayout& layout, const QString& path,
                                const ProgressStep& progress,
                                published_output::Publication& publication) {
    const QRectF bounds = layout.bounds();
    double pixelsPerUnit = kPngDpi / 25.4 / kUnitsPerMm;
    const double pixels = bounds.width() * bounds.height() * pixelsPerUnit * pixelsPerUnit;
    if (pixels > kLargestPngPixels) {
        pixelsPerUnit *= std::sqrt(kLargestPngPixels / pixels);
    }
    QImage image((bounds.size() * pixelsPerUnit).toSize().expandedTo(QSize(1, 1)),
                 QImage::Format_RGB32);
    if (image.isNull()) {
        return QStringLiteral("家系図が大きすぎて画像にできませんでした。"
                              "PDF で書き出してください。");
    }
    image.setDotsPerMeterX(static_cast<int>(std::lround(pixelsPerUnit * kUnitsPerMm * 1000)));
    image.setDotsPerMeterY(image.dotsPerMeterX());
    {
        QPainter painter(&image);
        painter.scale(pixelsPerUnit, pixelsPerUnit);
        painter.translate(-bounds.topLeft());
        paintWhole(painter, layout, progress);
    }
    if (!image.save(publication.addFile(path), "PNG")) {
        return cannotWrite(path);
    }
    return std::nullopt;
}

} // namespace

std::optional<Format> formatOf(const QString& path) {
    const QString suffix = QFileInfo(path).suffix().toLower();
    if (suffix == QStringLiteral("pdf")) {
        return Format::Pdf;
    }
    if (suffix == QStringLiteral("svg")) {
        return Format::Svg;
    }
    if (suffix == QStringLiteral("png")) {
        return Format::Png;
    }
    return std::nullopt;
}

std::optional<QString> write(const ChartLayout& layout, const QString& path,
                             const std::optional<ChartPaper>& paper, const ProgressStep& progress) {
    try {
        published_output::Publication publication;
        std::optional<QString> problem;
        switch (formatOf(path).value_or(Format::Pdf)) {
        case Format::Pdf:
            problem = writePdf(layout, path, paper, progress, publication);
            break;
        case Format::Svg:
            problem = writeSvg(layout, path, progress, publication);
            break;
        case Format::Png:
            problem = writePng(layout, path, progress, publication);
            break;
        }
        if (!problem) {
            publication.publish();
        }
        return problem;
    } catch (const published_output::PublishError&) {
        return cannotWrite(path);
    }
}

void mendPdfText(const QString& path, const ChartLayout& layout) {
    pdf_text_map::addMissingCharacters(path, [&layout] { return charactersBeyondBmp(layout); });
}

void paintSheets(QPainter& painter, QPagedPaintDevice& device, const ChartLayout& layout,
                 const TilePlan& plan, const ProgressStep& progress) {
    // The device's pixels, whatever its resolution, as tenths of a millimetre.
    const double devicePerUnit = device.logicalDpiX() / 25.4 / kUnitsPerMm;
    painter.scale(devicePerUnit, devicePerUnit);
    bool first = true;
    const auto nextSheet = [&] {
        if (!first) {
            device.newPage();
        }
        first = false;
    };
    if (plan.hasIndex()) {
        nextSheet();
        paintIndex(painter, layout, plan);
    }
    // Each printed sheet is an equal share of the bar.
    const qint64 sheets = plan.printedCount();
    qint64 painted = 0;
    for (int row = 0; row < plan.rows(); ++row) {
        for (int column = 0; column < plan.columns(); ++column) {
            if (plan.isPrinted(row, column)) {
                nextSheet();
                paintTile(
                    painter, layout, plan, row, column,
                    progressPart(progress, painted * 1000 / sheets, (painted + 1) * 1000 / sheets));
                ++painted;
            }
        }
    }
}

TilePlan planSheets(const ChartLayout& layout, const ChartPaper& paper) {
    TilePlan plan(layout.bounds(), paper);
    if (plan.tileCount() > 1) {
        std::vector<QRectF> drawn;
        drawn.reserve(layout.boxes().size() + layout.marks().size() + layout.lines().size());
        for (const ChartLayout::Box& box : layout.boxes()) {
            drawn.push_back(box.rect);
        }
        // A sheet crossed only by a line is printed too: the pasted chart would have a gap.
        for (const ChartLayout::Line& line : layout.lines()) {
            drawn.push_back(QRectF(line.line.p1(), line.line.p2()).normalized());
        }
        for (const ChartLayout::Mark& mark : layout.marks()) {
            drawn.push_back(mark.rect);
        }
        plan.keepTilesMeeting(drawn);
    }
    return plan;
}

} // namespace chart_output
