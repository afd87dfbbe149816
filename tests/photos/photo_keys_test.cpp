/*
 * Checks the keyboard on the photo window, the album and the image editor. F1 opens each window's
 * own help page, and Escape backs out one level per press: first the panel in front, then the
 * window itself. Neither key saves anything or raises a message. SetUp points the app state at a
 * temporary folder and writes one 1024×768 picture into the photo folder. The fixture members are
 * built in declaration order, so the prompter and desktop exist before the services, and the
 * services and help window exist before the windows that take them.
 */
#include "support/fake_prompter.h"
#include "support/gui_driver.h"
#include "tree/app_state.h"
#include "ui/help/help_window.h"
#include "ui/photos/album_window.h"
#include "ui/photos/image_editor_window.h"
#include "ui/photos/photo_window.h"
#include "ui/photos/thumbnail_grid.h"

#include <QApplication>
#include <QDir>
#include <QFileSystemModel>
#include <QImage>
#include <QLineEdit>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <QTreeView>
#include <functional>
#include <gtest/gtest.h>

namespace {

// Converts a UTF-8 literal, so the Japanese names and messages in the tests compare correctly.
QString q(const char* text) {
    return QString::fromUtf8(text);
}

// The three photo windows over one photo folder holding one picture large enough to trim.
class PhotoKeys : public ::testing::Test {
protected:
    void SetUp() override {
        // The folders end in a slash because file names are appended to them by plain
        // concatenation.
        state.dataFolder = root.path() + q("/");
        state.photoFolder = root.path() + q("/SATO写真/");
        // Browsing starts in the photo folder, so taro.jpg lands in slot 1 of the grid.
        state.photoBrowseFolder = state.photoFolder;
        state.newImageName = q("佐藤太郎.jpg");
        ASSERT_TRUE(QDir().mkpath(state.photoFolder));
        QImage picture(1024, 768, QImage::Format_RGB32);
        picture.fill(QColor(40, 120, 200));
        ASSERT_TRUE(picture.save(state.photoFolder + q("taro.jpg"), "JPEG"));
    }

    // Keys reach a window through its focused control, as typing does; the window is brought
    // to the front first, because the help window takes it away.
    void press(QWidget* window, QKeySequence keys) {
        window->activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(window));
        QWidget* focus = QApplication::focusWidget();
        // The keys go to the focused control only when it belongs to the target window; otherwise,
        // including when nothing has focus, they go to the window itself.
        QTest::keySequence(focus != nullptr && focus->window() == window ? focus : window, keys);
    }
    void press(QWidget* window, Qt::Key key) { press(window, QKeySequence(key)); }

    void openPhotoWindow() {
        // The person is opened with no current photo.
        photo.openFor(q("佐藤太郎"), QString());
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&photo));
        auto* grid = photo.findChild<ThumbnailGrid*>(q("ThumbnailGrid"));
        // Waits up to 10000 ms, so that slot 1 holds taro.jpg before any test double-clicks it.
        ASSERT_TRUE(QTest::qWaitFor([grid] { return !grid->loading(); }, 10000));
    }
    void openAlbum() {
        album.openAlbum();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&album));
    }
    void openEditor() {
        // The editor is opened straight on taro.jpg, without passing through the photo window's
        // choosing steps.
        photo.editor().open(state.photoFolder + q("taro.jpg"));
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&photo.editor()));
    }
    // Reports whether the named child of the window is visible; the panels and buttons are looked
    // up by object name.
    static bool shown(QWidget* window, const char* name) {
        return window->findChild<QWidget*>(q(name))->isVisible();
    }

    QTemporaryDir root;
    AppState state;
    FakePrompter prompter;
    FakeDesktop desktop;
    // The services hold the prompter and the desktop, so both must be declared above this member.
    UiServices services{prompter, desktop};
    HelpWindow help{services};
    PhotoWindow photo{state, services, help};
    // The album receives a callback that returns null.
    AlbumWindow album{state, services, help, [] { return nullptr; }};
};

// Each case pairs a window's name, how to open it, the widget that takes the key, and the help
// page that F1 must show there.
TEST_F(PhotoKeys, F1OpensTheHelpPageOfEachPhotoWindow) {
    struct Case {
        const char* window;
        std::function<void()> open;
        QWidget* target;
        int page;
    };
    const std::vector<Case> cases = {
        {"Frm_Phot_in", [this] { openPhotoWindow(); }, &photo, 7},
        {"Frm_Alubum", [this] { openAlbum(); }, &album, 9},
        {"Form_picture_Cut", [this] { openEditor(); }, &photo.editor(), 11},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.window);
        // Opening help at page 1 and hiding it before each case means the page checked afterwards
        // can only have come from the key.
        help.openAtPage(1);
        help.hide();
        c.open();
        // HelpContents is the platform's help key sequence, which the test name calls F1.
        press(c.target, QKeySequence::HelpContents);
        EXPECT_TRUE(help.isVisible());
        EXPECT_EQ(help.shownPage(), c.page);
        EXPECT_TRUE(c.target->isVisible()); // help comes on top; the window stays
    }
    // Checked once for all three cases: none of the windows raised a message.
    EXPECT_TRUE(prompter.messages.isEmpty());
}

