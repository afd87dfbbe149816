#pragma once

#include "store/person_columns.h"

#include <QString>
#include <QStringList>
#include <optional>
#include <vector>

// What a user may enter as a person fact, and for whom: a reading is stored in hiragana, sex
// and disclosure are fixed choices, the other parent is one of the parent's spouses, and the
// marriage dates belong to spouses only.
namespace fact_input {

// Why `typed` cannot be the reading `label` ("姓よみ") that reading_text::folded refused,
// naming the first character that is no kana; for the message box.
QString readingRefusal(const QString& label, const QString& typed);

// One entry of a fixed choice: what the file stores and what the user reads.
struct Choice {
    QString stored;
    QString shown;
};
// 不明 (empty), 男, 女.
const std::vector<Choice>& sexChoices();
// 自動 (empty), 公開, 非公開. "自動" stored by another program means the same as empty.
const std::vector<Choice>& disclosureChoices();
inline const QString kUnknownOtherParent = QStringLiteral("不明");

// Whether two stored values of a choice column mean the same ("自動" and empty do).
bool sameChoice(Column column, const QString& a, const QString& b);

// A spouse of the parent a child hangs under, for the choice of the other parent.
struct ParentSpouse {
    int slot = 0; // 1..9
    QString name; // her or his given name as the parent's link holds it
};
// How a stored other-parent slot reads: the spouse's name with the slot, "配偶者3" for a slot
// the parent does not fill; empty for none.
QString otherParentText(const QString& storedSlot, const std::vector<ParentSpouse>& spouses);

// The marriage and divorce dates stand on a spouse's row: a main-lineage person's spouse
// ("BA0102_010101") or a spouse of a member of a spouse's family ("KBA0102_010102").
bool isSpouseCode(const QString& code);
// The code of the person a child hangs under and takes the other parent from; none for a
// top person, a placeholder heading a spouse's family and a member's spouse.
std::optional<QString> parentForOtherParent(const QString& code);

} // namespace fact_input
