#pragma once

#include <QtGlobal>
#include <algorithm>
#include <functional>
#include <stdexcept>
#include <utility>

// Tells whoever shows it how far a long piece of work has come: `done` of about `total`
// steps. The work calls it every few hundred rows, so a window can repaint in between.
// The answer false asks the work to stop; work that cannot stop part way without leaving
// something half-done carries on and ignores it.
using ProgressStep = std::function<bool(qint64 done, qint64 total)>;

// Thrown by work that stopped because its ProgressStep asked it to; nothing it did remains.
class WorkCancelled : public std::runtime_error {
public:
    WorkCancelled() : std::runtime_error("work cancelled") {}
};

// The stretch of `whole` from `begin` to `end` thousandths of it, for a piece of work made of
// several loops shown as one bar. Empty when `whole` is.
inline ProgressStep progressPart(const ProgressStep& whole, qint64 begin, qint64 end) {
    if (!whole) {
        return {};
    }
    return [whole, begin, end](qint64 done, qint64 total) {
        const qint64 within =
            total <= 0 ? 0 : std::clamp<qint64>(done, 0, total) * (end - begin) / total;
        return whole(begin + within, 1000);
    };
}

// Calls a ProgressStep every `interval` steps of a loop, and never when there is none.
class ProgressTicker {
public:
    ProgressTicker(ProgressStep step, qint64 total, qint64 interval = 512)
        : step_(std::move(step)), total_(total), interval_(interval) {}

    // Counts one step of the loop, `done` telling how far the work is. False once the
    // ProgressStep has asked the work to stop.
    bool tick(qint64 done) {
        if (!step_ || ++sinceReport_ < interval_) {
            return true;
        }
        sinceReport_ = 0;
        return step_(done, total_);
    }

private:
    ProgressStep step_;
    qint64 total_;
    qint64 interval_;
    qint64 sinceReport_ = 0;
};
