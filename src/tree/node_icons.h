#pragma once

#include <QIcon>

// The icons of tree nodes: 1 a person, 2 an open family root, 4 the selected person (red).
// Drawn by the program itself; needs a running QGuiApplication.
QIcon nodeIcon(int number);
