/*
 * Tests the photo album window that is opened from the main window's search. The fixture builds a
 * family of five persons, stores picture file names for three of them in the 登録 table, and writes
 * four single-colour JPEG pictures into the family's photo folder; the fourth picture is not
 * assigned to anyone. A test opens the album, waits for the thumbnails that are decoded in the
 * background, double-clicks a thumbnail to show the search panel Picture3, and presses Command4_0.
 * A found person closes the album, enables the main window again and selects that person in the
 * right tree; a picture that names nobody gives a message and keeps the album open. Other tests
 * cover paging by 50 slots, camera orientation, long names and dragging the search panel.
 */
#include "main/window_harness.h"
#include "support/camera_photo.h"
#include "support/screenshot.h"
#include "ui/photos/album_window.h"
#include "ui/photos/image_picture.h"
#include "ui/shared/twips.h"

#include <QApplication>
#include <QDir>
#include <QImage>

namespace {

// Photos of three persons, one of them a member of a spouse's family (A0102's wife), and
// pictures that name nobody. A0101 names his photo in full-width letters.
class AlbumSearch : public WindowHarness {
protected:
    void SetUp() override {
        openFamily([](FamilyFile& file) {
            // Forwards its arguments to insertPerson with the file already bound.
            const auto insert = [&file](auto&&... values) { insertPerson(file, values...); };
            insert("A0101", "佐藤", "一郎");
            insert("A0102", "佐藤", "二郎", q("BA0102_010101"), q("花子"));
            insert("BA0102_01", "鈴木", "祖父");
            insert("BA0102_0101", "鈴木", "父");
            // Braced {} arguments cannot be deduced through the lambda's auto&& pack, so this call
            // names insertPerson directly.
            insertPerson(file, "BA0102_010101", "佐藤", "花子", q("A0102"), q("二郎"), {}, {},
                         q("鈴木"));
            const auto photo = [&file](const char* code, const char* name) {
                // The parameters are bound in order: the file name first, then the person's code.
                file.execute(q("UPDATE \"登録\" SET \"ファイル名\" = ? WHERE \"当事者\" = ?"),
                             {q(name), q(code)});
            };
            // The name is stored in full-width upper-case letters while the file on disk is
            // ichiro.jpg; the first test relies on this to show that matching ignores width and
            // case.
            photo("A0101", "ＩＣＨＩＲＯ.ＪＰＧ");
            photo("A0102", "jiro.jpg");
            photo("BA0102_010101", "hanako.jpg");
        });
        const QString folder = family.folder() + q("SATO写真/");
        ASSERT_TRUE(QDir().mkpath(folder));
        // Each file gets its own colour so a test can tell from a pixel which file a slot shows;
        // the first test expects jiro.jpg in the third slot.
        const std::vector<std::pair<const char*, QColor>> pictures = {{"hanako.jpg", Qt::red},
                                                                      {"ichiro.jpg", Qt::green},
                                                                      {"jiro.jpg", Qt::blue},
                                                                      {"nobody.jpg", Qt::gray}};
        for (const auto& [name, colour] : pictures) {
            QImage picture(90, 120, QImage::Format_RGB32);
            picture.fill(colour);
            ASSERT_TRUE(picture.save(folder + q(name), "JPEG"));
        }
    }

