/*
 * Later requests return early until the queued zero-delay call clears pending_ and runs.
 */
#include "ui/shared/coalesced_call.h"

#include <QTimer>

void CoalescedCall::request() {
    if (pending_) {
        return;
    }
    pending_ = true;
    QTimer::singleShot(0, owner_, [this] {
        pending_ = false;
        call_();
    });
}
