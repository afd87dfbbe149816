#pragma once

#include <QImage>
#include <QSize>
#include <QString>

// Photos as phones and cameras write them: the sensor's pixels stored the way the camera was
// held, with an EXIF orientation tag that tells a viewer how to turn them upright.
namespace camera_photo {

// A portrait picture whose upper half is red and lower half blue, so that a picture turned
// sideways is told from an upright one whatever it is scaled or stretched to.
QImage uprightPortrait(QSize size);

// Writes `upright` as a JPEG file holding it turned a quarter to the left, tagged with
// orientation 6 ("turn a quarter to the right to show"), as a phone held upright writes it.
void writeWithOrientationTag(const QString& path, const QImage& upright);

// Whether `picture` shows red above blue, as uprightPortrait does when turned correctly.
bool showsUpright(const QImage& picture);

} // namespace camera_photo
