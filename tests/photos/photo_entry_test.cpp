/*
 * Drives the real main window from a person's node through the entry panel into the photo window
 * and back, checking what each route leaves in the panel, the details grid, the save button and
 * the stored record. SetUp builds a person folder holding face.jpg and a phone portrait carrying
 * an orientation tag, plus a separate camera folder holding a bitmap. It then registers two people
 * and gives the second a photo name written in capitals. The helpers must run in order: node,
 * photo cell, panel picture, then a wait for the thumbnail grid to stop loading before any slot is
 * chosen.
 */
#include "main/window_harness.h"
#include "support/camera_photo.h"
#include "support/screenshot.h"
#include "tree/grid_rows.h"
#include "ui/details/print_grid.h"
#include "ui/details/table_print_panel.h"
#include "ui/photos/image_editor_window.h"
#include "ui/photos/photo_window.h"
#include "ui/photos/thumbnail_grid.h"

#include <QApplication>
#include <QDir>
#include <QFileSystemModel>
#include <QTreeView>

namespace {

// The photo window opened from the data entry panel of the real main window.
class PhotoFromEntryPanel : public WindowHarness {
protected:
    void SetUp() override {
        // The folder's letter case differs from the family's: it is found all the same.
        ASSERT_TRUE(QDir().mkpath(family.folder() + q("sato写真")));
        // One 40×50 green picture serves as face.jpg in the person's folder and, by a second save
        // whose result is not checked, as snap.bmp in the camera folder.
        QImage face(40, 50, QImage::Format_RGB32);
        face.fill(Qt::darkGreen);
        ASSERT_TRUE(face.save(family.folder() + q("sato写真/face.jpg")));
        ASSERT_TRUE(QDir().mkpath(family.folder() + q("camera")));
        // snap.bmp is the picture the camera-folder tests pick; being a bitmap, it comes back into
        // the photo folder as snap.jpg.
        face.save(family.folder() + q("camera/snap.bmp"));
        camera_photo::writeWithOrientationTag(family.folder() + q("sato写真/phone.jpg"),
                                              camera_photo::uprightPortrait({60, 80}));
        openFamily([](FamilyFile& file) {
            insertPerson(file, "A0101", "佐藤", "一郎");
            insertPerson(file, "A0102", "佐藤", "二郎");
            // The stored name is PHONE.jpg, while the file on disk is phone.jpg; the portrait test
            // still expects the picture to be shown.
            file.execute(q("UPDATE \"登録\" SET \"ファイル名\" = 'PHONE.jpg' "
                           "WHERE \"当事者\" = 'A0102'"));
        });
    }

