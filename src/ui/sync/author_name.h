#pragma once

class Prompter;
class QWidget;

// The name this installation's changes carry, asked of the user the first time a change
// leaves or a decision is logged, and kept in the settings.
namespace author_name {

// True when a name is there, or the user has just given one; false when he declined.
bool ensure(Prompter& prompter, QWidget* parent);

// Asks for the name again, offering the one kept; an empty answer keeps the old name.
void change(Prompter& prompter, QWidget* parent);

} // namespace author_name
