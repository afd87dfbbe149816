/*
 * Drives the image editor window through its widgets on pictures that the tests write into a
 * temporary folder. The fixture sets the photo folder the editor saves into, the browse folder the
 * source comes from, and the name to save under; it also watches the photoSaved and closed
 * signals. Each test opens a source, uses the zoom, scroll and step bars or drags the frame's
 * handles, and presses Command1 to trim. On the result screen it then saves with Command6_0 or
 * goes back with Command6_1; Command4 saves the whole picture instead. The saved file is then
 * checked for format, size and pixels, along with the messages and signals.
 */
#include "support/camera_photo.h"
#include "support/fake_prompter.h"
#include "support/gui_driver.h"
#include "support/screenshot.h"
#include "tree/app_state.h"
#include "ui/help/help_window.h"
#include "ui/photos/image_editor_window.h"
#include "ui/photos/image_picture.h"

#include <QDir>
#include <QFile>
#include <QFrame>
#include <QImageReader>
#include <QLineEdit>
#include <QScrollBar>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <gtest/gtest.h>

namespace {

QString u(const char* text) {
    return QString::fromUtf8(text);
}

// A picture whose every pixel tells where it stands, so a cut-out shows where it came from.
QImage positions(int width, int height) {
    QImage image(width, height, QImage::Format_RGB32);
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x) {
            // Red and green carry x and y within each 256 block, and blue carries the block
            // numbers, so at these tests' sizes each pixel's colour shows where it came from.
            image.setPixel(x, y, qRgb(x % 256, y % 256, (x / 256) * 40 + (y / 256)));
        }
    }
    return image;
}

// The editor opened on a picture written by the test, driven through its widgets.
class ImageEditorFlow : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(QDir(dir.path()).mkpath(u("SATO写真")));
        state.photoFolder = dir.path() + u("/SATO写真/");
        state.photoBrowseFolder = dir.path() + u("/browse/");
        ASSERT_TRUE(QDir(dir.path()).mkpath(u("browse")));
        // The .bmp name lets the tests check that saving switches to the .jpg name.
        state.newImageName = u("佐藤太郎.bmp");
    }

    // Writes the source picture; a bitmap under a ".jpg" name, as older folders hold them.
    QString writeSource(const QImage& image) {
        const QString path = state.photoBrowseFolder + u("source.jpg");
        // The source is a bitmap under a .jpg name, so the editor must read it by content.
        EXPECT_TRUE(image.save(path, "BMP"));
        return path;
    }
    void open(const QImage& image) {
        source = image;
        editor.open(writeSource(image));
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&editor));
    }
    template <typename T = QWidget> T* find(const char* name) {
        T* widget = editor.findChild<T*>(u(name));
        EXPECT_NE(widget, nullptr) << name;
        return widget;
    }
    QString box(const char* name) { return find<QLineEdit>(name)->text(); }
    bool resultShown() { return find("Picture6")->isVisible(); }
    QImage trimmed() { return find<ImagePicture>("Image1")->image(); }

    QTemporaryDir dir;
    AppState state;
    FakePrompter prompter;
    FakeDesktop desktop;
    UiServices services{prompter, desktop};
    HelpWindow help{services};
    ImageEditorWindow editor{state, services, help};
    // The spies are declared after the editor so they connect to an editor that already exists.
    QSignalSpy saved{&editor, &ImageEditorWindow::photoSaved};
    QSignalSpy closed{&editor, &ImageEditorWindow::closed};
    QImage source;
};

