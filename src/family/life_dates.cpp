#include "family/life_dates.h"

namespace family {

namespace {

// The era year of a western point, from its day: "昭和45年"; empty before Meiji.
QString eraYearOf(const DatePoint& point) {
    PartialDate single;
    single.flaw = DateFlaw::None;
    single.start = point;
    const QString era = toJapaneseEra(single);
    const qsizetype year = era.indexOf(u'年');
    if (era.isEmpty() || era.front().isDigit() || year < 0) {
        return {};
    }
    return era.left(year + 1);
}

// Birthdays passed from `from` to `to`.
int yearsFromTo(const QDate& from, const QDate& to) {
    const bool beforeBirthday =
        to.month() < from.month() || (to.month() == from.month() && to.day() < from.day());
    return to.year() - from.year() - (beforeBirthday ? 1 : 0);
}

// The age from one date to the other: "満56歳", or "満45～46歳" when a date of a year or a month
// leaves two ages possible; empty when it leaves more, or for an approximate date.
QString ageBetween(const PartialDate& from, const PartialDate& to) {
    if (!from.isDate() || !to.isDate() || from.qualifier != DateQualifier::Exact ||
        to.qualifier != DateQualifier::Exact) {
        return {};
    }
    const int fewest = yearsFromTo(from.latestDay(), to.earliestDay());
    const int most = yearsFromTo(from.earliestDay(), to.latestDay());
    if (fewest < 0 || most - fewest > 1) {
        return {};
    }
    if (fewest == most) {
        return QStringLiteral("満%1歳").arg(fewest);
    }
    return QStringLiteral("満%1～%2歳").arg(fewest).arg(most);
}

} // namespace

QString otherCalendar(const PartialDate& date) {
    if (!date.isDate()) {
        return {};
    }
    if (date.start.era) {
        // A year of the old calendar may run into the next western one.
        const int first = date.earliestDay().year();
        const int last = date.latestDay().year();
        QString western = QString::number(first);
        if (last != first) {
            western += u'～' + QString::number(last);
        }
        return western;
    }
    QString era = eraYearOf(date.start);
    if (era.isEmpty()) {
        return {};
    }
    if (date.end) {
        const QString end = eraYearOf(*date.end);
        if (!end.isEmpty() && end != era) {
            era += u'～' + end;
        }
    }
    return era;
}

QString inWesternCalendar(const PartialDate& date) {
    if (!date.isDate()) {
        return date.text.trimmed();
    }
    const auto written = [](const DatePoint& point) {
        if (point.old && point.precision != DatePrecision::Day) {
            // A month or year of the old calendar is no western one: its first and last day.
            return point.old->firstDay.toString(QStringLiteral("yyyy/M/d")) + u'～' +
                   point.old->lastDay.toString(QStringLiteral("yyyy/M/d"));
        }
        QString text = QString::number(point.year);
        if (point.precision != DatePrecision::Year) {
            text += u'/' + QString::number(point.month);
        }
        if (point.precision == DatePrecision::Day) {
            text += u'/' + QString::number(point.day);
        }
        return text;
    };
    QString text = written(date.start);
    if (date.end) {
        text += u'～' + written(*date.end);
    }
    switch (date.qualifier) {
    case DateQualifier::Exact:
        break;
    case DateQualifier::About:
        text += u"頃";
        break;
    case DateQualifier::Before:
        text += u"以前";
        break;
    case DateQualifier::After:
        text += u"以降";
        break;
    }
    return text;
}

QString withOtherCalendar(const PartialDate& date) {
    const QString typed = date.text.trimmed();
    const QString other = otherCalendar(date);
    return other.isEmpty() ? typed : typed + u'（' + other + u'）';
}

QString flawReason(DateFlaw flaw) {
    switch (flaw) {
    case DateFlaw::None:
        return {};
    case DateFlaw::NotDateText:
        return QStringLiteral("日付として読めません。");
    case DateFlaw::NoYear:
        return QStringLiteral("年が書かれていません。");
    case DateFlaw::TwoDigitYear:
        return QStringLiteral("西暦の年が2桁で、何世紀かわかりません。");
    case DateFlaw::NoSuchDay:
        return QStringLiteral("暦にない日付です。");
    case DateFlaw::OutsideEra:
        return QStringLiteral("その元号の期間にない日付です。");
    case DateFlaw::ReversedRange:
        return QStringLiteral("期間の終わりが始まりより前です。");
    }
    return {};
}

LifeDates describeLife(QStringView birth, QStringView death, LifeStatus status,
                       const QDate& today) {
    return describeLife(parsePartialDate(birth), parsePartialDate(death), status, today);
}

namespace {

bool diedBeforeBorn(const PartialDate& born, const PartialDate& died) {
    return born.isDate() && died.isDate() && died.latestDay() < born.earliestDay();
}

} // namespace

LifeDateProblems lifeDateProblems(const PartialDate& born, const PartialDate& died) {
    LifeDateProblems problems;
    if (!born.text.trimmed().isEmpty()) {
        problems.birth = flawReason(born.flaw);
    }
    if (diedBeforeBorn(born, died)) {
        problems.death = QStringLiteral("没年月日が生年月日より前です。");
    } else if (!died.text.trimmed().isEmpty()) {
        problems.death = flawReason(died.flaw);
    }
    return problems;
}

LifeDates describeLife(const PartialDate& born, const PartialDate& died, LifeStatus status,
                       const QDate& today) {
    LifeDates life;
    const bool hasBirth = !born.text.trimmed().isEmpty();
    const bool hasDeath = !died.text.trimmed().isEmpty();
    const LifeDateProblems problems = lifeDateProblems(born, died);
    life.birthProblem = problems.birth;
    life.deathProblem = problems.death;
    if (hasBirth) {
        life.birthShown = withOtherCalendar(born);
    }
    if (hasDeath) {
        life.deathShown = withOtherCalendar(died);
    }
    if (diedBeforeBorn(born, died)) {
        return life;
    }
    if (!hasDeath) {
        // Every output takes such a person for dead; an age today would say otherwise.
        if (status == LifeStatus::PresumedDead) {
            return life;
        }
        // No birth date, no age: today is read only for one.
        if (born.isDate()) {
            life.age =
                ageBetween(born, parsePartialDate(today.toString(QStringLiteral("yyyy/M/d"))));
        }
    } else if (const QString age = ageBetween(born, died); !age.isEmpty()) {
        life.age = QStringLiteral("死亡時 ") + age;
    }
    return life;
}

} // namespace family
