#pragma once

#include <QStringView>

// Compares two texts in code point order, which is the binary order of their UTF-8 and so
// the order SQLite sorts codes by: below zero when `a` comes first, zero when equal.
int compareInCodePointOrder(QStringView a, QStringView b);
