/*
 * Exercises the photo window on its own. It covers paging the thumbnails fifty at a time and
 * registering a picture from the photo folder or from another folder, where the copy is saved as
 * JPEG with its longer side at 120. It also covers handing pictures to the editor, name clashes,
 * refused names, failed copies and saves, clearing, deleting to the trash, unreadable files and
 * dragging the selection panel. Each test calls openWindow, which builds a fresh window, records
 * every photoDelivered in deliveries and counts controlReturned. It then opens the window for a
 * person and waits for the thumbnails. Looping tests reset the window at the end of each case so
 * the next case starts clean.
 */
#include "support/camera_photo.h"
#include "support/fake_prompter.h"
#include "support/gui_driver.h"
#include "support/screenshot.h"
#include "tree/app_state.h"
#include "ui/help/help_window.h"
#include "ui/photos/image_editor_window.h"
#include "ui/photos/image_files.h"
#include "ui/photos/image_geometry.h"
#include "ui/photos/photo_files.h"
#include "ui/photos/photo_window.h"
#include "ui/photos/thumbnail_grid.h"
#include "ui/shared/twips.h"

#include <QDir>
#include <QFile>
#include <QFileSystemModel>
#include <QImageReader>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>
#include <QTreeView>
#include <gtest/gtest.h>
#include <memory>