TEST_F(ImageEditorFlow, TrimsWhatTheFrameCoversAtZoom100AndSavesIt120PixelsLong) {
    open(positions(1024, 768));
    EXPECT_EQ(box("Text12"), state.photoBrowseFolder + u("source.jpg"));
    // The editor opens at zoom 100 with a step of 20, and its frame covers 6495 / 15 = 433 by 4920
    // / 15 = 328 pixels.
    EXPECT_EQ(box("Text6"), u("100"));
    EXPECT_EQ(box("Text4"), u("20"));
    EXPECT_EQ(box("Text1_2"), u("433"));
    EXPECT_EQ(box("Text1_3"), u("328"));
    EXPECT_FALSE(resultShown());
    saveScreenshot(&editor, u("image_editor_editing"));

    gui::clickButton(&editor, u("Command1"));
    ASSERT_TRUE(resultShown());
    ASSERT_EQ(trimmed().size(), QSize(433, 328));
    // The frame's corners at (106, 50) and (106 + 432, 50 + 327) map to the first and last pixels
    // of the trim.
    EXPECT_EQ(trimmed().pixel(0, 0), source.pixel(106, 50));
    EXPECT_EQ(trimmed().pixel(432, 327), source.pixel(538, 377));
    // The result screen's zoom changes the display only.
    find<QScrollBar>("HScroll4")->setValue(300);
    EXPECT_EQ(box("Text5"), u("300"));
    saveScreenshot(&editor, u("image_editor_result"));

    // No keeps the result screen and saves nothing; Yes saves under the ".jpg" name.
    prompter.queueAnswer(false);
    gui::clickButton(&editor, u("Command6_0"));
    EXPECT_TRUE(resultShown());
    EXPECT_EQ(prompter.messages.last(), u("保存ファイル名称は　佐藤太郎.bmp　で良いですか "));
    EXPECT_EQ(prompter.captions.last(), u("トリミング画像名称の確認 "));
    EXPECT_EQ(saved.count(), 0);
    prompter.queueAnswer(true);
    gui::clickButton(&editor, u("Command6_0"));

    const QString path = state.photoFolder + u("佐藤太郎.jpg");
    QImageReader reader(path);
    reader.setDecideFormatFromContent(true);
    EXPECT_EQ(reader.format(), QByteArray("jpeg"));
    // A 433 x 328 trim is saved with its longer side at 120: 328 x 120 / 433 rounds to 91.
    EXPECT_EQ(reader.size(), QSize(120, 91));
    EXPECT_FALSE(QFile::exists(state.photoFolder + u("佐藤太郎.bmp")));
    // The stored name and the signal's argument both take the .jpg name, and the .bmp file is
    // never written.
    EXPECT_EQ(state.newImageName, u("佐藤太郎.jpg"));
    ASSERT_EQ(saved.count(), 1);
    EXPECT_EQ(saved.first().first().toString(), u("佐藤太郎.jpg"));
    EXPECT_EQ(closed.count(), 1);
    EXPECT_FALSE(editor.isVisible());
}

TEST_F(ImageEditorFlow, AtZoom200TheFrameCoversHalfAsManyPixelsFromWhereThePictureIsScrolled) {
    open(positions(1000, 700)); // at 200 percent 30000 twips wide, within 32767
    find<QScrollBar>("HScroll2")->setValue(200);
    EXPECT_EQ(box("Text6"), u("200"));
    EXPECT_EQ(box("Text1_2"), u("216")); // 216.5 with its fraction dropped
    EXPECT_EQ(box("Text1_3"), u("164"));
    // Scrolled 100 pixels right and 50 down (bars count twips of the picture at factor 1).
    find<QScrollBar>("HScroll3")->setValue(1500);
    find<QScrollBar>("VScroll1")->setValue(750);

    gui::clickButton(&editor, u("Command1"));
    ASSERT_TRUE(resultShown());
    ASSERT_EQ(trimmed().size(), QSize(216, 164)); // 216.5 rounds to the even 216
    // The frame's origin at zoom 200, (53, 25), plus the 100 and 50 pixels scrolled gives (153,
    // 75).
    EXPECT_EQ(trimmed().pixel(0, 0), source.pixel(153, 75));

    // The result screen's "前画面に戻る" goes back to edit again.
    gui::clickButton(&editor, u("Command6_1"));
    EXPECT_FALSE(resultShown());
    EXPECT_TRUE(editor.isVisible());
    EXPECT_EQ(closed.count(), 0);
}

TEST_F(ImageEditorFlow, ZoomThatChangesNothingKeepsTheLastFactor) {
    open(positions(1000, 600)); // 15000 twips wide: 218 fits in 32767, 219 does not
    auto* zoom = find<QScrollBar>("HScroll2");
    zoom->setValue(150);
    // Position 7 is below 10, so the zoom stays at 150 percent.
    zoom->setValue(7);
    EXPECT_EQ(box("Text6"), u("150"));
    EXPECT_DOUBLE_EQ(editor.zoomFactor(), 1.5);
    // 219 percent would make 15000 x 2.19 = 32850 twips, more than 32767, so this position is
    // refused as well.
    zoom->setValue(219);
    EXPECT_EQ(box("Text6"), u("150"));
    zoom->setValue(218);
    EXPECT_EQ(box("Text6"), u("218"));
}

