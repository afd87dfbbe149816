#pragma once

#include <QString>
#include <optional>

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

    // A line of text the user types, offered `initial`; none for キャンセル, which is also
    // all a prompter without a text box answers.
    virtual std::optional<QString> askText(QWidget* parent, const QString& text,
                                           const QString& caption, const QString& initial);

    // Whether a box waits for the user's answer now. The window behind it is blocked for the
    // mouse and the keys, but not for every tool (an accessibility tool can still press its
    // buttons): its commands check this and do nothing meanwhile, so that no command runs,
    // and no family is left, under a question that goes on with it when answered.
    bool boxOpen() const { return openBoxes_ > 0; }

protected:
    // Counts a box as open for as long as it lives.
    class OpenBox {
    public:
        explicit OpenBox(Prompter& prompter) : prompter_(prompter) { ++prompter_.openBoxes_; }
        ~OpenBox() { --prompter_.openBoxes_; }
        OpenBox(const OpenBox&) = delete;
        OpenBox& operator=(const OpenBox&) = delete;

    private:
        Prompter& prompter_;
    };

private:
    int openBoxes_ = 0;
};

// The real boxes, with Japanese button texts.
class MessageBoxPrompter final : public Prompter {
public:
    void inform(QWidget* parent, const QString& text, const QString& caption = {}) override;
    bool ask(QWidget* parent, const QString& text, const QString& caption,
             Default defaultAnswer) override;
    PendingEdits askAboutPendingEdits(QWidget* parent, const QString& text,
                                      const QString& caption) override;
    std::optional<QString> askText(QWidget* parent, const QString& text, const QString& caption,
                                   const QString& initial) override;
};
