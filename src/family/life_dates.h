#pragma once

#include "family/living_persons.h"
#include "family/partial_date.h"

#include <QDate>
#include <QString>
#include <QStringView>

// How a person's birth and death dates read to the user: each as typed with the other
// calendar beside it, the age, and why a text is no date or cannot be one. The stored texts
// are never changed.
namespace family {

// The year in the calendar the date was not typed in: "昭和45年" for "1970/3/12", "1970" for
// "昭和45年3月12日", "昭和40年～昭和49年" for "1965～1974"; empty for no date and for a western
// date before the 天保 era and a western month or year before 1873.
QString otherCalendar(const PartialDate& date);

// The text as typed, with the other calendar beside it: "1970/3/12（昭和45年）",
// "昭和45年3月12日（1970）"; the text alone when there is no other calendar to give.
QString withOtherCalendar(const PartialDate& date);

// The date written in the western calendar with the precision it has: "1970/3/12" for
// "昭和45年3月12日", "1970頃" for "S45頃", "1965～1974" for "昭和40年代"; a text that is no date
// as typed.
QString inWesternCalendar(const PartialDate& date);

// Why a text is no date, in words for the user; empty for a date.
QString flawReason(DateFlaw flaw);

struct LifeDates {
    QString birthShown; // as typed with the other calendar; empty for an empty text
    QString deathShown;
    QString birthProblem; // why the birth date is no date; empty when it is one or empty
    QString deathProblem; // likewise, also when death comes before birth
    // "満56歳" for the living (no death date typed), "死亡時 満72歳" for the dead, "満45～46歳"
    // when a year or a month leaves two ages; empty when the dates leave more open, and for
    // one the living rule presumes dead: no age today.
    QString age;
};

// Why the birth and the death texts are no dates, or the death comes before the birth:
// describeLife's birthProblem and deathProblem, without the rest of the description.
struct LifeDateProblems {
    QString birth;
    QString death;
};
LifeDateProblems lifeDateProblems(const PartialDate& born, const PartialDate& died);

// `status` is the living rule's (lifeStatus) for the person.
LifeDates describeLife(QStringView birth, QStringView death, LifeStatus status,
                       const QDate& today = QDate::currentDate());
// The same for dates already read (parsePartialDate of the texts); an empty text reads as no
// date.
LifeDates describeLife(const PartialDate& born, const PartialDate& died, LifeStatus status,
                       const QDate& today = QDate::currentDate());

} // namespace family
