#pragma once

#include "family/family_check.h"

#include <QStringList>
#include <vector>

class FamilyFile;
class Records;

// The family check of the 戸籍 a family keeps as its sources. No command leaves these faults,
// but a file joined from elsewhere (an import, a merge, another program's edit) may hold them:
// an entry naming a person the family no longer holds, entries whose document is gone, a
// 従前戸籍 or 転籍先 naming a document the family lacks, and a document that lists nobody.
namespace koseki {

// The findings about the documents of `file`, whose persons `graph` holds; none for a file
// without the tables. Each is about no person's row: its name is the one the document wrote.
std::vector<family_check::Finding> findings(FamilyFile& file, const FamilyGraph& graph);

// Every finding of the family check: the persons' (family_check::check), then those about the
// documents. What the window lists and the command line prints.
std::vector<family_check::Finding> familyFindings(FamilyFile& file, const FamilyGraph& graph);

struct Mending {
    int mended = 0; // entries unlinked, documents made, links cleared
    // One line for each instance left as it was, saying why.
    QStringList refused;
};

// Mends what can be mended without losing a word, in one transaction, filling `mending` before
// it commits: entries of a missing document are gathered into a document made for them
// (under the identifier they name, so a link to it holds again); a link to a missing document
// is cleared, its written words kept; an entry naming a missing person is unlinked and keeps
// its written name and 身分事項 (one with no written name is refused: it would name nobody).
// A document listing nobody is left for the user. Throws StoreError when the file refuses a
// write, leaving it as it was, or when the outcome of a failed commit is unknown.
void mendEntries(Records& records, Mending& mending);

} // namespace koseki
