#include "ui/commands/toolbar_commands.h"

#include "store/app_state.h"
#include "store/lineage_codes.h"
#include "store/store_error.h"
#include "tree/family_trees.h"
#include "tree/overwrite_save.h"
#include "ui/commands/registration_controller.h"
#include "ui/commands/workspace_surface.h"
#include "ui/shared/prompter.h"

const QString ToolbarCommands::kPendingEditsRefusal =
    QStringLiteral(" データーが変更されています。保存をしてから次の作業をしてください。");

namespace {
constexpr float kShrinkFactor = 0.9F;
} // namespace

ToolbarCommands::ToolbarCommands(AppState& state, UiServices services, FamilyTrees& trees,
                                 WorkspaceSurface& surface, RegistrationController& registration,
                                 QObject* parent)
    : QObject(parent), state_(state), services_(services), trees_(trees), surface_(surface),
      registration_(registration) {}

void ToolbarCommands::dispatch(const QString& key) {
    if (state_.dataChanged == 1) {
        services_.prompter.inform(surface_.dialogParent(), kPendingEditsRefusal);
        return;
    }
    if (key == QStringLiteral("New")) {
        startRegistration();
    } else if (key == QStringLiteral("Size")) {
        resize(true);
    } else if (key == QStringLiteral("Size_min")) {
        resize(false);
    } else if (key == QStringLiteral("END")) {
        returnToMenu();
    } else if (key == QStringLiteral("Help")) {
        surface_.openHelp(2);
    } else if (key == QStringLiteral("sousa")) {
        surface_.openHelp(10);
    } else if (key == QStringLiteral("ViewLarge")) {
        surface_.setListViewStyle(0);
    } else if (key == QStringLiteral("ViewSmall")) {
        surface_.setListViewStyle(1);
    } else if (key == QStringLiteral("ViewList")) {
        surface_.setListViewStyle(2);
    } else if (key == QStringLiteral("ViewDetails")) {
        surface_.setListViewStyle(3);
    } else if (const auto handoff = handoffs_.constFind(key); handoff != handoffs_.constEnd()) {
        handoff.value()();
    }
    // "END1", and keys whose command is not installed, do nothing.
}

void ToolbarCommands::setHandoff(const QString& key, std::function<void()> command) {
    handoffs_.insert(key, std::move(command));
}

void ToolbarCommands::startRegistration() {
    // A code left over from a family opened earlier, or none yet, names no node here.
    const bool nodeChosen = !state_.currentCode.isEmpty() &&
                            trees_.tree(state_.currentTree).contains(state_.currentCode);
    if (state_.currentNodeText.isEmpty() || !nodeChosen) {
        services_.prompter.inform(
            surface_.dialogParent(),
            QStringLiteral(" 新規登録は、ノード位置を指定してからにしてください。"));
        return;
    }
    if (state_.currentCode == lineage::kSubRootKey || state_.currentCode == lineage::kMainRootKey) {
        services_.prompter.inform(
            surface_.dialogParent(),
            QStringLiteral(" このノードには登録できません。別のノードを選択したください。"));
        return;
    }
    if (!services_.prompter.ask(
            surface_.dialogParent(),
            QStringLiteral("[%1] の下に登録しますか。").arg(state_.currentNodeText),
            QStringLiteral("新規登録"))) {
        return;
    }
    registration_.openScreen();
}

void ToolbarCommands::resize(bool fullSize) {
    state_.viewScale = fullSize ? 1.0F : state_.viewScale * kShrinkFactor;
    surface_.applyViewScale(fullSize);
}

void ToolbarCommands::returnToMenu() {
    if (trees_.records() != nullptr) {
        try {
            renumberIds(*trees_.records());
        } catch (const StoreError& error) {
            // The numbers only order the rows for other tools; the family itself is intact.
            services_.prompter.inform(surface_.dialogParent(),
                                      error.message() +
                                          QStringLiteral("\r\n整理用の番号(ID)は前のままです。"));
        }
    }
    surface_.returnToMenu();
}
