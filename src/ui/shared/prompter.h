#pragma once

#include <QString>

class QWidget;

// Every message box of the program goes through this interface so that tests can
// script the answers instead of clicking real boxes.
class Prompter {
public:
    virtual ~Prompter() = default;

    // An OK box for information and refusals.
    virtual void inform(QWidget* parent, const QString& text, const QString& caption = {}) = 0;

    // Which button Enter (and, for No, Escape) answers.
    enum class Default { Yes, No };

    // A Yes/No box; returns true only for Yes. Every question says which answer Enter gives:
    // one whose Yes destroys data defaults to No, so that a hurried Enter keeps the data.
    virtual bool ask(QWidget* parent, const QString& text, const QString& caption,
                     Default defaultAnswer) = 0;

    // Before something that would drop unsaved edits: 保存, 破棄 or キャンセル (Enter and
    // Escape cancel, so a hurried key loses nothing).
    enum class PendingEdits { Save, Discard, Cancel };
    virtual PendingEdits askAboutPendingEdits(QWidget* parent, const QString& text,
                                              const QString& caption);
};

// The real boxes, with Japanese button texts.
class MessageBoxPrompter final : public Prompter {
public:
    void inform(QWidget* parent, const QString& text, const QString& caption = {}) override;
    bool ask(QWidget* parent, const QString& text, const QString& caption,
             Default defaultAnswer) override;
    PendingEdits askAboutPendingEdits(QWidget* parent, const QString& text,
                                      const QString& caption) override;
};
