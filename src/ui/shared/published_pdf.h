#pragma once

#include "store/published_output.h"

#include <QString>
#include <optional>

class QPrinter;

// Printing to a PDF file writes it as every output of the program is written: into a hidden
// file beside the one the user named, put in its place only once complete
// (store/published_output.h). A printer that prints on paper is left as it is.
class PublishedPdf {
public:
    // Points `printer`, when it prints to a PDF file, at the hidden file.
    explicit PublishedPdf(QPrinter& printer);
    // Points the printer back at the file the user named; a PDF not published is removed.
    ~PublishedPdf();
    PublishedPdf(const PublishedPdf&) = delete;
    PublishedPdf& operator=(const PublishedPdf&) = delete;

    // False when the hidden file cannot be made there (the folder is missing): then nothing is
    // to be printed.
    bool ready() const { return ready_; }
    // Puts the finished PDF in place of the file named; false when it cannot, the earlier file
    // then being as it was.
    bool publish();

private:
    QPrinter& printer_;
    QString target_; // empty when printing on paper
    std::optional<published_output::Publication> publication_;
    bool ready_ = true;
};