    // Takes the first PhotoWindow among the top-level widgets; when there is none it records a
    // non-fatal failure and returns null.
    PhotoWindow* photoWindow() {
        for (QWidget* widget : QApplication::topLevelWidgets()) {
            if (auto* photos = qobject_cast<PhotoWindow*>(widget)) {
                return photos;
            }
        }
        ADD_FAILURE() << "no photo window";
        return nullptr;
    }
    // Waits up to 10000 ms for the grid in the photo window to stop loading; slots chosen before
    // that may still be empty.
    void waitForThumbnails() {
        auto* grid = photoWindow()->findChild<ThumbnailGrid*>();
        ASSERT_TRUE(QTest::qWaitFor([grid] { return !grid->loading(); }, 10000));
    }
    // Clicks the person's node, double-clicks the photo cell of the details grid, then
    // double-clicks the panel's picture, which is what opens the photo window.
    void openPhotoWindowFor(const char* code) {
        clickNode(0, code);
        doubleClickCell(0, grid_row::kPhoto, 1);
        QTest::mouseDClick(find<QWidget>(q("Picture_Photo")), Qt::LeftButton);
        ASSERT_TRUE(photoWindow()->isVisible());
        waitForThumbnails();
    }
    // Slots are numbered from 1, matching the object names Image2_1, Image2_2 and so on.
    void chooseSlot(int k) {
        QTest::mouseDClick(photoWindow()->findChild<QWidget*>(QStringLiteral("Image2_%1").arg(k)),
                           Qt::LeftButton);
    }
};

// A picture already in the photo folder is delivered by name alone. The main window stays disabled
// while the photo window is open, and the table is marked only once the panel is entered.
TEST_F(PhotoFromEntryPanel, PictureOfThePhotoFolderGoesIntoThePanelAndIsSaved) {
    openPhotoWindowFor("A0101");
    // The main window waits while the photo window has control.
    EXPECT_FALSE(window->isEnabled());
    EXPECT_EQ(photoWindow()->findChild<QLineEdit*>(q("Text4"))->text(), q("佐藤一郎"));
    EXPECT_EQ(photoWindow()->findChild<QLineEdit*>(q("Text1_1"))->text(), q("face.jpg"));
    chooseSlot(1);
    gui::clickButton(photoWindow(), q("Command3_0"));
    EXPECT_FALSE(photoWindow()->isVisible());
    EXPECT_TRUE(window->isEnabled());
    EXPECT_EQ(fieldBox(EntryPanel::kPhotoField)->text(), q("face.jpg"));
    EXPECT_FALSE(panel()->photo().isNull());
    EXPECT_FALSE(saveButtonRed(0));                       // nothing new was written
    gui::clickButton(window.get(), q("Command_Input_3")); // 修正登録
    EXPECT_TRUE(details(0).isEdited(grid_row::kPhoto, 1));
    gui::clickButton(window.get(), q("Command4_0")); // 上書登録
    EXPECT_EQ(stored("A0101", "ファイル名"), q("face.jpg"));
}

// A bitmap from the camera folder comes back as a scaled snap.jpg, which marks the table at once;
// clearing afterwards empties the panel but leaves the copied file in place.
TEST_F(PhotoFromEntryPanel, ScaledPictureMarksTheTableAndClearingEmptiesThePhoto) {
    openPhotoWindowFor("A0101");
    auto* folders = photoWindow()->findChild<QTreeView*>(q("Dir1"));
    auto* model = qobject_cast<QFileSystemModel*>(folders->model());
    folders->setCurrentIndex(model->index(QDir::cleanPath(family.folder() + q("camera"))));
    waitForThumbnails();
    chooseSlot(1);
    gui::clickButton(photoWindow(), q("Command3_0"));
    // Answering no to the editing question takes the scaled-copy route instead of the editor.
    prompter.queueAnswer(false);
    gui::clickButton(photoWindow(), q("Command4_0")); // 選択画像名で登録
    EXPECT_EQ(fieldBox(EntryPanel::kPhotoField)->text(), q("snap.jpg"));
    EXPECT_EQ(details(0).text(grid_row::kPhoto, 1), q("snap.jpg"));
    EXPECT_TRUE(details(0).isEdited(grid_row::kPhoto, 1));
    EXPECT_TRUE(saveButtonRed(0));
    EXPECT_TRUE(window->trees().editsPending());
    EXPECT_TRUE(window->isEnabled());

    QTest::mouseDClick(find<QWidget>(q("Picture_Photo")), Qt::LeftButton);
    gui::clickButton(photoWindow(), q("Command3_2")); // 登録写真クリアー
    EXPECT_TRUE(fieldBox(EntryPanel::kPhotoField)->text().isEmpty());
    EXPECT_TRUE(panel()->photo().isNull());
    gui::clickButton(photoWindow(), q("Command3_1")); // 戻　る
    EXPECT_TRUE(window->isEnabled());
    gui::clickButton(window.get(), q("Command_Input_3")); // 修正登録
    gui::clickButton(window.get(), q("Command4_0"));      // 上書登録
    const QString saved = stored("A0101", "ファイル名");
    // A cleared photo is accepted when the stored field reads either as empty or as the text
    // <null>.
    EXPECT_TRUE(saved == q("<null>") || saved.isEmpty()) << saved.toStdString();
    // Clearing removes the name only; the scaled copy made earlier stays on disk.
    EXPECT_TRUE(QFile::exists(family.folder() + q("sato写真/snap.jpg")));
}

// Answering yes to the editing question opens the editor. Saving the original there closes the
// editor and the photo window together, and hands control back to the main window.
TEST_F(PhotoFromEntryPanel, AnEditedPictureGoesIntoThePanelAndBothWindowsClose) {
    openPhotoWindowFor("A0101");
    auto* folders = photoWindow()->findChild<QTreeView*>(q("Dir1"));
    auto* model = qobject_cast<QFileSystemModel*>(folders->model());
    folders->setCurrentIndex(model->index(QDir::cleanPath(family.folder() + q("camera"))));
    waitForThumbnails();
    chooseSlot(1);
    gui::clickButton(photoWindow(), q("Command3_0"));
    prompter.queueAnswer(true); // edit the picture
    gui::clickButton(photoWindow(), q("Command4_0"));
    ImageEditorWindow& editor = photoWindow()->editor();
    ASSERT_TRUE(editor.isVisible());
    EXPECT_FALSE(window->isEnabled());
    gui::clickButton(&editor, q("Command4")); // 元画像のまま保存
    EXPECT_FALSE(editor.isVisible());
    EXPECT_FALSE(photoWindow()->isVisible());
    EXPECT_TRUE(window->isEnabled());
    EXPECT_EQ(fieldBox(EntryPanel::kPhotoField)->text(), q("snap.jpg"));
    EXPECT_FALSE(panel()->photo().isNull());
    EXPECT_TRUE(saveButtonRed(0));
    // The edited picture waits in the open panel; the table holds it once the panel is entered.
    EXPECT_FALSE(window->trees().editsPending());
}

// Leaving the editor without saving returns to the photo window, which keeps the main window
// disabled until its own back button is pressed; nothing reaches the panel.
TEST_F(PhotoFromEntryPanel, BackFromTheEditorThePhotoWindowKeepsControlUntilItCloses) {
    openPhotoWindowFor("A0101");
    auto* folders = photoWindow()->findChild<QTreeView*>(q("Dir1"));
    auto* model = qobject_cast<QFileSystemModel*>(folders->model());
    folders->setCurrentIndex(model->index(QDir::cleanPath(family.folder() + q("camera"))));
    waitForThumbnails();
    chooseSlot(1);
    gui::clickButton(photoWindow(), q("Command3_0"));
    prompter.queueAnswer(true); // edit the picture
    gui::clickButton(photoWindow(), q("Command4_0"));
    ImageEditorWindow& editor = photoWindow()->editor();
    gui::clickButton(&editor, q("Command7")); // 前画面に戻る: nothing saved
    EXPECT_FALSE(editor.isVisible());
    EXPECT_TRUE(photoWindow()->isVisible());
    // The photo window is still choosing a photo for this person: the main window waits.
    EXPECT_FALSE(window->isEnabled());
    gui::clickButton(photoWindow(), q("Command3_1")); // 戻　る
    EXPECT_FALSE(photoWindow()->isVisible());
    EXPECT_TRUE(window->isEnabled());
    EXPECT_TRUE(fieldBox(EntryPanel::kPhotoField)->text().isEmpty());
    EXPECT_FALSE(window->trees().editsPending());
}

// The tagged portrait must show taller than wide and upright in the details cell, in the entry
// panel and in the print grid.
TEST_F(PhotoFromEntryPanel, ACameraPortraitShowsUprightInTheDetailsThePanelAndThePrint) {
    clickNode(0, "A0102");
    const QImage cell = details(0).picture(grid_row::kPhoto, 1);
    EXPECT_GT(cell.height(), cell.width());
    EXPECT_TRUE(camera_photo::showsUpright(cell));

    doubleClickCell(0, grid_row::kPhoto, 1);
    EXPECT_TRUE(camera_photo::showsUpright(panel()->photo()));

    // The print panel has no parent; it is filled from the first details grid and the photo folder
    // from the state.
    TablePrintPanel print(nullptr);
    print.fill(details(0), state.photoFolder);
    EXPECT_TRUE(camera_photo::showsUpright(print.grid().cells().picture(grid_row::kPhoto, 1)));
}

} // namespace
