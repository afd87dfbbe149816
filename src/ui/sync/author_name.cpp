/*
 * Asks for the author name and saves it through author_settings; both entry points go through
 * askName, which trims what was typed. ensure asks only when the current name is empty and
 * explains a refusal. change offers the current name and saves only a non-blank answer.
 */
#include "ui/sync/author_name.h"

#include "sync/author_settings.h"
#include "sync/change_log.h"
#include "ui/shared/prompter.h"

namespace author_name {

namespace {

const QString kCaption = QStringLiteral("変更の作成者名");
const QString kQuestion =
    QStringLiteral("書き出す変更に付けるあなたの名前を入力してください。\r\n"
                   "ほかの写しを持つ方が、だれの変更かを見分けるのに使います。");

// The name typed, trimmed; none when the user cancelled or typed nothing.
std::optional<QString> askName(Prompter& prompter, QWidget* parent, const QString& initial) {
    const std::optional<QString> typed = prompter.askText(parent, kQuestion, kCaption, initial);
    // Input made only of whitespace counts as no answer, so a name of spaces is never saved.
    if (!typed || typed->trimmed().isEmpty()) {
        return std::nullopt;
    }
    return typed->trimmed();
}

} // namespace

bool ensure(Prompter& prompter, QWidget* parent) {
    if (!family_sync::Author::current().name.isEmpty()) {
        return true;
    }
    const std::optional<QString> name = askName(prompter, parent, {});
    // Cancelling or typing nothing returns false, and the message points to the menu entry for
    // later.
    if (!name) {
        prompter.inform(parent,
                        QStringLiteral("名前が決まっていないため、中止しました。名前は「ファイル」"
                                       "メニューの「変更の作成者名…」でも入力できます。"),
                        kCaption);
        return false;
    }
    author_settings::saveName(*name);
    return true;
}

void change(Prompter& prompter, QWidget* parent) {
    if (const std::optional<QString> name =
            askName(prompter, parent, family_sync::Author::current().name)) {
        author_settings::saveName(*name);
    }
}

} // namespace author_name
