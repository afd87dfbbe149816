#pragma once

#include <QHash>
#include <QSet>
#include <QString>
#include <QStringList>
#include <optional>
#include <vector>

// The photos a GEDCOM file names (OBJE / FILE), found beside the file the way exports lay
// them out, and copied into the new family's photo folder under names that clash with
// nothing there. A file is read only from inside the GEDCOM file's folder and its subfolders,
// after following links, and only when its content is a picture: a file is untrusted input
// and may name anything the user can read. A photo that cannot be found keeps its name in the
// row; one refused gets no name; both are reported.
class GedcomPhotos {
public:
    // `gedcomPath`: the file being read; `photoFolder`: the family's photo folder, which may
    // exist already and hold photos.
    GedcomPhotos(const QString& gedcomPath, const QString& photoFolder);

    struct Plan {
        std::optional<QString> name; // in the photo folder, copied by copyAll()
        QString refusal; // why a file that is there is not taken; empty when none was found
    };
    // What becomes of the photo the file names as `reference`.
    Plan plan(const QString& reference);
    int plannedCount() const { return static_cast<int>(copies_.size()); }

    // Copies every planned photo; throws StoreError after removing what it copied.
    void copyAll();
    // Removes the photos copyAll() copied, for a family that could not be written after all.
    void removeCopied();

private:
    struct Located {
        QString path;    // the file's canonical path; empty when none is taken
        QString refusal; // why a file there is not taken
    };
    // Where a reference may point: as written, beside the GEDCOM file, in its "_写真" folder.
    Located locate(const QString& reference) const;
    bool sameContent(const QString& a, const QString& b) const;

    QString gedcomFolder_;
    QString canonicalGedcomFolder_;
    QString exportPhotoFolder_;
    QString photoFolder_;
    QHash<QString, QString> nameBySource_; // canonical source path → name in the photo folder
    QSet<QString> takenNames_;             // lower case
    struct Copy {
        QString source;
        QString name;
    };
    std::vector<Copy> copies_;
    QStringList copied_;
};
