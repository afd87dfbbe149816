#pragma once

#include "exchange/gedcom_people.h"

#include <QString>
#include <QStringList>
#include <optional>
#include <vector>

// Where each person of a GEDCOM file goes in the lineage model: the top person and his
// descendants form the main lineage, each of them with up to nine spouses; a spouse brings
// her own family (parents, siblings and their descendants, under the "先々代" and "先代"
// rows) and the members of that family their own spouses. Whoever does not fit is listed
// with the reason.
namespace gedcom {

// A marriage as the link columns hold it: the principal's slot names the spouse.
struct Couple {
    int principal = -1;
    int spouse = -1;
    int slot = 0;
};

struct Placement {
    std::vector<QString> codes; // per person; empty for one left out
    // Codes of the "先々代" and "先代" rows no person of the file stands for.
    QStringList grandparentPlaceholders;
    QStringList parentPlaceholders;
    std::vector<Couple> couples;
    bool keptFileCodes = false;
    QString codeNote;    // what became of the codes the file gave; empty when it gave none
    QStringList leftOut; // one line per person or marriage that found no place
};

// How our exports write a person's lineage code: "1 REFN <code>" with "2 TYPE KEIFUNA_CODE"
// while it fits the 20 characters GEDCOM 5.5.1 gives REFN, else "1 _KEIFUNA_CODE <code>", a
// tag of our own that other programs keep or skip; never a REFN they would have to cut.
inline const QString kCodeType = QStringLiteral("KEIFUNA_CODE");
inline constexpr int kRefnSize = 20;
inline const QString kLongCodeTag = QStringLiteral("_KEIFUNA_CODE");

// How our exports write a dissolved adoption (離縁): "1 EVEN" of "2 TYPE 離縁", with the
// DATE, or the words in place of one as the event's description.
inline const QString kDissolutionType = QStringLiteral("離縁");

// How our exports write a person's 戒名 and 菩提寺, which GEDCOM has no tag for: "1 FACT" of
// "2 TYPE 戒名" or "2 TYPE 菩提寺" (Gramps keeps them as attributes of those names). The grave
// is the burial's place (BURI PLAC) and the sect the religion (RELI).
inline const QString kBuddhistNameType = QStringLiteral("戒名");
inline const QString kFamilyTempleType = QStringLiteral("菩提寺");

// The lineage codes our own exports write (REFN or _KEIFUNA_CODE, as above) when every
// person has one, each well formed and used once, and the families agree with them; the
// reason they cannot be used otherwise. No codes at all gives neither.
struct FileCodes {
    std::optional<std::vector<QString>> codes;
    QString problem;
    std::optional<int> top; // the person holding the top code
};
FileCodes fileCodes(const People& people);

// Whether a line of a person is the lineage code our exports write: REFN with TYPE
// KEIFUNA_CODE, or a REFN without a TYPE that is a code, as Gramps writes ours back, or the
// tag that carries a code too long for REFN.
bool isFileCode(const Node& line);

// Places everyone, the main lineage under `top`. The file's own codes (`given`, from
// fileCodes) are kept when they are usable and `top` holds the top code in them.
Placement place(const People& people, int top, const FileCodes& given);

} // namespace gedcom
