#pragma once

#include <QObject>
#include <functional>

class FamilyTrees;

// Calls `changed`, in `context`'s lifetime, whenever either tree of `trees` is built again,
// gains or loses nodes, or has node texts written: every command, undo and redo does one of
// these, a partial rebuild only the middle two.
void watchTreeChanges(FamilyTrees& trees, QObject* context, const std::function<void()>& changed);
