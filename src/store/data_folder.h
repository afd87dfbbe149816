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
// none when there is no such entry.
std::optional<QString> resolveIgnoringCase(const QString& folder, const QString& name);

// Names of the files of `folder` ending in ".mdb" (any case), sorted.
QStringList familyFiles(const QString& folder);

// Creates the data folder and writes the template family file when either is missing.
// Throws StoreError.
void ensureTemplate(const QString& dataFolder);

// Why a new family name cannot be used, or none when it can: empty names, path separators,
// "..", control characters, a leading dot, characters a file name cannot hold, over-long names.
std::optional<QString> newFamilyNameProblem(const QString& name);

// Creates the photo folder and copies the template to <name>.mdb, refusing to touch a family
// that exists (in any letter case). Nothing is left behind on failure. Throws StoreError.
void createFamily(const QString& dataFolder, const QString& name);

// Deletes the family file and its photo folder with everything in it. Throws StoreError
// naming what could not be deleted.
void deleteFamily(const QString& dataFolder, const QString& familyFileName);

} // namespace data_folder
