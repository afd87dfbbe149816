#pragma once

#include "store/change_history.h"
#include "sync/person_state.h"

#include <QString>
#include <map>
#include <optional>
#include <vector>

class FamilyFile;

namespace family_sync {

// Who makes the changes of this installation: the name the user gave once and an id made
// once per installation.
struct Author {
    QString name;
    QString installation;

    // The author of the changes this program makes; a fresh installation id and no name until
    // the program sets them.
    static const Author& current();
    static void setCurrent(Author author);
};

// One person's column changed from `before` to `after`; none is null.
struct Change {
    QString person; // 識別子
    QString column; // a column name or a pseudo-column (person_state.h)
    std::optional<QString> before;
    std::optional<QString> after;
    // The line of the change file it was read from; 0 for one of this copy.
    qint64 line = 0;
};

// One commit of one copy: what it changed, who, when and by which command.
struct Batch {
    QString id; // a UUID
    QString author;
    QString installation;
    QString time; // ISO 8601, UTC
    QString command;
    std::vector<Change> changes;
};

using States = std::map<QString, person_state::State>;

// What turns the persons of `before` into those of `after`, person by person: for a person
// that came, his presence first; every column that differs.
std::vector<Change> changesBetween(const States& before, const States& after);

// The change log of an open family: for every commit the undo history hears (command, undo,
// redo, unnamed write) it writes one batch into the family file, inside the same transaction.
// A file without the log tables (its format could not be updated) gets no log.
class ChangeLog {
public:
    ChangeLog(FamilyFile& file, ChangeHistory& history);
    ~ChangeLog();
    ChangeLog(const ChangeLog&) = delete;
    ChangeLog& operator=(const ChangeLog&) = delete;

    bool isKept() const { return kept_; }

    // While quiet, commits write no batch: a merge logs the batches it brought as they came.
    // The history then does not read the rows back for the log either.
    void setQuiet(bool quiet);

    // Writes a batch into the log; the caller holds the transaction. `received` marks a batch
    // that came from another copy.
    static void write(FamilyFile& file, const Batch& batch, bool received);

private:
    void record(const CommittedStep& step);

    FamilyFile& file_;
    ChangeHistory& history_;
    bool kept_ = false;
};

} // namespace family_sync
