// Commands given while a question is open in front of the window (a tool can reach the
// toolbar and the menus behind a modal box): none runs, the family stays open, and the
// question's own command goes on when it is answered.
#include "ui/commands/registration_screen.h"
#include "window_harness.h"

#include <QAction>
#include <QSignalSpy>

namespace {

struct UnderQuestion {
    const char* name;
    std::function<void(QWidget& window)> act;
};

void trigger(QWidget& window, const char* action) {
    auto* found = window.findChild<QAction*>(q(action));
    ASSERT_NE(found, nullptr) << action;
    found->trigger();
}

class OpenQuestion : public WindowHarness, public ::testing::WithParamInterface<UnderQuestion> {
protected:
    void SetUp() override {
        openFamily([](FamilyFile& file) {
            insertPerson(file, "A0101", "佐藤", "一郎");
            insertPerson(file, "A0102", "佐藤", "二郎");
        });
    }
};

TEST_P(OpenQuestion, NothingRunsAndTheFamilyStaysUntilItIsAnswered) {
    // Something to take back, so that 元に戻す could run.
    clickNode(0, "A0102");
    prompter.queueAnswer(true);
    pressToolbar("Dele");
    const int rows = window->records()->rowCount();
    QSignalSpy left(window.get(), &MainWindow::returnedToMenu);
    QSignalSpy ended(window.get(), &MainWindow::programEndRequested);

    clickNode(0, "A01");
    prompter.queueAnswer(false); // not below the top person
    bool familyOpenMeanwhile = false;
    prompter.queueAnswer(true, [&] { // but above him, while something else is pressed
        GetParam().act(*window);
        familyOpenMeanwhile = window->records() != nullptr;
    });
    pressToolbar("New");

    EXPECT_TRUE(familyOpenMeanwhile);
    EXPECT_EQ(left.count(), 0);
    EXPECT_EQ(ended.count(), 0);
    ASSERT_NE(window->records(), nullptr);
    EXPECT_TRUE(window->isVisible());
    EXPECT_EQ(window->records()->rowCount(), rows);
    EXPECT_EQ(stored("A0101", "名"), q("一郎"));
    // The question's answer is carried out: the screen for the parent above opens.
    EXPECT_TRUE(screen()->isVisible());
}

INSTANTIATE_TEST_SUITE_P(
    Commands, OpenQuestion,
    ::testing::Values(UnderQuestion{"toolbar_menu_button", [](QWidget& w) { trigger(w, "END"); }},
                      UnderQuestion{"menu_return", [](QWidget& w) { trigger(w, "Menu_END"); }},
                      UnderQuestion{"menu_quit", [](QWidget& w) { trigger(w, "Menu_Quit"); }},
                      UnderQuestion{"toolbar_delete", [](QWidget& w) { trigger(w, "Dele"); }},
                      UnderQuestion{"toolbar_undo", [](QWidget& w) { trigger(w, "Undo"); }},
                      UnderQuestion{"menu_undo", [](QWidget& w) { trigger(w, "Menu_Undo"); }},
                      UnderQuestion{"window_frame", [](QWidget& w) { w.close(); }}),
    [](const auto& info) { return std::string(info.param.name); });

} // namespace
