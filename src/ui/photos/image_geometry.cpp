/*
 * Converts between the trimming frame and its two handles, limits handle drags, and turns twip
 * positions into picture pixels for the size boxes, the trim and the saved size. Positions are
 * twips; zoom is a factor where 1 means 15 twips per pixel.
 */
#include "ui/photos/image_geometry.h"

#include <cmath>

namespace image_geometry {

namespace {
// Handles are placed by their top-left corner, so half a side is the offset between a handle's
// corner and the frame corner it sits on.
constexpr double kHalf = kHandle / 2;

// Rounds half to the even neighbour (the default rounding mode of the floating-point unit).
int roundHalfEven(double value) {
    return static_cast<int>(std::nearbyint(value));
}
} // namespace

Handles handlesOn(const Frame& frame) {
    // Example with the default frame (1590, 750, 6495, 4920): handle 0 at (1490, 5570), handle 1
    // at (7985, 650); frameBetween turns these back into the same frame.
    return {QPointF(frame.left - kHalf, frame.top + frame.height - kHalf),
            QPointF(frame.left + frame.width - kHalf, frame.top - kHalf)};
}

Frame frameBetween(const Handles& handles) {
    return {handles.lowerLeft.x() + kHalf, handles.upperRight.y() + kHalf,
            handles.upperRight.x() - handles.lowerLeft.x(),
            handles.lowerLeft.y() - handles.upperRight.y()};
}

Handles dragHandle(const Handles& handles, int index, double newLeft, double newTop,
                   double viewWidth, double viewHeight) {
    Handles moved = handles;
    if (index == 0) {
        QPointF& lower = moved.lowerLeft;
        // With handle 1 at y 650 and a view 6000 high, handle 0's top is accepted only strictly
        // between 750 and 5800.
        if (handles.upperRight.y() + kHalf < newTop && newTop < viewHeight - kHandle) {
            lower.setY(newTop);
        }
        if (-kHalf < newLeft && newLeft < handles.upperRight.x() - kHalf) {
            lower.setX(newLeft);
        }
    } else {
        QPointF& upper = moved.upperRight;
        if (-kHalf < newTop && newTop < handles.lowerLeft.y() - kHalf) {
            upper.setY(newTop);
        }
        if (handles.lowerLeft.x() + kHalf < newLeft && newLeft < viewWidth - kHandle) {
            upper.setX(newLeft);
        }
    }
    return moved;
}

int pixelsOf(double side, double zoom) {
    // Example: a side of 6495 twips at zoom 1 is 433 pixels; at zoom 2, 216.5 truncates to 216.
    return static_cast<int>(std::trunc(side / zoom / kPixel));
}

bool zoomAccepted(int position, QSize picturePixels) {
    // Example: a picture 1000 pixels wide at position 300 takes 1000*15*3 = 45000 twips and is
    // refused; position 200 gives 30000 and is accepted.
    if (position < kMinZoom) {
        return false;
    }
    const double factor = position / 100.0;
    return picturePixels.width() * kPixel * factor <= kMaxDisplayed &&
           picturePixels.height() * kPixel * factor <= kMaxDisplayed;
}

QRect trimRect(const Frame& frame, QPointF pictureTopLeft, double zoom) {
    const double scale = zoom * kPixel;
    // Example: frame left 1590 with the picture at 0 and zoom 1 gives 106; a quotient of 22.5
    // rounds to 22, 23.5 to 24.
    return {roundHalfEven((frame.left - pictureTopLeft.x()) / scale),
            roundHalfEven((frame.top - pictureTopLeft.y()) / scale),
            roundHalfEven(frame.width / scale), roundHalfEven(frame.height / scale)};
}

bool liesWithin(const QRect& rect, QSize picture) {
    // Empty rectangles and any reaching past an edge are refused; one ending exactly at the
    // picture's edge is accepted.
    return rect.width() > 0 && rect.height() > 0 && rect.x() >= 0 && rect.y() >= 0 &&
           rect.x() + rect.width() <= picture.width() &&
           rect.y() + rect.height() <= picture.height();
}

QSize savedSize(QSize trimmed) {
    const int longer = std::max(trimmed.width(), trimmed.height());
    if (longer <= 0) {
        return {};
    }
    // Example: a 433x328 trim scales by 120/433 to 120x91 (90.9 rounded); a 30x10 trim is enlarged
    // to 120x40.
    const double scale = static_cast<double>(kSavedSide) / longer;
    return {std::max(1, static_cast<int>(std::lround(trimmed.width() * scale))),
            std::max(1, static_cast<int>(std::lround(trimmed.height() * scale)))};
}

std::optional<int> stepOf(const QString& text) {
    bool ok = false;
    const int step = text.trimmed().toInt(&ok);
    // toInt fails on decimals and on text beyond int; zero and negatives fail the range check.
    if (!ok || step < 1 || step > 32767) {
        return std::nullopt;
    }
    return step;
}

} // namespace image_geometry
