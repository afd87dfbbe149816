/*
 * Prints a PrintSheet to a QPrinter on one page. For PDF output it also records which characters
 * beyond U+FFFF the sheet draws, so that pdf_text_map can add their text. print checks the
 * printer, skips an empty sheet, and runs paint inside a PublishedPdf scope whose ready and
 * publish must both succeed. paint scales panel pixels (96 per inch) to the printer's resolution
 * and shrinks further only to fit the printable area. TextRecorder is a paint device and engine in
 * one: it discards all drawing and keeps only text items. Any failure returns the user message
 * built by cannotPrint.
 */
#include "ui/details/sheet_printer.h"
#include "chart/pdf_text_map.h"
#include "ui/shared/published_pdf.h"

#include <QPaintEngine>
#include <QPainter>
#include <QPrinter>
#include <algorithm>
#include <climits>
#include <cmath>

namespace sheet_printer {

namespace {
// For PDF output the file path takes the place of a printer name, so the message names where the
// file was to be written.
QString printerName(const QPrinter& printer) {
    if (printer.outputFormat() == QPrinter::PdfFormat) {
        return printer.outputFileName();
    }
    return printer.printerName();
}

QString cannotPrint(const QPrinter& printer) {
    const QString where = printerName(printer);
    if (printer.outputFormat() == QPrinter::PdfFormat) {
        return QStringLiteral("印刷できませんでした。\r\nファイル「%1」に書き込めません。"
                              "保存先のフォルダーと空き容量を確認してください。")
            .arg(where);
    }
    return QStringLiteral("印刷できませんでした。\r\nプリンター「%1」の状態と設定を確認して"
                          "ください。")
        .arg(where);
}

// Paints nothing; notes the characters beyond U+FFFF a sheet draws and their fonts.
class TextRecorder final : public QPaintDevice, QPaintEngine {
public:
    explicit TextRecorder(QSize size) : QPaintEngine(QPaintEngine::AllFeatures), size_(size) {}

    QList<pdf_text_map::DrawnCharacter> characters;

    // The device is its own engine, so a QPainter begun on it draws through the empty overrides
    // below.
    QPaintEngine* paintEngine() const override { return const_cast<TextRecorder*>(this); }
    bool begin(QPaintDevice*) override { return true; }
    bool end() override { return true; }
    QPaintEngine::Type type() const override { return QPaintEngine::User; }
    void updateState(const QPaintEngineState&) override {}
    void drawPixmap(const QRectF&, const QPixmap&, const QRectF&) override {}
    void drawImage(const QRectF&, const QImage&, const QRectF&, Qt::ImageConversionFlags) override {
    }
    void drawPath(const QPainterPath&) override {}
    void drawPolygon(const QPointF*, int, PolygonDrawMode) override {}
    void drawTextItem(const QPointF&, const QTextItem& item) override {
        for (const char32_t code : item.text().toUcs4()) {
            // Only characters outside the Basic Multilingual Plane are kept, each with the font it
            // was drawn in; toUcs4 joins surrogate pairs into one code point.
            if (code > 0xFFFF) {
                characters.append({code, item.font()});
            }
        }
    }

protected:
    int metric(PaintDeviceMetric metric) const override {
        switch (metric) {
        case PdmWidth:
            return size_.width();
        case PdmHeight:
            return size_.height();
        case PdmWidthMM:
            // Millimetres follow from 96 dpi; for example, a width of 960 pixels reports 960 *
            // 25.4 / 96 = 254 mm.
            return static_cast<int>(size_.width() * 25.4 / kPanelDpi);
        case PdmHeightMM:
            return static_cast<int>(size_.height() * 25.4 / kPanelDpi);
        case PdmNumColors:
            return INT_MAX;
        case PdmDepth:
            return 32;
        case PdmDpiX:
        case PdmDpiY:
        case PdmPhysicalDpiX:
        case PdmPhysicalDpiY:
            return static_cast<int>(kPanelDpi);
        case PdmDevicePixelRatio:
            return 1;
        case PdmDevicePixelRatioScaled:
            return static_cast<int>(QPaintDevice::devicePixelRatioFScale());
        }
        return QPaintDevice::metric(metric);
    }

private:
    QSize size_;
};

QList<pdf_text_map::DrawnCharacter> charactersBeyondBmp(const PrintSheet& sheet) {
    // This is a second painting of the sheet, separate from the printed pass, at the sheet's own
    // size.
    TextRecorder recorder(sheet.sheetSize());
    QPainter painter(&recorder);
    sheet.paintSheet(painter);
    painter.end();
    return recorder.characters;
}

// Paints the sheet on one page; false when the printer failed.
bool paint(QPrinter& printer, const PrintSheet& sheet) {
    QPainter painter;
    if (!painter.begin(&printer)) {
        return false;
    }
    // The painter starts at the printable area's top-left corner, in printer pixels.
    const QSize size = sheet.sheetSize();
    const QRectF page = printer.pageRect(QPrinter::DevicePixel);
    // natural maps panel pixels to printer pixels; for example, a 600 dpi printer gives 600 / 96 =
    // 6.25.
    const double natural = printer.resolution() / kPanelDpi;
    // fit is capped at 1.0, so a sheet is never enlarged. For example, a 1000-pixel-wide sheet at
    // natural 6.25 needs 6250 device pixels, and a 5000-pixel page width gives fit 0.8.
    const double fit = std::min(
        {1.0, page.width() / (size.width() * natural), page.height() / (size.height() * natural)});
    painter.scale(natural * fit, natural * fit);
    // The clip is set in sheet coordinates after scaling, so drawing beyond sheetSize stays off
    // the page.
    painter.setClipRect(QRect(QPoint(0, 0), size));
    sheet.paintSheet(painter);
    // A painter can end without error while the printer is in its error state, so both are
    // checked.
    if (!painter.end() || printer.printerState() == QPrinter::Error) {
        return false;
    }
    if (printer.outputFormat() == QPrinter::PdfFormat) {
        // Qt leaves the rarer kanji of names without text in a PDF; put it back so that
        // the names can be searched and copied.
        pdf_text_map::addMissingCharacters(printer.outputFileName(),
                                           [&sheet] { return charactersBeyondBmp(sheet); });
    }
    return true;
}
} // namespace

std::optional<QString> print(QPrinter& printer, const PrintSheet& sheet) {
    // An invalid printer gets the message without any painting.
    if (!printer.isValid()) {
        return cannotPrint(printer);
    }
    const QSize size = sheet.sheetSize();
    if (size.isEmpty()) {
        // An empty sheet prints nothing and counts as success.
        return std::nullopt;
    }
    bool printed = false;
    {
        PublishedPdf pdf(printer);
        // Short-circuiting stops at the first failure: paint is skipped when the PDF is not ready,
        // and publish is skipped when painting failed.
        printed = pdf.ready() && paint(printer, sheet) && pdf.publish();
    }
    return printed ? std::nullopt : std::optional<QString>(cannotPrint(printer));
}

QFont panelFont(QFont face, double points) {
    // Points become panel pixels at 96 per inch; for example, 8.25 points gives 8.25 * 96 / 72 =
    // 11 pixels.
    face.setPixelSize(static_cast<int>(std::lround(points * kPanelDpi / 72.0)));
    return face;
}

} // namespace sheet_printer
