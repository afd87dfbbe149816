#pragma once

#include "family/kinship_cache.h"
#include "family/person_search.h"
#include "store/family_changes.h"
#include "store/records.h"
#include "store/work_progress.h"
#include "tree/open_family.h"

#include <QObject>
#include <QString>
#include <QTimer>
#include <functional>
#include <memory>
#include <optional>

class ChangeHistory;

// The open family of a window and everything kept beside its rows: the undo history, the
// family graph with its kinship and the search index. It opens, reads again and closes the
// family, and after every commit — a command, an undo, a redo, a repair, a reading again —
// announces once what changed, by person, so that every view and index follows one account
// instead of watching the others.
class FamilySession : public QObject {
    Q_OBJECT
public:
    explicit FamilySession(QObject* parent = nullptr);
    ~FamilySession() override;

    // Opens the family file at `path` (migrated and repaired as OpenFamily does), letting go of
    // any family open before. Throws what OpenFamily throws; no family is open then.
    void open(const QString& path, const ProgressStep& progress = {});
    // Reads the family again from its file, when the rows in memory cannot be trusted, and
    // announces the whole family changed. Throws as open() does; no family is open then.
    void reopen(const ProgressStep& progress = {});
    // Closes the family: the readers hear `closing` while the rows are still there (and may
    // still run commands), then let go of them; `lastWrites` runs on the family after that,
    // outside the history, just before it is let go.
    void close(const std::function<void(OpenFamily&)>& lastWrites = {});

    bool isOpen() const { return family_ != nullptr; }
    // Whether close() is under way: a failure now is not a reason to read the family again.
    bool isClosing() const { return closing_; }
    OpenFamily* family() const { return family_.get(); }
    Records* records() const;
    ChangeHistory* history() const;

    // The graph, kinship and search index of the open rows, built when first asked after a
    // change. Only while a family is open (the kinship also for rows given by the caller).
    // The search index of a family just read is built a slice at a time while the event loop
    // has nothing else to do, so that the first search rarely waits for it.
    const FamilyGraph& graph();
    KinshipCache& kinship() { return kinship_; }
    const PersonSearch& search();
    // Whether the search index is built and current, so that search() folds nothing.
    bool searchReady() const;

    // Takes what the commits since the last announcement did from the undo history and, when
    // anything changed, announces it. The command runner and the undo controller call it after
    // each command, undo and redo, whether it succeeded or not.
    void announce();

Q_SIGNALS:
    // The rows the readers read are now `records`; none while no family is open (also in the
    // middle of a reading again).
    void rowsReplaced(Records* records);
    // The family is about to be closed for good; its rows are still there.
    void closing(Records& records);
    // What one commit (or a reading again, as the whole family) changed.
    void changed(const FamilyChanges& changes);

private:
    // The graph, kinship and search index follow what changed.
    void followIndexes(const FamilyChanges& changes);
    void letGo();
    // Starts the search index of the rows just read, to be built while the loop is idle.
    void startIndexing();
    void indexSlice();

    QString path_;
    std::unique_ptr<OpenFamily> family_;
    KinshipCache kinship_;
    std::optional<PersonSearch> search_;
    QTimer indexing_; // builds search_ while idle
    bool closing_ = false;
};
