#pragma once

#include <QString>
#include <QStringList>
#include <optional>

// The data folder "DataBase" and the family files and photo folders in it. Names are
// matched ignoring letter case, as a user who types SATO for sato.mdb expects.
namespace data_folder {

inline const QString kFolderName = QStringLiteral("DataBase");
inline const QString kTemplateFileName = QStringLiteral("新規ファイル.MDB");
inline const QString kPhotoFolderSuffix = QStringLiteral("写真");
inline const QString kFamilyExtension = QStringLiteral(".mdb");
inline constexpr int kMaxFamilyNameLength = 100;

// The folder with a trailing "/" added when missing.
QString withSeparator(const QString& folder);

// The name of the entry of `folder` that equals `name` ignoring case (the exact name first);
// none when there is no such entry, or when `name` is not a plain entry name (a path).
std::optional<QString> resolveIgnoringCase(const QString& folder, const QString& name);

// Names of the files of `folder` ending in ".mdb" (any case), sorted, each under its real name.
QStringList familyFiles(const QString& folder);

// The real name of the family file to open or delete. The menu holds the chosen name upper-cased
// (`familyFileName`) and the listed name beside it (`familyFileOnDisk`); the listed name is
// used whenever it belongs to the chosen one, so that of sato.mdb and SATO.mdb the one the user
// picked is used. Without it the name is resolved ignoring case.
QString realFamilyFileName(const QString& dataFolder, const QString& familyFileName,
                           const QString& familyFileOnDisk);

// The name of the photo folder of the family file `familyFile` (its real name): the folder
// named exactly after it, else one equal to that ignoring case unless it is named exactly
// after another family file; none when there is no such folder.
std::optional<QString> photoFolderOf(const QString& dataFolder, const QString& familyFile);

// The photo folder of the open family as a path ending in "/", found ignoring case as the
// family file is. `familyFileOnDisk` (may be empty) picks the right folder when two families
// differ only in letter case. With no folder on disk: `photoFolderName` in the data folder.
QString photoFolderPath(const QString& dataFolder, const QString& photoFolderName,
                        const QString& familyFileOnDisk = {});

// Creates the data folder and writes the template family file when either is missing.
// Throws StoreError.
void ensureTemplate(const QString& dataFolder);

// Why a new family name cannot be used, or none when it can: empty names, path separators,
// "..", control characters, a leading dot, characters a file name cannot hold, over-long names.
std::optional<QString> newFamilyNameProblem(const QString& name);

// Why the template cannot serve as the source of a new family (a message naming the file and
// the reason), or none when it can. Never changes the template.
std::optional<QString> templateProblem(const QString& dataFolder);

// The name under which replaceTemplate would keep the present template.
QString templateAsideName(const QString& dataFolder);

// Renames the present template (if any) to templateAsideName and writes a fresh one; returns
// the name the old one is kept under (empty when there was none). On failure the old one is
// put back. Throws StoreError.
QString replaceTemplate(const QString& dataFolder);

// Creates the photo folder and copies the template to <name>.mdb, refusing to touch a family
// that exists (in any letter case) and to copy a template that templateProblem refuses.
// Nothing is left behind on failure. Throws StoreError.
void createFamily(const QString& dataFolder, const QString& name);

// Deletes exactly the family file `familyFile` (its real name), the copies kept of it before
// its format was updated and its photo folder (photoFolderOf) with everything in it. Throws
// StoreError naming what could not be deleted.
void deleteFamily(const QString& dataFolder, const QString& familyFile);

} // namespace data_folder