namespace {

// Converts a UTF-8 literal so the Japanese names and messages compare correctly.
QString q(const char* text) {
    return QString::fromUtf8(text);
}

// Writes a solid-colour picture. With no format given, Qt chooses it from the file suffix; an
// explicit format lets the content differ from the name.
void writePicture(const QString& path, int width, int height, const char* format = nullptr) {
    QImage picture(width, height, QImage::Format_RGB32);
    picture.fill(QColor(40, 120, 200));
    ASSERT_TRUE(picture.save(path, format)) << path.toStdString();
}

// Writes raw bytes, for files whose content is not a valid picture.
void writeBytes(const QString& path, const QByteArray& bytes) {
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(bytes);
}

// An unreadable or missing file reads as an empty array.
QByteArray fileBytes(const QString& path) {
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// The window on its own, with a photo folder and another folder to browse.
class PhotoWindowTest : public ::testing::Test {
protected:
    // Both folders end in a slash because file names are appended to them directly.
    void SetUp() override {
        state.dataFolder = root.path() + q("/");
        state.photoFolder = root.path() + q("/SATO写真/");
        otherFolder = root.path() + q("/camera/");
        ASSERT_TRUE(QDir().mkpath(state.photoFolder));
        ASSERT_TRUE(QDir().mkpath(otherFolder));
    }
    void TearDown() override { window.reset(); }

    // The signals are connected before openFor, so a delivery or return during opening is still
    // counted. The photo folder is listed before the window opens for the person.
    void openWindow(const QString& currentPhoto = {}) {
        window = std::make_unique<PhotoWindow>(state, services, help);
        window->listPhotoFolder();
        QObject::connect(window.get(), &PhotoWindow::photoDelivered,
                         [this](const QString& name, PhotoWindow::Delivery how) {
                             deliveries.append({name, how});
                         });
        QObject::connect(window.get(), &PhotoWindow::controlReturned, [this] { ++returns; });
        window->openFor(q("佐藤太郎"), currentPhoto);
        ASSERT_TRUE(QTest::qWaitForWindowExposed(window.get()));
        waitForThumbnails();
    }
    // A missing child records a non-fatal failure naming it and returns null.
    template <typename T = QWidget> T* find(const QString& name) {
        T* widget = window->findChild<T*>(name);
        EXPECT_NE(widget, nullptr) << name.toStdString();
        return widget;
    }
    void waitForThumbnails() {
        auto* grid = find<ThumbnailGrid>(q("ThumbnailGrid"));
        ASSERT_TRUE(QTest::qWaitFor([grid] { return !grid->loading(); }, 10000));
    }
    // Clicks the folder in the folder list, as the user does.
    void browse(const QString& folder) {
        auto* folders = find<QTreeView>(q("Dir1"));
        auto* model = qobject_cast<QFileSystemModel*>(folders->model());
        // cleanPath drops the trailing slash so the path matches the model's index for the folder.
        folders->setCurrentIndex(model->index(QDir::cleanPath(folder)));
        waitForThumbnails();
    }
    // Slot k's name box is Text1_k; it is empty when no file fills that slot on the current page.
    QString slotName(int k) { return find<QLineEdit>(QStringLiteral("Text1_%1").arg(k))->text(); }
    // A slot can carry a name without a picture when its file could not be decoded.
    bool slotShowsPicture(int k) {
        return find<ThumbnailSlot>(QStringLiteral("Image2_%1").arg(k))->hasPicture();
    }
    void doubleClickSlot(int k) {
        QTest::mouseDClick(find<QWidget>(QStringLiteral("Image2_%1").arg(k)), Qt::LeftButton);
    }
    void rightClickSlot(int k) {
        QTest::mouseClick(find<QWidget>(QStringLiteral("Image2_%1").arg(k)), Qt::RightButton);
    }
    void click(const char* name) { gui::clickButton(window.get(), q(name)); }
    // The box is cleared first and then typed into key by key, as a user would enter a new name.
    void setText(const char* box, const QString& text) {
        auto* edit = find<QLineEdit>(q(box));
        edit->clear();
        gui::type(edit, text);
    }
    bool visible(const char* name) { return find<QWidget>(q(name))->isVisible(); }
    // Lists only files, not folders, in the default name order the equality checks rely on.
    QStringList photoFolderFiles() { return QDir(state.photoFolder).entryList(QDir::Files); }

    QTemporaryDir root;
    QString otherFolder;
    AppState state;
    FakePrompter prompter;
    FakeDesktop desktop;
    UiServices services{prompter, desktop};
    HelpWindow help{services};
    std::unique_ptr<PhotoWindow> window;
    // One entry per photoDelivered: the delivered name and how it was delivered.
    QList<QPair<QString, PhotoWindow::Delivery>> deliveries;
    int returns = 0;
};

using Delivery = PhotoWindow::Delivery;

// With 51 pictures, the next page holds p051.jpg alone and a further press returns to the first
// page. With exactly 50 there is no next page, so the first page comes back. With none, every slot
// stays empty. The previous-page button never leaves the first page.
TEST_F(PhotoWindowTest, PagesOfFiftyWrapForwardAndStopBackward) {
    struct Case {
        int pictures;
        QString firstAfterNext; // slot 1 after 次の画像ページ
        bool slotTwoFilledAfterNext;
    };
    const Case cases[] = {
        {51, q("p051.jpg"), false}, // picture 51 alone
        {50, q("p001.jpg"), true},  // no next page: the first again
        {0, QString(), false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.pictures);
        // Each case starts from an empty photo folder.
        QDir(state.photoFolder).removeRecursively();
        QDir().mkpath(state.photoFolder);
        for (int i = 1; i <= c.pictures; ++i) {
            // Names are padded to three digits, for example 7 gives p007.jpg, so name order
            // matches number order.
            writePicture(state.photoFolder +
                             QStringLiteral("p%1.jpg").arg(i, 3, 10, QLatin1Char('0')),
                         4, 4);
        }
        // The text file shares the folder but is not counted in the list.
        writeBytes(state.photoFolder + q("notes.txt"), "not listed");
        openWindow();
        EXPECT_EQ(slotName(1), c.pictures > 0 ? q("p001.jpg") : QString());
        EXPECT_EQ(find<QListWidget>(q("File1"))->count(), c.pictures);
        click("Command1");
        waitForThumbnails();
        EXPECT_EQ(slotName(1), c.firstAfterNext);
        EXPECT_EQ(!slotName(2).isEmpty(), c.slotTwoFilledAfterNext);
        // Slot 50 can hold a name only in the 50-picture case.
        EXPECT_TRUE(slotName(50).isEmpty() || c.pictures == 50);
        if (c.pictures == 51) {
            EXPECT_TRUE(slotShowsPicture(1));
            EXPECT_FALSE(slotShowsPicture(2));
            click("Command1"); // past the last page: back to the first
            waitForThumbnails();
            EXPECT_EQ(slotName(1), q("p001.jpg"));
        }
        click("Command2"); // on the first page: stays there
        waitForThumbnails();
        EXPECT_EQ(slotName(1), c.pictures > 0 ? q("p001.jpg") : QString());
        if (c.pictures == 50) {
            EXPECT_TRUE(slotShowsPicture(50));
            saveScreenshot(window.get(), q("photo_window_page"));
        }
        window.reset();
    }
}

// A picture already in the photo folder is delivered under its listed name with FromPhotoFolder,
// even after Text2 has been edited. Nothing is copied, the window hides, and control returns once.
TEST_F(PhotoWindowTest, PictureOfThePhotoFolderIsRegisteredUnderItsListedName) {
    writePicture(state.photoFolder + q("Face.jpg"), 30, 40);
    openWindow();
    doubleClickSlot(1);
    ASSERT_TRUE(visible("Picture3"));
    EXPECT_FALSE(visible("Command3_1"));
    EXPECT_EQ(find<QLineEdit>(q("Text2"))->text(), q("Face.jpg"));
    EXPECT_EQ(find<QLineEdit>(q("Text5"))->text(), q("佐藤太郎"));
    saveScreenshot(window.get(), q("photo_window_selected"));
    setText("Text2", q("other.jpg")); // an edited name is not used here
    click("Command3_0");
    ASSERT_EQ(deliveries.size(), 1);
    EXPECT_EQ(deliveries[0], qMakePair(q("Face.jpg"), Delivery::FromPhotoFolder));
    EXPECT_EQ(photoFolderFiles(), QStringList{q("Face.jpg")}); // nothing copied
    EXPECT_TRUE(prompter.messages.isEmpty());
    EXPECT_FALSE(window->isVisible());
    EXPECT_EQ(returns, 1);
}

// Pictures from another folder are copied into the photo folder as JPEG, with the longer side set
// to 120. Cases: 60×30 is enlarged to 120×60 and its .bmp name becomes .jpg; 480×600 scales by
// 120/600 = 0.2 to 96×120; a bitmap named .jpg keeps its name but is rewritten as JPEG at 200×100
// → 120×60. Before the question, the decision area shows the current photo, the source name and a
// proposed name built from the person's name.
TEST_F(PhotoWindowTest, PictureOfAnotherFolderIsSavedAsJpegWithALongerSideOf120) {
    struct Case {
        const char* source;
        const char* format;
        QSize size;
        const char* saved;
        QSize savedSize;
    };
    const Case cases[] = {
        {"wide.bmp", "BMP", {60, 30}, "wide.jpg", {120, 60}}, // enlarged; bmp name becomes jpg
        {"tall.jpg", "JPG", {480, 600}, "tall.jpg", {96, 120}},
        {"bitmap-inside.jpg", "BMP", {200, 100}, "bitmap-inside.jpg", {120, 60}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.source);
        deliveries.clear();
        writePicture(otherFolder + q(c.source), c.size.width(), c.size.height(), c.format);
        openWindow(q("old.jpg"));
        browse(otherFolder);
        doubleClickSlot(1);
        click("Command3_0");
        // The decision area is open; the registered picture shown is the person's present one.
        EXPECT_TRUE(visible("Command4_0"));
        EXPECT_FALSE(visible("Picture4"));
        EXPECT_EQ(find<QLineEdit>(q("Text9_0"))->text(), q("old.jpg"));
        EXPECT_EQ(find<QLineEdit>(q("Text9_1"))->text(), q(c.source));
        EXPECT_EQ(find<QLineEdit>(q("Text9_2"))->text(), q("佐藤太郎.jpg"));
        prompter.queueAnswer(false); // no editing: the scaled copy
        click("Command4_0");
        // The caption ends in a space, and the comparison is exact.
        EXPECT_EQ(prompter.captions.last(), q("画像加工の確認 "));
        ASSERT_EQ(deliveries.size(), 1);
        EXPECT_EQ(deliveries[0], qMakePair(q(c.saved), Delivery::Scaled));
        QImageReader reader(state.photoFolder + q(c.saved));
        // The format is read from the content, so the .jpg suffix alone cannot make the check
        // pass.
        reader.setDecideFormatFromContent(true);
        EXPECT_EQ(reader.format(), QByteArray("jpeg"));
        EXPECT_EQ(reader.size(), c.savedSize);
        EXPECT_TRUE(QFile::exists(otherFolder + q(c.source))); // the source stays
        EXPECT_FALSE(window->isVisible());
        // Removing the source keeps each case's folder down to its own picture, so that picture is
        // the one in slot 1.
        QFile::remove(otherFolder + q(c.source));
        window.reset();
    }
}

// Choosing to edit records the selected name in the state, opens the editor in front and hides the
// photo window's panels and buttons. Nothing is delivered. Closing the editor brings the back and
// clear buttons back, and control returns only when the photo window itself closes.
TEST_F(PhotoWindowTest, EditingHandsThePictureToTheEditorAndWaitsForIt) {
    writePicture(otherFolder + q("snap.jpg"), 64, 48);
    openWindow();
    browse(otherFolder);
    doubleClickSlot(1);
    click("Command3_0");
    prompter.queueAnswer(true);
    click("Command4_0");
    ImageEditorWindow& editor = window->editor();
    EXPECT_TRUE(editor.isVisible());
    EXPECT_EQ(state.newImageName, q("snap.jpg"));
    EXPECT_TRUE(window->isVisible()); // behind the editor
    EXPECT_FALSE(visible("Picture3"));
    EXPECT_FALSE(visible("Command3_1"));
    EXPECT_FALSE(visible("Command3_2"));
    EXPECT_TRUE(deliveries.isEmpty()); // the editor delivers what it saves
    EXPECT_EQ(returns, 0);
    editor.close();
    EXPECT_TRUE(visible("Command3_1"));
    EXPECT_TRUE(visible("Command3_2"));
    EXPECT_EQ(returns, 0); // the window goes on choosing; control returns when it closes
    click("Command3_1");
    EXPECT_EQ(returns, 1);
}

// Two editor routes both overwrite SNAP.JPG, which already holds the selected name in other
// letters. The save is delivered as snap.jpg with Edited, and both windows close with one return.
// Saving the original keeps 600×450; the trimming route asks for the name and saves 120×91.
TEST_F(PhotoWindowTest, EachEditorSaveReplacesTheFileOfThatNameAndClosesThePhotoWindow) {
    struct Case {
        const char* route;
        QStringList buttons;
        bool asksForTheName;
        QSize savedSize;
    };
    const Case cases[] = {
        {"元画像のまま保存", {q("Command4")}, false, {600, 450}},
        {"トリミング、保　存", {q("Command1"), q("Command6_0")}, true, {120, 91}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.route);
        deliveries.clear();
        returns = 0;
        // Removes the previous case's saved file so each case starts from the 20×20 clash file.
        QFile::remove(state.photoFolder + q("SNAP.JPG"));
        // The photo folder holds the name already, in other letters.
        writePicture(state.photoFolder + q("SNAP.JPG"), 20, 20);
        writePicture(otherFolder + q("snap.jpg"), 600, 450);
        openWindow();
        browse(otherFolder);
        doubleClickSlot(1);
        click("Command3_0");
        prompter.queueAnswer(true); // edit the picture
        click("Command4_0");        // 選択画像名で登録 despite the clash
        ImageEditorWindow& editor = window->editor();
        ASSERT_TRUE(editor.isVisible());
        if (c.asksForTheName) {
            // The trimming route asks one extra question about the name, which is answered yes.
            prompter.queueAnswer(true);
        }
        for (const QString& button : c.buttons) {
            gui::clickButton(&editor, button);
        }
        ASSERT_EQ(deliveries.size(), 1);
        EXPECT_EQ(deliveries[0], qMakePair(q("snap.jpg"), Delivery::Edited));
        // One file under the name the folder already had, holding the saved picture.
        EXPECT_EQ(photoFolderFiles(), QStringList{q("SNAP.JPG")});
        EXPECT_EQ(QImageReader(state.photoFolder + q("SNAP.JPG")).size(), c.savedSize);
        // The registration is finished: neither window stays, and control went back once.
        EXPECT_FALSE(editor.isVisible());
        EXPECT_FALSE(window->isVisible());
        EXPECT_EQ(returns, 1);
        window.reset();
    }
}

// Reselecting returns to choosing while the person's current photo stays in Image1_4. A name too
// long for its box can be read whole in the tooltips of the slot, the selection panel and the
// decision area.
TEST_F(PhotoWindowTest, ReselectingKeepsThePersonsPhotoAndLongNamesCanBeReadWhole) {
    writePicture(state.photoFolder + q("old.jpg"), 10, 10);
    const QString longName = q("2019年夏休み_北海道旅行_富良野のラベンダー畑で家族全員.jpg");
    writePicture(otherFolder + longName, 10, 10);
    openWindow(q("old.jpg"));
    auto* current = find<QLabel>(q("Image1_4"));
    ASSERT_FALSE(current->pixmap().isNull());
    browse(otherFolder);
    EXPECT_EQ(find<QLineEdit>(q("Text1_1"))->toolTip(), longName);
    doubleClickSlot(1);
    EXPECT_EQ(find<QLineEdit>(q("Text2"))->toolTip(), longName);
    click("Command4_1");                      // 再選択
    EXPECT_FALSE(current->pixmap().isNull()); // still the person's photo
    doubleClickSlot(1);
    click("Command3_0");
    EXPECT_EQ(find<QLineEdit>(q("Text9_1"))->toolTip(), longName);
    click("Command4_1");
    EXPECT_FALSE(current->pixmap().isNull());
}

// The tagged portrait shows upright in its thumbnail and in the preview. Its scaled copy is
// 300×400 × 0.3 = 90×120, and the pixels themselves are upright.
TEST_F(PhotoWindowTest, ACameraPortraitShowsUprightAndIsSavedUpright) {
    camera_photo::writeWithOrientationTag(otherFolder + q("phone.jpg"),
                                          camera_photo::uprightPortrait({300, 400}));
    openWindow();
    browse(otherFolder);
    EXPECT_TRUE(camera_photo::showsUpright(find<QWidget>(q("Image2_1"))->grab().toImage()));
    doubleClickSlot(1);
    const QPixmap preview = find<QLabel>(q("Image3"))->pixmap();
    EXPECT_GT(preview.height(), preview.width());
    EXPECT_TRUE(camera_photo::showsUpright(preview.toImage()));
    click("Command3_0");
    prompter.queueAnswer(false); // the scaled copy
    click("Command4_0");
    // The copy holds upright pixels, so no viewer has to know about the tag.
    QImageReader reader(state.photoFolder + q("phone.jpg"));
    // Auto-transform is turned off so the raw pixels are read, not pixels rotated by an
    // orientation tag.
    reader.setAutoTransform(false);
    const QImage saved = reader.read();
    EXPECT_EQ(saved.size(), QSize(90, 120));
    EXPECT_TRUE(camera_photo::showsUpright(saved));
}

// Choosing face.jpg while Face.JPG exists raises one message and shows the existing name in
// Text9_0, with the choosing controls hidden. A proposed name that also clashes gets a ？ prefix
// and nothing is copied. A free name ending in .BMP keeps an exact copy under that name and adds a
// scaled portrait.jpg, which is the name delivered.
TEST_F(PhotoWindowTest, NameClashIgnoresCaseAndAnotherBmpNameKeepsBothFiles) {
    writePicture(state.photoFolder + q("Face.JPG"), 20, 20);
    writePicture(otherFolder + q("face.jpg"), 300, 150);
    openWindow();
    browse(otherFolder);
    doubleClickSlot(1);
    click("Command3_0");
    ASSERT_EQ(prompter.messages.size(), 1);
    EXPECT_EQ(prompter.messages[0],
              q("同名のファイルが保存されているので、この写真は画像名を変更しないと使用できません\r"
                "次の指示に従い対応してください。"));
    EXPECT_EQ(find<QLineEdit>(q("Text9_0"))->text(), q("Face.JPG"));
    EXPECT_FALSE(visible("Command3_0"));
    EXPECT_FALSE(visible("File1"));
    saveScreenshot(window.get(), q("photo_window_same_name"));

    // A proposed name that clashes too is marked and nothing is copied.
    setText("Text9_2", q("FACE.jpg"));
    click("Command4_3");
    EXPECT_EQ(
        prompter.messages.last(),
        q("同名のファイル（FACE.jpg）が保存されているので、画像名を変更して再実行してください。"));
    EXPECT_EQ(find<QLineEdit>(q("Text9_2"))->text(), q("？FACE.jpg"));
    EXPECT_EQ(photoFolderFiles(), QStringList{q("Face.JPG")});

    setText("Text9_2", q("portrait.BMP"));
    prompter.queueAnswer(false);
    click("Command4_3");
    ASSERT_EQ(deliveries.size(), 1);
    EXPECT_EQ(deliveries[0], qMakePair(q("portrait.jpg"), Delivery::Scaled));
    EXPECT_EQ(photoFolderFiles(),
              (QStringList{q("Face.JPG"), q("portrait.BMP"), q("portrait.jpg")}));
    EXPECT_EQ(fileBytes(state.photoFolder + q("portrait.BMP")),
              fileBytes(otherFolder + q("face.jpg"))); // an exact copy
    // 300×150 scales by 120/300 = 0.4 to 120×60.
    EXPECT_EQ(QImageReader(state.photoFolder + q("portrait.jpg")).size(), QSize(120, 60));
    EXPECT_EQ(QImage(state.photoFolder + q("Face.JPG")).size(), QSize(20, 20)); // untouched
}

// Registering under the selected name despite the clash overwrites the existing file, keeping its
// spelling. The delivery carries the selected spelling, face.jpg, and the file holds the 120×60
// scaled copy.
TEST_F(PhotoWindowTest, RegisteringUnderTheClashingNameReplacesThatFile) {
    writePicture(state.photoFolder + q("Face.JPG"), 20, 20);
    writePicture(otherFolder + q("face.jpg"), 300, 150);
    openWindow();
    browse(otherFolder);
    doubleClickSlot(1);
    click("Command3_0");
    prompter.queueAnswer(false);
    click("Command4_0"); // 選択画像名で登録 despite the clash
    ASSERT_EQ(deliveries.size(), 1);
    EXPECT_EQ(deliveries[0], qMakePair(q("face.jpg"), Delivery::Scaled));
    // One file under the name the folder already had, not a second one in other letters.
    EXPECT_EQ(photoFolderFiles(), QStringList{q("Face.JPG")});
    EXPECT_EQ(QImageReader(state.photoFolder + q("Face.JPG")).size(), QSize(120, 60));
}

// Each name tried contains a parent step, a slash, a backslash, a tab or a question mark, or is
// empty. Each raises exactly one message starting with 画像名 and leaves the window choosing.
// Reselecting after each one resets the panel for the next.
TEST_F(PhotoWindowTest, NamesThatLeaveThePhotoFolderAreRefused) {
    writePicture(otherFolder + q("a.jpg"), 10, 10);
    const QString names[] = {q("../escape.jpg"), q("sub/x.jpg"), q("back\\slash.jpg"),
                             q("tab\there.jpg"), q(""),          q("what?.jpg")};
    openWindow();
    browse(otherFolder);
    for (const QString& name : names) {
        SCOPED_TRACE(name.toStdString());
        prompter.messages.clear();
        doubleClickSlot(1);
        setText("Text2", name);
        click("Command3_0");
        ASSERT_EQ(prompter.messages.size(), 1);
        EXPECT_TRUE(prompter.messages[0].startsWith(q("画像名")))
            << prompter.messages[0].toStdString();
        EXPECT_TRUE(visible("Command3_0")); // still choosing
        click("Command4_1");
    }
    EXPECT_TRUE(deliveries.isEmpty());
    EXPECT_TRUE(photoFolderFiles().isEmpty());
    // Nothing was written beside the photo folder either.
    EXPECT_FALSE(QFile::exists(root.path() + q("/escape.jpg")));
}

// The source is removed between opening the decision area and copying; the one message names the
// file, and nothing is delivered or written.
TEST_F(PhotoWindowTest, AFailedCopyNamesTheFileAndLeavesThePhotoAlone) {
    writePicture(otherFolder + q("gone.jpg"), 10, 10);
    openWindow(q("old.jpg"));
    browse(otherFolder);
    doubleClickSlot(1);
    click("Command3_0");
    QFile::remove(otherFolder + q("gone.jpg")); // removed meanwhile
    click("Command4_3");
    ASSERT_EQ(prompter.messages.size(), 1);
    EXPECT_TRUE(prompter.messages[0].contains(q("gone.jpg")));
    EXPECT_TRUE(deliveries.isEmpty());
    EXPECT_TRUE(photoFolderFiles().isEmpty());
}

// A folder named snap.jpg occupies the name the scaled copy of snap.bmp needs. Two messages come
// up, and the second contains the full target path. Nothing is delivered and the window stays
// open.
TEST_F(PhotoWindowTest, AFailedSaveNamesTheFileAndLeavesThePhotoAlone) {
    writePicture(otherFolder + q("snap.bmp"), 30, 30, "BMP");
    // Something that is no file already holds the name the scaled copy needs.
    ASSERT_TRUE(QDir().mkpath(state.photoFolder + q("snap.jpg")));
    openWindow(q("old.jpg"));
    browse(otherFolder);
    doubleClickSlot(1);
    click("Command3_0");
    prompter.queueAnswer(false);
    click("Command4_0");
    ASSERT_EQ(prompter.messages.size(), 2);
    EXPECT_TRUE(prompter.messages[1].contains(state.photoFolder + q("snap.jpg")))
        << prompter.messages[1].toStdString();
    EXPECT_TRUE(deliveries.isEmpty());
    EXPECT_TRUE(window->isVisible());
}

// Clearing delivers an empty name with Cleared and keeps the window open, and the file stays on
// disk. Control returns only after the back button.
TEST_F(PhotoWindowTest, ClearingTakesThePhotoAwayButKeepsTheFile) {
    writePicture(state.photoFolder + q("old.jpg"), 10, 10);
    openWindow(q("old.jpg"));
    click("Command3_2");
    ASSERT_EQ(deliveries.size(), 1);
    EXPECT_EQ(deliveries[0], qMakePair(QString(), Delivery::Cleared));
    EXPECT_TRUE(window->isVisible());
    EXPECT_TRUE(QFile::exists(state.photoFolder + q("old.jpg")));
    click("Command3_1");
    EXPECT_FALSE(window->isVisible());
    EXPECT_EQ(returns, 1);
}

// Right-clicking a slot deletes its picture only in the photo folder. Elsewhere one refusal
// message is shown, and an empty slot does nothing. In the photo folder both questions default to
// No: answering no keeps the file, and answering yes moves it to the trash.
TEST_F(PhotoWindowTest, DeletingIsRefusedOutsideThePhotoFolderAndAskedWithNoInIt) {
    writePicture(state.photoFolder + q("keep.jpg"), 10, 10);
    writePicture(state.photoFolder + q("old.jpg"), 10, 10);
    writePicture(otherFolder + q("camera.jpg"), 10, 10);
    openWindow();
    browse(otherFolder);
    rightClickSlot(1);
    EXPECT_EQ(prompter.messages,
              QStringList{q("系図画像専用のフォルダ以外では、画像の削除はできません")});
    EXPECT_TRUE(QFile::exists(otherFolder + q("camera.jpg")));
    rightClickSlot(7); // an empty slot: nothing
    EXPECT_EQ(prompter.messages.size(), 1);

    browse(state.photoFolder);
    // keep.jpg sorts first, so old.jpg is in slot 2.
    ASSERT_EQ(slotName(2), q("old.jpg"));
    prompter.queueAnswer(false);
    rightClickSlot(2);
    EXPECT_TRUE(QFile::exists(state.photoFolder + q("old.jpg")));
    prompter.queueAnswer(true);
    rightClickSlot(2);
    EXPECT_EQ(prompter.messages.last(), q("画像〔 old.jpg 〕を本当に削除していいですか。\r\n"
                                          "　　　削除してもよいは     「はい」\r\n"
                                          "　　　削除を中止するには   「いいえ」"));
    EXPECT_EQ(prompter.questionsDefaultingToNo.size(), 2);
    EXPECT_EQ(photoFolderFiles(), QStringList{q("keep.jpg")});
    // In the desktop's trash, where it can be taken out again.
    EXPECT_TRUE(QFile::exists(qEnvironmentVariable("XDG_DATA_HOME") + q("/Trash/files/old.jpg")));
    waitForThumbnails();
    // The grid reloads after the deletion; with only keep.jpg left, slot 2 is empty.
    EXPECT_TRUE(slotName(2).isEmpty());
}

// The letter prefixes fix the order to slots 1–4. Only b-good.gif decodes, because its content is
// PNG whatever its suffix says. The text file, a PNG cut to 40 bytes and an oversized bitmap
// header show names without pictures, and double-clicking them opens nothing and raises no
// message.
TEST_F(PhotoWindowTest, FilesThatAreNoUsablePictureShowAnEmptySlotWithTheirName) {
    writePicture(otherFolder + q("b-good.gif"), 10, 10, "PNG"); // a picture whatever its name says
    writeBytes(otherFolder + q("a-text.jpg"), "plain text, not a picture");
    QByteArray damaged = fileBytes(otherFolder + q("b-good.gif")).left(40);
    writeBytes(otherFolder + q("c-damaged.jpg"), damaged);
    // A bitmap header claiming 60000 × 60000 pixels: refused before anything is allocated.
    QByteArray huge(54, '\0');
    huge[0] = 'B';
    huge[1] = 'M';
    // Writes a 32-bit value least significant byte first; for example, put32(10, 54) stores 0x36,
    // 0, 0, 0 in bytes 10 to 13.
    const auto put32 = [&huge](int at, quint32 value) {
        for (int i = 0; i < 4; ++i) {
            huge[at + i] = static_cast<char>((value >> (8 * i)) & 0xff);
        }
    };
    put32(2, 54 + 16);
    put32(10, 54);
    put32(14, 40);
    put32(18, 60000);
    put32(22, 60000);
    huge[26] = 1;
    huge[28] = 24;
    // The 16 bytes appended to the 54-byte header make the file 70 bytes long, the 54 + 16 written
    // at offset 2.
    writeBytes(otherFolder + q("d-huge.bmp"), huge + QByteArray(16, '\x7f'));
    openWindow();
    browse(otherFolder);
    EXPECT_EQ(slotName(1), q("a-text.jpg"));
    EXPECT_EQ(slotName(2), q("b-good.gif"));
    EXPECT_EQ(slotName(3), q("c-damaged.jpg"));
    EXPECT_EQ(slotName(4), q("d-huge.bmp"));
    EXPECT_FALSE(slotShowsPicture(1));
    EXPECT_TRUE(slotShowsPicture(2));
    EXPECT_FALSE(slotShowsPicture(3));
    EXPECT_FALSE(slotShowsPicture(4));
    for (int k : {1, 3, 4}) {
        doubleClickSlot(k); // nothing to register
        EXPECT_FALSE(visible("Picture3"));
    }
    EXPECT_TRUE(prompter.messages.isEmpty());
}

// The selection panel follows a drag on its title Image5 exactly, for example by 30, 12. It stops
// at toPixels(300) on the top and left, and at the window size minus toPixels(1000) across and
// toPixels(2000) down.
TEST_F(PhotoWindowTest, SelectedImagePanelIsDraggedWithinItsClamps) {
    writePicture(state.photoFolder + q("a.jpg"), 10, 10);
    openWindow();
    doubleClickSlot(1);
    QWidget* panel = find<QWidget>(q("Picture3"));
    QWidget* title = find<QWidget>(q("Image5"));
    const QPoint grip(10, 10);
    const auto drag = [&](QPoint by) {
        QTest::mousePress(title, Qt::LeftButton, {}, grip);
        // The move event is built by hand so that it carries the left button as held while the
        // mouse moves.
        QMouseEvent move(QEvent::MouseMove, QPointF(grip + by),
                         title->mapToGlobal(QPointF(grip + by)), Qt::NoButton, Qt::LeftButton, {});
        QApplication::sendEvent(title, &move);
        QTest::mouseRelease(title, Qt::LeftButton, {}, grip + by);
    };
    const QPoint start = panel->pos();
    drag({30, 12});
    EXPECT_EQ(panel->pos(), start + QPoint(30, 12));
    drag({-5000, -5000});
    EXPECT_EQ(panel->pos(), QPoint(toPixels(300), toPixels(300)));
    drag({5000, 5000});
    EXPECT_EQ(panel->pos(),
              QPoint(window->width() - toPixels(1000), window->height() - toPixels(2000)));
}

// jpgName changes only a .BMP suffix to .jpg. savedSize brings the longer side to 120: 4000×3000
// scales by 0.03 to 120×90, and 1×1000 keeps a width of 1. sameNameIn ignores letter case and
// returns the spelling listed.
TEST(PhotoFiles, NamesAndSizes) {
    EXPECT_EQ(image_files::jpgName(q("a.BMP")), q("a.jpg"));
    EXPECT_EQ(image_files::jpgName(q("a.gif")), q("a.gif"));
    EXPECT_EQ(image_geometry::savedSize({4000, 3000}), QSize(120, 90));
    EXPECT_EQ(image_geometry::savedSize({1, 1000}), QSize(1, 120));
    EXPECT_EQ(photo_files::sameNameIn({q("x.jpg"), q("Abc.JPG")}, q("aBC.jpg")), q("Abc.JPG"));
    EXPECT_FALSE(image_files::photoNameProblem(q("佐藤太郎.jpg")));
}

} // namespace
