#pragma once

#include <QByteArray>
#include <QImage>

// JPEG files as cameras and photo programs write them: baseline or progressive, with an Exif
// block carrying the orientation and an embedded thumbnail.
namespace camera_jpeg {

struct Options {
    bool progressive = false;
    int orientation = 0; // the Exif Orientation tag; 0 for none
    QImage thumbnail;    // embedded when not null
    int quality = 90;
};

QByteArray encode(const QImage& picture, const Options& options);

} // namespace camera_jpeg
