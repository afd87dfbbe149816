#include "ui/commands/command_runner.h"

#include "ui/commands/workspace_surface.h"
#include "ui/shared/store_failure.h"

CommandOutcome CommandRunner::run(Records& records, const StepName& step,
                                  const std::function<void()>& command,
                                  const CommandFailure& failure) {
    try {
        runAsStep(records, step, command);
        return CommandOutcome::Done;
    } catch (const StoreError& error) {
        if (failure.beforeTelling) {
            failure.beforeTelling();
        }
        reportStoreFailure(prompter_, surface_.dialogParent(), error, failure.notAppliedNote,
                           failure.caption);
        switch (error.effect()) {
        case StoreError::Effect::NotApplied:
            return CommandOutcome::NotApplied;
        case StoreError::Effect::Applied:
            return CommandOutcome::Applied;
        case StoreError::Effect::Unknown:
            break;
        }
        if (failure.beforeReopening) {
            failure.beforeReopening();
        }
        surface_.reopenFamily();
        return CommandOutcome::Reopened;
    }
}
