#include "ui/shared/prompter.h"

#include <QApplication>
#include <QInputDialog>
#include <QMessageBox>
#include <QPointer>
#include <QPushButton>

namespace {
QString captionOrTitle(const QString& caption) {
    return caption.isEmpty() ? QApplication::applicationDisplayName() : caption;
}

// A box waiting for the user shows the ordinary pointer, also when it comes in the middle of
// long work that set the wait cursor.
class OrdinaryPointer {
public:
    OrdinaryPointer() { QApplication::setOverrideCursor(Qt::ArrowCursor); }
    ~OrdinaryPointer() { QApplication::restoreOverrideCursor(); }
    OrdinaryPointer(const OrdinaryPointer&) = delete;
    OrdinaryPointer& operator=(const OrdinaryPointer&) = delete;
};

// Shows `box` until it is answered. The box belongs to its parent window, which may go while
// it is open (the program ends): it is then deleted with the window, never a second time here.
int runBox(QMessageBox* box) {
    const QPointer<QMessageBox> alive(box);
    const int answer = box->exec();
    if (alive.isNull()) {
        return QMessageBox::NoButton;
    }
    delete box;
    return answer;
}

} // namespace

void MessageBoxPrompter::inform(QWidget* parent, const QString& text, const QString& caption) {
    const OrdinaryPointer pointer;
    const OpenBox open(*this);
    runBox(new QMessageBox(QMessageBox::Information, captionOrTitle(caption), text, QMessageBox::Ok,
                           parent));
}

bool MessageBoxPrompter::ask(QWidget* parent, const QString& text, const QString& caption,
                             Default defaultAnswer) {
    const OrdinaryPointer pointer;
    const OpenBox open(*this);
    auto* box = new QMessageBox(QMessageBox::Question, captionOrTitle(caption), text,
                                QMessageBox::Yes | QMessageBox::No, parent);
    box->button(QMessageBox::Yes)->setText(QStringLiteral("はい(&Y)"));
    box->button(QMessageBox::No)->setText(QStringLiteral("いいえ(&N)"));
    box->setDefaultButton(defaultAnswer == Default::No ? QMessageBox::No : QMessageBox::Yes);
    box->setEscapeButton(QMessageBox::No);
    return runBox(box) == QMessageBox::Yes;
}

Prompter::PendingEdits Prompter::askAboutPendingEdits(QWidget* parent, const QString& text,
                                                      const QString& caption) {
    // Only two answers here: the edits are kept unless the user says to drop them.
    return ask(parent, text + QStringLiteral("\r\n変更を捨てますか。"), caption, Default::No)
               ? PendingEdits::Discard
               : PendingEdits::Cancel;
}

Prompter::PendingEdits MessageBoxPrompter::askAboutPendingEdits(QWidget* parent,
                                                                const QString& text,
                                                                const QString& caption) {
    const OrdinaryPointer pointer;
    const OpenBox open(*this);
    auto* box =
        new QMessageBox(QMessageBox::Warning, captionOrTitle(caption), text,
                        QMessageBox::Save | QMessageBox::Discard | QMessageBox::Cancel, parent);
    box->button(QMessageBox::Save)->setText(QStringLiteral("保存(&S)"));
    box->button(QMessageBox::Discard)->setText(QStringLiteral("破棄(&D)"));
    box->button(QMessageBox::Cancel)->setText(QStringLiteral("キャンセル"));
    box->setDefaultButton(QMessageBox::Cancel);
    box->setEscapeButton(QMessageBox::Cancel);
    switch (runBox(box)) {
    case QMessageBox::Save:
        return PendingEdits::Save;
    case QMessageBox::Discard:
        return PendingEdits::Discard;
    default:
        return PendingEdits::Cancel;
    }
}

std::optional<QString> Prompter::askText(QWidget*, const QString&, const QString&, const QString&) {
    return std::nullopt;
}

std::optional<QString> MessageBoxPrompter::askText(QWidget* parent, const QString& text,
                                                   const QString& caption, const QString& initial) {
    const OrdinaryPointer pointer;
    const OpenBox open(*this);
    auto* box = new QInputDialog(parent);
    box->setWindowTitle(captionOrTitle(caption));
    box->setLabelText(text);
    box->setTextValue(initial);
    box->setOkButtonText(QStringLiteral("OK"));
    box->setCancelButtonText(QStringLiteral("キャンセル"));
    // As runBox: the box may go with its window while it is open.
    const QPointer<QInputDialog> alive(box);
    const bool accepted = box->exec() == QDialog::Accepted;
    if (alive.isNull()) {
        return std::nullopt;
    }
    const QString answer = box->textValue();
    delete box;
    return accepted ? std::optional<QString>(answer) : std::nullopt;
}
