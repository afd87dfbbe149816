#pragma once

#include "duplicates/entry_check.h"

#include <QObject>
#include <QSet>
#include <memory>
#include <vector>

class EntryPanel;
class FamilySession;
class QLabel;
class QTimer;
class QToolButton;
class QWidget;

// At entry: while a new person is typed into the entry panel, one line under the boxes names
// the persons of the family he may already be (「登録済みの似た人: 高橋 ハル [A0102]
// （氏名一致（異体字）・生年一致）」), before anything is saved. 「×」 puts it away for the persons
// it named until the boxes are emptied. The family is read into blocks as soon as it is open,
// a part at a time while the window is idle (the rest at once for a check that comes first);
// the blocks follow each change the session announces.
class EntryCheckController : public QObject {
    Q_OBJECT
public:
    EntryCheckController(FamilySession& session, EntryPanel& panel, QObject* parent = nullptr);

private:
    void check();
    void dismiss();
    // Reads the open family into blocks anew, a part each time the window has nothing else to
    // do, so that a big family never holds the window up for long.
    void startReading();
    void readSome();
    // Reads what is left at once, for a check.
    void finishReading();

    FamilySession& session_;
    EntryPanel& panel_;
    std::unique_ptr<duplicates::EntryCheck> check_;
    std::vector<FamilyGraph::PersonId> unread_; // from unreadFrom_ on
    size_t unreadFrom_ = 0;
    QTimer* reading_;
    QSet<FamilyGraph::PersonId> shown_;
    QSet<FamilyGraph::PersonId> dismissed_;
    QWidget* line_;
    QLabel* text_;
    QToolButton* close_;
};
