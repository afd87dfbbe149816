#pragma once

#include <QString>
#include <QStringView>

// Readings as people hear and type them, with the slips between two hands folded away: small
// kana read as large ("っ" as "つ"), voiced and semi-voiced kana as plain ("が" as "か", "ぱ" as
// "は"; "ぢ" and "づ" as "し" and "す", as "じ" and "ず" are), the long vowel mark, the iteration
// marks and a vowel that only lengthens the one before ("おお", "ゆう", "けい") dropped. The
// duplicate finder compares readings so, and the person search folds its keys and what is typed
// alike.
namespace reading_fold {

// Appends `hiragana` (already folded by width and kana: text_fold::fold) folded loosely to
// `to`; what is no hiragana is appended as it is and ends a run of kana.
void appendLoose(QString& to, QStringView hiragana);

inline QString loose(QStringView hiragana) {
    QString folded;
    folded.reserve(hiragana.size());
    appendLoose(folded, hiragana);
    return folded;
}

} // namespace reading_fold
