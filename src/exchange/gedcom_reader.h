#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>
#include <QStringView>
#include <stdexcept>
#include <vector>

// Reads a GEDCOM file (5.5.1 and 5.5; 7.0 where it agrees) into a tree of lines, as the file
// says it, before anything is made of it. Continuation lines are joined to the line they
// continue and doubled "@" undoubled; what was odd but readable (long lines, unknown level
// jumps, a missing end) is told in notices, so that an import can list it.
namespace gedcom {

struct Node {
    QString tag;  // upper case: "INDI", "NAME", "_UID"
    QString xref; // without its "@": "I12"; empty when the line has none
    QString value;
    int line = 0; // 1-based line number in the file
    std::vector<Node> children;

    // The first child with the tag; null when there is none.
    const Node* child(QStringView childTag) const;
    // The first child's value; empty when there is none.
    QString childValue(QStringView childTag) const;
    // Whether the value points at a record ("@I12@"), and the record's xref ("I12").
    bool isPointer() const;
    QString pointer() const;
};

struct Document {
    std::vector<Node> records; // the level-0 lines, HEAD and TRLR included
    QString encoding;          // how the bytes were read: "UTF-8", "Shift_JIS", "UTF-16"
    QString version;           // HEAD.GEDC.VERS: "5.5.1"
    QString sourceProgram;     // HEAD.SOUR: "KEIFUNA", "GRAMPS"
    QStringList notices;       // what was read in spite of being odd, one line each
};

// Why a file cannot be read at all, in Japanese for the user.
class ReadError : public std::runtime_error {
public:
    explicit ReadError(const QString& message)
        : std::runtime_error(message.toStdString()), message_(message) {}
    const QString& message() const { return message_; }

private:
    QString message_;
};

// Throws ReadError for bytes that are no GEDCOM file or in a character set it cannot read.
Document read(const QByteArray& bytes);

} // namespace gedcom
