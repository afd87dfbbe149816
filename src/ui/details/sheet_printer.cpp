#include "ui/details/sheet_printer.h"

#include <QPainter>
#include <QPrinter>
#include <algorithm>
#include <cmath>

namespace sheet_printer {

namespace {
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
} // namespace

std::optional<QString> print(QPrinter& printer, const PrintSheet& sheet) {
    if (!printer.isValid()) {
        return cannotPrint(printer);
    }
    const QSize size = sheet.sheetSize();
    if (size.isEmpty()) {
        return std::nullopt;
    }
    QPainter painter;
    if (!painter.begin(&printer)) {
        return cannotPrint(printer);
    }
    // The painter starts at the printable area's top-left corner, in printer pixels.
    const QRectF page = printer.pageRect(QPrinter::DevicePixel);
    const double natural = printer.resolution() / kPanelDpi;
    const double fit = std::min(
        {1.0, page.width() / (size.width() * natural), page.height() / (size.height() * natural)});
    painter.scale(natural * fit, natural * fit);
    painter.setClipRect(QRect(QPoint(0, 0), size));
    sheet.paintSheet(painter);
    if (!painter.end() || printer.printerState() == QPrinter::Error) {
        return cannotPrint(printer);
    }
    return std::nullopt;
}

QFont panelFont(QFont face, double points) {
    face.setPixelSize(static_cast<int>(std::lround(points * kPanelDpi / 72.0)));
    return face;
}

} // namespace sheet_printer
