#pragma once

#include <QString>

// Writes a realistic family file of exactly `rows` person rows, the same for the same seed:
// a main lineage of several generations with 0 to 6 children each; about 40 % of persons
// married, some twice or three times, each spouse with her family's two placeholders, her
// siblings and their descendants, and the spouses of those (sub-lineage spouses); every
// column filled with Japanese text (kanji, kana, half-width kana, 𠮷), dates in the forms
// people type, photo names. The second person (A0101) has nine spouses.
// Throws StoreError when the file cannot be written.
void writeRealisticFamily(const QString& path, int rows, quint64 seed = 1);
