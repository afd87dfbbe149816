/*
 * Message helpers shared by commands. refusedWhileEditing checks pending table edits and then an
 * open panel, and reports the first that applies. tellChangeLogMissing puts a fixed sentence
 * before the given consequence.
 */
#include "ui/commands/command_refusal.h"

#include "tree/family_trees.h"
#include "ui/commands/toolbar_commands.h"
#include "ui/commands/workspace_surface.h"
#include "ui/shared/prompter.h"

bool refusedWhileEditing(WorkspaceSurface& surface, const FamilyTrees& trees, Prompter& prompter,
                         QWidget* parent, const QString& caption) {
    // Pending edits are checked first, so when both conditions hold the user hears only about the
    // edits.
    if (trees.editsPending()) {
        prompter.inform(parent, ToolbarCommands::kPendingEditsRefusal, caption);
        return true;
    }
    // The panel check runs only when no table edits are pending.
    if (panelOpenOverTrees(surface)) {
        prompter.inform(parent,
                        QStringLiteral("開いている入力画面を閉じてから、もう一度行ってください。"),
                        caption);
        return true;
    }
    return false;
}

void tellChangeLogMissing(Prompter& prompter, QWidget* parent, const QString& consequence,
                          const QString& caption) {
    prompter.inform(
        parent,
        QStringLiteral("この家系図ファイルは古い形式のままで、変更の記録がありません。") +
            consequence,
        caption);
}