TEST_F(ImageEditorFlow, AStepThatIsNoWholeNumberIsIgnored) {
    open(positions(800, 600));
    auto* bar = find<QScrollBar>("HScroll3");
    auto* step = find<QLineEdit>("Text4");
    step->clear();
    gui::type(step, u("7"));
    bar->setValue(15);
    // The bar's step is the box's number of picture pixels times 15 twips.
    EXPECT_EQ(bar->singleStep(), 7 * 15); // dots of the picture
    for (const char* text : {"abc", "0", "40000", "2.5"}) {
        step->clear();
        gui::type(step, u(text));
        bar->setValue(bar->value() + 15);
        // After each text that is no whole number from 1 to 32767, the step stays at the last
        // accepted value of 7.
        EXPECT_EQ(bar->singleStep(), 7 * 15) << text;
    }
}

TEST_F(ImageEditorFlow, AFrameLeavingThePictureIsRefusedUntilItFits) {
    // The initial frame reaches to pixel 539, one past this 538-pixel width.
    open(positions(538, 378)); // one pixel narrower than the initial frame reaches
    gui::clickButton(&editor, u("Command1"));
    EXPECT_EQ(prompter.messages,
              QStringList{u("トリミング枠を画像内に収まるように再設定してください")});
    EXPECT_FALSE(resultShown());

    // Raising the zoom brings the frame's right edge inside the picture.
    find<QScrollBar>("HScroll2")->setValue(110);
    gui::clickButton(&editor, u("Command1"));
    // No second message is shown, because this time the trim fits.
    EXPECT_EQ(prompter.messages.size(), 1);
    EXPECT_TRUE(resultShown());
}

TEST_F(ImageEditorFlow, DraggingAHandleMovesTheFrameWithinItsLimits) {
    open(positions(800, 600));
    auto* lower = find<QFrame>("Image3_0");
    const QPoint grip(5, 5);
    QTest::mousePress(lower, Qt::LeftButton, {}, grip);
    // 20 pixels right and up: 300 twips each way.
    QTest::mouseMove(lower, grip + QPoint(20, -20));
    QTest::mouseRelease(lower, Qt::LeftButton, {}, grip + QPoint(20, -20));
    // 20 pixels is 20 x 15 = 300 twips; moving the lower-left handle right moves the left edge and
    // narrows the frame, and moving it up shortens the frame.
    EXPECT_EQ(editor.frame().left, 1590 + 300);
    EXPECT_EQ(editor.frame().width, 6495 - 300);
    EXPECT_EQ(editor.frame().height, 4920 - 300);
    EXPECT_EQ(box("Text1_2"), QString::number((6495 - 300) / 15));

    // Pushed far left it stops; upwards it still follows.
    QTest::mousePress(lower, Qt::LeftButton, {}, grip);
    QTest::mouseMove(lower, grip + QPoint(-400, -10));
    QTest::mouseRelease(lower, Qt::LeftButton, {}, grip + QPoint(-400, -10));
    // 400 pixels to the left passes the handle's left limit, so the left edge stays; the 10 pixels
    // up, 150 twips, still take the height to 4920 - 450.
    EXPECT_EQ(editor.frame().left, 1590 + 300);
    EXPECT_EQ(editor.frame().height, 4920 - 450);
}

TEST_F(ImageEditorFlow, SavingTheOriginalKeepsItsSizeAsJpeg) {
    open(positions(1024, 768));
    gui::clickButton(&editor, u("Command4"));
    QImageReader reader(state.photoFolder + u("佐藤太郎.jpg"));
    reader.setDecideFormatFromContent(true);
    EXPECT_EQ(reader.format(), QByteArray("jpeg"));
    // Command4 saves the whole picture at its own size, converted to JPEG.
    EXPECT_EQ(reader.size(), QSize(1024, 768));
    // High quality: a pixel stays close to what it was.
    const QColor original(source.pixel(500, 300));
    const QColor written(reader.read().pixel(500, 300));
    // A difference of up to 8 in red allows for JPEG compression at a high quality setting.
    EXPECT_LE(std::abs(original.red() - written.red()), 8);
    EXPECT_EQ(saved.count(), 1);
    EXPECT_EQ(closed.count(), 1);
}

