/*
 * Generates a benchmark family file that is the same for the same seed, since one splitmix64
 * generator makes every choice in a fixed order. writeRealisticFamily walks the main lineage
 * breadth-first from A01. For each person it has Writer write the person row and then, for each
 * spouse, the spouse's family through spouseFamily, which recurses into member for siblings, their
 * partners and descendants. Writer owns one prepared INSERT and a row counter shared by all these
 * calls; once the counter reaches the limit, every further person call returns without writing, so
 * callers need no checks of their own.
 */
#include "family_generator.h"

#include "store/family_file.h"
#include "store/lineage_codes.h"
#include "store/person_columns.h"

#include <QFile>
#include <QStringList>
#include <array>
#include <deque>

namespace {

// splitmix64: the same numbers on every platform and standard library.
class Random {
public:
    // The seed is the starting state; next advances it by a fixed step and mixes the result, so
    // equal seeds give equal sequences.
    explicit Random(quint64 seed) : state_(seed) {}
    quint64 next() {
        quint64 z = (state_ += 0x9e3779b97f4a7c15ULL);
        z = (z ^ (z >> 30)) * 0xbf58476d1ce4e5b9ULL;
        z = (z ^ (z >> 27)) * 0x94d049bb133111ebULL;
        return z ^ (z >> 31);
    }
    // Reduces a draw modulo n, giving 0 to n-1, so n must be positive; below(4) yields 0, 1, 2 or
    // 3.
    int below(int n) { return static_cast<int>(next() % static_cast<quint64>(n)); }
    // below(100) is 0 to 99, so chance(40) holds for draws 0 to 39, about 40 in 100.
    bool chance(int percent) { return below(100) < percent; }
    // Returns a reference into the list, so the list must outlive its use; each call consumes one
    // draw.
    template <typename List> const auto& pick(const List& list) {
        return list[static_cast<size_t>(below(static_cast<int>(std::size(list))))];
    }

private:
    quint64 state_;
};

// The name lists mix kanji, hiragana, katakana, half-width katakana and 𠮷, a character outside the
// Basic Multilingual Plane, so text handling meets surrogate pairs.
const std::array<QString, 12> kSurnames = {
    QStringLiteral("佐藤"), QStringLiteral("鈴木"), QStringLiteral("高橋"), QStringLiteral("田中"),
    QStringLiteral("伊藤"), QStringLiteral("渡辺"), QStringLiteral("山本"), QStringLiteral("中村"),
    QStringLiteral("𠮷田"), QStringLiteral("小林"), QStringLiteral("加藤"), QStringLiteral("斎藤")};
const std::array<QString, 12> kMaleNames = {
    QStringLiteral("太郎"),   QStringLiteral("一郎"),   QStringLiteral("健太"),
    QStringLiteral("翔"),     QStringLiteral("大輔"),   QStringLiteral("誠"),
    QStringLiteral("ひろし"), QStringLiteral("ケンジ"), QStringLiteral("正雄"),
    QStringLiteral("茂"),     QStringLiteral("𠮷男"),   QStringLiteral("ﾀｶｼ")};
const std::array<QString, 12> kFemaleNames = {
    QStringLiteral("花子"),   QStringLiteral("幸子"), QStringLiteral("美咲"),
    QStringLiteral("さくら"), QStringLiteral("恵子"), QStringLiteral("陽菜"),
    QStringLiteral("トメ"),   QStringLiteral("和子"), QStringLiteral("由美"),
    QStringLiteral("愛"),     QStringLiteral("ﾊﾅｺ"),  QStringLiteral("𠮷子")};
const std::array<QString, 8> kPlaces = {
    QStringLiteral("東京都千代田区一番町"),       QStringLiteral("大阪府大阪市北区梅田"),
    QStringLiteral("北海道札幌市中央区北一条西"), QStringLiteral("福岡県福岡市博多区博多駅前"),
    QStringLiteral("愛知県名古屋市中区栄"),       QStringLiteral("京都府京都市左京区吉田本町"),
    QStringLiteral("宮城県仙台市青葉区一番町"),   QStringLiteral("沖縄県那覇市久茂地")};
const std::array<QString, 8> kRemarks = {
    QStringLiteral("長男。家業の酒屋を継ぐ"),     QStringLiteral("ｼｮｳﾜ生まれ、戦後に上京"),
    QStringLiteral("趣味は囲碁と盆栽"),           QStringLiteral("𠮷野家で働いた"),
    QStringLiteral("旧姓に戻った時期あり（ﾒﾓ）"), QStringLiteral("写真は昭和五十年の正月"),
    QStringLiteral("婿養子。ケイフ調べ中"),       QStringLiteral("よく笑う人だった")};
// kEras and kEraNames share one index, the short letter and the full name of the same era.
const std::array<QString, 4> kEras = {QStringLiteral("M"), QStringLiteral("T"), QStringLiteral("S"),
                                      QStringLiteral("H")};
const std::array<QString, 4> kEraNames = {QStringLiteral("明治"), QStringLiteral("大正"),
                                          QStringLiteral("昭和"), QStringLiteral("平成")};

// A date as people type it, in one of many forms.
QString dateText(Random& random) {
    // Day stops at 28 so every month has it; all four parts are drawn before the format, whatever
    // form is chosen.
    const int era = random.below(4);
    const int year = 1 + random.below(40);
    const int month = 1 + random.below(12);
    const int day = 1 + random.below(28);
    // Example: era 2, year 5 gives 1868 + 2 × 30 + 5 = 1933.
    const int western = 1868 + era * 30 + year;
    // With era 0, year 12, month 3, day 7 (western 1880), case 0 gives M12/3/7 and case 1 gives
    // 1880/03/07; cases 4, 5 and 6 drop the day, the year, or all but the year.
    switch (random.below(8)) {
    case 0:
        return QStringLiteral("%1%2/%3/%4").arg(kEras[era]).arg(year).arg(month).arg(day);
    case 1:
        return QStringLiteral("%1/%2/%3")
            .arg(western)
            .arg(month, 2, 10, QLatin1Char('0'))
            .arg(day, 2, 10, QLatin1Char('0'));
    case 2:
        return QStringLiteral("%1%2年%3月%4日").arg(kEraNames[era]).arg(year).arg(month).arg(day);
    case 3:
        return QStringLiteral("%1-%2-%3").arg(western).arg(month).arg(day);
    case 4:
        return QStringLiteral("%1.%2.%3").arg(kEras[era]).arg(year).arg(month);
    case 5:
        return QStringLiteral("%1/%2").arg(month).arg(day);
    case 6:
        return QStringLiteral("%1年頃").arg(western);
    default:
        return QStringLiteral("%1年%2月%3日").arg(western).arg(month).arg(day);
    }
}

class Writer {
public:
    // The insert is prepared once, with one placeholder per column in column order, and reused for
    // every row.
    Writer(FamilyFile& file, int limit, quint64 seed)
        : limit_(limit), random_(seed),
          insert_(file, QStringLiteral("INSERT INTO \"登録\" (%1) VALUES (%2)")
                            .arg(quotedColumnList(), placeholders())) {}

