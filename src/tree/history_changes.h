#pragma once

#include "store/change_history.h"
#include "tree/code_changes.h"

// What an undo or redo did to the persons the windows showed, in the terms every command
// reports: it names every row it wrote, so the views show again only those.
CodeChanges changesOfHistoryStep(const ChangeHistory::Result& result);
