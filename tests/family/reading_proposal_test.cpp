#include "family/reading_dictionary.h"
#include "family/reading_proposal.h"
#include "family/reading_text.h"

#include "support/qt_printers.h"

#include <QHash>
#include <cstdlib>
#include <gtest/gtest.h>
#include <thread>
#include <vector>

namespace {

QString q(const char* text) {
    return QString::fromUtf8(text);
}

// A dictionary that knows a few words, and reads anything else kanji by kanji.
class FakeReader final : public KanjiReader {
public:
    std::optional<QStringList> words(const QString& text) override {
        asked.append(text);
        if (known.contains(text)) {
            return QStringList{known.value(text)};
        }
        if (text == q("圀")) {
            return std::nullopt;
        }
        return QStringList(text.size(), QStringLiteral("か"));
    }
    QHash<QString, QString> known{{q("山田"), q("やまだ")},
                                  {q("一ノ瀬"), q("いちのせ")},
                                  {q("佐々木"), q("ささき")},
                                  {q("謎"), q("ナゾ")},
                                  {q("空"), q("")}};
    QStringList asked;
};

TEST(ReadingText, FoldsKanaToHiraganaAndRefusesAnythingElse) {
    const std::vector<std::pair<const char*, std::optional<const char*>>> cases = {
        {"やまだ", "やまだ"},
        {"ヤマダ", "やまだ"},
        {"ﾔﾏﾀﾞ", "やまだ"},
        {"　たろう ", "たろう"},
        {"ルーシー", "るーしー"},
        {"いすゞ", "いすゞ"},
        {"ヴァン", "ゔぁん"},
        {"", ""},
        {"   ", ""},
        {"yamada", std::nullopt},
        {"ｙａｍａｄａ", std::nullopt},
        {"山田", std::nullopt},
        {"やま だ", std::nullopt},
        {"やまだ1", std::nullopt},
        {"やまだ。", std::nullopt},
    };
    for (const auto& [typed, expected] : cases) {
        const std::optional<QString> folded = reading_text::folded(q(typed));
        ASSERT_EQ(folded.has_value(), expected.has_value()) << typed;
        if (expected) {
            EXPECT_EQ(*folded, q(*expected)) << typed;
        }
    }
}

TEST(ReadingProposal, ProposesOnlyWhatTheDictionaryReadsAsOneWord) {
    FakeReader reader;
    const std::vector<std::pair<const char*, const char*>> cases = {
        {"山田", "やまだ"},     // a word of the dictionary
        {" 山田 ", "やまだ"},   // blanks around a name are no part of it
        {"一ノ瀬", "いちのせ"}, // kana inside a word
        {"佐々木", "ささき"},
        {"ヤマダ", "やまだ"}, // kana need no dictionary
        {"ﾊﾅｺ", "はなこ"},
        {"翔太", ""},      // read only kanji by kanji: a name the dictionary does not know
        {"々木", ""},      // an iteration mark with nothing before it
        {"謎", ""},        // the dictionary gave back something other than hiragana
        {"空", ""},        // or nothing
        {"圀", ""},        // or could not take the text
        {"山田 太郎", ""}, // two names
        {"Yamada", ""},
        {"山田2", ""},
        {"-", ""},
        {"", ""},
    };
    for (const auto& [name, reading] : cases) {
        EXPECT_EQ(reading_proposal::propose(q(name), &reader), q(reading)) << name;
    }
    // Text that cannot be a name never reaches the dictionary.
    EXPECT_FALSE(reader.asked.contains(q("Yamada")));
    EXPECT_FALSE(reader.asked.contains(q("山田2")));
}

TEST(ReadingProposal, WithoutADictionaryOnlyKanaAreRead) {
    EXPECT_EQ(reading_proposal::propose(q("山田"), nullptr), QString());
    EXPECT_EQ(reading_proposal::propose(q("ハナコ"), nullptr), q("はなこ"));
}

class SystemDictionary : public ::testing::Test {
protected:
    void SetUp() override {
        reader = systemKanjiReader();
        if (reader == nullptr) {
            GTEST_SKIP() << "built without KAKASI or its dictionary is not installed";
        }
    }
    KanjiReader* reader = nullptr;
};

TEST_F(SystemDictionary, ReadsNamesItKnowsAndNothingForOthers) {
    const std::vector<std::pair<const char*, const char*>> cases = {
        {"山田", "やまだ"},
        {"太郎", "たろう"},
        {"佐々木", "ささき"},
        {"一ノ瀬", "いちのせ"},
        {"勅使河原", "てしがわら"},
        {"渡邊", "わたなべ"},
        // Outside EUC-JP: read as the form of the character that it holds.
        {"𠮷田", "よしだ"},
        {"髙橋", "たかはし"},
        // Rare names the dictionary reads only kanji by kanji.
        {"小鳥遊", ""},
        {"翔太", ""},
        {"美咲", ""},
        // Characters in no form of EUC-JP.
        {"𪚲", ""},
        {"山田😀", ""},
    };
    for (const auto& [name, reading] : cases) {
        EXPECT_EQ(reading_proposal::propose(q(name), reader), q(reading)) << name;
    }
}

TEST_F(SystemDictionary, GivesTheSameReadingsFromSeveralThreadsAtOnce) {
    const QStringList names = {q("山田"), q("太郎"), q("佐々木"), q("𠮷田"), q("小鳥遊")};
    QStringList expected;
    for (const QString& name : names) {
        expected.append(reading_proposal::propose(name, reader));
    }
    std::vector<QStringList> results(4);
    std::vector<std::thread> threads;
    for (QStringList& result : results) {
        threads.emplace_back([&result, &names, this] {
            for (int round = 0; round < 200; ++round) {
                for (const QString& name : names) {
                    result.append(reading_proposal::propose(name, reader));
                }
            }
        });
    }
    for (std::thread& thread : threads) {
        thread.join();
    }
    for (const QStringList& result : results) {
        ASSERT_EQ(result.size(), 200 * names.size());
        for (qsizetype i = 0; i < result.size(); ++i) {
            ASSERT_EQ(result[i], expected[i % names.size()]) << i;
        }
    }
}

} // namespace

// KAKASI ends the process when its dictionary cannot be opened; a machine without the
// dictionary must get no proposals, not lose the program.
TEST(ReadingDictionary, AMissingDictionaryMeansNoReaderRatherThanTheProgramEnding) {
    GTEST_FLAG_SET(death_test_style, "threadsafe"); // a fresh process: the reader is set up once
    for (const char* variable : {"KANWADICTPATH", "ITAIJIDICTPATH"}) {
        EXPECT_EXIT(
            {
                qputenv(variable, "/nonexistent/kakasi/dictionary");
                const bool none = systemKanjiReader() == nullptr;
                std::exit(none && reading_proposal::propose(q("山田"), nullptr).isEmpty() ? 7 : 8);
            },
            ::testing::ExitedWithCode(7), "")
            << variable;
    }
}
