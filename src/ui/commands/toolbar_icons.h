#pragma once

#include <QIcon>
#include <QString>

// The toolbar's pictures, drawn by our own code: one icon per button key (a null icon for an
// unknown key).
QIcon toolbarIcon(const QString& key);
