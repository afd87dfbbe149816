#pragma once

#include <QString>

// The 写し of a 戸籍 (a scan, an image or a PDF) is kept in the family's photo folder beside the
// photos, named by its plain file name, so it travels with the family in backups and copies.
namespace koseki {

struct KeptScan {
    QString fileName; // its name in the photo folder
    bool copied;      // false when a file already there is used
};

// Puts the file `source` into `photoFolder` (made when missing) and tells its name there. A
// file of the folder is used as it is; a file equal in content to one the folder holds under
// the same name (in any letter case) is not copied again. Otherwise it is copied under its own
// name, or with " (2)", " (3)" … before the extension when that name is taken: nothing in the
// folder is ever replaced or removed. Throws StoreError with a message naming the file when the
// source is missing or no file, the folder cannot be made, or the copy fails (a failed copy
// leaves nothing behind).
KeptScan keepScan(const QString& source, const QString& photoFolder);

} // namespace koseki
