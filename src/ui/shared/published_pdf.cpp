/*
 * Prints to PDF through a publication: when the printer writes a named PDF, its output goes to a
 * file added for that name. The destructor restores the name, and publish() completes the
 * publication.
 */
#include "ui/shared/published_pdf.h"

#include <QPrinter>

PublishedPdf::PublishedPdf(QPrinter& printer) : printer_(printer) {
    if (printer.outputFormat() != QPrinter::PdfFormat || printer.outputFileName().isEmpty()) {
        return;
    }
    target_ = printer.outputFileName();
    publication_.emplace();
    try {
        printer.setOutputFileName(publication_->addFile(target_));
    } catch (const published_output::PublishError&) {
        // Here the printer still has the user's file name, because setOutputFileName was never
        // reached.
        ready_ = false;
    }
}

PublishedPdf::~PublishedPdf() {
    if (!target_.isEmpty()) {
        printer_.setOutputFileName(target_);
    }
}

bool PublishedPdf::publish() {
    if (!publication_) {
        return true;
    }
    try {
        publication_->publish();
        return true;
    } catch (const published_output::PublishError&) {
        return false;
    }
}