// Escape takes back the panel in front first, then closes the window, each time as the
// back button there would.
TEST_F(PhotoKeys, EscapeInThePhotoWindowLeavesThePanelThenTheWindow) {
    QSignalSpy returned(&photo, &PhotoWindow::controlReturned);
    openPhotoWindow();
    // Double-clicking slot 1 opens the selection panel, Picture3, with the picture's name in
    // Text2.
    QTest::mouseDClick(photo.findChild<QWidget*>(q("Image2_1")), Qt::LeftButton);
    ASSERT_TRUE(shown(&photo, "Picture3"));
    EXPECT_EQ(photo.findChild<QLineEdit*>(q("Text2"))->text(), q("taro.jpg"));

    press(&photo, Qt::Key_Escape);
    EXPECT_FALSE(shown(&photo, "Picture3"));
    EXPECT_TRUE(photo.isVisible());
    // With the panel gone, the window's back button is visible again, and the next Escape acts as
    // that button.
    EXPECT_TRUE(shown(&photo, "Command3_1"));
    EXPECT_EQ(returned.count(), 0);

    press(&photo, Qt::Key_Escape);
    EXPECT_FALSE(photo.isVisible());
    EXPECT_EQ(returned.count(), 1);
    EXPECT_TRUE(prompter.messages.isEmpty());
}

// While the editor works on the picture the photo window has no back button to press.
TEST_F(PhotoKeys, EscapeInThePhotoWindowWaitsWhileTheEditorHasThePicture) {
    // A second folder holds other.jpg, so choosing it leads to the editing question rather than to
    // a direct registration.
    const QString camera = root.path() + q("/camera/");
    ASSERT_TRUE(QDir().mkpath(camera));
    QImage picture(640, 480, QImage::Format_RGB32);
    picture.fill(Qt::green);
    ASSERT_TRUE(picture.save(camera + q("other.jpg"), "JPEG"));
    QSignalSpy returned(&photo, &PhotoWindow::controlReturned);
    openPhotoWindow();
    auto* folders = photo.findChild<QTreeView*>(q("Dir1"));
    auto* model = qobject_cast<QFileSystemModel*>(folders->model());
    folders->setCurrentIndex(model->index(QDir::cleanPath(camera)));
    auto* grid = photo.findChild<ThumbnailGrid*>(q("ThumbnailGrid"));
    ASSERT_TRUE(QTest::qWaitFor([grid] { return !grid->loading(); }, 10000));
    // Confirms that the browsed folder is listed before slot 1 is used.
    ASSERT_EQ(grid->nameAt(1), q("other.jpg"));
    QTest::mouseDClick(photo.findChild<QWidget*>(q("Image2_1")), Qt::LeftButton);
    gui::clickButton(&photo, q("Command3_0"));
    prompter.queueAnswer(true); // edit it
    gui::clickButton(&photo, q("Command4_0"));
    ASSERT_TRUE(photo.editor().isVisible());

    // While the editor holds the picture, Escape in the photo window does nothing: both windows
    // stay and control is not returned.
    press(&photo, Qt::Key_Escape);
    EXPECT_TRUE(photo.isVisible());
    EXPECT_TRUE(photo.editor().isVisible());
    EXPECT_EQ(returned.count(), 0);

    press(&photo.editor(), Qt::Key_Escape);
    EXPECT_FALSE(photo.editor().isVisible());
    EXPECT_EQ(returned.count(), 0);           // back to choosing in the photo window
    EXPECT_TRUE(shown(&photo, "Command3_1")); // now Escape leaves the window
    // Leaving the editor wrote nothing into the photo folder.
    EXPECT_EQ(QDir(state.photoFolder).entryList(QDir::Files), QStringList{q("taro.jpg")});
    press(&photo, Qt::Key_Escape);
    EXPECT_FALSE(photo.isVisible());
    EXPECT_EQ(returned.count(), 1);
}

// In the album, double-clicking slot 1 opens the Picture3 panel; the first Escape closes only that
// panel, and the second closes the album and emits closed once.
TEST_F(PhotoKeys, EscapeInTheAlbumClosesTheSearchPanelThenTheAlbum) {
    QSignalSpy closed(&album, &AlbumWindow::closed);
    openAlbum();
    QTest::mouseDClick(album.findChild<QWidget*>(q("Image2_1")), Qt::LeftButton);
    ASSERT_TRUE(shown(&album, "Picture3"));

    press(&album, Qt::Key_Escape);
    EXPECT_FALSE(shown(&album, "Picture3"));
    EXPECT_TRUE(album.isVisible());
    EXPECT_EQ(closed.count(), 0);

    press(&album, Qt::Key_Escape);
    EXPECT_FALSE(album.isVisible());
    EXPECT_EQ(closed.count(), 1);
    EXPECT_TRUE(prompter.messages.isEmpty());
}

TEST_F(PhotoKeys, EscapeInTheEditorGoesBackToEditingThenClosesItWithoutSaving) {
    ImageEditorWindow& editor = photo.editor();
    QSignalSpy saved(&editor, &ImageEditorWindow::photoSaved);
    QSignalSpy closed(&editor, &ImageEditorWindow::closed);
    openEditor();
    // Command1 opens the editor's Picture6 panel, the level the first Escape has to close.
    gui::clickButton(&editor, q("Command1"));
    ASSERT_TRUE(shown(&editor, "Picture6"));

    press(&editor, Qt::Key_Escape);
    EXPECT_FALSE(shown(&editor, "Picture6"));
    EXPECT_TRUE(editor.isVisible());
    EXPECT_EQ(closed.count(), 0);

    press(&editor, Qt::Key_Escape);
    EXPECT_FALSE(editor.isVisible());
    EXPECT_EQ(closed.count(), 1);
    EXPECT_EQ(saved.count(), 0);
    // Closing without saving leaves only the original picture in the folder.
    EXPECT_EQ(QDir(state.photoFolder).entryList(QDir::Files), QStringList{q("taro.jpg")});
    EXPECT_TRUE(prompter.messages.isEmpty());
}

} // namespace
