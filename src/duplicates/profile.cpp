/*
 * Builds the profiles the duplicate finder compares and judges a pair from them. A profile counts
 * as compared only when it has a given name and a surname or 旧姓. Otherwise names, readings and
 * dates are left empty and the profile is not judged. ruledOut rejects a pair on names, sex or
 * contradicting dates. score then adds 10–30 for the surname, 25–30 for the given name, up to 30
 * for birth and 10 for death, listing a reason for each.
 */
#include "duplicates/profile.h"

#include "store/text_fold.h"

namespace duplicates::profile {

namespace {

// Blanks are removed and only text_fold::fold is applied, not the kanji-group folding of
// name_keys::name. Two names whose keys agree but whose written forms differ, such as 髙橋 and 高橋,
// can then be shown as variants.
QString widthFolded(QStringView text) {
    QString bare;
    for (const QChar c : text) {
        if (!c.isSpace()) {
            bare.append(c);
        }
    }
    return text_fold::fold(bare);
}

} // namespace

Profile namesOf(QStringView surname, QStringView former, QStringView given,
                QStringView surnameReading, QStringView givenReading) {
    Profile profile;
    profile.surname = name_keys::name(surname);
    profile.former = name_keys::name(former);
    profile.given = name_keys::name(given);
    // Readings are folded only for a compared profile, so uncompared profiles never match by
    // reading.
    profile.compared =
        !profile.given.isEmpty() && !(profile.surname.isEmpty() && profile.former.isEmpty());
    if (profile.compared) {
        profile.surnameReading = name_keys::reading(surnameReading);
        profile.givenReading = name_keys::reading(givenReading);
    }
    return profile;
}

Profile of(QStringView surname, QStringView former, QStringView given, QStringView surnameReading,
           QStringView givenReading, QStringView birth, QStringView death, family::Sex sex) {
    Profile profile;
    profile.surname = name_keys::name(surname);
    profile.former = name_keys::name(former);
    profile.given = name_keys::name(given);
    profile.compared =
        !profile.given.isEmpty() && !(profile.surname.isEmpty() && profile.former.isEmpty());
    // The early return leaves both dates unknown and sex Unknown.
    if (!profile.compared) {
        return profile;
    }
    profile.surnameWritten = widthFolded(surname);
    profile.givenWritten = widthFolded(given);
    profile.surnameReading = name_keys::reading(surnameReading);
    profile.givenReading = name_keys::reading(givenReading);
    profile.birth = DayRange::of(birth);
    profile.death = DayRange::of(death);
    profile.sex = sex;
    return profile;
}

// The checks run in order: written surname, then 旧姓 against either surname, then reading. Only
// when none of these hold does a missing surname give Unknown rather than None. Example: a is 鈴木
// with 旧姓 佐藤 and b is 佐藤, which gives Former.
Match surnameMatch(const Profile& a, const Profile& b) {
    if (!a.surname.isEmpty() && a.surname == b.surname) {
        return Match::Written;
    }
    if ((!a.former.isEmpty() && (a.former == b.surname || a.former == b.former)) ||
        (!b.former.isEmpty() && b.former == a.surname)) {
        return Match::Former;
    }
    if (!a.surnameReading.isEmpty() && a.surnameReading == b.surnameReading) {
        return Match::Reading;
    }
    if (a.surname.isEmpty() || b.surname.isEmpty()) {
        return Match::Unknown;
    }
    return Match::None;
}

Match givenMatch(const Profile& a, const Profile& b) {
    // Two empty given names would compare as Written, but a compared profile always has a given
    // name.
    if (a.given == b.given) {
        return Match::Written;
    }
    if (!a.givenReading.isEmpty() && a.givenReading == b.givenReading) {
        return Match::Reading;
    }
    return Match::None;
}

QString ruledOut(const Profile& a, const Profile& b) {
    // An Unknown surname never rules a pair out; only None does.
    if (surnameMatch(a, b) == Match::None || givenMatch(a, b) == Match::None) {
        return QStringLiteral("名前が違う");
    }
    if (a.sex != family::Sex::Unknown && b.sex != family::Sex::Unknown && a.sex != b.sex) {
        return QStringLiteral("性別が違う");
    }
    if (a.birth.contradicts(b.birth)) {
        return QStringLiteral("生年月日が合わない");
    }
    if (a.death.contradicts(b.death)) {
        return QStringLiteral("没年月日が合わない");
    }
    return {};
}

int score(const Profile& a, const Profile& b, QStringList& reasons) {
    const Match surname = surnameMatch(a, b);
    const Match given = givenMatch(a, b);
    int score = 0;
    // A variant is when the names matched by key while the width-folded forms differ in the
    // surname or the given name.
    const bool variant = a.surnameWritten != b.surnameWritten || a.givenWritten != b.givenWritten;
    const bool readingsAgree = !a.surnameReading.isEmpty() && !a.givenReading.isEmpty() &&
                               a.surnameReading == b.surnameReading &&
                               a.givenReading == b.givenReading;
    if (surname == Match::Written && given == Match::Written) {
        reasons.append(variant ? QStringLiteral("氏名一致（異体字）") : QStringLiteral("氏名一致"));
    } else if (readingsAgree) {
        reasons.append(QStringLiteral("読み一致"));
    } else {
        if (surname == Match::Written) {
            reasons.append(QStringLiteral("姓一致"));
        } else if (surname == Match::Reading) {
            reasons.append(QStringLiteral("姓の読み一致"));
        }
        reasons.append(given == Match::Written ? QStringLiteral("名一致")
                                               : QStringLiteral("名の読み一致"));
    }
    if (surname == Match::Former) {
        reasons.append(QStringLiteral("旧姓一致"));
    }
    // Example of a full match: written surname 30, written given name 30, the same exact birth day
    // 30, and narrow deaths that overlap 10, for 100.
    switch (surname) {
    case Match::Written:
    case Match::Former:
        score += 30;
        break;
    case Match::Reading:
        score += 20;
        break;
    // Unknown, and any other result not handled above, adds 10.
    default:
        score += 10;
        break;
    }
    score += given == Match::Written ? 30 : 25;

    // Birth tiers are checked in turn. The same exact day gives 30. Two periods of at most a year
    // that overlap give 20. Any overlap gives 10, so for example two "頃" dates a few years apart.
    if (a.birth.exactDay && b.birth.exactDay && a.birth.first == b.birth.first) {
        reasons.append(QStringLiteral("生年月日一致"));
        score += 30;
    } else if (narrow(a.birth) && narrow(b.birth) && a.birth.overlaps(b.birth)) {
        reasons.append(QStringLiteral("生年一致"));
        score += 20;
    } else if (a.birth.overlaps(b.birth)) {
        reasons.append(QStringLiteral("生年が近い"));
        score += 10;
    }
    if (narrow(a.death) && narrow(b.death) && a.death.overlaps(b.death)) {
        reasons.append(QStringLiteral("没年一致"));
        score += 10;
    }
    return score;
}

} // namespace duplicates::profile
