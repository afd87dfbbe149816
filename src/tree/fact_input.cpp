/*
 * Builds the text and choices for entering person facts: the refusal message for a reading with a
 * non-kana character, the fixed sex and disclosure lists, a comparison of choice values, the
 * display text of a stored other-parent slot, and tests on lineage codes for spouse rows and for
 * rows that hang under a parent. The functions share no state; each choice list is built once as a
 * function-local static and handed out by reference.
 */
#include "tree/fact_input.h"

#include "family/reading_text.h"
#include "store/lineage_codes.h"
#include "store/text_fold.h"

namespace fact_input {

namespace {

// The first character of the folded text that cannot be in a reading; -1 for none.
qsizetype firstNonKana(const QString& folded) {
    // Tests one UTF-16 unit at a time, so the returned index counts units of the folded text.
    for (qsizetype i = 0; i < folded.size(); ++i) {
        if (!reading_text::isReading(QStringView(folded).mid(i, 1))) {
            return i;
        }
    }
    return -1;
}

} // namespace

QString readingRefusal(const QString& label, const QString& typed) {
    const QString trimmed = typed.trimmed();
    const QString folded = text_fold::fold(trimmed);
    const qsizetype at = firstNonKana(folded);
    // The character as the user typed it where the fold kept the length, else as folded.
    QString offending = at < 0 ? QString() : folded.mid(at, 1);
    // The index belongs to the folded text, so it points at the typed character only when folding
    // kept the length; a high surrogate takes its pair so the whole character shows.
    if (at >= 0 && folded.size() == trimmed.size()) {
        offending = trimmed.mid(at, QChar::isHighSurrogate(trimmed[at].unicode()) ? 2 : 1);
    }
    // A blank offending character, such as a space inside the name, would read as nothing, so the
    // word 空白 is shown instead.
    const QString shown = offending.trimmed().isEmpty() ? QStringLiteral("空白") : offending;
    return QStringLiteral("%1は、ひらがなかカタカナで入力してください。"
                          "カタカナは、ひらがなに直して登録します。\r\n"
                          "「%2」の「%3」は、かなではありません。")
        .arg(label, trimmed, shown);
}

const std::vector<Choice>& sexChoices() {
    static const std::vector<Choice> choices = {{QString(), QStringLiteral("不明")},
                                                {column_values::kMale, column_values::kMale},
                                                {column_values::kFemale, column_values::kFemale}};
    return choices;
}

const std::vector<Choice>& disclosureChoices() {
    static const std::vector<Choice> choices = {
        {QString(), column_values::kDisclosureAuto},
        {column_values::kDisclosurePublic, column_values::kDisclosurePublic},
        {column_values::kDisclosurePrivate, column_values::kDisclosurePrivate}};
    return choices;
}

bool sameChoice(Column column, const QString& a, const QString& b) {
    if (column == Column::Disclosure) {
        const auto automatic = [](const QString& value) {
            return value.isEmpty() || value == column_values::kDisclosureAuto;
        };
        if (automatic(a) && automatic(b)) {
            return true;
        }
    }
    return a == b;
}

QString otherParentText(const QString& storedSlot, const std::vector<ParentSpouse>& spouses) {
    if (storedSlot.isEmpty()) {
        return {};
    }
    for (const ParentSpouse& spouse : spouses) {
        // The slot is compared as decimal text, so "3" matches slot 3; a slot no spouse fills
        // falls through to the bare 配偶者N.
        if (QString::number(spouse.slot) == storedSlot) {
            return QStringLiteral("%1（配偶者%2）").arg(spouse.name, storedSlot);
        }
    }
    return QStringLiteral("配偶者%1").arg(storedSlot);
}

bool isSpouseCode(const QString& code) {
    if (code.isEmpty() || !lineage::isWellFormed(code)) {
        return false;
    }
    const QChar letter = code.front();
    // Size minus the underscore's index being 7 means exactly six characters follow it:
    // "BA0102_010101" has its underscore at 6 and size 13.
    if (letter >= QLatin1Char('K') && letter <= QLatin1Char('T')) {
        return true;
    }
    // The spouse herself is the first child of her family's "先代": "<family>_010101".
    return letter >= QLatin1Char('B') && letter <= QLatin1Char('J') &&
           code.size() - code.indexOf(QLatin1Char('_')) == 7 &&
           code.endsWith(QStringLiteral("_010101"));
}

std::optional<QString> parentForOtherParent(const QString& code) {
    if (code.isEmpty() || !lineage::isWellFormed(code)) {
        return std::nullopt;
    }
    const QChar letter = code.front();
    if (letter >= QLatin1Char('K')) {
        return std::nullopt; // a member's spouse hangs under nobody
    }
    const qsizetype underscore = code.indexOf(QLatin1Char('_'));
    // A family's "先々代" ("…_01") heads it; below it every code has a parent row.
    if (underscore >= 0 && code.size() - underscore - 1 <= 2) {
        return std::nullopt;
    }
    return lineage::parentCode(code);
}

} // namespace fact_input
