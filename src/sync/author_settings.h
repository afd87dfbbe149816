#pragma once

#include "sync/change_log.h"

// The author of this installation's changes, kept in the user's settings: the name the user
// gave (empty until then) and an id made the first time it is asked for.
namespace author_settings {

family_sync::Author load();

// Keeps the name the user gave; the installation id stays.
void saveName(const QString& name);

} // namespace author_settings
