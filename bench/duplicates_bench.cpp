// The duplicate finder on a generated family with planted duplicates of six kinds: how many
// it finds of each kind (recall), how many of the pairs it proposes are planted (precision),
// how long the whole scan takes and how much memory the process held at its peak; and the
// check at entry: the family read into blocks once after it is opened, then a check per
// keystroke typed into the entry panel.
//
//   duplicates_bench [persons] [duplicates] [seed]      (100000 1000 7 by default)

#include "duplicates/duplicate_candidates.h"
#include "family/family_graph.h"
#include "family/life_dates.h"
#include "family/partial_date.h"
#include "store/distinct_persons.h"
#include "store/family_file.h"
#include "store/lineage_codes.h"
#include "store/records.h"

#include "tree/family_session.h"
#include "ui/commands/entry_panel.h"
#include "ui/duplicates/entry_check_controller.h"

#include <QApplication>
#include <QDate>
#include <QElapsedTimer>
#include <QFile>
#include <QHash>
#include <QSet>
#include <QTemporaryDir>
#include <algorithm>
#include <array>
#include <cmath>
#include <cstdio>
#include <random>
#include <sys/resource.h>

namespace {

// Kanji of surnames with their readings; the first ones have forms people also write.
struct Kanji {
    // The kanji as written in the surname.
    const char* kanji;
    // The kanji's reading in hiragana; a surname's reading is the two readings joined.
    const char* reading;
    const char* variant; // another form of it, or nullptr
};
// Only the first ten entries carry a variant form. A surname built from two of these kanji has a
// variant whenever either kanji has one.
const Kanji kSurnameKanji[] = {
    {"高", "たか", "髙"},    {"崎", "さき", "﨑"},      {"斎", "さい", "齋"},
    {"辺", "べ", "邊"},      {"沢", "さわ", "澤"},      {"吉", "よし", "𠮷"},
    {"桜", "さくら", "櫻"},  {"浜", "はま", "濱"},      {"島", "しま", "嶋"},
    {"国", "くに", "國"},    {"佐", "さ", nullptr},     {"藤", "とう", nullptr},
    {"鈴", "すず", nullptr}, {"木", "き", nullptr},     {"橋", "はし", nullptr},
    {"田", "た", nullptr},   {"中", "なか", nullptr},   {"伊", "い", nullptr},
    {"渡", "わた", nullptr}, {"山", "やま", nullptr},   {"本", "もと", nullptr},
    {"小", "こ", nullptr},   {"林", "ばやし", nullptr}, {"加", "か", nullptr},
    {"松", "まつ", nullptr}, {"井", "い", nullptr},     {"上", "うえ", nullptr},
    {"村", "むら", nullptr}, {"石", "いし", nullptr},   {"川", "かわ", nullptr},
    {"野", "の", nullptr},   {"原", "はら", nullptr},   {"森", "もり", nullptr},
    {"池", "いけ", nullptr}, {"清", "きよ", nullptr},   {"水", "みず", nullptr},
    {"岡", "おか", nullptr}, {"前", "まえ", nullptr},   {"大", "おお", nullptr},
    {"西", "にし", nullptr}, {"東", "ひがし", nullptr}, {"北", "きた", nullptr},
    {"宮", "みや", nullptr}, {"内", "うち", nullptr},   {"福", "ふく", nullptr},
    {"坂", "さか", nullptr}, {"竹", "たけ", nullptr},   {"菅", "すが", nullptr},
};
const Kanji kGivenKanji[] = {
    {"一", "いち", nullptr},   {"正", "まさ", nullptr}, {"清", "きよ", nullptr},
    {"和", "かず", nullptr},   {"幸", "ゆき", nullptr}, {"勝", "かつ", nullptr},
    {"義", "よし", nullptr},   {"健", "けん", nullptr}, {"信", "のぶ", nullptr},
    {"光", "みつ", nullptr},   {"秀", "ひで", nullptr}, {"武", "たけ", nullptr},
    {"英", "ひで", nullptr},   {"忠", "ただ", nullptr}, {"孝", "たか", nullptr},
    {"茂", "しげ", nullptr},   {"博", "ひろ", nullptr}, {"昭", "あき", nullptr},
    {"良", "よし", nullptr},   {"春", "はる", nullptr}, {"文", "ふみ", nullptr},
    {"隆", "たか", nullptr},   {"実", "みの", nullptr}, {"弘", "ひろ", nullptr},
    {"重", "しげ", nullptr},   {"政", "まさ", nullptr}, {"利", "とし", nullptr},
    {"直", "なお", nullptr},   {"安", "やす", nullptr}, {"喜", "き", nullptr},
    {"久", "ひさ", nullptr},   {"新", "しん", nullptr}, {"金", "きん", nullptr},
    {"長", "なが", nullptr},   {"富", "とみ", nullptr}, {"松", "まつ", nullptr},
    {"竹", "たけ", nullptr},   {"梅", "うめ", nullptr}, {"千", "ち", nullptr},
    {"美", "み", nullptr},     {"恵", "え", nullptr},   {"豊", "とよ", nullptr},
    {"進", "すすむ", nullptr}, {"明", "あき", nullptr}, {"貞", "さだ", nullptr},
    {"友", "とも", nullptr},   {"国", "くに", nullptr}, {"寿", "ひさ", nullptr},
};
const std::pair<const char*, const char*> kMaleEnds[] = {
    {"郎", "ろう"}, {"夫", "お"}, {"男", "お"},   {"雄", "お"},   {"吉", "きち"}, {"蔵", "ぞう"},
    {"次", "じ"},   {"治", "じ"}, {"造", "ぞう"}, {"彦", "ひこ"}, {"助", "すけ"}, {"平", "へい"}};
const std::pair<const char*, const char*> kFemaleEnds[] = {
    {"子", "こ"}, {"江", "え"}, {"代", "よ"}, {"枝", "え"}, {"乃", "の"}, {"恵", "え"},
    {"美", "み"}, {"世", "よ"}, {"野", "の"}, {"香", "か"}, {"絵", "え"}, {"栄", "え"}};

// The tables above are UTF-8 literals, so every name and reading goes through this.
QString q(const char* text) {
    return QString::fromUtf8(text);
}

// One generated name; written and reading are filled for every entry.
struct Name {
    QString written;
    QString reading;
    QString variant; // the same name in another form; empty when it has none
};

// Zipf-Mandelbrot: name k is chosen with weight 1 / (k + 1 + offset), so the first is about
// as common as 佐藤 is in Japan (1.7 % with the surnames' offset of 10, the first ten 13 %,
// the first hundred 45 %), and the given names' offset of 20 makes the first 1 %.
class ZipfPick {
public:
    // Stores running sums of the weights, so cumulative_[k] is the weight of names 0..k. With
    // offset 10, name 0 weighs 1/11 and name 1 weighs 1/12. count must be at least one, since
    // operator() reads back().
    ZipfPick(size_t count, double offset) {
        double total = 0;
        for (size_t k = 0; k < count; ++k) {
            total += 1.0 / (static_cast<double>(k + 1) + offset);
            cumulative_.push_back(total);
        }
    }
    // Draws uniformly below the total weight and takes the first index whose running sum reaches
    // the draw, so index k comes up in proportion to its weight. With weights 1 and 0.5 the sums
    // are 1 and 1.5, and a draw of 1.2 picks index 1.
    size_t operator()(std::mt19937_64& random) const {
        std::uniform_real_distribution<double> uniform(0, cumulative_.back());
        return static_cast<size_t>(
            std::lower_bound(cumulative_.begin(), cumulative_.end(), uniform(random)) -
            cumulative_.begin());
    }

private:
    // Nondecreasing running sums of the weights, one per name.
    std::vector<double> cumulative_;
};

// Pairs two kanji of the table, stepping their indices by 7 and 5 so that consecutive names mix
// different kanji. A pair of one kanji with itself, or a written form already made, is skipped.
// The result has at most count names. The variant swaps in the variant form of whichever kanji has
// one.
std::vector<Name> surnames(size_t count) {
    std::vector<Name> names;
    QSet<QString> seen;
    const size_t n = std::size(kSurnameKanji);
    for (size_t i = 0; i < n && names.size() < count; ++i) {
        for (size_t j = 0; j < n && names.size() < count; ++j) {
            const Kanji& a = kSurnameKanji[(i * 7 + j) % n];
            const Kanji& b = kSurnameKanji[(j * 5 + i + 10) % n];
            const QString written = q(a.kanji) + q(b.kanji);
            if (&a == &b || seen.contains(written)) {
                continue;
            }
            seen.insert(written);
            QString variant;
            if (a.variant || b.variant) {
                variant = q(a.variant ? a.variant : a.kanji) + q(b.variant ? b.variant : b.kanji);
            }
            names.push_back({written, q(a.reading) + q(b.reading), variant});
        }
    }
    return names;
}

// A kanji and an ending (正雄, 春子), then two kanji and an ending (正和雄, 清春子).
std::vector<Name> givenNames(size_t count, bool female) {
    // The first loop adds every kanji with every ending, which is 48 × 12 names of two characters.
    // The second loop adds three-character names until count is reached. resize trims the list
    // when count is below what the first loop made.
    std::vector<Name> names;
    for (const Kanji& first : kGivenKanji) {
        for (const auto& [end, reading] : female ? kFemaleEnds : kMaleEnds) {
            names.push_back({q(first.kanji) + q(end), q(first.reading) + q(reading), {}});
        }
    }
    // For i = 0 this takes 一, then 正 at index 1, then the first ending, giving 一正郎 or 一正子. The
    // second kanji's index shifts by i / 48 on each pass through the table.
    for (size_t i = 0; names.size() < count; ++i) {
        const Kanji& first = kGivenKanji[i % std::size(kGivenKanji)];
        const Kanji& second =
            kGivenKanji[(i / std::size(kGivenKanji) + i + 1) % std::size(kGivenKanji)];
        const auto& [end, reading] = (female ? kFemaleEnds : kMaleEnds)[i % 12];
        names.push_back({q(first.kanji) + q(second.kanji) + q(end),
                         q(first.reading) + q(second.reading) + q(reading),
                         {}});
    }
    names.resize(count);
    return names;
}

// Count is the number of kinds. It sizes the per-kind arrays, and the planting loop cycles through
// kinds with i % Count.
enum class Kind { Variant, Former, ReadingSlip, EraDate, YearOnly, NoDate, Count };
// Row labels indexed by Kind, so they must stay in the enum's order.
const char* kKindNames[] = {"異体字",     "旧姓と婚姻後の姓", "読みの打ち違い",
                            "和暦と西暦", "年だけの日付",     "日付なし"};

// One person to be written as a row, and the truth the generated text is derived from.
struct Person {
    // Lineage code: A01 to A90 at the top, one more level per generation, or A99 codes for
    // imported rows.
    QString code;
    QString surname;
    // Set only on the copies of kind Former.
    QString former;
    QString given;
    // Both readings are empty in about 30 % of rows.
    QString surnameReading;
    QString givenReading;
    QString spokenName; // the given name's reading, also when the row keeps none
    // The birth as the row shows it, which may be empty. year, month and day hold the full date
    // every form is made from.
    QString birth;
    bool female = false;
    int year = 0;
    int month = 1;
    int day = 1;
    // Index into the surname list. Children may inherit it, and the Variant kind looks up the
    // variant form through it.
    size_t surnameIndex = 0;
};

// Western date with no padding, e.g. 1802/3/15.
QString westernDay(const Person& p) {
    return QStringLiteral("%1/%2/%3").arg(p.year).arg(p.month).arg(p.day);
}

// From one draw of 0..99: 20 % empty, 35 % full western date, 20 % the same date in the Japanese
// era, 17 % year only, 8 % year followed by 頃.
QString birthText(std::mt19937_64& random, const Person& p) {
    const int form = static_cast<int>(random() % 100);
    if (form < 20) {
        return {};
    }
    if (form < 55) {
        return westernDay(p);
    }
    if (form < 75) {
        return family::toJapaneseEra(family::parsePartialDate(westernDay(p)));
    }
    if (form < 92) {
        return QString::number(p.year);
    }
    return QString::number(p.year) + QStringLiteral("頃");
}

// One kana of the reading made voiced or plain: the slip of an ear or a finger.
QString slipped(const QString& reading) {
    // The first kana is left as it is. The first later kana that can change is the only one
    // changed.
    QString text = reading;
    for (qsizetype i = 1; i < text.size(); ++i) {
        // A voiced kana decomposes into its plain kana and the combining voiced mark. Keeping the
        // plain one unvoices it, e.g. ひで becomes ひて.
        const QString decomposed = text.mid(i, 1).normalized(QString::NormalizationForm_D);
        if (decomposed.size() == 2) {
            text[i] = decomposed[0];
            return text;
        }
        // Adding U+3099 and composing gives a single character only where the kana has a voiced
        // form, e.g. まさ becomes まざ.
        const QString voiced =
            (text.mid(i, 1) + QChar(0x3099)).normalized(QString::NormalizationForm_C);
        if (voiced.size() == 1) {
            text[i] = voiced[0];
            return text;
        }
    }
    // No kana could be voiced or unvoiced, so a kana is appended to make the reading differ
    // anyway.
    return text + QStringLiteral("う");
}

// ru_maxrss is the highest resident size of the process so far, so it only ever grows. Linux
// reports it in kilobytes.
long peakKilobytes() {
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return usage.ru_maxrss;
}

} // namespace

