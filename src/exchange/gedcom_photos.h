#pragma once

#include <QHash>
#include <QSet>
#include <QString>
#include <QStringList>
#include <optional>
#include <vector>

// The photos a GEDCOM file names (OBJE / FILE), found beside the file the way exports lay
// them out, and copied into the new family's photo folder under names that clash with
// nothing there. A photo that cannot be found keeps its name in the row and is reported.
class GedcomPhotos {
public:
    // `gedcomPath`: the file being read; `photoFolder`: the family's photo folder, which may
    // exist already and hold photos.
    GedcomPhotos(const QString& gedcomPath, const QString& photoFolder);

    // The file name the row gets for the photo the file names as `reference`; the photo is
    // then copied by copyAll(). None when no such file is found.
    std::optional<QString> plan(const QString& reference);
    int plannedCount() const { return static_cast<int>(copies_.size()); }

    // Copies every planned photo; throws StoreError after removing what it copied.
    void copyAll();
    // Removes the photos copyAll() copied, for a family that could not be written after all.
    void removeCopied();

private:
    // Where a reference may point: as written, beside the GEDCOM file, in its "_写真" folder.
    std::optional<QString> locate(const QString& reference) const;
    bool sameContent(const QString& a, const QString& b) const;

    QString gedcomFolder_;
    QString exportPhotoFolder_;
    QString photoFolder_;
    QHash<QString, QString> nameBySource_; // absolute source path → name in the photo folder
    QSet<QString> takenNames_;             // lower case
    struct Copy {
        QString source;
        QString name;
    };
    std::vector<Copy> copies_;
    QStringList copied_;
};
