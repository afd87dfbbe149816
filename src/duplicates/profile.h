#pragma once

#include "duplicates/name_keys.h"
#include "family/person_facts.h"

#include <QString>
#include <QStringList>
#include <QStringView>

// One person as the duplicate finder compares him with another: his name keys, readings and
// dates, read once. Shared by the scan of a whole family and the check of a person being
// entered, so that both judge names and dates alike.
namespace duplicates::profile {

struct Profile {
    bool compared = false; // named: a given name and a surname or 旧姓
    QString surname;       // name keys (name_keys::name)
    QString former;
    QString given;
    QString surnameWritten; // folded by width and kana only, to tell a variant kanji apart
    QString givenWritten;
    QString surnameReading; // name_keys::reading
    QString givenReading;
    DayRange birth;
    DayRange death;
    family::Sex sex = family::Sex::Unknown;
    QString uid;
};

Profile of(QStringView surname, QStringView former, QStringView given, QStringView surnameReading,
           QStringView givenReading, QStringView birth, QStringView death, family::Sex sex);

// Only the name keys and readings, for putting many persons in blocks.
Profile namesOf(QStringView surname, QStringView former, QStringView given,
                QStringView surnameReading, QStringView givenReading);

enum class Match { None, Written, Former, Reading, Unknown };
Match surnameMatch(const Profile& a, const Profile& b);
Match givenMatch(const Profile& a, const Profile& b);

// A period of at most a year, within which two dates read as the same year.
inline bool narrow(const DayRange& range) {
    return range.known() && range.last - range.first <= 366;
}

// Why names, sex or dates say the two are not one person (「名前が違う」, 「性別が違う」,
// 「生年月日が合わない」, 「没年月日が合わない」); empty when they allow it.
QString ruledOut(const Profile& a, const Profile& b);

// The score of the names and dates of two persons not ruled out (up to 100 with a full date),
// adding the reasons a user reads: 「氏名一致（異体字）」, 「読み一致」, 「旧姓一致」, 「生年一致」
// …
int score(const Profile& a, const Profile& b, QStringList& reasons);

} // namespace duplicates::profile
