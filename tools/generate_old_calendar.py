#!/usr/bin/env python3
"""Writes src/store/old_calendar_table.inc: the months of Japan's lunisolar calendar
(寛政暦 to 1843, 天保暦 from 1844) for the lunar years 1830 to 1872.

New moons follow Meeus, Astronomical Algorithms ch. 49, the sun's longitude his ch. 25; a month
starts on the civil day of Kyoto (local mean time, UTC+9:03) in which its new moon falls, the
month holding the winter solstice is the 11th, and in a year of thirteen months the first month
without a principal term is the leap month. The 寛政暦 placed its principal terms at equal steps
from the solstice (平気); the 天保暦 at the sun's true longitude (定気).

    tools/generate_old_calendar.py            the table
    tools/generate_old_calendar.py --beijing  month starts in Beijing time with true terms,
                                              lines "jdn month leap" to compare with ICU's
                                              chinese calendar
"""
import math
import sys

FIRST_YEAR, LAST_YEAR = 1830, 1872


def sind(x):
    return math.sin(math.radians(x))


def new_moon(k):
    """Julian ephemeris day (TT) of new moon number k (k = 0 near 2000-01-06)."""
    t = k / 1236.85
    jde = (2451550.09766 + 29.530588861 * k + 0.00015437 * t * t - 0.000000150 * t ** 3
           + 0.00000000073 * t ** 4)
    e = 1 - 0.002516 * t - 0.0000074 * t * t
    m = 2.5534 + 29.10535670 * k - 0.0000014 * t * t - 0.00000011 * t ** 3
    mp = (201.5643 + 385.81693528 * k + 0.0107582 * t * t + 0.00001238 * t ** 3
          - 0.000000058 * t ** 4)
    f = (160.7108 + 390.67050284 * k - 0.0016118 * t * t - 0.00000227 * t ** 3
         + 0.000000011 * t ** 4)
    om = 124.7746 - 1.56375588 * k + 0.0020672 * t * t + 0.00000215 * t ** 3
    c = (-0.40720 * sind(mp) + 0.17241 * e * sind(m) + 0.01608 * sind(2 * mp)
         + 0.01039 * sind(2 * f) + 0.00739 * e * sind(mp - m) - 0.00514 * e * sind(mp + m)
         + 0.00208 * e * e * sind(2 * m) - 0.00111 * sind(mp - 2 * f)
         - 0.00057 * sind(mp + 2 * f) + 0.00056 * e * sind(2 * mp + m) - 0.00042 * sind(3 * mp)
         + 0.00042 * e * sind(m + 2 * f) + 0.00038 * e * sind(m - 2 * f)
         - 0.00024 * e * sind(2 * mp - m) - 0.00017 * sind(om) - 0.00007 * sind(mp + 2 * m)
         + 0.00004 * sind(2 * mp - 2 * f) + 0.00004 * sind(3 * m)
         + 0.00003 * sind(mp + m - 2 * f) + 0.00003 * sind(2 * mp + 2 * f)
         - 0.00003 * sind(mp + m + 2 * f) + 0.00003 * sind(mp - m + 2 * f)
         - 0.00002 * sind(mp - m - 2 * f) - 0.00002 * sind(3 * mp + m) + 0.00002 * sind(4 * mp))
    a1 = 299.77 + 0.107408 * k - 0.009173 * t * t
    return jde + c + 0.000325 * sind(a1)


def sun_longitude(jde):
    t = (jde - 2451545.0) / 36525
    l0 = 280.46646 + 36000.76983 * t + 0.0003032 * t * t
    m = 357.52911 + 35999.05029 * t - 0.0001537 * t * t
    c = ((1.914602 - 0.004817 * t - 0.000014 * t * t) * sind(m)
         + (0.019993 - 0.000101 * t) * sind(2 * m) + 0.000289 * sind(3 * m))
    om = 125.04 - 1934.136 * t
    return (l0 + c - 0.00569 - 0.00478 * sind(om)) % 360


def when_sun_at(longitude, near):
    """The instant near `near` at which the sun's apparent longitude is `longitude`."""
    jde = near
    for _ in range(50):
        diff = (longitude - sun_longitude(jde) + 180) % 360 - 180
        jde += diff * 365.2422 / 360
        if abs(diff) < 1e-7:
            break
    return jde


DELTA_T = 7.0 / 86400  # TT - UT around 1850, in days


def civil_day(jde, zone_hours):
    """Julian day number of the civil day holding the instant."""
    return math.floor(jde - DELTA_T + 0.5 + zone_hours / 24)


def solstice(year):
    return when_sun_at(270, 2451545.0 + (year - 2000) * 365.2422 + 354)


def tenpo_leap(span, terms):
    """The leap month of thirteen by the 天保暦: a month without a principal term, chosen so
    that the spring equinox falls in the 2nd month, the summer solstice in the 5th and the
    autumn equinox in the 8th (the months holding terms 6, 9 and 12 after the 11th)."""
    def holding(day):
        return max(i for i in range(13) if span[i] <= day)
    for i in range(1, 13):
        if any(span[i] <= t < span[i + 1] for t in terms):
            continue
        numbers = []
        month = 11
        for j in range(13):
            if j > 0 and j != i:
                month = month % 12 + 1
            numbers.append(month)
        if (numbers[holding(terms[3])] == 2 and numbers[holding(terms[6])] == 5
                and numbers[holding(terms[9])] == 8):
            return i
    raise ValueError("no leap month fits the 天保暦 rule")


