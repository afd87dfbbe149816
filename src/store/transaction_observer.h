#pragma once

#include <QtGlobal>

// Hears the transactions committed through the shared cursor; the undo history is one. The
// cursor knows nothing more of whoever listens.
class TransactionObserver {
public:
    enum class Ending { Committed, RolledBack, Unknown };

    virtual void transactionStarted() = 0;
    // The transaction is about to be committed: whatever the observer writes now is part of
    // it. A StoreError thrown here keeps the transaction from being committed.
    virtual void transactionCommitting() = 0;
    virtual void transactionEnded(Ending ending) = 0;
    // The cursor's next write updates one person row in place and changes no column outside
    // `columns` (one bit per Column); 0 after it, and whenever that is not known. An observer
    // may leave the other columns unread.
    virtual void rowUpdating(quint64 columns) { static_cast<void>(columns); }
    // The cursor is closing: nothing more will be heard.
    virtual void recordsClosed() = 0;

protected:
    ~TransactionObserver() = default;
};