int main(int argc, char** argv) {
    // The offscreen platform lets the panel be created and shown with no display. A platform
    // already set in the environment is kept.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) {
        qputenv("QT_QPA_PLATFORM", "offscreen");
    }
    QApplication app(argc, argv);
    // Arguments are taken with atoi and strtoull, as given.
    const int total = argc > 1 ? std::atoi(argv[1]) : 100000;
    const int planted = argc > 2 ? std::atoi(argv[2]) : 1000;
    const quint64 seed = argc > 3 ? std::strtoull(argv[3], nullptr, 10) : 7;
    std::mt19937_64 random(seed);

    // The offsets 10 and 20 set how common the first names are, as described at ZipfPick.
    const std::vector<Name> surnameList = surnames(2000);
    const std::vector<Name> maleList = givenNames(1000, false);
    const std::vector<Name> femaleList = givenNames(1000, true);
    const ZipfPick pickSurname(surnameList.size(), 10);
    const ZipfPick pickMale(maleList.size(), 20);
    const ZipfPick pickFemale(femaleList.size(), 20);

    // A main lineage under 90 top persons (A01 to A90), each a tree of families; the planted
    // copies hang under A99's unnamed rows, as imported persons without parents, or beside
    // the original under the same parent.
    std::vector<Person> persons;
    persons.reserve(static_cast<size_t>(total + planted));
    // The highest child number used under each parent code. Copies placed beside the original take
    // the next number.
    QHash<QString, int> childCount;
    // Indices into persons in breadth-first order; parents are taken from it in the order they
    // were added.
    std::vector<size_t> queue;
    // parent is null for the top persons. For children it decides whether the surname can be
    // inherited.
    const auto newPerson = [&](const QString& code, int year, const Person* parent) {
        Person p;
        p.code = code;
        p.female = random() % 2 == 0;
        // Some keep the parent's surname; the rest stand for the many lines a family file
        // gathers, with the surnames' own frequencies.
        p.surnameIndex = parent && random() % 100 < 40 ? parent->surnameIndex : pickSurname(random);
        const Name& surname = surnameList[p.surnameIndex];
        const Name& given = p.female ? femaleList[pickFemale(random)] : maleList[pickMale(random)];
        p.surname = surname.written;
        p.given = given.written;
        // Kept for every person so the sibling check can compare spoken names even when the row
        // stores no reading.
        p.spokenName = given.reading;
        // Both readings are stored or neither.
        if (random() % 100 < 70) {
            p.surnameReading = surname.reading;
            p.givenReading = given.reading;
        }
        p.year = year;
        p.month = 1 + static_cast<int>(random() % 12);
        // Days stop at 28, so every month gives a valid date.
        p.day = 1 + static_cast<int>(random() % 28);
        // Drawn after the date, since each birth form is derived from it.
        p.birth = birthText(random, p);
        return p;
    };
    // Up to 90 top persons, coded A01 to A90 and born 1780–1819.
    for (int top = 1; top <= 90 && static_cast<int>(persons.size()) < total; ++top) {
        persons.push_back(newPerson(QStringLiteral("A%1").arg(top, 2, 10, QLatin1Char('0')),
                                    1780 + static_cast<int>(random() % 40), nullptr));
        queue.push_back(persons.size() - 1);
    }
    // The queue grows while this loop walks it by index. Generation stops as soon as total persons
    // exist.
    for (size_t next = 0; next < queue.size() && static_cast<int>(persons.size()) < total; ++next) {
        // A copy, so the pointer handed to newPerson stays valid while persons grows.
        const Person parent = persons[queue[next]];
        const int children = 1 + static_cast<int>(random() % 4);
        // Parents do not give two children one name, written or read.
        QSet<QString> siblingNames;
        for (int n = 1; n <= children && static_cast<int>(persons.size()) < total; ++n) {
            // Each child is born 20 to 39 years after the parent.
            const int year = parent.year + 20 + static_cast<int>(random() % 20);
            Person child = newPerson(*lineage::childCode(parent.code, n), year, &parent);
            // After 20 redraws a clash with a sibling is kept. Each redraw also redraws the
            // surname, the date and the birth form, but keeps the code and year.
            for (int tries = 0; tries < 20 && (siblingNames.contains(child.given) ||
                                               siblingNames.contains(child.spokenName));
                 ++tries) {
                child = newPerson(child.code, year, &parent);
            }
            siblingNames.insert(child.given);
            siblingNames.insert(child.spokenName);
            persons.push_back(child);
            childCount[parent.code] = n;
            queue.push_back(persons.size() - 1);
        }
    }
    // Originals are persons[0..originals). Copies are appended after them and are never chosen as
    // originals.
    const size_t originals = persons.size();

    // The planted copies, the same number of each kind.
    std::vector<std::pair<QString, QString>> truth; // original code, copy code
    std::vector<Kind> kinds;
    int importedRow = 0;
    // Codes A99GGNN with 99 rows to a group: row 0 gives A990101 and row 99 gives A990201.
    const auto importedCode = [&importedRow]() {
        const int group = 1 + importedRow / 99;
        const int n = 1 + importedRow % 99;
        ++importedRow;
        return QStringLiteral("A99%1%2")
            .arg(group, 2, 10, QLatin1Char('0'))
            .arg(n, 2, 10, QLatin1Char('0'));
    };
    // Kinds cycle, so their counts differ by at most one: 1000 plants give 167 of the first four
    // kinds and 166 of the last two.
    for (int i = 0; i < planted; ++i) {
        const Kind kind = static_cast<Kind>(i % static_cast<int>(Kind::Count));
        Person original;
        size_t at = 0;
        // Up to 1000 draws for an original that suits the kind. If none suits, the last one drawn
        // is used.
        for (int tries = 0; tries < 1000; ++tries) {
            at = static_cast<size_t>(random() % originals);
            original = persons[at];
            const bool dated = !original.birth.isEmpty();
            // A code longer than three characters rules out the top persons, so the original
            // always has a parent code for a copy placed beside it.
            const bool fits =
                original.code.size() > 3 &&
                (kind == Kind::Variant
                     ? dated && !surnameList[original.surnameIndex].variant.isEmpty()
                 : kind == Kind::Former      ? dated && original.female
                 : kind == Kind::ReadingSlip ? dated && !original.givenReading.isEmpty()
                 : kind == Kind::NoDate      ? true
                                             : dated);
            if (fits) {
                break;
            }
        }
        Person copy = original;
        // A NoDate copy is always placed under the original's parent; the other kinds go there
        // half the time and otherwise get imported codes.
        const bool besideOriginal = kind == Kind::NoDate || random() % 2 == 0;
        if (besideOriginal) {
            const QString parent = *lineage::parentCode(original.code);
            const int n = ++childCount[parent];
            // With 99 children under the parent the round is undone. --i and continue repeat the
            // same i, so the same kind is planted again with a new draw.
            if (n > 99) {
                --i;
                continue;
            }
            copy.code = *lineage::childCode(parent, n);
        } else {
            copy.code = importedCode();
        }
        switch (kind) {
        case Kind::Variant:
            // The copy differs only in the surname, which is written in its variant form.
            copy.surname = surnameList[original.surnameIndex].variant;
            break;
        case Kind::Former:
            // The copy keeps the original surname as its former name under a new surname drawn by
            // frequency. It has no surname reading and only the birth year.
            copy.former = original.surname;
            copy.surname = surnameList[pickSurname(random)].written;
            copy.surnameReading.clear();
            copy.birth = QString::number(original.year);
            break;
        case Kind::ReadingSlip:
            // One kana of the given reading changes, and the surname reading is kept.
            copy.givenReading = slipped(original.givenReading);
            copy.surnameReading = original.surnameReading;
            break;
        case Kind::EraDate:
            // If the original is already in the era form, the copy gets the western date, so the
            // two always differ in form.
            copy.birth = family::toJapaneseEra(family::parsePartialDate(westernDay(original)));
            if (copy.birth == original.birth) {
                copy.birth = westernDay(original);
            }
            break;
        case Kind::YearOnly:
            copy.birth = QString::number(original.year);
            break;
        case Kind::NoDate:
            copy.birth.clear();
            break;
        case Kind::Count:
            break;
        }
        // The copy is added after the originals, and its pair and kind are recorded in the same
        // round.
        persons.push_back(copy);
        truth.emplace_back(original.code, copy.code);
        kinds.push_back(kind);
    }

    // The folder and the file in it last until main returns.
    QTemporaryDir folder;
    const QString path = folder.filePath(QStringLiteral("bench.mdb"));
    // Starts from the template with its 登録 table emptied, so only the generated rows are scanned.
    FamilyFile::writeTemplate(path);
    {
        FamilyFile file = FamilyFile::open(path);
        file.execute(QStringLiteral("DELETE FROM \"登録\""));
        // All inserts run inside one transaction, committed after the last row.
        file.execute(QStringLiteral("BEGIN"));
        // One prepared statement is reused for every row. The database gives each row 16 random
        // bytes in hex as its identifier.
        FamilyFile::Statement insert(
            file,
            QStringLiteral("INSERT INTO \"登録\" (\"当事者\", \"氏名(姓)\", \"名\", \"旧姓\", "
                           "\"生年月日\", \"性別\", \"姓よみ\", \"名よみ\", \"識別子\") "
                           "VALUES (?, ?, ?, ?, ?, ?, ?, ?, lower(hex(randomblob(16))))"));
        const auto add = [&insert](const QString& code, const QString& surname,
                                   const QString& given, const QString& former,
                                   const QString& birth, const QString& sex,
                                   const QString& surnameReading, const QString& givenReading) {
            // Empty strings are bound as null, so absent fields are stored as NULL. Binding
            // indices start at 1.
            const QVariant values[] = {code,  surname, given,          former,
                                       birth, sex,     surnameReading, givenReading};
            for (int i = 0; i < 8; ++i) {
                insert.bind(i + 1, values[i].toString().isEmpty() ? QVariant() : values[i]);
            }
            // Reset lets the next bind and step reuse the same statement.
            insert.step();
            insert.reset();
        };
        // A99 and its group rows come before the persons, so the imported copies have parent rows.
        // These rows are named with "-".
        add(QStringLiteral("A99"), QStringLiteral("-"), QStringLiteral("-"), {}, {}, {}, {}, {});
        for (int group = 1; group <= 1 + importedRow / 99; ++group) {
            add(QStringLiteral("A99%1").arg(group, 2, 10, QLatin1Char('0')), QStringLiteral("-"),
                QStringLiteral("-"), {}, {}, {}, {}, {});
        }
        for (const Person& p : persons) {
            add(p.code, p.surname, p.given, p.former, p.birth,
                p.female ? QStringLiteral("女") : QStringLiteral("男"), p.surnameReading,
                p.givenReading);
        }
        // The file closes when this block ends, before the timed scan opens it again.
        file.execute(QStringLiteral("COMMIT"));
    }

    // The peak so far, which includes generating the family and writing the file.
    const long before = peakKilobytes();
    QElapsedTimer timer;
    timer.start();
    // The timed part covers opening the file, reading the pairs kept as distinct and the records,
    // building the graph, and finding candidates.
    FamilyFile file = FamilyFile::openForReading(path);
    const QSet<distinct_persons::Pair> distinct = distinct_persons::read(file);
    const Records records(file);
    const FamilyGraph graph = FamilyGraph::build(records);
    const std::vector<duplicates::Candidate> found = duplicates::find(graph, distinct);
    const qint64 elapsed = timer.elapsed();

    // Each candidate becomes its pair of codes, taken in candidate order.
    QSet<std::pair<QString, QString>> proposed;
    for (const duplicates::Candidate& candidate : found) {
        proposed.insert(
            {graph.code(candidate.first).toString(), graph.code(candidate.second).toString()});
    }
    std::array<int, static_cast<size_t>(Kind::Count)> plantedOf{};
    std::array<int, static_cast<size_t>(Kind::Count)> foundOf{};
    int truePositives = 0;
    QSet<std::pair<QString, QString>> plantedPairs;
    // Planted pairs are stored as (smaller, larger) code for the lookups below.
    for (const auto& [a, b] : truth) {
        plantedPairs.insert({std::min(a, b), std::max(a, b)});
    }
    // What the pairs proposed that were not planted have in common: 同姓同名 of one year.
    QHash<QString, int> falseReasons;
    // Proposals that were not planted are counted by score and reason text.
    for (const duplicates::Candidate& candidate : found) {
        if (!plantedPairs.contains({graph.code(candidate.first).toString(),
                                    graph.code(candidate.second).toString()})) {
            ++falseReasons[QString::number(candidate.score) + QLatin1Char(' ') +
                           candidate.reasonText()];
        }
    }
    // Per-kind recall. A plant counts as found when its (smaller, larger) code pair is among the
    // proposals.
    for (size_t i = 0; i < truth.size(); ++i) {
        const auto& [a, b] = truth[i];
        const bool hit = proposed.contains({std::min(a, b), std::max(a, b)});
        ++plantedOf[static_cast<size_t>(kinds[i])];
        foundOf[static_cast<size_t>(kinds[i])] += hit ? 1 : 0;
        truePositives += hit ? 1 : 0;
    }
    // The person count adds the A99 row and its group rows to the generated persons.
    std::printf("persons %d (planted %d), seed %llu, %zu pairs proposed\n",
                static_cast<int>(persons.size()) + 1 + importedRow / 99 + 1, planted,
                static_cast<unsigned long long>(seed), found.size());
    std::printf("| kind | planted | found | recall |\n|---|---:|---:|---:|\n");
    for (size_t k = 0; k < plantedOf.size(); ++k) {
        std::printf("| %s | %d | %d | %.3f |\n", kKindNames[k], plantedOf[k], foundOf[k],
                    plantedOf[k] ? double(foundOf[k]) / plantedOf[k] : 0.0);
    }
    std::printf("| all | %zu | %d | %.3f |\n", truth.size(), truePositives,
                truth.empty() ? 0.0 : double(truePositives) / double(truth.size()));
    // Precision is planted pairs found divided by all pairs proposed, or 0 when nothing is
    // proposed.
    std::printf("precision %.3f (%d of %zu proposed pairs planted)\n",
                found.empty() ? 0.0 : double(truePositives) / double(found.size()), truePositives,
                found.size());
    // Counts are negated so that an ascending sort puts the most common first, with ties ordered
    // by text.
    QList<std::pair<int, QString>> common;
    for (auto it = falseReasons.cbegin(); it != falseReasons.cend(); ++it) {
        common.append({-it.value(), it.key()});
    }
    std::sort(common.begin(), common.end());
    // At most eight of the most frequent groups are printed.
    for (qsizetype i = 0; i < std::min<qsizetype>(8, common.size()); ++i) {
        std::printf("  not planted: %5d x %s\n", -common[i].first, qPrintable(common[i].second));
    }
    std::printf(
        "scan (open, read, graph, find) %lld ms; peak memory %ld MB (%ld MB before the scan)\n",
        static_cast<long long>(elapsed), peakKilobytes() / 1024, before / 1024);

    // The check at entry as the main window runs it: the family opened in a session, the entry
    // panel in registration mode with its check line, the blocks read once the window had its
    // turn; then a new person typed into the boxes as the user types him (his surname, his
    // given name growing a character at a time, his birth year) for every 100th person of the
    // family, each box's change timed until the line shows or hides.
    FamilySession session;
    timer.restart();
    session.open(path);
    const qint64 openTook = timer.elapsed();
    timer.restart();
    // Times the first call of session.graph() after opening.
    session.graph();
    const qint64 graphBuilt = timer.elapsed();
    // The panel drawn first, as the window is before anyone types.
    EntryPanel panel;
    panel.setMode(EntryPanel::Mode::Registration);
    // The panel is shown and one event turn is run, so it is drawn before the controller is
    // attached.
    panel.show();
    QCoreApplication::processEvents();
    EntryCheckController controller(session, panel);
    // The window idle: each turn of its event loop timed until two in a row find nothing to do.
    timer.restart();
    // Turns are timed in microseconds. A turn under 500 µs counts as idle, and two idle turns in a
    // row end the loop. turns counts the idle turns too.
    qint64 longestTurn = 0;
    int turns = 0;
    for (int idle = 0; idle < 2; ++turns) {
        QElapsedTimer turn;
        turn.start();
        QCoreApplication::processEvents();
        const qint64 took = turn.nsecsElapsed() / 1000;
        longestTurn = std::max(longestTurn, took);
        idle = took < 500 ? idle + 1 : 0;
    }
    const qint64 blocksRead = timer.elapsed();
    // The check line is found by object name. Its visibility within the panel is read after each
    // person.
    const auto* line = panel.findChild<QWidget*>(QStringLiteral("Line_LikelyExisting"));
    std::vector<qint64> checks;
    qint64 first = -1;
    size_t shown = 0;
    // Times one setField in microseconds, with whatever work it triggers before returning. first
    // keeps the time of the very first check.
    const auto typed = [&](int field, const QString& text) {
        QElapsedTimer one;
        one.start();
        panel.setField(field, text);
        checks.push_back(one.nsecsElapsed() / 1000);
        if (first < 0) {
            first = checks.back();
        }
    };
    // Every 100th person is typed, copies included. All fields are cleared between persons.
    for (size_t i = 0; i < persons.size(); i += 100) {
        const Person& p = persons[i];
        panel.clearFields(EntryPanel::kFirstField, EntryPanel::kLastField);
        typed(EntryPanel::kSurnameField, p.surname);
        typed(EntryPanel::kFormerNameField, p.former);
        // The given name grows one character per check, so 正和雄 is typed as 正, 正和, 正和雄.
        for (qsizetype length = 1; length <= p.given.size(); ++length) {
            typed(EntryPanel::kGivenNameField, p.given.left(length));
        }
        typed(EntryPanel::kBirthField, QString::number(p.year));
        // Counts persons for whom the line is visible once the birth year has been typed.
        shown += line->isVisibleTo(&panel) ? 1 : 0;
    }
    // Sorted so percentiles can be read by index: with 1000 checks the median is checks[500] and
    // the 99th is checks[990].
    std::sort(checks.begin(), checks.end());
    std::printf("entry check through the entry panel: open %lld ms, graph %lld ms, "
                "blocks read "
                "while idle in %lld ms over %d turns of the event loop, the longest %.1f ms; "
                "%zu checks, first %.2f ms, median %.2f ms, 99th %.2f ms, longest %.2f ms (the "
                "line showed for %zu of %zu persons typed)\n",
                static_cast<long long>(openTook), static_cast<long long>(graphBuilt),
                static_cast<long long>(blocksRead), turns, longestTurn / 1000.0, checks.size(),
                first / 1000.0, checks[checks.size() / 2] / 1000.0,
                checks[checks.size() * 99 / 100] / 1000.0, checks.back() / 1000.0, shown,
                (persons.size() + 99) / 100);
    return 0;
}
