/*
 * Shows the open family's photo folder as a grid of thumbnails with name boxes, 50 to a page, and
 * runs the search by photo. openAlbum lists the folder into names_, and fillPage puts the current
 * page into the slots. ThumbnailLoader makes the images away from the window, and its
 * thumbnailReady signal fills each slot as its image arrives. Double-clicking a filled slot calls
 * choose, which opens the floating search panel with a preview. search looks the name up in the
 * records, emits personFound and closes the album. The panel is dragged by its title strip through
 * eventFilter.
 */
#include "ui/photos/album_window.h"

#include "tree/app_state.h"
#include "ui/help/help_window.h"
#include "ui/photos/album_paging.h"
#include "ui/photos/album_search.h"
#include "ui/photos/image_files.h"
#include "ui/photos/image_picture.h"
#include "ui/photos/name_tooltip.h"
#include "ui/photos/photo_keys.h"
#include "ui/photos/thumbnail_loader.h"
#include "ui/shared/accessible.h"
#include "ui/shared/fonts.h"
#include "ui/shared/panel_chrome.h"
#include "ui/shared/prompter.h"
#include "ui/shared/twips.h"

#include <QCloseEvent>
#include <QDir>
#include <QFrame>
#include <QLabel>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPointer>
#include <QPushButton>
#include <QToolButton>

namespace {

// Sizes and positions here are in twips, which toPixels and twipRect turn into pixels.
constexpr int kWindowWidth = 13560;
constexpr int kWindowHeight = 9150;
// Each slot is square. Columns sit kColumnPitch apart and rows kRowPitch apart, which leaves room
// under each slot for its name box.
constexpr int kSlotSide = 1200;
constexpr int kColumnPitch = 1245;
constexpr int kRowPitch = 1560;
constexpr int kGridLeft = 240;
constexpr int kGridTop = 585;
constexpr int kPanelWidth = 3795;
constexpr int kPanelHeight = 4815;
// The preview in the search panel is at most this tall and is centred on (kPreviewCentreX,
// kPreviewCentreY) in panel coordinates.
constexpr int kPreviewMaxHeight = 2500;
constexpr int kPreviewCentreX = 1880;
constexpr int kPreviewCentreY = 1950;
constexpr int kHelpPage = 9;

// Shown when search finds no row whose photo name contains the chosen picture's name; the panel
// then closes.
const QString kNoHit =
    QStringLiteral("系図の登録者のなかに、選択した画像の該当者は見当たりません。");

// The narrow page buttons read top to bottom, one character a line.
QString vertical(const QString& text) {
    // An ideographic space (U+3000) becomes an empty line rather than a visible gap; for example
    // "ab", U+3000, "c" joins to "a\nb\n\nc".
    QStringList characters;
    for (const QChar c : text) {
        characters.append(c == QChar(0x3000) ? QString() : QString(c));
    }
    return characters.join(QLatin1Char('\n'));
}

// Builds a "?" button with an accessible name and description; the caller connects its click to
// the help window.
QToolButton* addHelp(QWidget* parent, const char* name, const QRect& where) {
    auto* help = new QToolButton(parent);
    help->setObjectName(QString::fromLatin1(name));
    help->setText(QStringLiteral("?"));
    accessible::describe(help, QStringLiteral("ヘルプ"),
                         QStringLiteral("画像から検索のヘルプを開きます"));
    help->setFont(gothicFont(11, true));
    help->setGeometry(where);
    return help;
}

// The caption is also the accessible name, so the page buttons keep a one-line name for assistive
// tools after their shown text is stacked.
QPushButton* addButton(QWidget* parent, const char* name, const QString& text, const QRect& where) {
    auto* button = new QPushButton(text, parent);
    button->setObjectName(QString::fromLatin1(name));
    button->setAccessibleName(text);
    button->setGeometry(where);
    return button;
}

} // namespace

AlbumWindow::AlbumWindow(AppState& state, UiServices services, HelpWindow& help,
                         std::function<Records*()> records, QWidget* parent)
    : QWidget(parent), state_(state), services_(services), help_(help),
      records_(std::move(records)) {
    setWindowFlag(Qt::Window);
    setObjectName(QStringLiteral("Frm_Alubum"));
    setWindowTitle(QStringLiteral("登録済み画像-アルバム表示"));
    setFont(gothicFont(9));
    setFixedSize(toPixels(kWindowWidth), toPixels(kWindowHeight));
    createGrid();
    createSearchPanel();
    photo_keys::install(
        this, [this] { help_.openAtPage(kHelpPage); },
        [this] {
            // The search panel in front closes as "再選択" would, then the album as "戻　る".
            auto* back = findChild<QPushButton*>(panel_->isHidden() ? QStringLiteral("Command3")
                                                                    : QStringLiteral("Command4_1"));
            back->click();
        });
}

