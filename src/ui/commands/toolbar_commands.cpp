#include "ui/commands/toolbar_commands.h"

#include "store/lineage_codes.h"
#include "tree/app_state.h"
#include "tree/family_trees.h"
#include "tree/parent_registration.h"
#include "ui/commands/main_toolbar.h"
#include "ui/commands/workspace_surface.h"
#include "ui/shared/prompter.h"

const QString ToolbarCommands::kPendingEditsRefusal =
    QStringLiteral(" データーが変更されています。保存をしてから次の作業をしてください。");

namespace {
constexpr float kShrinkFactor = 0.9F;
} // namespace

ToolbarCommands::ToolbarCommands(AppState& state, UiServices services, FamilyTrees& trees,
                                 WorkspaceSurface& surface, QObject* parent)
    : QObject(parent), state_(state), services_(services), trees_(trees), surface_(surface) {}

template <typename Command> auto ToolbarCommands::guarded(Command command) {
    return [this, command] {
        if (!refusedWhileEditing()) {
            command();
        }
    };
}

void ToolbarCommands::attach(MainToolBar& toolbar) {
    connect(&toolbar, &MainToolBar::newRequested, this, guarded([this] { startRegistration(); }));
    connect(&toolbar, &MainToolBar::deleteRequested, this,
            guarded([this] { Q_EMIT deletionRequested(); }));
    connect(&toolbar, &MainToolBar::printRequested, this,
            guarded([this] { Q_EMIT printRequested(); }));
    connect(&toolbar, &MainToolBar::familyCheckRequested, this,
            guarded([this] { Q_EMIT familyCheckRequested(); }));
    connect(&toolbar, &MainToolBar::searchRequested, this,
            guarded([this] { Q_EMIT searchRequested(); }));
    connect(&toolbar, &MainToolBar::fullSizeRequested, this, guarded([this] { resize(true); }));
    connect(&toolbar, &MainToolBar::shrinkRequested, this, guarded([this] { resize(false); }));
    connect(&toolbar, &MainToolBar::excelRequested, this,
            guarded([this] { Q_EMIT exportRequested(); }));
    // "END1" has no command, but is refused like every other button while edits wait.
    connect(&toolbar, &MainToolBar::idleButtonClicked, this, guarded([] {}));
    // The window renumbers the IDs itself as it closes the file.
    connect(&toolbar, &MainToolBar::menuRequested, this,
            guarded([this] { surface_.returnToMenu(); }));
    connect(&toolbar, &MainToolBar::operationHelpRequested, this,
            guarded([this] { surface_.openHelp(10); }));
    connect(&toolbar, &MainToolBar::helpRequested, this, guarded([this] { surface_.openHelp(2); }));
    connect(&toolbar, &MainToolBar::listViewStyleRequested, this, [this](int style) {
        if (!refusedWhileEditing()) {
            surface_.setListViewStyle(style);
        }
    });
}

bool ToolbarCommands::refusedWhileEditing() {
    // A question is open in front: what it goes on with when answered must still be there.
    if (services_.prompter.boxOpen()) {
        return true;
    }
    if (!trees_.editsPending()) {
        return false;
    }
    services_.prompter.inform(surface_.dialogParent(), kPendingEditsRefusal);
    return true;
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
            QStringLiteral("新規登録"), Prompter::Default::No)) {
        // The top person can also take a parent above, the family growing upward.
        if (state_.currentTree == kMainTree && parent_registration::isTopCode(state_.currentCode) &&
            services_.prompter.ask(surface_.dialogParent(),
                                   QStringLiteral("[%1] の上に親を登録しますか。\r\n"
                                                  "[%1] はその親の子になります。")
                                       .arg(state_.currentNodeText),
                                   QStringLiteral("新規登録"), Prompter::Default::No)) {
            Q_EMIT parentRegistrationRequested();
        }
        return;
    }
    Q_EMIT registrationRequested();
}

void ToolbarCommands::resize(bool fullSize) {
    // Larger than the screen fits, one shrink is back at the layout the window started with;
    // from there on each press takes a tenth off.
    const float shrunk = state_.viewScale * kShrinkFactor;
    state_.viewScale = fullSize                                                   ? 1.0F
                       : state_.viewScale > fittedScale_ && shrunk > fittedScale_ ? fittedScale_
                                                                                  : shrunk;
    surface_.applyViewScale(fullSize);
}