# The 寛政暦 reckoned its mean terms from a winter solstice some hours before the true one:
# shifting them by -5 to -9 hours (and by no other amount) gives the leap months it is known
# to have had from 1830 to 1843 (閏3, 閏11, 閏7, 閏4, 閏1, 閏9); the middle is taken.
KANSEI_TERM_SHIFT = -7 / 24


def months(zone_hours, true_terms):
    """[(jdn of the first day, month, leap)] from the 11th month of 1828 to that of 1873."""
    result = []
    for year in range(1828, 1873):
        s0, s1 = solstice(year), solstice(year + 1)
        if true_terms:
            instants = [when_sun_at((270 + 30 * i) % 360, s0 + 30.4 * i) for i in range(13)]
        else:
            instants = [s0 + KANSEI_TERM_SHIFT + (s1 - s0) / 12 * i for i in range(13)]
        terms = [civil_day(t, zone_hours) for t in instants]
        k = math.floor((s0 - 2451550.09766) / 29.530588861) - 1
        starts = []
        while True:
            starts.append(civil_day(new_moon(k), zone_hours))
            if starts[-1] > terms[12]:
                break
            k += 1
        # The 11th month holds the solstice; keep months from this one to the next.
        first = max(i for i, d in enumerate(starts) if d <= terms[0])
        last = max(i for i, d in enumerate(starts) if d <= terms[12])
        span = starts[first:last + 1]  # month 11, ..., month 11 of next year
        leap_index = None
        if len(span) == 14:  # thirteen months between two solstice months
            if true_terms:
                leap_index = tenpo_leap(span, terms)
            else:
                leap_index = next(i for i in range(1, 13)
                                  if not any(span[i] <= t < span[i + 1] for t in terms))
        month = 11
        for i in range(len(span) - 1):
            leap = i == leap_index
            if i > 0 and not leap:
                month = month % 12 + 1
            result.append((span[i], month, leap))
    return result


def jdn_to_date(jdn):
    a = jdn + 32044
    b = (4 * a + 3) // 146097
    c = a - 146097 * b // 4
    d = (4 * c + 3) // 1461
    e = c - 1461 * d // 4
    m = (5 * e + 2) // 153
    return (100 * b + d - 4800 + m // 10, m + 3 - 12 * (m // 10), e - (153 * m + 2) // 5 + 1)


def main():
    if "--beijing" in sys.argv:
        for jdn, month, leap in months(8.0, True):
            print(jdn, month, int(leap))
        return
    kyoto = 9 + 3 / 60
    # 寛政暦 (mean terms) before 1 January of 天保15 (1844-02-18), 天保暦 (true terms) after.
    old = [m for m in months(kyoto, False) if m[0] < 2394615]
    new = [m for m in months(kyoto, True) if m[0] >= 2394615]
    every = old + new
    print("""// Generated by tools/generate_old_calendar.py; do not edit.
// The lunar years 1830 to 1872 of Japan's old calendar (寛政暦, from 1844 the 天保暦), computed
// from modern new moons and solar longitudes for Kyoto and the rules of those calendars (see
// the script). Checked: in Beijing time the same computation gives ICU's chinese calendar month
// for month, but for two new moons within 15 minutes of midnight; the leap months are the known
// ones; and the days tests/store/old_calendar_test.cpp names (明治元年1月1日 = 1868-01-25,
// 明治5年12月2日 = 1872-12-31, 安政7年3月3日 = 1860-03-24, 嘉永6年6月3日 = 1853-07-08,
// 慶応3年10月14日 = 1867-11-09, ...) come out right.
// Each row: the western year the lunar year began in, its first day (Julian day number), its
// leap month (0 for none) and its long (30-day) months, bit 0 for the 1st month and a leap
// month's bit right after its month's.""")
    lunar_year = None
    rows = []
    for i, (jdn, month, leap) in enumerate(every):
        if i + 1 >= len(every):
            break
        length = every[i + 1][0] - jdn
        if month == 1 and not leap:
            lunar_year = jdn_to_date(jdn)[0]
            rows.append([lunar_year, jdn, 0, []])
        if rows and lunar_year is not None:
            rows[-1][3].append(length)
            if leap:
                rows[-1][2] = month
    for year, jdn, leap, lengths in rows:
        if not FIRST_YEAR <= year <= LAST_YEAR:
            continue
        assert len(lengths) == (13 if leap else 12), (year, lengths)
        mask = sum(1 << i for i, n in enumerate(lengths) if n == 30)
        y, m, d = jdn_to_date(jdn)
        print("{%d, %d, %d, 0x%04X}, // %d-%02d-%02d" % (year, jdn, leap, mask, y, m, d))


if __name__ == "__main__":
    main()
