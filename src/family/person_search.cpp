#include "family/person_search.h"

#include "family/kanji_variants.h"
#include "family/partial_date.h"
#include "family/reading_fold.h"
#include "family/romaji.h"
#include "store/store_error.h"
#include "store/text_fold.h"

#include <QStringMatcher>
#include <algorithm>
#include <array>
#include <limits>
#include <optional>

namespace {

// The form keys and words are compared in: width, kana and case folded, each kanji in the
// form of its group, the kana loosely as the duplicate finder reads them (family/reading_fold.h:
// "さいとう" finds "サイトー", "ぢ" and "づ" as "じ" and "ず"), blanks taken out (a name is typed
// with or without the blank between surname and given name). A control character such as a
// line break in the remarks becomes a NUL, which parts keys, so that no word is found across it.
void appendFolded(QString& to, QStringView value) {
    if (value.isEmpty()) {
        return;
    }
    // Folded loosely straight onto the keys, then blanks and controls mended in place: no
    // copy of each value is made for the last step.
    const qsizetype start = to.size();
    reading_fold::appendLoose(to, kanji_variants::fold(text_fold::fold(
                                      QString::fromRawData(value.data(), value.size()))));
    QChar* const units = to.data();
    qsizetype kept = start;
    for (qsizetype i = start; i < to.size(); ++i) {
        const QChar c = units[i];
        if (c.unicode() < 0x20 || c.unicode() == 0x7F) {
            units[kept++] = QChar(0);
        } else if (!c.isSpace()) {
            units[kept++] = c;
        }
    }
    to.truncate(kept);
}

QString folded(QStringView value) {
    QString result;
    appendFolded(result, value);
    result.remove(QChar(0));
    return result;
}

// A date as typed, also while it is being typed: an era year without its "年" ("昭和45",
// "S45", "令和元"), a month without its "月" ("令和元年6"), a separator typed before the
// next part ("S45/").
family::PartialDate dateOf(QStringView typed) {
    family::PartialDate date = family::parsePartialDate(typed);
    if (date.isDate() || typed.isEmpty()) {
        return date;
    }
    const QChar last = typed.back();
    if (last == u'/' || last == u'.' || last == u'-') {
        return family::parsePartialDate(typed.chopped(1));
    }
    if (last.isDigit() || last == u'元') {
        for (const char16_t* unit : {u"年", u"月"}) {
            date = family::parsePartialDate(typed.toString() + QString::fromUtf16(unit));
            if (date.isDate()) {
                break;
            }
        }
    }
    return date;
}

// A reading in Latin letters as passports spell it, long vowels and all left out as
// romaji::looseSpelling leaves them: "きょうこ" is "kyoko", "おおの" "ono".
QString looseReading(QStringView kana) {
    return romaji::looseSpelling(romaji::hepburn(kana));
}

// The facts the keys are made of beside the names, which the kept rows always hold.
constexpr std::array<Column, 6> kSearchedFacts = {Column::FormerName,     Column::Birth,
                                                  Column::Address,        Column::Remarks,
                                                  Column::SurnameReading, Column::GivenNameReading};

// Appends the person of `row` with his keys, made of `text` of each column searched.
template <typename Persons, typename Text>
void addPerson(Persons& persons, std::vector<quint32>& keyStarts, QString& keys,
               const Records::RowView& row, const Text& text) {
    typename Persons::value_type person{row.rowId(), static_cast<qint32>(row.index())};
    const family::PartialDate birth = family::parsePartialDate(text(Column::Birth));
    if (birth.isDate()) {
        person.birthFirstDay = birth.earliestDay().toJulianDay();
        person.birthLastDay = birth.latestDay().toJulianDay();
    }
    persons.push_back(person);
    keyStarts.push_back(static_cast<quint32>(keys.size()));
    const QStringView given = text(Column::GivenName);
    appendFolded(keys, text(Column::Surname));
    appendFolded(keys, given);
    keys += QChar(0);
    if (!text(Column::FormerName).isEmpty()) {
        appendFolded(keys, text(Column::FormerName));
        appendFolded(keys, given);
        keys += QChar(0);
    }
    appendFolded(keys, text(Column::SurnameReading));
    appendFolded(keys, text(Column::GivenNameReading));
    keys += QChar(0);
    appendFolded(keys, looseReading(text(Column::SurnameReading)));
    appendFolded(keys, looseReading(text(Column::GivenNameReading)));
    keys += QChar(0);
    appendFolded(keys, text(Column::Address));
    keys += QChar(0);
    appendFolded(keys, text(Column::Remarks));
    keys += QChar(0);
}

} // namespace

