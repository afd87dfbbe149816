#pragma once

#include <QHash>
#include <QString>
#include <QStringList>
#include <optional>

// The names in one folder, kept between look-ups so that finding a file by a name stored in
// another case (a photo of a family made on Windows) does not list the folder each time. The
// list is read again when the folder changed since (its modification time, which adding,
// removing or renaming an entry moves), and not kept while that time is too recent to tell a
// later change in the same tick of a coarse clock.
class FolderNames {
public:
    // What data_folder::resolveIgnoringCase answers: the entry of `folder` named `name`, the
    // exact name first, else the first in listing order equal ignoring case; none when there
    // is none or `name` is not a plain entry name.
    std::optional<QString> resolveIgnoringCase(const QString& folder, const QString& name);

private:
    bool read(const QString& folder);

    QString folder_;
    qint64 modifiedNs_ = -1;           // -1: nothing kept
    QHash<QString, qsizetype> exact_;  // entry -> place in listing order
    QHash<QString, qsizetype> folded_; // case-folded entry -> first place
    QHash<QString, qsizetype> upper_;  // upper-cased entry -> first place
    QStringList entries_;
};