    // Shared stop condition: writeRealisticFamily loops until it holds, and person writes nothing
    // once it does, so the file ends with exactly limit rows.
    bool full() const { return written_ >= limit_; }

    // Writes one row; the spouse links are given as (slot, code, given name).
    void person(const QString& code, const QString& surname, const QString& given, bool female,
                const QList<std::tuple<int, QString, QString>>& links = {}) {
        if (full()) {
            return;
        }
        // Counted before the row is built, so Id and the numbered photo name start at 1.
        ++written_;
        // Columns not set stay null QVariants and are bound as null. Draws happen in a fixed order
        // per row, so reordering these set calls changes every later row for a given seed.
        std::array<QVariant, kColumnCount> row;
        const auto set = [&row](Column column, const QVariant& value) {
            row[static_cast<size_t>(column)] = value;
        };
        set(Column::Code, code);
        set(Column::Surname, surname);
        set(Column::GivenName, given);
        set(Column::FormerName, female ? random_.pick(kSurnames) : QString());
        set(Column::Birth, dateText(random_));
        set(Column::Address, random_.pick(kPlaces) + QStringLiteral("%1丁目%2番地")
                                                         .arg(1 + random_.below(9))
                                                         .arg(1 + random_.below(30)));
        set(Column::Phone, QStringLiteral("0%1-%2-%3")
                               .arg(3 + random_.below(7))
                               .arg(1000 + random_.below(9000))
                               .arg(1000 + random_.below(9000)));
        set(Column::PhotoFile, random_.chance(50) ? code + QStringLiteral(".jpg")
                                                  : given + QStringLiteral("%1.JPG").arg(written_));
        set(Column::Remarks, random_.pick(kRemarks));
        set(Column::Death, random_.chance(40) ? QVariant(dateText(random_)) : QVariant());
        set(Column::Id, written_);
        // Each link fills the code and name columns of its slot; slots not listed stay null.
        for (const auto& [slot, linked, name] : links) {
            set(spouseCodeColumn(slot), linked);
            set(spouseNameColumn(slot), name);
        }
        // Reset lets the statement run again after the previous step; bind positions are 1-based,
        // hence c + 1.
        insert_.reset();
        for (int c = 0; c < kColumnCount; ++c) {
            insert_.bind(c + 1, row[static_cast<size_t>(c)]);
        }
        insert_.step();
    }

