#pragma once

#include <QRect>
#include <cmath>

// Layout code keeps twip numbers (1/1440 inch) and converts once, here: 15 twips = 1 pixel.
constexpr int kTwipsPerPixel = 15;

inline int toPixels(double twips) {
    return static_cast<int>(std::lround(twips / kTwipsPerPixel));
}
inline int toTwips(int pixels) {
    return pixels * kTwipsPerPixel;
}
inline QRect twipRect(double left, double top, double width, double height) {
    return {toPixels(left), toPixels(top), toPixels(width), toPixels(height)};
}