AlbumWindow::~AlbumWindow() = default;

void AlbumWindow::createGrid() {
    thumbnails_ = new ThumbnailLoader(this);
    // The slot number from the loader indexes slots_ unchecked, so it must lie in 0..kSlotCount-1;
    // it counts positions in the list that fillPage passes, starting at slot 0.
    connect(thumbnails_, &ThumbnailLoader::thumbnailReady, this,
            [this](int slot, const QImage& image) {
                slots_[static_cast<size_t>(slot)]->setImage(image);
            });
    auto* instruction =
        new QLabel(QStringLiteral("検索する画像をダブルクリックしてください"), this);
    instruction->setObjectName(QStringLiteral("Label2_1"));
    instruction->setFont(gothicFont(11, true));
    instruction->setGeometry(twipRect(kGridLeft, 120, 7000, 400));
    connect(addHelp(this, "Image5", twipRect(12840, 120, 360, 360)), &QToolButton::clicked, this,
            [this] { help_.openAtPage(kHelpPage); });

    // Slot k sits in column k % 10 and row k / 10. For k = 23 that is column 3, row 2, at left 240
    // + 3 × 1245 = 3975 and top 585 + 2 × 1560 = 3705 twips.
    for (int k = 0; k < kSlotCount; ++k) {
        const int left = kGridLeft + (k % 10) * kColumnPitch;
        const int top = kGridTop + (k / 10) * kRowPitch;
        auto* slot = new ImagePicture(this);
        slot->setObjectName(QStringLiteral("Image2_%1").arg(k + 1));
        slot->setGeometry(twipRect(left, top, kSlotSide, kSlotSide));
        slot->setAutoFillBackground(true);
        QPalette palette = slot->palette();
        palette.setColor(QPalette::Window, QColor(255, 255, 255));
        palette.setColor(QPalette::WindowText, QColor(0, 0, 0));
        slot->setPalette(palette);
        // k is captured by value, so each slot reports its own position to choose.
        connect(slot, &ImagePicture::doubleClicked, this, [this, k] { choose(k); });
        slots_[static_cast<size_t>(k)] = slot;

        // The box under each slot holds the picture's file name; choose reads it back, so an empty
        // box marks an empty slot.
        auto* name = new QLineEdit(this);
        name->setObjectName(QStringLiteral("Text1_%1").arg(k + 1));
        name->setReadOnly(true);
        name->setFont(gothicFont(8));
        name->setGeometry(twipRect(left, top + kSlotSide + 15, kSlotSide, 270));
        accessible::name(name, QStringLiteral("画像%1の名称").arg(k + 1));
        nameBoxes_[static_cast<size_t>(k)] = name;
        keepWholeTextAsToolTip(name);
    }

    // The page buttons stand in one column to the right of the tenth grid column, at 240 + 10 ×
    // 1245 + 60 = 12750 twips.
    const int buttonLeft = kGridLeft + 10 * kColumnPitch + 60;
    connect(addButton(this, "Command2", QStringLiteral("▲　前の画像ペ｜ジ"),
                      twipRect(buttonLeft, kGridTop, 540, 3700)),
            &QPushButton::clicked, this, [this] {
                // previousFirst stops at 1, so on the first page this only redraws the same page.
                pageFirst_ = album_paging::previousFirst(pageFirst_);
                fillPage();
            });
    connect(addButton(this, "Command1", QStringLiteral("次の画像ペ｜ジ　▼"),
                      twipRect(buttonLeft, kGridTop + 4000, 540, 3700)),
            &QPushButton::clicked, this, [this] {
                // nextFirst wraps to 1 past the end. With 120 pictures, the page starting at 101
                // is followed by 1, since 101 + 50 = 151 > 120.
                pageFirst_ = album_paging::nextFirst(pageFirst_, pageCount_);
                fillPage();
            });
    for (const char* name : {"Command2", "Command1"}) {
        auto* button = findChild<QPushButton*>(QString::fromLatin1(name));
        // accessibleName still holds the one-line caption set by addButton, which vertical turns
        // into the stacked text shown.
        button->setText(vertical(button->accessibleName()));
    }
    // Closing runs closeEvent, which emits closed.
    connect(addButton(this, "Command3", QStringLiteral("戻　る"),
                      twipRect(kWindowWidth - 2000, kWindowHeight - 700, 1500, 450)),
            &QPushButton::clicked, this, &QWidget::close);
}

