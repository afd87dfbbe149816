#pragma once

#include "store/family_file.h"

#include <QStringList>
#include <QTemporaryDir>
#include <QVariant>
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

    TempFamily();

    QString folder() const { return dir_.path() + QLatin1Char('/'); }
    // Writes <name>.mdb from the template plus `people` (the template's A01 row first, unless
    // replaceTopPerson is set) and returns its path.
    QString write(const QString& fileName, const std::vector<Person>& people,
                  bool replaceTopPerson = false);
    // One column of every row, in table order, as text ("<null>" for null).
    static QStringList column(const QString& path, const QString& columnName);

private:
    QTemporaryDir dir_;
};