PersonSearch PersonSearch::build(const Records& records) {
    PersonSearch search = start(records);
    search.buildMore(std::numeric_limits<qsizetype>::max());
    return search;
}

PersonSearch PersonSearch::start(const Records& records) {
    PersonSearch search(records);
    search.restart();
    return search;
}

void PersonSearch::restart() {
    revision_ = records_->revision();
    reading_ = records_->reading();
    complete_ = false;
    lastRead_.reset();
    dead_ = 0;
    persons_.clear();
    keyStarts_.clear();
    keys_.clear();
    byId_.clear();
    const auto count = static_cast<size_t>(records_->rowCount());
    persons_.reserve(count);
    keyStarts_.reserve(count + 1);
    keys_.reserve(static_cast<qsizetype>(count) * 32);
}

void PersonSearch::finish() {
    keyStarts_.push_back(static_cast<quint32>(keys_.size()));
    indexById();
    complete_ = true;
}

bool PersonSearch::buildMore(qsizetype rows) {
    if (complete_) {
        return true;
    }
    const Records& records = *records_;
    if (records.revision() != revision_ || records.reading() != reading_) {
        restart();
    }
    // The searched facts in one query per slice, in file order: asking the rows for them would
    // read every fact of every row first, several times what the keys need.
    const QString columns = records.file().selectColumnList(kSearchedFacts);
    const QString sql =
        lastRead_
            ? QStringLiteral("SELECT rowid, %1 FROM \"登録\" WHERE rowid > ?1 ORDER BY "
                             "rowid LIMIT ?2")
                  .arg(columns)
            : QStringLiteral("SELECT rowid, %1 FROM \"登録\" ORDER BY rowid LIMIT ?2").arg(columns);
    const QVariantList parameters =
        lastRead_ ? QVariantList{QVariant::fromValue(*lastRead_), QVariant::fromValue(qint64(rows))}
                  : QVariantList{QVariant(), QVariant::fromValue(qint64(rows))};
    std::array<QString, kSearchedFacts.size()> facts;
    qsizetype read = 0;
    bool queried = false;
    try {
        queried = records.query(sql, parameters, [&](const FamilyFile::Statement& select) {
            ++read;
            lastRead_ = select.columnInt(0);
            const std::optional<Records::RowView> row = records.rowWithId(*lastRead_);
            if (!row) {
                return;
            }
            for (size_t i = 0; i < facts.size(); ++i) {
                facts[i] = QString::fromUtf8(select.columnUtf8(static_cast<int>(i) + 1));
            }
            addPerson(persons_, keyStarts_, keys_, *row, [&](Column column) -> QStringView {
                const auto* fact = std::find(kSearchedFacts.begin(), kSearchedFacts.end(), column);
                return fact == kSearchedFacts.end()
                           ? row->text(column)
                           : QStringView(facts[static_cast<size_t>(fact - kSearchedFacts.begin())]);
            });
        });
    } catch (const StoreError&) {
        queried = false;
    }
    if (!queried) {
        // As the rows show them, however they read their facts.
        restart();
        records.forEachRow([&](const Records::RowView& row) { add(row); });
        read = 0;
    }
    if (read < rows) {
        finish();
    }
    return complete_;
}

void PersonSearch::add(const Records::RowView& row) {
    addPerson(persons_, keyStarts_, keys_, row, [&row](Column column) { return row.text(column); });
}

void PersonSearch::indexById() {
    byId_.clear();
    byId_.reserve(persons_.size() - static_cast<size_t>(dead_));
    bool sorted = true;
    for (qint32 position = 0; position < static_cast<qint32>(persons_.size()); ++position) {
        if (persons_[static_cast<size_t>(position)].row < 0) {
            continue;
        }
        sorted = sorted && (byId_.empty() || persons_[static_cast<size_t>(byId_.back())].id <
                                                 persons_[static_cast<size_t>(position)].id);
        byId_.push_back(position);
    }
    if (!sorted) {
        std::sort(byId_.begin(), byId_.end(), [this](qint32 a, qint32 b) {
            return persons_[static_cast<size_t>(a)].id < persons_[static_cast<size_t>(b)].id;
        });
    }
}

