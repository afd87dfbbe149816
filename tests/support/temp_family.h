#pragma once

#include "store/family_file.h"

#include <QStringList>
#include <QTemporaryDir>
#include <QVariant>
#include <map>
#include <vector>

// A scratch data folder with family files built from a list of rows.
class TempFamily {
public:
    struct Person {
        QVariant code;
        QVariant surname;
        QVariant givenName;
        QVariant spouse1Name = {};
        QVariant spouse2Name = {};
        QVariant spouse1Code = {};
    };

    // A row with any number of spouse links (code and given name per slot, from slot 1).
    struct Row {
        QString code;
        QString surname;
        QString givenName = {};
        std::vector<std::pair<QString, QString>> links = {};
        QVariant birth = {};
    };
    // One row as the file holds it, for comparing whole families.
    struct Stored {
        QString surname;
        QString givenName;
        QStringList links; // "code:name" for slots 1..9, "" for an empty slot
        bool operator==(const Stored&) const = default;
    };

    TempFamily();

    QString folder() const { return dir_.path() + QLatin1Char('/'); }
    // Writes <name>.mdb from the template plus `people` (the template's A01 row first, unless
    // replaceTopPerson is set) and returns its path.
    QString write(const QString& fileName, const std::vector<Person>& people,
                  bool replaceTopPerson = false);
    // Writes <name>.mdb holding exactly `rows`, in this order, and returns its path.
    QString writeRows(const QString& fileName, const std::vector<Row>& rows);
    // Turns the family file at `path` into one an older program wrote: without the columns
    // added since (sex, readings, …, identifier), without the index on the codes and the
    // source tables, and with schema version 0.
    static void makeOlder(const QString& path);
    // One column of every row, in table order, as text ("<null>" for null).
    static QStringList column(const QString& path, const QString& columnName);
    // Every row with a code, by code.
    static std::map<QString, Stored> rows(const QString& path);
    // The same of a family this process holds open.
    static std::map<QString, Stored> rows(FamilyFile& file);

private:
    QTemporaryDir dir_;
};
