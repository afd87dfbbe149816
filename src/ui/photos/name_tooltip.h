#pragma once

class QLineEdit;

// File and person names are often longer than the boxes that show them, which show only their
// beginning: such a box keeps its whole text as its tooltip, whenever the text changes.
void keepWholeTextAsToolTip(QLineEdit* box);