void AlbumWindow::createSearchPanel() {
    // The panel is a child of the album and starts hidden; choose shows it.
    panel_ = new QFrame(this);
    panel_chrome::makeFloating(panel_, "Picture3");
    panel_->setGeometry(twipRect(4500, 1500, kPanelWidth, kPanelHeight));
    panelTitle_ = panel_chrome::addTitleStrip(panel_, "Image3", QString(),
                                              twipRect(30, 30, kPanelWidth - 60, 420));
    // Presses on the title strip go to eventFilter, which moves the panel.
    panelTitle_->installEventFilter(this);
    auto* title = new QLabel(QStringLiteral("画像検索"), panelTitle_);
    title->setObjectName(QStringLiteral("Label2_0"));
    title->setFont(gothicFont(12, true));
    title->setStyleSheet(QStringLiteral("color: white;"));
    title->setGeometry(twipRect(120, 0, 2400, 420));
    // The label lets mouse events through, so a press on the title text still reaches the strip
    // beneath it and starts a drag.
    title->setAttribute(Qt::WA_TransparentForMouseEvents);
    connect(addHelp(panel_, "Image4", twipRect(kPanelWidth - 420, 60, 360, 360)),
            &QToolButton::clicked, this, [this] { help_.openAtPage(kHelpPage); });

    preview_ = new ImagePicture(panel_);
    preview_->setObjectName(QStringLiteral("Image1"));
    nameBox_ = new QLineEdit(panel_);
    nameBox_->setObjectName(QStringLiteral("Text2"));
    nameBox_->setReadOnly(true);
    accessible::name(nameBox_, QStringLiteral("検索する画像の名称"));
    nameBox_->setGeometry(twipRect(240, 3330, kPanelWidth - 480, 330));
    keepWholeTextAsToolTip(nameBox_);
    // A hidden box where search writes its result line.
    handOff_ = new QLineEdit(panel_);
    handOff_->setObjectName(QStringLiteral("Text3"));
    handOff_->hide();
    accessible::name(handOff_, QStringLiteral("検索結果"));
    connect(
        addButton(panel_, "Command4_0", QStringLiteral("検索開始"), twipRect(240, 3900, 1560, 480)),
        &QPushButton::clicked, this, &AlbumWindow::search);
    connect(addButton(panel_, "Command4_1", QStringLiteral("再選択"),
                      twipRect(kPanelWidth - 1800, 3900, 1560, 480)),
            &QPushButton::clicked, this, &AlbumWindow::closePanel);
    panel_->hide();
}

void AlbumWindow::openAlbum() {
    const QString folder = state_.photoFolder;
    // sameFolder is taken before folder_ is overwritten, so a change of family or photo folder is
    // noticed.
    const bool sameFolder = folder == folder_;
    folder_ = folder;
    list();
    // The kept page goes back to 1 when the folder changed, or when pictures were removed and its
    // start now lies past the end (for example, a page at 51 with only 40 pictures left). With no
    // pictures, fillPage then clears every slot.
    if (!sameFolder || pageFirst_ > pageCount_) {
        pageFirst_ = 1;
    }
    fillPage();
    show();
    raise();
    activateWindow();
}

void AlbumWindow::list() {
    // Listed at every opening, so that the family now open and pictures registered since show.
    names_ = QDir(folder_).entryList(
        {QStringLiteral("*.bmp"), QStringLiteral("*.jpg"), QStringLiteral("*.gif")},
        QDir::Files | QDir::Readable, QDir::Name | QDir::IgnoreCase);
    // pageCount_ is the number of pictures listed, not a number of pages; the paging functions
    // take it as that count.
    pageCount_ = static_cast<int>(names_.size());
    pageLast_ = std::min(pageCount_, kSlotCount);
}

void AlbumWindow::fillPage() {
    QStringList shown;
    for (int s = 0; s < kSlotCount; ++s) {
        // Slot s shows the name at 0-based index pageFirst_ - 1 + s, so on the page starting at
        // 51, slot 0 shows names_[50].
        const int index = pageFirst_ - 1 + s;
        // Every slot is cleared first, so no thumbnail from the previous page stays while the
        // loader works.
        slots_[static_cast<size_t>(s)]->clear();
        if (index >= pageCount_) {
            nameBoxes_[static_cast<size_t>(s)]->clear();
            continue;
        }
        nameBoxes_[static_cast<size_t>(s)]->setText(names_[index]);
        // shown holds only the names put into slots, in slot order from slot 0, so its positions
        // match slot numbers.
        shown.append(names_[index]);
    }
    // Made away from the window, which fills each slot as it arrives.
    thumbnails_->loadPage(folder_, shown, slots_[0]->size());
}

