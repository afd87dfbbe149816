#pragma once

#include "tree/command_step.h"

#include <QString>
#include <functional>

class Prompter;
class WorkspaceSurface;

// How a command given in the window ended.
enum class CommandOutcome {
    Done,       // the change is in the file
    NotApplied, // the file is as before; the user was told
    Applied,    // the change reached the file although the disk reported an error; told
    Reopened,   // what the file holds was unknown: the family was opened again
    Unknown,    // what the file holds is unknown, and the family is being closed; told
};

// What the window does around a failure of a command.
struct CommandFailure {
    // Ends the message when nothing changed ("何も削除していません。").
    QString notAppliedNote;
    QString caption = {};
    // Closes a progress dialog before the message shows.
    std::function<void()> beforeTelling = {};
    // Closes what the command had open before the family is read again.
    std::function<void()> beforeReopening = {};
};

// Runs the commands the user gives in the main window: each as one undo step, a failure
// told to the user by what the file holds, and the family opened again when that is not
// known. Whatever reached the file is announced by the family's session, once, before the
// controllers show the result; they only ask, call and show it.
class CommandRunner {
public:
    CommandRunner(Prompter& prompter, WorkspaceSurface& surface)
        : prompter_(prompter), surface_(surface) {}

    CommandOutcome run(Records& records, const StepName& step, const std::function<void()>& command,
                       const CommandFailure& failure);

private:
    Prompter& prompter_;
    WorkspaceSurface& surface_;
};
