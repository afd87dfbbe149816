// 続柄を調べる opened from the main window: it starts from what the user chose in the trees.
#include "support/dark_palette.h"
#include "support/screenshot.h"
#include "ui/details/person_picker.h"
#include "window_harness.h"

#include <QApplication>
#include <QLabel>
#include <string_view>

namespace {

class RelationshipFlow : public WindowHarness {
protected:
    void SetUp() override {
        openFamily([](FamilyFile& file) {
            insertPerson(file, "A0101", "佐藤", "一郎");
            insertPerson(file, "A010101", "佐藤", "太郎");
            insertPerson(file, "A010102", "佐藤", "次郎");
        });
    }

    QWidget* openRelationships() {
        auto* open = window->findChild<QAction*>(q("Relationship"));
        EXPECT_NE(open, nullptr);
        open->trigger();
        return gui::shownWindow(q("RelationshipWindow"));
    }
    static QString chosen(QWidget* relationships, const char* picker) {
        return relationships->findChild<PersonPicker*>(q(picker))->chosenCode();
    }
    static QString term(QWidget* relationships) {
        return relationships->findChild<QLabel*>(q("relationshipTerm"))->text();
    }
};

TEST_F(RelationshipFlow, OpensOnTheSelectedPersonSeenFromTheBasePerson) {
    struct Case {
        const char* base; // chosen with この人から見た続柄; none: the top person
        const char* selected;
        const char* from;
        const char* to;
    };
    const Case cases[] = {
        {"A010101", "A010102", "A010101", "A010102"}, // 次郎 seen from his brother
        {"A010101", "A010101", "A010101", ""},        // the base alone: the other is to pick
        {nullptr, "A010102", "", "A010102"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.selected);
        if (c.base != nullptr) {
            clickNode(0, c.base);
            window->findChild<QAction*>(q("RelationshipBase"))->trigger();
        }
        clickNode(0, c.selected);
        QWidget* relationships = openRelationships();
        ASSERT_NE(relationships, nullptr);
        EXPECT_EQ(chosen(relationships, "relationshipFrom"), q(c.from));
        EXPECT_EQ(chosen(relationships, "relationshipTo"), q(c.to));
        if (c.base != nullptr && c.base != std::string_view(c.selected)) {
            EXPECT_FALSE(term(relationships).isEmpty()); // answered at once, nothing to pick
            saveScreenshot(relationships, q("relationship_from_base"));
            const QPalette light = QApplication::palette();
            QApplication::setPalette(darkDesktopPalette());
            QApplication::processEvents();
            saveScreenshot(relationships, q("relationship_from_base_dark"));
            QApplication::setPalette(light);
        }
        relationships->close();
        // The next case starts from the top person again: the root names nobody.
        clickNode(0, "G_0");
        window->findChild<QAction*>(q("RelationshipBase"))->trigger();
    }
}

} // namespace
