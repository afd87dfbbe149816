#pragma once

#include "records/memorial_list.h"

#include <QString>
#include <vector>

class QPagedPaintDevice;

// The 過去帳: a book with a page for each day of the month, 1 to 31, on which the family's
// dead are remembered on the day of their death (祥月命日 and 月命日 alike), written in vertical
// lines: 戒名, 俗名, the day of death in the Japanese era, 享年 and 続柄. A day with more
// persons than a page holds continues on the next page.
namespace records {

// The day of the month a person is remembered on: the day of the death as written in the
// Japanese era, so a death before 1873 stays on its day of the old calendar, as the family's
// records and the temple's give it (also when it was typed as a western day). 0 when the
// death has no day.
int registerDay(const DeceasedPerson& person);

// What one page holds.
struct RegisterPage {
    int day = 0;            // 1 to 31
    bool continued = false; // a later page of the same day
    std::vector<const DeceasedPerson*> persons;
};

// Persons on one page.
inline constexpr int kPersonsPerPage = 6;

// The pages of the book for `persons`: every day has at least one page, its persons in the
// order given.
std::vector<RegisterPage> registerPages(const std::vector<DeceasedPerson>& persons);

// A number in kanji numerals as vertical text writes it: 81 is 八十一, 12 十二.
QString kanjiNumber(int number);
// Every run of digits in `text` in kanji numerals: "平成12年3月12日" is 平成十二年三月十二日.
QString withKanjiNumbers(const QString& text);

// Draws the book on `device` (A4, portrait), one page after another; `title` heads the first.
// False when the device could not be painted on.
bool paintDeathRegister(QPagedPaintDevice& device, const std::vector<DeceasedPerson>& persons,
                        const QString& title);

// Writes the book as a PDF at `target`, through the published output (the target is replaced
// only by a complete file). Throws StoreError with the reason.
void writeDeathRegister(const QString& target, const std::vector<DeceasedPerson>& persons,
                        const QString& title);

} // namespace records
