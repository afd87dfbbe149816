/*
 * Runs one command as a named undo step and turns a StoreError into a CommandOutcome, according to
 * what the error says reached the file.
 */
#include "ui/commands/command_runner.h"

#include "tree/family_session.h"
#include "ui/commands/workspace_surface.h"
#include "ui/shared/prompter.h"
#include "ui/shared/store_failure.h"

CommandOutcome CommandRunner::run(Records& records, const StepName& step,
                                  const std::function<void()>& command,
                                  const CommandFailure& failure) {
    FamilySession& session = surface_.session();
    try {
        // The session announces only after the step has completed, so on success the views are
        // refreshed once for each command.
        runAsStep(records, step, command);
        session.announce();
        return CommandOutcome::Done;
    } catch (const StoreError& error) {
        // Whatever reached the file is announced before the user hears of the failure.
        if (error.effect() != StoreError::Effect::Unknown) {
            session.announce();
        }
        if (failure.beforeTelling) {
            failure.beforeTelling();
        }
        if (error.effect() == StoreError::Effect::Unknown && session.isClosing()) {
            // The family is being let go: there is nothing to read again.
            prompter_.inform(surface_.dialogParent(),
                             error.message() + QStringLiteral("\r\n家系図ファイルに書き込めたかど"
                                                              "うかは確かめられませんでした。"),
                             failure.caption);
            return CommandOutcome::Unknown;
        }
        // For NotApplied and Applied, this report is the end of it. Unknown falls through to
        // reading the family again, after the caller's beforeReopening.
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
        // Reading the family again replaces what the views held; the callers shown here return at
        // once on Reopened.
        surface_.reopenFamily();
        return CommandOutcome::Reopened;
    }
}
