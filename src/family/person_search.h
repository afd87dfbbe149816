#pragma once

#include "store/family_changes.h"
#include "store/records.h"

#include <QString>
#include <QStringView>
#include <optional>
#include <vector>

// Finds persons by what people type while looking for someone: a piece of the name, with or
// without the blank between surname and given name; the reading in hiragana, katakana or
// romaji ("たかはし", "ﾀｶﾊｼ", "takahashi", or as passports spell it: "kyoko", "Ōno", "ohno"); a
// kanji in another of its forms (髙橋 for 高橋); a birth year or date in either calendar ("1970"
// finds 昭和45年, "S45" finds 1970). Former surnames, addresses and remarks are searched as the
// text search always did; width, kana and letter case do not count.
//
// Words apart ("太郎 山田") must each be found, in any order. The index is built from the rows
// in one pass and is valid while they are unchanged (`isCurrentFor`), or once told what changed
// (`follow`); it keeps the folded keys, not the rows.
class PersonSearch {
public:
    using PersonId = qint64;

    struct Found {
        PersonId person;
        qsizetype row; // where Records keeps the row, for `Records::row`
    };

    // Reads every row once; the cursor does not move.
    static PersonSearch build(const Records& records);
    // An index to be built a slice of rows at a time (`buildMore`), so that it can be built
    // while the window waits for the user, before the first search asks for it.
    static PersonSearch start(const Records& records);
    // Reads and folds up to `rows` more rows, in rowid order; true once every row is in. When
    // the rows changed since the first slice, starts again from the first row.
    bool buildMore(qsizetype rows);
    bool isComplete() const { return complete_; }

    // Whether the index is complete and the rows are as it holds them.
    bool isCurrentFor(const Records& records) const;
    // Brings the index up to the rows as they are now, told what changed since it was built or
    // last followed (more is harmless, less is not): only the persons added, removed or changed
    // in a column it searches are read and folded again. Builds again when the rows were read
    // again or the account says the whole family changed.
    void follow(const Records& records, const FamilyChanges& changes);
    qsizetype personCount() const { return static_cast<qsizetype>(persons_.size()) - dead_; }

    // Everyone the query finds, each once, in file order; nobody for a query of blanks.
    std::vector<Found> find(QStringView query) const;

private:
    // What one word of a query may match.
    struct Word {
        QString text;           // folded as the keys are
        QString reading;        // the hiragana of a word typed in romaji
        QString loose;          // a word in Latin letters spelt loosely (romaji::looseSpelling)
        QString looseOfReading; // the reading spelt so, when it differs
        qint64 firstDay = 0;    // a date's days (Julian day numbers), when the word is one
        qint64 lastDay = -1;
    };
    struct Person {
        PersonId id;
        qint32 row; // -1 once the person's keys were written again further on, or he went
        qint64 birthFirstDay = 0; // the birth date's days; an empty range when no date
        qint64 birthLastDay = -1;
    };

    explicit PersonSearch(const Records& records) : records_(&records) {}
    // Empties the index for a build from the first row of the rows as they are now.
    void restart();
    // Closes the keys and indexes the persons by rowid once every row is in.
    void finish();
    // Appends the person of `row` with his keys.
    void add(const Records::RowView& row);
    // Sorts byId_ again; the positions of persons no longer held are left out.
    void indexById();
    // Where the live entry of `person` stands; -1 for none.
    qint32 positionOf(PersonId person) const;
    // Drops the entries of persons no longer held, keeping the order of the others.
    void compact();
    static Word wordOf(QStringView typed);
    // Marks every person whose keys hold `needle`, in one pass over all keys.
    void markHolders(const QString& needle, std::vector<char>& marks) const;
    bool bornWithin(qsizetype position, const Word& word) const;
    bool matches(qsizetype position, const Word& word) const;
    QStringView keysOf(qsizetype position) const;

    const Records* records_;
    quint64 revision_ = 0;
    quint64 reading_ = 0;
    bool complete_ = true;
    std::optional<qint64> lastRead_; // the rowid of the last row a slice read
    // In file order as built; a person changed since is written again at the end.
    std::vector<Person> persons_;
    qsizetype dead_ = 0;       // entries whose row is -1
    std::vector<qint32> byId_; // positions of the live entries, by rowid
    // Each person's keys one after another, a NUL between two: the name (surname and given
    // name), the former surname with the given name, the reading, the reading spelt loosely in
    // Latin letters, the address and the remarks, each folded, blanks taken out.
    QString keys_;
    std::vector<quint32> keyStarts_; // where each person's keys start, and the end
};
