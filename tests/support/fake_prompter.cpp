/*
 * Test doubles for message boxes and desktop dialogs. FakePrompter records every text and caption
 * and answers from queues that tests fill beforehand. FakeDesktop answers printer and folder
 * dialogs from its public fields. Each prompt takes the front of its own queue; an empty queue
 * adds a test failure, and the destructor fails for anything left over.
 */
#include "support/fake_prompter.h"

#include <QPrinter>

#include <gtest/gtest.h>

FakePrompter::~FakePrompter() {
    EXPECT_TRUE(answers_.empty()) << answers_.size() << " queued answer(s) never used";
    EXPECT_TRUE(pendingEditsAnswers_.empty())
        << pendingEditsAnswers_.size() << " queued pending-edits answer(s) never used";
    EXPECT_TRUE(texts_.empty()) << texts_.size() << " queued text(s) never used";
}

void FakePrompter::inform(QWidget*, const QString& text, const QString& caption) {
    messages.append(text);
    captions.append(caption);
}

bool FakePrompter::ask(QWidget*, const QString& text, const QString& caption,
                       Default defaultAnswer) {
    messages.append(text);
    captions.append(caption);
    if (defaultAnswer == Default::No) {
        questionsDefaultingToNo.append(text);
    }
    if (answers_.empty()) {
        ADD_FAILURE() << "unexpected question: " << text.toStdString();
        return false;
    }
    const bool answer = answers_.front();
    answers_.pop_front();
    // queueAnswer pushes onto both deques together, so the callback that belongs to this answer is
    // at the front; it is popped even when empty to keep the two queues in step.
    const std::function<void()> whileOpen = std::move(whileOpen_.front());
    whileOpen_.pop_front();
    // The callback runs before the answer is returned, with an OpenBox held for as long as it
    // runs.
    if (whileOpen) {
        const OpenBox open(*this);
        whileOpen();
    }
    return answer;
}

Prompter::PendingEdits FakePrompter::askAboutPendingEdits(QWidget*, const QString& text,
                                                          const QString& caption) {
    messages.append(text);
    captions.append(caption);
    if (pendingEditsAnswers_.empty()) {
        ADD_FAILURE() << "unexpected pending-edits question: " << text.toStdString();
        return PendingEdits::Cancel;
    }
    const PendingEdits answer = pendingEditsAnswers_.front();
    pendingEditsAnswers_.pop_front();
    return answer;
}

std::optional<QString> FakePrompter::askText(QWidget*, const QString& text, const QString& caption,
                                             const QString&) {
    messages.append(text);
    captions.append(caption);
    if (texts_.empty()) {
        ADD_FAILURE() << "unexpected text box: " << text.toStdString();
        return std::nullopt;
    }
    // A queued nullopt stands for a cancelled box and comes back as nullopt; the initial text is
    // ignored.
    const bool typed = texts_.front().has_value();
    const QString answer = texts_.front().value_or(QString());
    texts_.pop_front();
    return typed ? std::optional<QString>(answer) : std::nullopt;
}

bool FakeDesktop::choosePrinter(QPrinter& printer, QWidget* /*parent*/) {
    ++printerDialogs;
    // The file name the printer held is recorded before it is replaced, so tests can check what
    // the dialog proposed.
    proposedPdf = printer.outputFileName();
    if (pdfPath.isEmpty()) {
        return false;
    }
    printer.setOutputFormat(QPrinter::PdfFormat);
    printer.setOutputFileName(pdfPath);
    return true;
}
