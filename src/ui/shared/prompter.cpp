#include "ui/shared/prompter.h"

#include <QApplication>
#include <QMessageBox>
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
} // namespace

void MessageBoxPrompter::inform(QWidget* parent, const QString& text, const QString& caption) {
    const OrdinaryPointer pointer;
    QMessageBox box(QMessageBox::Information, captionOrTitle(caption), text, QMessageBox::Ok,
                    parent);
    box.exec();
}

bool MessageBoxPrompter::ask(QWidget* parent, const QString& text, const QString& caption,
                             Default defaultAnswer) {
    const OrdinaryPointer pointer;
    QMessageBox box(QMessageBox::Question, captionOrTitle(caption), text,
                    QMessageBox::Yes | QMessageBox::No, parent);
    box.button(QMessageBox::Yes)->setText(QStringLiteral("はい(&Y)"));
    box.button(QMessageBox::No)->setText(QStringLiteral("いいえ(&N)"));
    box.setDefaultButton(defaultAnswer == Default::No ? QMessageBox::No : QMessageBox::Yes);
    box.setEscapeButton(QMessageBox::No);
    return box.exec() == QMessageBox::Yes;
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
    QMessageBox box(QMessageBox::Warning, captionOrTitle(caption), text,
                    QMessageBox::Save | QMessageBox::Discard | QMessageBox::Cancel, parent);
    box.button(QMessageBox::Save)->setText(QStringLiteral("保存(&S)"));
    box.button(QMessageBox::Discard)->setText(QStringLiteral("破棄(&D)"));
    box.button(QMessageBox::Cancel)->setText(QStringLiteral("キャンセル"));
    box.setDefaultButton(QMessageBox::Cancel);
    box.setEscapeButton(QMessageBox::Cancel);
    switch (box.exec()) {
    case QMessageBox::Save:
        return PendingEdits::Save;
    case QMessageBox::Discard:
        return PendingEdits::Discard;
    default:
        return PendingEdits::Cancel;
    }
}