qint32 PersonSearch::positionOf(PersonId person) const {
    const auto found = std::partition_point(byId_.begin(), byId_.end(), [&](qint32 position) {
        return persons_[static_cast<size_t>(position)].id < person;
    });
    return found != byId_.end() && persons_[static_cast<size_t>(*found)].id == person ? *found : -1;
}

void PersonSearch::compact() {
    QString keys;
    keys.reserve(keys_.size());
    std::vector<Person> persons;
    persons.reserve(persons_.size() - static_cast<size_t>(dead_));
    std::vector<quint32> starts;
    starts.reserve(persons.capacity() + 1);
    for (size_t position = 0; position < persons_.size(); ++position) {
        if (persons_[position].row < 0) {
            continue;
        }
        persons.push_back(persons_[position]);
        starts.push_back(static_cast<quint32>(keys.size()));
        keys += keysOf(static_cast<qsizetype>(position));
    }
    starts.push_back(static_cast<quint32>(keys.size()));
    persons_ = std::move(persons);
    keys_ = std::move(keys);
    keyStarts_ = std::move(starts);
    dead_ = 0;
}

void PersonSearch::follow(const Records& records, const FamilyChanges& changes) {
    if (&records == records_ && !complete_) {
        return; // the next slice starts again with the rows as they are now
    }
    if (&records != records_ || records.reading() != reading_ || changes.wholeFamily) {
        *this = build(records);
        return;
    }
    revision_ = records.revision();
    FamilyChanges::Columns searched;
    for (const Column column :
         {Column::Surname, Column::GivenName, Column::FormerName, Column::SurnameReading,
          Column::GivenNameReading, Column::Address, Column::Remarks, Column::Birth}) {
        searched.set(static_cast<int>(column));
    }
    std::vector<PersonId> again(changes.added.begin(), changes.added.end());
    const auto drop = [this](PersonId person) {
        const qint32 position = positionOf(person);
        if (position >= 0 && persons_[static_cast<size_t>(position)].row >= 0) {
            persons_[static_cast<size_t>(position)].row = -1;
            ++dead_;
        }
    };
    for (const PersonId person : changes.removed) {
        drop(person);
    }
    for (auto it = changes.changed.constBegin(); it != changes.changed.constEnd(); ++it) {
        const qint32 position = positionOf(it.key());
        if (position >= 0 && (*it & searched).none()) {
            // Written in place: the keys hold; the row is looked up anyway, as it costs one
            // search.
            if (const std::optional<Records::RowView> row = records.rowWithId(it.key())) {
                persons_[static_cast<size_t>(position)].row = static_cast<qint32>(row->index());
            }
            continue;
        }
        again.push_back(it.key());
    }
    if (again.empty() && changes.removed.empty()) {
        return;
    }
    // The keys end with the last person's: the ones written again follow them.
    const auto firstNew = static_cast<qint32>(persons_.size());
    keyStarts_.pop_back();
    for (const PersonId person : again) {
        drop(person);
        if (const std::optional<Records::RowView> row = records.rowWithId(person)) {
            add(*row);
        }
    }
    keyStarts_.push_back(static_cast<quint32>(keys_.size()));
    // Entries left behind cost a search as much as live ones: once they are a quarter, the
    // keys are copied without them.
    if (dead_ * 4 > static_cast<qsizetype>(persons_.size())) {
        compact();
        indexById();
        return;
    }
    std::erase_if(
        byId_, [this](qint32 position) { return persons_[static_cast<size_t>(position)].row < 0; });
    const auto middle = static_cast<std::ptrdiff_t>(byId_.size());
    for (qint32 position = firstNew; position < static_cast<qint32>(persons_.size()); ++position) {
        if (persons_[static_cast<size_t>(position)].row >= 0) {
            byId_.push_back(position);
        }
    }
    const auto byRowid = [this](qint32 a, qint32 b) {
        return persons_[static_cast<size_t>(a)].id < persons_[static_cast<size_t>(b)].id;
    };
    std::sort(byId_.begin() + middle, byId_.end(), byRowid);
    std::inplace_merge(byId_.begin(), byId_.begin() + middle, byId_.end(), byRowid);
}

bool PersonSearch::isCurrentFor(const Records& records) const {
    return complete_ && &records == records_ && records.revision() == revision_;
}

