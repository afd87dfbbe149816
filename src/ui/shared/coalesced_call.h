#pragma once

#include <QObject>
#include <functional>

// Runs a call once on the next turn of the event loop however often it was asked for before:
// one command changes both trees, and what follows them is built again once, after it.
class CoalescedCall {
public:
    CoalescedCall(QObject* owner, std::function<void()> call)
        : owner_(owner), call_(std::move(call)) {}

    void request();

private:
    QObject* owner_; // the call is dropped when it is gone
    std::function<void()> call_;
    bool pending_ = false;
};
