#pragma once

#include "ui/shared/desktop.h"
#include "ui/shared/prompter.h"

#include <QList>
#include <QStringList>
#include <deque>
#include <functional>

// Scripted message boxes: records every text shown and answers questions from a queue.
// A question with nothing queued fails the test; so does an answer left unused at the end.
class FakePrompter final : public Prompter {
public:
    ~FakePrompter() override;

    void inform(QWidget* parent, const QString& text, const QString& caption = {}) override;
    bool ask(QWidget* parent, const QString& text, const QString& caption,
             Default defaultAnswer) override;

    PendingEdits askAboutPendingEdits(QWidget* parent, const QString& text,
                                      const QString& caption) override;

    // `whileOpen` runs while the question waits for this answer, as a user (or a tool) acts on
    // the window behind an open box.
    void queueAnswer(bool yes, std::function<void()> whileOpen = {}) {
        answers_.push_back(yes);
        whileOpen_.push_back(std::move(whileOpen));
    }
    void queuePendingEditsAnswer(PendingEdits answer) { pendingEditsAnswers_.push_back(answer); }
    // The text typed into the next text box; none answers キャンセル.
    void queueText(std::optional<QString> text) { texts_.push_back(std::move(text)); }

    std::optional<QString> askText(QWidget* parent, const QString& text, const QString& caption,
                                   const QString& initial) override;

    QStringList messages; // every text, informs and questions, in order
    QStringList captions;
    // For every question, in order: the text of those that default to No.
    QStringList questionsDefaultingToNo;

private:
    std::deque<bool> answers_;
    std::deque<std::function<void()>> whileOpen_;
    std::deque<PendingEdits> pendingEditsAnswers_;
    std::deque<std::optional<QString>> texts_;
};

class FakeDesktop final : public Desktop {
public:
    bool openUrl(const QUrl& url) override {
        opened.append(url);
        return openSucceeds;
    }
    // The printer dialog: with `pdfPath` set the user chooses printing to that PDF file;
    // empty, the user cancels.
    bool choosePrinter(QPrinter& printer, QWidget* parent) override;
    // The folder dialog: answers `chosenFolder` (empty: the user cancels) and records the
    // folder it started at.
    QString chooseFolder(QWidget* /*parent*/, const QString& /*caption*/,
                         const QString& start) override {
        folderDialogStarts.append(start);
        return chosenFolder;
    }

    QList<QUrl> opened;
    bool openSucceeds = true; // false: no application can open the URL
    QString pdfPath;
    int printerDialogs = 0;
    QString proposedPdf; // the file the last printer dialog offered, before the user chose

    QString chosenFolder;
    QStringList folderDialogStarts;
};
