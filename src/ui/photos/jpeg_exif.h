#pragma once

#include <QByteArray>
#include <QImage>

// What a camera writes into a JPEG file's Exif block that the thumbnails use: how the picture
// is to be turned for display, and the small preview picture many cameras embed. Read from the
// file's first bytes only; a damaged or hostile block reads as "nothing there".
namespace jpeg_exif {

// Bytes at the start of a JPEG file that hold its Exif block when it has one.
inline constexpr int kHeaderBytes = 128 * 1024;

struct Header {
    int orientation = 1;  // the Exif Orientation tag, 1 to 8; 1 when absent or invalid
    QByteArray thumbnail; // the embedded JPEG thumbnail, empty when absent
};

// Reads the Exif block of the JPEG file whose first bytes are `head`.
Header read(const QByteArray& head);

// `image` turned as the Exif orientation says, so that it shows upright.
QImage oriented(const QImage& image, int orientation);

} // namespace jpeg_exif
