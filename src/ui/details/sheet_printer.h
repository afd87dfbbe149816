#pragma once

#include <QFont>
#include <QSize>
#include <QString>
#include <optional>

class QPainter;
class QPrinter;

// What a print panel puts on paper: one sheet, drawn with QPainter in the panel's own pixels
// (15 twips each, i.e. 96 per inch), so the printer receives text rather than a screenshot.
class PrintSheet {
public:
    virtual ~PrintSheet() = default;
    // The part of the panel that goes on the sheet, from the panel's top-left corner.
    virtual QSize sheetSize() const = 0;
    virtual void paintSheet(QPainter& painter) const = 0;
};

namespace sheet_printer {

// Pixels per inch of a panel's coordinates.
inline constexpr double kPanelDpi = 96.0;

// Prints `sheet` on one page of `printer`, at its natural size when it fits the printable
// area (in the page orientation the printer dialog set), otherwise scaled down to fit, never
// cut off. Returns a message for the user when the printer cannot be used.
std::optional<QString> print(QPrinter& printer, const PrintSheet& sheet);

// `face` at `points` points as a pixel size in panel coordinates: the same size on the screen
// and, through the painter's scale, on paper (point sizes would follow the printer's own dpi).
QFont panelFont(QFont face, double points);

} // namespace sheet_printer
