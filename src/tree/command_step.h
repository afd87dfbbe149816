#pragma once

#include "store/change_history.h"
#include "store/records.h"
#include "store/store_error.h"

#include <QString>
#include <utility>

// The name a command gives its undo step: what it did and to whom ("削除 佐藤 一郎"), and the
// code of that person before the step and after it (for a deletion, the person above).
struct StepName {
    QString label;
    QString focusBefore;
    QString focusAfter;
};

// Runs one command of the user on the family as one step of its history, named `step`.
// A failure reaches the caller as StoreError telling what the file holds: when the rows
// could not be read back after it, what the file holds is unknown, whatever the failing
// write itself reported.
template <typename Command>
auto runAsStep(Records& records, const StepName& step, Command&& command) {
    try {
        const HistoryStep named(records, step.label, step.focusBefore, step.focusAfter);
        return std::forward<Command>(command)();
    } catch (const StoreError& error) {
        if (records.rowsLost() && error.effect() != StoreError::Effect::Unknown) {
            throw StoreError(error.message(), StoreError::Effect::Unknown);
        }
        throw;
    }
}