    AlbumWindow* album() {
        for (QWidget* widget : QApplication::topLevelWidgets()) {
            // The window is found by this object name, used exactly as given, and the cast relies
            // on that widget being the AlbumWindow.
            if (widget->objectName() == q("Frm_Alubum")) {
                return static_cast<AlbumWindow*>(widget);
            }
        }
        ADD_FAILURE() << "no album";
        return nullptr;
    }
    template <typename T = QWidget> T* inAlbum(const QString& name) {
        T* widget = album()->findChild<T*>(name);
        // A missing widget is recorded as a failure, but null is still returned to the caller.
        EXPECT_NE(widget, nullptr) << name.toStdString();
        return widget;
    }
    // Waits until the first `count` slots show the thumbnails decoded in the background.
    bool thumbnailsShown(int count) {
        const auto shown = [&] {
            for (int k = 1; k <= count; ++k) {
                if (inAlbum<ImagePicture>(QStringLiteral("Image2_%1").arg(k))->image().isNull()) {
                    return false;
                }
            }
            return true;
        };
        // The check is polled up to 300 times at 10 ms, about 3 seconds; qWait runs the event loop
        // so that results from the background decoding can arrive.
        for (int i = 0; i < 300 && !shown(); ++i) {
            QTest::qWait(10);
        }
        return shown();
    }
    void openAlbum() {
        pressToolbar("Search");
        gui::clickButton(window.get(), q("Command_Sentaku_1"));
        ASSERT_TRUE(album()->isVisible());
        // The main window stays disabled while the album is open.
        EXPECT_FALSE(window->isEnabled());
    }
    // Double-clicks the thumbnail named `name` and presses "検索開始".
    void searchFor(const char* name) {
        // The first slot whose name box matches is used; Text2 on the panel must then show that
        // name before the search is started.
        for (int k = 1; k <= AlbumWindow::kSlotCount; ++k) {
            if (inAlbum<QLineEdit>(QStringLiteral("Text1_%1").arg(k))->text() == q(name)) {
                QTest::mouseDClick(inAlbum(QStringLiteral("Image2_%1").arg(k)), Qt::LeftButton);
                ASSERT_TRUE(inAlbum(q("Picture3"))->isVisible());
                EXPECT_EQ(inAlbum<QLineEdit>(q("Text2"))->text(), q(name));
                gui::clickButton(album(), q("Command4_0"));
                return;
            }
        }
        FAIL() << "no thumbnail " << name;
    }
};

TEST_F(AlbumSearch, APictureOfTheMainLineageSelectsItsPerson) {
    openAlbum();
    // Only four pictures exist, so slot 5 is empty.
    EXPECT_EQ(inAlbum<QLineEdit>(q("Text1_1"))->text(), q("hanako.jpg"));
    EXPECT_EQ(inAlbum<QLineEdit>(q("Text1_5"))->text(), QString());
    ASSERT_TRUE(thumbnailsShown(4));
    const QColor third = inAlbum<ImagePicture>(q("Image2_3"))->image().pixelColor(10, 10);
    // The thresholds leave room for JPEG compression changing the pure blue a little.
    EXPECT_GT(third.blue(), 200); // jiro.jpg, listed third
    EXPECT_LT(third.red(), 50);

    // The picture's name differs in width and case from the stored one.
    searchFor("ichiro.jpg");
    EXPECT_TRUE(prompter.messages.isEmpty());
    EXPECT_FALSE(album()->isVisible());
    EXPECT_TRUE(window->isEnabled());
    // A0101 belongs to the main lineage, so tree 0 is selected.
    EXPECT_EQ(state.currentTree, 0);
    EXPECT_EQ(state.currentCode, q("A0101"));
    EXPECT_EQ(details(0).text(2, 1), q("一郎"));
    // Text3 shows the stored full-width name and the person's code, not the name typed on disk.
    EXPECT_EQ(inAlbum<QLineEdit>(q("Text3"))->text(),
              q("2     ＩＣＨＩＲＯ.ＪＰＧ             $A0101"));
}

TEST_F(AlbumSearch, APictureOfASpouseFamilyMemberOpensHerFamilysTree) {
    openAlbum();
    ASSERT_TRUE(thumbnailsShown(4));
    QTest::mouseDClick(inAlbum(q("Image2_1")), Qt::LeftButton);
    auto* preview = inAlbum(q("Image1"));
    // 90 x 120 pixels (1350 x 1800 twips) at its own size, centred on 1880, 1950.
    EXPECT_EQ(preview->geometry(), QRect(80, 70, 90, 120));
    saveScreenshot(album(), q("album_search_panel"));
    gui::clickButton(album(), q("Command4_1")); // 再選択
    EXPECT_FALSE(inAlbum(q("Picture3"))->isVisible());

    searchFor("hanako.jpg");
    EXPECT_TRUE(window->isEnabled());
    // The left details still show the main-lineage spouse, while tree 1 switches to the wife's own
    // family, including her grandfather BA0102_01.
    EXPECT_EQ(details(0).text(2, 1), q("二郎"));
    EXPECT_EQ(state.currentTree, 1);
    EXPECT_EQ(state.currentCode, q("BA0102_010101"));
    EXPECT_EQ(state.spouseFamilyCode, q("BA0102_010101"));
    EXPECT_EQ(details(1).text(2, 1), q("花子"));
    EXPECT_TRUE(window->trees().tree(1).contains(q("BA0102_01")));
}

TEST_F(AlbumSearch, ACameraPortraitShowsUprightAndALongNameCanBeReadWhole) {
    const QString name = q("phone_2019年夏休み_富良野のラベンダー畑で家族全員.jpg");
    camera_photo::writeWithOrientationTag(family.folder() + q("SATO写真/") + name,
                                          camera_photo::uprightPortrait({90, 120}));
    openAlbum();
    ASSERT_EQ(inAlbum<QLineEdit>(q("Text1_5"))->text(), name);
    // The tooltip carries the whole name, because the box may be too narrow to show it.
    EXPECT_EQ(inAlbum<QLineEdit>(q("Text1_5"))->toolTip(), name);
    ASSERT_TRUE(thumbnailsShown(5));
    // The picture is written with an orientation tag, and the thumbnail must show it upright after
    // the tag is applied.
    EXPECT_TRUE(camera_photo::showsUpright(inAlbum<ImagePicture>(q("Image2_5"))->image()));
    QTest::mouseDClick(inAlbum(q("Image2_5")), Qt::LeftButton);
    auto* preview = inAlbum<ImagePicture>(q("Image1"));
    // 90 x 120 pixels as shown, centred on 1880, 1950 twips like any other picture.
    EXPECT_EQ(preview->geometry(), QRect(80, 70, 90, 120));
    EXPECT_TRUE(camera_photo::showsUpright(preview->image()));
    EXPECT_EQ(inAlbum<QLineEdit>(q("Text2"))->toolTip(), name);
    gui::clickButton(album(), q("Command4_1"));
    gui::clickButton(album(), q("Command3"));
}

TEST_F(AlbumSearch, APictureOfNobodySaysSoAndKeepsTheAlbumOpen) {
    openAlbum();
    searchFor("nobody.jpg");
    // The message is the only one shown, and the album stays open with the panel hidden and its
    // name box cleared.
    EXPECT_EQ(prompter.messages,
              QStringList{q("系図の登録者のなかに、選択した画像の該当者は見当たりません。")});
    EXPECT_TRUE(album()->isVisible());
    EXPECT_FALSE(inAlbum(q("Picture3"))->isVisible());
    EXPECT_TRUE(inAlbum<QLineEdit>(q("Text2"))->text().isEmpty());
    EXPECT_FALSE(window->isEnabled());

    // "戻　る" gives the main window back.
    gui::clickButton(album(), q("Command3"));
    EXPECT_FALSE(album()->isVisible());
    EXPECT_TRUE(window->isEnabled());
}

TEST_F(AlbumSearch, TheAlbumListsThePhotoFolderAgainAtEveryOpeningAndPagesByFifty) {
    openAlbum();
    gui::clickButton(album(), q("Command3"));
    const QString folder = family.folder() + q("SATO写真/");
    QImage picture(20, 20, QImage::Format_RGB32);
    picture.fill(Qt::white);
    // Zero-padding the numbers to two digits makes the names sort in numeric order: z00 to z46.
    for (int i = 0; i < 47; ++i) {
        ASSERT_TRUE(picture.save(folder + QStringLiteral("z%1.bmp").arg(i, 2, 10, QLatin1Char('0')),
                                 "BMP"));
    }
    openAlbum(); // 51 pictures now
    // Sorted by name, the four pictures come first and z00 to z45 fill slots 5 to 50, which shows
    // that the folder was read again when the album reopened.
    EXPECT_EQ(inAlbum<QLineEdit>(q("Text1_50"))->text(), q("z45.bmp"));
    gui::clickButton(album(), q("Command1"));
    // The second page holds only the 51st picture, z46.bmp.
    EXPECT_EQ(inAlbum<QLineEdit>(q("Text1_1"))->text(), q("z46.bmp"));
    EXPECT_EQ(inAlbum<QLineEdit>(q("Text1_2"))->text(), QString());
    gui::clickButton(album(), q("Command1")); // past the last page: the first again
    EXPECT_EQ(inAlbum<QLineEdit>(q("Text1_1"))->text(), q("hanako.jpg"));
    gui::clickButton(album(), q("Command2")); // the first page has no page before it
    EXPECT_EQ(inAlbum<QLineEdit>(q("Text1_1"))->text(), q("hanako.jpg"));
    gui::clickButton(album(), q("Command3"));
}

TEST_F(AlbumSearch, TheSearchPanelIsDraggedByItsTitleWithinTheWindow) {
    openAlbum();
    QTest::mouseDClick(inAlbum(q("Image2_2")), Qt::LeftButton);
    QWidget* panel = inAlbum(q("Picture3"));
    QWidget* title = inAlbum(q("Image3"));
    // The press, move and release all happen on the title Image3, relative to the same grip point.
    const auto drag = [title](QPoint by) {
        const QPoint grip(40, 10);
        QTest::mousePress(title, Qt::LeftButton, {}, grip);
        QTest::mouseMove(title, grip + by);
        QTest::mouseRelease(title, Qt::LeftButton, {}, grip + by);
    };
    drag(QPoint(30, 20));
    // The panel starts at (300, 100) and follows the drag one to one.
    EXPECT_EQ(panel->pos(), QPoint(300 + 30, 100 + 20));
    // Left and top stop at 300 twips, right at the width - 1000, bottom at the height - 2000.
    drag(QPoint(-900, -900));
    // A drag of 900 pixels to the left and upwards stops at 300 twips, which is 20 pixels.
    EXPECT_EQ(panel->pos(), QPoint(20, 20));
    drag(QPoint(1200, 1200));
    // 13560 and 9150 are used as the window's width and height in twips, so the right and bottom
    // limits are those sizes minus 1000 and 2000 twips.
    EXPECT_EQ(panel->pos(), QPoint(toPixels(13560 - 1000), toPixels(9150 - 2000)));
    // The panel keeps its place when the album is opened again.
    gui::clickButton(album(), q("Command4_1"));
    gui::clickButton(album(), q("Command3"));
    openAlbum();
    QTest::mouseDClick(inAlbum(q("Image2_2")), Qt::LeftButton);
    // Closing and reopening the album keeps the panel where it was dragged.
    EXPECT_EQ(panel->pos(), QPoint(toPixels(13560 - 1000), toPixels(9150 - 2000)));
    // The second thumbnail, ichiro.jpg, becomes the image name once it is double-clicked.
    EXPECT_EQ(state.imageName, q("ichiro.jpg"));
    gui::clickButton(album(), q("Command3"));
}

} // namespace
