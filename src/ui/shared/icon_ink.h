#pragma once

#include <QColor>

// The colour of the outlines of the program's drawn icons: dark on a light toolbar and light
// on a dark one, so that the icons stay visible in either theme.
QColor iconInk();