void AlbumWindow::choose(int slot) {
    const QString name = nameBoxes_[static_cast<size_t>(slot)]->text();
    // The name box, not names_, decides what is picked, so double-clicking an empty slot does
    // nothing.
    if (name.isEmpty()) {
        return;
    }
    panel_->show();
    panel_->raise();
    state_.imageName = name;
    // folder_ ends in "/", so plain concatenation gives the full path.
    const QString path = folder_ + name;
    // Only the height is limited, so a wide low picture keeps its full width.
    const QSize pixels = image_files::sizeOf(path);
    double width = pixels.width() * kTwipsPerPixel;
    double height = pixels.height() * kTwipsPerPixel;
    // A picture measuring 6000 by 4500 twips becomes 3333 by 2500 and sits at left 1880 − 1667 =
    // 213, top 1950 − 1250 = 700; a picture 2500 twips tall or less keeps its size.
    if (height > kPreviewMaxHeight) {
        width = width * kPreviewMaxHeight / height;
        height = kPreviewMaxHeight;
    }
    preview_->setGeometry(
        twipRect(kPreviewCentreX - width / 2, kPreviewCentreY - height / 2, width, height));
    // A picture that cannot be read shows an empty preview; its name can still be searched.
    preview_->setImage(
        preview_->size().isEmpty() ? QImage() : image_files::loadScaled(path, preview_->size()));
    nameBox_->setText(name);
}

void AlbumWindow::search() {
    // records_ returns null while no family is open; then, as with no picture chosen, the button
    // does nothing.
    Records* records = records_();
    if (records == nullptr || nameBox_->text().isEmpty()) {
        return;
    }
    const auto hit = album_search::findByPhoto(*records, nameBox_->text());
    if (!hit) {
        services_.prompter.inform(this, kNoHit);
        closePanel();
        return;
    }
    // The line holds the 1-based row number, five spaces, the stored photo name, spaces and "$",
    // then the lineage code.
    handOff_->setText(QString::number(hit->rowNumber) + QStringLiteral("     ") + hit->photoName +
                      QStringLiteral("             $") + hit->code);
    closePanel();
    // personFound is emitted before close, so receivers see the found person before closed.
    Q_EMIT personFound(hit->code);
    close();
}

void AlbumWindow::closePanel() {
    preview_->clear();
    // Clearing the name box makes a later search without a new choice return early.
    nameBox_->clear();
    panel_->hide();
}

void AlbumWindow::closeEvent(QCloseEvent* event) {
    // The close is always accepted, so the album is only hidden; folder_ and pageFirst_ stay for
    // openAlbum's comparison. Resetting dragging_ keeps a drag cut off by closing from carrying on
    // after the album reopens.
    event->accept();
    dragging_ = false;
    Q_EMIT closed();
}

bool AlbumWindow::eventFilter(QObject* watched, QEvent* event) {
    // Only title-strip events are handled here; returning true keeps them from the strip itself.
    if (watched == panelTitle_ && panelDragEvent(event)) {
        return true;
    }
    return QWidget::eventFilter(watched, event);
}

bool AlbumWindow::panelDragEvent(QEvent* event) {
    switch (event->type()) {
    case QEvent::MouseButtonPress:
        // Any button starts a drag. The press point is kept in the strip's own coordinates.
        dragging_ = true;
        dragStart_ = static_cast<QMouseEvent*>(event)->position().toPoint();
        return true;
    case QEvent::MouseMove: {
        if (!dragging_) {
            return false;
        }
        // The strip moves with the panel, so the pointer's offset from the press point, in strip
        // coordinates, is exactly how far the panel must move.
        const QPoint delta = static_cast<QMouseEvent*>(event)->position().toPoint() - dragStart_;
        // The panel stays where its title can be grabbed again.
        const int left = std::clamp(toTwips(panel_->x() + delta.x()), 300,
                                    std::max(300, toTwips(width()) - 1000));
        // In a 13560 by 9150 twip album, the left edge stays between 300 and 12560 and the top
        // between 300 and 7150; std::max keeps each upper bound from falling below 300.
        const int top = std::clamp(toTwips(panel_->y() + delta.y()), 300,
                                   std::max(300, toTwips(height()) - 2000));
        panel_->move(toPixels(left), toPixels(top));
        return true;
    }
    case QEvent::MouseButtonRelease:
        // Moves after the release fall through as unhandled.
        dragging_ = false;
        return true;
    default:
        return false;
    }
}
