#pragma once

#include <QByteArray>
#include <QSize>
#include <QString>

// The headless platform with one screen of `size` pixels: the value for QT_QPA_PLATFORM.
// The screen's description is written into `folder`, which must outlive the program.
QByteArray offscreenPlatformWithScreen(QSize size, const QString& folder);
