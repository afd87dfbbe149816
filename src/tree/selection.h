#pragma once

#include "family/privacy_settings.h"
#include "records/koseki.h"
#include "store/folder_names.h"
#include "store/work_progress.h"

#include <QDate>
#include <QImage>
#include <QString>

#include "tree/app_state.h"
class CodeChanges;
struct FamilyChanges;
class FamilyTrees;
class Records;

// Selecting a person: the node click, the refresh that fills the details table of the
// current tree with the person and up to nine spouses, and the marking of the node.
class Selection {
public:
    enum class ClickOutcome {
        Refused,  // edits are pending; nothing changed
        Reorder,  // right button: the sibling reorder panel takes over
        Selected, // the details table shows the clicked person (or is empty for a root)
    };

    Selection(AppState& state, FamilyTrees& trees);
    // The rows the tables show from on; with them the 戸籍 listings of the family are read.
    void setRecords(Records* records);

    // A click on node `key` of tree view `tree`.
    ClickOutcome nodeClicked(TreeSide tree, const QString& key);

    // Fills the details table of the current tree for state.currentCode and marks its node.
    void refreshSelection();

    // Fills details table `table` with the person `code` and the spouses (empty for an empty
    // code or a code no row holds); the selection, icons and node texts are not touched.
    void fillTable(int table, const QString& code);

    // What the family's session announced after a commit (a command, an undo, a redo, a
    // repair, a merge): the main tree shows again the branches where persons came, went or
    // moved and the texts of the rows written, the sub tree its family where it still exists
    // (otherwise it is emptied), both tables show again the persons they showed, under their
    // new codes, and the selection follows its person; when that person is gone nobody is
    // selected. A reading again of the whole family is shown by whoever read it again.
    void follow(const FamilyChanges& changes);
    // The same told by code: the persons whose code moved, those removed, added and written.
    void followChanges(const CodeChanges& changes);

    // After the 戸籍 changed: the given-name tooltips of both tables list the documents as the
    // file holds them now; the cells, and any edits in them, stay as they are.
    void refreshSourceTips();

    // Builds the sub lineage tree of the family of main-lineage spouse `spouseCode` and
    // selects the spouse in it (state.subTreeColumn and currentTree 1 set by the caller).
    void showSubTree(const QString& spouseCode);

    static const QString kPendingEditsRefusal;

private:
    // Copies the cursor's current row into column `column` of details table `table`.
    // `livingCutoff`: a person born before it and with no death recorded is presumed dead.
    // `listings`: the 戸籍 that list each person shown, by identifier.
    void fillColumn(int table, int column, const QDate& livingCutoff,
                    const QHash<QString, std::vector<koseki::Listing>>& listings);
    // Read per fill: the years as set now (another running copy may change them), the day
    // taken from the clock again only once it has passed.
    QDate livingCutoff();

    AppState& state_;
    FamilyTrees& trees_;
    Records* records_ = nullptr;
    // The photo folder's names, so that a click does not list the folder to find its photo.
    FolderNames photoNames_;
    // The 戸籍 listings of every person by identifier, read with the rows and again only after
    // the file was written: a click shows a person's documents without asking the file.
    const QHash<QString, std::vector<koseki::Listing>>& listings();
    QHash<QString, std::vector<koseki::Listing>> listings_;
    qint64 listingsRead_ = -1; // the file's count of rows written when they were read
    PrivacySettings privacy_;
    QDate today_;
    qint64 todayEnds_ = 0; // when today_ ends, in milliseconds since the epoch
};

// The picture of photo file `name` in `photoFolder`, the name matched ignoring case;
// a null image when there is none or it cannot be read.
QImage loadPhoto(const QString& photoFolder, const QString& name);
