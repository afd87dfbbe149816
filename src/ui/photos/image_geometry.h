#pragma once

#include <QPointF>
#include <QRect>
#include <QSize>
#include <QString>
#include <optional>

// The arithmetic of the image editor, kept apart from its widgets so that it can be checked
// number by number. Positions and sizes are in twips (15 to a picture pixel at zoom 100).
namespace image_geometry {

inline constexpr double kPixel = 15;       // twips per picture pixel
inline constexpr double kHandle = 200;     // side of a trimming handle
inline constexpr double kViewWidth = 9000; // the editing view
inline constexpr double kViewHeight = 6000;
inline constexpr double kMaxDisplayed = 32767; // the largest side a zoomed picture may take
inline constexpr int kMinZoom = 10;            // bar positions below this change nothing
inline constexpr int kSavedSide = 120;         // pixels of the longer side of a saved trim

// The trimming frame inside the view.
struct Frame {
    double left = 1590;
    double top = 750;
    double width = 6495;
    double height = 4920;
    bool operator==(const Frame&) const = default;
};

// Top-left corners of the two handles: 0 sits on the frame's lower-left corner, 1 on its
// upper-right corner.
struct Handles {
    QPointF lowerLeft;
    QPointF upperRight;
    bool operator==(const Handles&) const = default;
};

Handles handlesOn(const Frame& frame);
Frame frameBetween(const Handles& handles);

// Moves handle `index` towards (newLeft, newTop). Each direction is accepted only strictly
// inside its limits, so the frame never collapses and never reaches the view's far edges; a
// refused direction leaves the handle where it was in that direction.
Handles dragHandle(const Handles& handles, int index, double newLeft, double newTop,
                   double viewWidth = kViewWidth, double viewHeight = kViewHeight);

// The size boxes: a frame side in picture pixels, fraction dropped.
int pixelsOf(double side, double zoom);

// Whether zoom bar position `position` takes effect for a picture of `picturePixels`.
bool zoomAccepted(int position, QSize picturePixels);

// The rectangle of picture pixels the frame covers, each value rounded half to even, for a
// picture shown at `pictureTopLeft` (twips, inside the view) and factor `zoom`.
QRect trimRect(const Frame& frame, QPointF pictureTopLeft, double zoom);

// Whether a trim rectangle can be cut out of a picture of `picture` pixels.
bool liesWithin(const QRect& rect, QSize picture);

// The saved size of a trimmed picture: its longer side becomes 120 pixels, proportions kept,
// small pictures enlarged.
QSize savedSize(QSize trimmed);

// The scroll step the step box asks for; none for a text that is not a whole number 1-32767.
std::optional<int> stepOf(const QString& text);

} // namespace image_geometry
