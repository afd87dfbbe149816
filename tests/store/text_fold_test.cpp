#include "store/text_fold.h"

#include "support/qt_printers.h"

#include <gtest/gtest.h>
#include <vector>

using text_fold::fold;

namespace {

struct FoldCase {
    QString text;
    QString folded;
};

} // namespace

TEST(TextFold, FoldsWidthKanaAndCase) {
    const std::vector<FoldCase> cases = {
        // half-width katakana: voiced and semi-voiced marks join their kana
        {QStringLiteral("ｶﾞｷﾞﾊﾟﾎﾟｳﾞ"), QStringLiteral("がぎぱぽゔ")},
        {QStringLiteral("ｻﾄｳ"), QStringLiteral("さとう")},
        {QStringLiteral("ｧｯｰ"), QStringLiteral("ぁっー")},
        // full-width katakana; the long vowel mark stays
        {QStringLiteral("サトウ"), QStringLiteral("さとう")},
        {QStringLiteral("ラーメン"), QStringLiteral("らーめん")},
        {QStringLiteral("ヴヵヶ"), QStringLiteral("ゔかけ")},
        {QStringLiteral("ラーメンヶ丘"), QStringLiteral("らーめんけ丘")}, // not "らあめん"
        // hiragana, kanji and characters outside the BMP stay
        {QStringLiteral("さとう"), QStringLiteral("さとう")},
        {QStringLiteral("𠮷田"), QStringLiteral("𠮷田")},
        // Latin letters and digits: full width, upper case
        {QStringLiteral("sato"), QStringLiteral("ＳＡＴＯ")},
        {QStringLiteral("SATO"), QStringLiteral("ＳＡＴＯ")},
        {QStringLiteral("Ｓａｔｏ"), QStringLiteral("ＳＡＴＯ")},
        {QStringLiteral("1-2-3"), QStringLiteral("１－２－３")},
        // one character at a time: no half-width "SS" slips in
        {QStringLiteral("ß"), QStringLiteral("ß")},
        // mixed; the blank becomes the full-width blank
        {QStringLiteral("ｻﾄｳ太郎"), QStringLiteral("さとう太郎")},
        {QStringLiteral("佐藤 Taro"), QStringLiteral("佐藤　ＴＡＲＯ")},
        {QStringLiteral("𠮷ｶﾞ b"), QStringLiteral("𠮷が　Ｂ")},
        {QStringLiteral("東京都\n1丁目"), QStringLiteral("東京都\n１丁目")},
        {QString(), QString()},
        {QStringLiteral(""), QStringLiteral("")},
    };
    for (const FoldCase& c : cases) {
        EXPECT_EQ(fold(c.text), c.folded) << c.text.toStdString();
    }
}

TEST(TextFold, QueryIsFoundWhateverItsWidthKanaOrCase) {
    const std::vector<FoldCase> found = {
        {QStringLiteral("ｶﾞ"), QStringLiteral("ながの")},
        {QStringLiteral("sato"), QStringLiteral("SATO Taro")},
        {QStringLiteral("ハナ"), QStringLiteral("はなこ")},
        {QStringLiteral("ｻﾄｳ"), QStringLiteral("佐藤（さとう）")},
        {QStringLiteral("taro"), QStringLiteral("Ｔａｒｏ")},
    };
    for (const FoldCase& c : found) {
        EXPECT_TRUE(fold(c.folded).contains(fold(c.text)))
            << c.text.toStdString() << " in " << c.folded.toStdString();
    }
    // the voiced mark is part of the kana, not dropped
    EXPECT_FALSE(fold(QStringLiteral("ながの")).contains(fold(QStringLiteral("ｶ"))));
    EXPECT_FALSE(fold(QStringLiteral("ながの")).contains(fold(QStringLiteral("ﾊﾟ"))));
}

// Common text is folded one character at a time and the rest by ICU as a whole; a text
// holding "ヵ" goes to ICU. Each character must fold the same either way, alone and next to
// another.
TEST(TextFold, FoldsEachCharacterAsInAnyLongerText) {
    const QString smallKa = QStringLiteral("ヵ");
    const QString ka = QStringLiteral("か");
    for (char32_t c = 0; c <= 0xFFFF; ++c) {
        if (QChar::isSurrogate(c)) {
            continue;
        }
        const QString text = QString(QChar(char16_t(c)));
        ASSERT_EQ(fold(text + smallKa), fold(text) + ka) << "U+" << std::hex << unsigned(c);
    }

    // Ideographs outside the BMP, a sample of every plane-2 and plane-3 block.
    for (char32_t c = 0x20000; c <= 0x3FFFF; c += 97) {
        const QString text = QString::fromUcs4(&c, 1);
        ASSERT_EQ(fold(text + smallKa), fold(text) + ka) << "U+" << std::hex << unsigned(c);
    }

    QString sample = QStringLiteral("\taA zZ!~¥ー・。ａＺ漢𠮷ゝヽﾞﾟｰｶﾊ");
    for (char16_t c = u'ァ'; c <= u'ヺ'; ++c) {
        sample.append(QChar(c));
    }
    for (char16_t c = u'ぁ'; c <= u'ゖ'; c += 7) {
        sample.append(QChar(c));
    }
    for (QChar first : sample) {
        for (QChar second : sample) {
            const QString text = QString(first) + second;
            ASSERT_EQ(fold(text + smallKa), fold(text) + ka) << text.toStdString();
        }
    }
}
