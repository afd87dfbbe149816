#pragma once

#include "ui/shared/ui_services.h"

#include <QStringList>
#include <QWidget>
#include <array>
#include <functional>

struct AppState;
class HelpWindow;
class ImagePicture;
class QFrame;
class QLabel;
class QLineEdit;
class Records;
class ThumbnailLoader;

// The album (Frm_Alubum): the pictures of the family's photo folder in pages of 50 thumbnails,
// and the search by photo: a double-clicked picture is checked in a small panel, and
// "検索開始" finds the first person whose photo it is.
// A top-level window: the main window is disabled while it is shown.
class AlbumWindow : public QWidget {
    Q_OBJECT
public:
    // `records` gives the open family's rows (none while no family is open).
    AlbumWindow(AppState& state, UiServices services, HelpWindow& help,
                std::function<Records*()> records, QWidget* parent = nullptr);
    ~AlbumWindow() override;

    // Lists the photo folder of the family now open and shows the album; the page shown
    // last is kept while it still exists in the same folder.
    void openAlbum();

    static constexpr int kSlotCount = 50;

Q_SIGNALS:
    // The search found the person with this lineage code (empty for a row without one); the
    // main window shows the person as a text-search result click does.
    void personFound(const QString& code);
    void closed(); // the album was hidden; the main window takes input again

protected:
    void closeEvent(QCloseEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void createGrid();
    void createSearchPanel();
    void list();
    void fillPage();
    void choose(int slot);
    void search();
    void closePanel();
    bool panelDragEvent(QEvent* event);

    AppState& state_;
    UiServices services_;
    HelpWindow& help_;
    std::function<Records*()> records_;

    QString folder_;    // the photo folder listed, ending in "/"
    QStringList names_; // its pictures
    int pageCount_ = 0;
    int pageFirst_ = 1;
    int pageLast_ = 0;
    ThumbnailLoader* thumbnails_ = nullptr;

    std::array<ImagePicture*, kSlotCount> slots_{};  // Image2(1..50)
    std::array<QLineEdit*, kSlotCount> nameBoxes_{}; // Text1(1..50)
    QFrame* panel_ = nullptr;                        // Picture3
    QLabel* panelTitle_ = nullptr;                   // Image3
    ImagePicture* preview_ = nullptr;                // Image1
    QLineEdit* nameBox_ = nullptr;                   // Text2
    QLineEdit* handOff_ = nullptr;                   // Text3
    bool dragging_ = false;
    QPoint dragStart_;
};
