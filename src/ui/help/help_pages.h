#pragma once

#include <QString>
#include <QStringList>

// The text of help page `page` (1 to 23), one entry per line; an empty list for any other
// number. Lines keep their leading and trailing blanks because the pages indent with them.
QStringList helpPageLines(int page);

// The same lines joined with "\n", as the page shows them.
QString helpPageText(int page);