    // The spouse's family: two placeholders, the spouse, her siblings with descendants and
    // their own spouses.
    void spouseFamily(const QString& spouse, const QString& principal, const QString& spouseName,
                      const QString& familySurname, bool female) {
        // The two placeholder rows come first, with given name "-"; then comes the spouse, whose
        // slot 1 links back to the principal with an empty name.
        const QString family = lineage::familyPrefix(spouse);
        person(family + QStringLiteral("_01"), familySurname, QStringLiteral("-"), false);
        person(family + QStringLiteral("_0101"), familySurname, QStringLiteral("-"), false);
        person(spouse, familySurname, spouseName, female, {{1, principal, QString()}});
        // 0 to 3 siblings, numbered from child 2 under the second placeholder, each grown by
        // member at depth 1.
        const int siblings = random_.below(4);
        for (int s = 2; s <= siblings + 1; ++s) {
            member(*lineage::childCode(family + QStringLiteral("_0101"), s), familySurname, 1);
        }
    }

    Random& random() { return random_; }

private:
    // Builds one "?" per column joined by commas, matching the bind loop in person.
    static QString placeholders() {
        QStringList marks;
        for (int c = 0; c < kColumnCount; ++c) {
            marks.append(QStringLiteral("?"));
        }
        return marks.join(QLatin1Char(','));
    }

    // A member of a spouse's family, maybe married (a sub-lineage spouse) and with children.
    void member(const QString& code, const QString& surname, int depth) {
        const bool female = random_.chance(50);
        const QString given = random_.pick(female ? kFemaleNames : kMaleNames);
        QList<std::tuple<int, QString, QString>> links;
        QString partner;
        QString partnerName;
        // 40 % are married; the partner row follows the member's, and each links to the other
        // through slot 1, the partner taking a random surname and the other sex.
        if (random_.chance(40)) {
            partner = *lineage::spouseCode(code, 1, true);
            partnerName = random_.pick(female ? kMaleNames : kFemaleNames);
            links.append({1, partner, partnerName});
        }
        person(code, surname, given, female, links);
        if (!partner.isEmpty()) {
            person(partner, random_.pick(kSurnames), partnerName, !female, {{1, code, given}});
        }
        // A sibling is depth 1, so siblings and their children get 0 to 2 children each and depth
        // 3 gets none.
        const int children = depth < 3 ? random_.below(3) : 0;
        for (int n = 1; n <= children; ++n) {
            member(*lineage::childCode(code, n), surname, depth + 1);
        }
    }

    int limit_;
    // Rows written so far, which is also the Id of the last row.
    int written_ = 0;
    Random random_;
    FamilyFile::Statement insert_;
};

} // namespace

void writeRealisticFamily(const QString& path, int rows, quint64 seed) {
    // Starts from a fresh template, and the DELETE clears the table so only generated rows are in
    // it.
    QFile::remove(path);
    FamilyFile::writeTemplate(path);
    FamilyFile file = FamilyFile::open(path);
    file.execute(QStringLiteral("DELETE FROM \"登録\""));
    // One transaction holds all inserts; the Writer is scoped so its statement is destroyed before
    // COMMIT.
    file.execute(QStringLiteral("BEGIN"));
    {
        Writer writer(file, rows, seed);
        Random& random = writer.random();
        // The queue makes the walk breadth-first, so one generation is written before the next.
        std::deque<QString> queue = {QStringLiteral("A01")};
        int extraBranch = 90;
        while (!writer.full()) {
            if (queue.empty()) {
                // Every line ended without children: a younger branch starts under the top.
                queue.push_back(*lineage::childCode(QStringLiteral("A01"), extraBranch++));
            }
            const QString code = queue.front();
            queue.pop_front();
            // 30 % of main-lineage persons are female; spouse names come from the other sex's
            // list.
            const bool female = random.chance(30);
            const QString given = random.pick(female ? kFemaleNames : kMaleNames);
            int spouses = 0;
            // A0101 always gets nine spouses; others marry at 40 %, and then kind 0 to 6 gives one
            // spouse (70 %), 7 to 8 two (20 %), 9 three (10 %).
            if (code == QStringLiteral("A0101")) {
                spouses = 9;
            } else if (random.chance(40)) {
                const int kind = random.below(10);
                spouses = kind < 7 ? 1 : kind < 9 ? 2 : 3; // second and third marriages
            }
            QList<std::tuple<int, QString, QString>> links;
            QStringList spouseNames;
            // Names are drawn before the principal's row, so its spouse columns and each spouse's
            // own row carry the same name.
            for (int slot = 1; slot <= spouses; ++slot) {
                spouseNames.append(random.pick(female ? kMaleNames : kFemaleNames));
                links.append({slot, *lineage::spouseCode(code, slot, false), spouseNames.back()});
            }
            writer.person(code, QStringLiteral("佐藤"), given, female, links);
            for (int slot = 1; slot <= spouses; ++slot) {
                writer.spouseFamily(*lineage::spouseCode(code, slot, false), code,
                                    spouseNames[slot - 1], random.pick(kSurnames), !female);
            }
            // 0 to 6 children; short queues get more so the family keeps growing.
            const int children = queue.size() < 8 ? 2 + random.below(5) : random.below(7);
            for (int n = 1; n <= children; ++n) {
                queue.push_back(*lineage::childCode(code, n));
            }
        }
    }
    // Commits every row written inside the block at once.
    file.execute(QStringLiteral("COMMIT"));
}
