#pragma once

#include "store/store_error.h"

#include <QByteArray>
#include <QString>
#include <QStringList>
#include <vector>

// Every file and folder an export writes reaches its place here. Each is written beside its
// target under a hidden name, put on disk (its files and the folder itself), and renamed over
// the target only when all of them are complete, so that the user finds either the earlier
// output or the whole new one, never half of it.
//
// The program removes only what it made. A file is replaced by the new one of the same name
// (the user chose that name). A folder is replaced only when this program published it and
// nothing was added to it since: a published folder carries the list of what was put in it.
// Any other folder in the way is never deleted or written into; publishing refuses instead.
//
// Failures throw PublishError; every target is then as it was and no hidden part is left
// behind.
namespace published_output {

// Why an output could not be published: the Japanese message names the path. `reason` is the
// errno of the step that failed, 0 when a folder in the way was not this program's.
class PublishError : public StoreError {
public:
    PublishError(const QString& message, int reason) : StoreError(message), reason_(reason) {}
    int reason() const { return reason_; }

private:
    int reason_;
};

// The list a published folder carries: one line per file, its size and name.
inline const QString kFolderListName = QStringLiteral(".keifuna-output");

// Whether `folder` is one this program published that holds only what it put there.
bool madeByThisProgram(const QString& folder);

// One export's outputs, published together.
class Publication {
public:
    Publication() = default;
    Publication(const Publication&) = delete;
    Publication& operator=(const Publication&) = delete;
    // Removes the parts of a publication that did not complete.
    ~Publication();

    // The hidden path beside `target` into which the caller writes the file (a library that
    // writes its own files); nothing is there yet. The target's folder must exist.
    QString addFile(const QString& target);
    // Writes `bytes` as the file `target`.
    void writeFile(const QString& target, const QByteArray& bytes);

    // Makes the hidden folder that becomes the folder `target`; refuses at once when a folder
    // that this program did not make, or a file, is in the way.
    void addFolder(const QString& target);
    // Writes `bytes` as the file `name` of the folder `target` added before.
    void writeIntoFolder(const QString& target, const QString& name, const QByteArray& bytes);

    // The folder `target` goes away with this publication when this program made it (an
    // earlier export's photos that the new one has none of); any other is left as it is.
    void retireFolder(const QString& target);

    // Puts every part on disk and renames it over its target, the folders before the files.
    // When one cannot be put in place, those already placed are put back.
    void publish();

private:
    struct Part {
        QString target;
        QString hidden;
        bool folder = false;
        QStringList names; // of a folder: the files written into it, in order
        std::vector<qint64> sizes;
        bool placed = false;
        QString earlier; // where what the target held was moved to while this was placed
    };
    Part* partFor(const QString& target);
    void putBack();
    void removeParts();

    std::vector<Part> parts_;
    QStringList retired_;
    bool published_ = false;
};

// Why a file or folder could not be written, for the user, from the system's error number.
QString reasonFor(int error);

} // namespace published_output
