#pragma once

#include <QString>
#include <QStringList>

// The scratch files this program writes into a data folder, and their tidying when work was
// killed part way: nothing else ever removes them, their names being new each time.
namespace leftover_files {

// A new path in the data folder `folder` for the scratch file a GEDCOM import writes its
// family into before it takes the family's name: hidden, with a name no other import uses.
QString importScratchPath(const QString& folder);

// Marks the scratch file at `path` as in use for as long as it lives, so that another running
// copy of the program that tidies the folder leaves it alone.
class InUse {
public:
    explicit InUse(const QString& path);
    ~InUse();
    InUse(const InUse&) = delete;
    InUse& operator=(const InUse&) = delete;

private:
    int fd_ = -1;
};

// Removes from the data folder `folder` what killed work of this program left there, found by
// the exact form of its name: the scratch file of a GEDCOM import with what SQLite kept beside
// it, and the part of the copy a format update was making. What a running program still uses
// stays. Returns the names that could not be removed.
QStringList tidy(const QString& folder);

} // namespace leftover_files