TEST_F(ImageEditorFlow, ACameraPortraitIsEditedAndSavedUpright) {
    const QString path = state.photoBrowseFolder + u("phone.jpg");
    camera_photo::writeWithOrientationTag(path, camera_photo::uprightPortrait({600, 800}));
    editor.open(path);
    const QImage shown = find<ImagePicture>("Image2")->image();
    EXPECT_EQ(shown.size(), QSize(600, 800));
    EXPECT_TRUE(camera_photo::showsUpright(shown));
    // The vertical bar's range is the upright picture's 800 pixels in twips, so the tag was
    // applied before the bars were sized.
    EXPECT_EQ(find<QScrollBar>("VScroll1")->maximum(), 800 * 15);
    gui::clickButton(&editor, u("Command4"));
    // Upright pixels without the tag: what the editor showed is what the file holds.
    QImageReader reader(state.photoFolder + u("佐藤太郎.jpg"));
    // With the orientation tag ignored, the pixels alone must already be upright.
    reader.setAutoTransform(false);
    const QImage saved = reader.read();
    EXPECT_EQ(saved.size(), QSize(600, 800));
    EXPECT_TRUE(camera_photo::showsUpright(saved));
}

TEST_F(ImageEditorFlow, ANameLeavingThePhotoFolderOrAFailingSaveIsReportedAndSavesNothing) {
    open(positions(600, 400));
    state.newImageName = u("../escape.jpg");
    // A name containing a parent reference is refused with a message naming it, and no file
    // appears beside the photo folder.
    gui::clickButton(&editor, u("Command4"));
    ASSERT_EQ(prompter.messages.size(), 1);
    EXPECT_TRUE(prompter.messages.last().contains(u("../escape.jpg")));
    EXPECT_FALSE(QFile::exists(dir.path() + u("/escape.jpg")));

    state.newImageName = u("taro.jpg");
    state.photoFolder = dir.path() + u("/missing/");
    gui::clickButton(&editor, u("Command4"));
    ASSERT_EQ(prompter.messages.size(), 2);
    // A save into a missing folder is reported with the full target path, no signal fires, and the
    // editor stays open.
    EXPECT_TRUE(prompter.messages.last().contains(dir.path() + u("/missing/taro.jpg")));
    EXPECT_EQ(saved.count(), 0);
    EXPECT_TRUE(editor.isVisible());
}

TEST_F(ImageEditorFlow, ClosingByTheFrameGoesBackLikeThePreviousScreenButton) {
    open(positions(600, 400));
    // Closing the window emits closed just like the back button does, without saving.
    editor.close();
    EXPECT_EQ(closed.count(), 1);
    EXPECT_EQ(saved.count(), 0);

    // Opening again starts afresh.
    find<QScrollBar>("HScroll2")->setValue(200);
    open(positions(600, 400));
    // Opening the editor again resets the zoom to 100, even though the bar was moved while the
    // editor was closed.
    EXPECT_EQ(box("Text6"), u("100"));
    gui::clickButton(&editor, u("Command7"));
    EXPECT_EQ(closed.count(), 2);
    EXPECT_FALSE(editor.isVisible());
}

TEST_F(ImageEditorFlow, ASourceThatIsNoPictureIsReportedAndNothingCanBeSaved) {
    const QString path = state.photoBrowseFolder + u("note.jpg");
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write("not a picture");
    file.close();
    editor.open(path);
    // The unreadable source is reported once, with its path.
    ASSERT_EQ(prompter.messages.size(), 1);
    EXPECT_TRUE(prompter.messages.last().contains(path));
    gui::clickButton(&editor, u("Command1"));
    // With no picture, any frame lies outside the picture, so the trim is refused with the frame
    // message.
    EXPECT_EQ(prompter.messages.last(), u("トリミング枠を画像内に収まるように再設定してください"));
    gui::clickButton(&editor, u("Command4"));
    ASSERT_EQ(prompter.messages.size(), 3);
    // Saving the whole picture fails and is reported with the target path, and no file is written.
    EXPECT_TRUE(prompter.messages.last().contains(state.photoFolder + u("佐藤太郎.jpg")));
    EXPECT_FALSE(QFile::exists(state.photoFolder + u("佐藤太郎.jpg")));
    EXPECT_EQ(saved.count(), 0);
}

} // namespace