PersonSearch::Word PersonSearch::wordOf(QStringView typed) {
    Word word;
    word.text = folded(typed);
    const QString reading = romaji::toHiragana(typed);
    if (!reading.isEmpty()) {
        word.reading = folded(reading);
    }
    // Spelt as on a passport ("kyoko", "Ōno", "ohno"), or read first as keyboard romaji
    // ("syouta") and spelt so.
    word.loose = folded(romaji::looseSpelling(typed));
    const QString spelt = folded(looseReading(reading));
    if (spelt != word.loose) {
        word.looseOfReading = spelt;
    }
    const family::PartialDate date = dateOf(typed);
    if (date.isDate()) {
        word.firstDay = date.earliestDay().toJulianDay();
        word.lastDay = date.latestDay().toJulianDay();
    }
    return word;
}

QStringView PersonSearch::keysOf(qsizetype position) const {
    const auto at = static_cast<size_t>(position);
    return QStringView(keys_).mid(keyStarts_[at], keyStarts_[at + 1] - keyStarts_[at]);
}

// A birth date is found by a date that holds every day it may be: "1970" finds 1970/3/12 and
// 昭和45年, but not "1970年代".
bool PersonSearch::bornWithin(qsizetype position, const Word& word) const {
    const Person& person = persons_[static_cast<size_t>(position)];
    return person.birthFirstDay <= person.birthLastDay && word.firstDay <= person.birthFirstDay &&
           person.birthLastDay <= word.lastDay;
}

bool PersonSearch::matches(qsizetype position, const Word& word) const {
    const QStringView keys = keysOf(position);
    const auto holds = [keys](const QString& needle) {
        return !needle.isEmpty() && keys.contains(needle);
    };
    return bornWithin(position, word) || holds(word.text) || holds(word.reading) ||
           holds(word.loose) || holds(word.looseOfReading);
}

void PersonSearch::markHolders(const QString& needle, std::vector<char>& marks) const {
    if (needle.isEmpty()) {
        return;
    }
    const QStringMatcher matcher(needle);
    const QStringView all(keys_);
    // Matches come in order, so the person holding one is found by walking on from the last.
    size_t position = 0;
    qsizetype from = 0;
    while (true) {
        const qsizetype at = matcher.indexIn(all, from);
        if (at < 0) {
            return;
        }
        while (keyStarts_[position + 1] <= static_cast<quint32>(at)) {
            ++position;
        }
        marks[position] = persons_[position].row >= 0 ? 1 : 0;
        from = keyStarts_[position + 1]; // the person is found: on to the next one
    }
}

std::vector<PersonSearch::Found> PersonSearch::find(QStringView query) const {
    std::vector<Word> words;
    qsizetype start = 0;
    for (qsizetype i = 0; i <= query.size(); ++i) {
        if (i < query.size() && !query[i].isSpace()) {
            continue;
        }
        if (i > start) {
            Word word = wordOf(query.mid(start, i - start));
            if (!word.text.isEmpty() || !word.reading.isEmpty() || word.firstDay <= word.lastDay) {
                words.push_back(std::move(word));
            }
        }
        start = i + 1;
    }
    std::vector<Found> found;
    if (words.empty()) {
        return found;
    }
    // The longest word rules out the most persons in one pass over the keys; the others are
    // then looked for in the keys of those it found.
    std::stable_sort(words.begin(), words.end(),
                     [](const Word& a, const Word& b) { return a.text.size() > b.text.size(); });
    const Word& first = words.front();
    std::vector<char> marks(persons_.size(), 0);
    markHolders(first.text, marks);
    markHolders(first.reading, marks);
    markHolders(first.loose, marks);
    markHolders(first.looseOfReading, marks);
    if (first.firstDay <= first.lastDay) {
        for (size_t p = 0; p < persons_.size(); ++p) {
            marks[p] = static_cast<char>(
                marks[p] || (persons_[p].row >= 0 && bornWithin(static_cast<qsizetype>(p), first)));
        }
    }
    for (size_t p = 0; p < persons_.size(); ++p) {
        if (marks[p] == 0) {
            continue;
        }
        const bool all = std::all_of(words.begin() + 1, words.end(), [&](const Word& word) {
            return matches(static_cast<qsizetype>(p), word);
        });
        if (all) {
            found.push_back({persons_[p].id, persons_[p].row});
        }
    }
    // Persons written again since the build stand after the others: file order is the rows'.
    if (!std::is_sorted(found.begin(), found.end(),
                        [](const Found& a, const Found& b) { return a.row < b.row; })) {
        std::sort(found.begin(), found.end(),
                  [](const Found& a, const Found& b) { return a.row < b.row; });
    }
    return found;
}
