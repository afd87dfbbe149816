/*
 * Trims a picture and saves it as a JPEG in the family's photo folder, using two screens in one
 * window. open loads the picture into full_ and resets zoom, scroll bars and the trimming frame.
 * The editing screen shows full_ at zoom_ in a grey view, with a red frame and two handles whose
 * drags change frame_. trim copies the part of full_ under the frame into trimmed_ and shows the
 * result screen, which has its own display zoom. Saving writes trimmed_ or full_ under
 * state_.newImageName, emits photoSaved and closes. The conversions between view twips and picture
 * pixels come from image_geometry.
 */
#include "ui/photos/image_editor_window.h"

#include "tree/app_state.h"
#include "tree/picture_reading.h"
#include "ui/help/help_window.h"
#include "ui/photos/image_files.h"
#include "ui/photos/image_picture.h"
#include "ui/photos/name_tooltip.h"
#include "ui/photos/photo_files.h"
#include "ui/photos/photo_keys.h"
#include "ui/shared/accessible.h"
#include "ui/shared/fonts.h"
#include "ui/shared/prompter.h"
#include "ui/shared/twips.h"

#include <QCloseEvent>
#include <QFrame>
#include <QLabel>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPainter>
#include <QPushButton>
#include <QScrollBar>
#include <QToolButton>

namespace ig = image_geometry;

namespace {

// Client size and the top-left of both picture views, in twips.
constexpr int kClientWidth = 10035;
constexpr int kClientHeight = 8655;
constexpr double kViewLeft = 300;
constexpr double kViewTop = 1300;
// The starting move step, in dots; each opening puts it back into the step box.
constexpr int kInitialStep = 20;
constexpr int kHelpPage = 11;

// Shown when trim finds no picture, or finds that the frame covers some area outside the picture.
const QString kTrimOutside = QStringLiteral("トリミング枠を画像内に収まるように再設定してください");

// The red one-pixel trimming frame; lets the mouse through to the picture below.
class FrameShape : public QWidget {
public:
    explicit FrameShape(QWidget* parent) : QWidget(parent) {
        // Presses inside the frame pass through, so the handles, which are separate widgets, are
        // the only grips.
        setAttribute(Qt::WA_TransparentForMouseEvents);
    }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        painter.setPen(QPen(QColor(255, 0, 0), 1));
        // The rectangle is shrunk by one pixel at the right and bottom so all four edges are drawn
        // inside the widget.
        painter.drawRect(rect().adjusted(0, 0, -1, -1));
    }
};

QLabel* addLabel(QWidget* parent, const QString& text, const QRect& where) {
    auto* label = new QLabel(text, parent);
    label->setGeometry(where);
    label->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    return label;
}

QLineEdit* addBox(QWidget* parent, const char* name, const QRect& where, bool readOnly) {
    auto* box = new QLineEdit(parent);
    box->setObjectName(QString::fromLatin1(name));
    box->setGeometry(where);
    box->setReadOnly(readOnly);
    return box;
}

QPushButton* addButton(QWidget* parent, const char* name, const QString& text, const QRect& where) {
    auto* button = new QPushButton(text, parent);
    button->setObjectName(QString::fromLatin1(name));
    button->setGeometry(where);
    return button;
}

QScrollBar* addBar(QWidget* parent, const char* name, Qt::Orientation orientation,
                   const QRect& where) {
    auto* bar = new QScrollBar(orientation, parent);
    bar->setObjectName(QString::fromLatin1(name));
    bar->setGeometry(where);
    return bar;
}

// Both screens put one of these grey views at the same place. The picture inside is placed at
// negative offsets to scroll, and the view clips it to its bounds.
QWidget* addView(QWidget* parent, const char* name) {
    auto* view = new QWidget(parent);
    view->setObjectName(QString::fromLatin1(name));
    view->setGeometry(twipRect(kViewLeft, kViewTop, ig::kViewWidth, ig::kViewHeight));
    view->setAutoFillBackground(true);
    QPalette palette = view->palette();
    palette.setColor(QPalette::Window, QColor(128, 128, 128));
    view->setPalette(palette);
    return view;
}

} // namespace

ImageEditorWindow::ImageEditorWindow(AppState& state, UiServices services, HelpWindow& help,
                                     QWidget* parent)
    : QWidget(parent), state_(state), services_(services), help_(help) {
    setWindowFlag(Qt::Window);
    setObjectName(QStringLiteral("Form_picture_Cut"));
    setWindowTitle(QStringLiteral("画像編集"));
    setFont(gothicFont(9));
    // The size is fixed before the screens are built because createResultScreen sizes result_ from
    // width() and height().
    setFixedSize(toPixels(kClientWidth), toPixels(kClientHeight));
    createEditingScreen();
    createResultScreen();
    // nameControls runs last because it names widgets from both screens.
    nameControls();
    photo_keys::install(
        this, [this] { help_.openAtPage(kHelpPage); },
        [this] {
            // The result screen goes back to editing; the editing screen closes unsaved,
            // each as its "前画面に戻る" does.
            auto* back = findChild<QPushButton*>(
                result_->isHidden() ? QStringLiteral("Command7") : QStringLiteral("Command6_1"));
            back->click();
        });
}

void ImageEditorWindow::nameControls() {
    accessible::name(sourceBox_, QStringLiteral("元の画像名称"));
    accessible::name(zoomBar_, QStringLiteral("画面の拡大・縮小"));
    accessible::name(zoomBox_, QStringLiteral("拡大率（％）"));
    accessible::name(stepBox_, QStringLiteral("移動ステップ（ドット）"));
    accessible::name(hScroll_, QStringLiteral("画像の横位置"));
    accessible::name(vScroll_, QStringLiteral("画像の縦位置"));
    accessible::name(sizeBoxes_[0], QStringLiteral("トリミングの幅（ピクセル）"));
    accessible::name(sizeBoxes_[1], QStringLiteral("トリミングの高さ（ピクセル）"));
    accessible::name(resultZoomBar_, QStringLiteral("トリミング結果の表示の拡大・縮小"));
    accessible::name(resultZoomBox_, QStringLiteral("表示の拡大率（％）"));
    accessible::name(resultHScroll_, QStringLiteral("トリミング結果の横位置"));
    accessible::name(resultVScroll_, QStringLiteral("トリミング結果の縦位置"));
}

void ImageEditorWindow::createEditingScreen() {
    auto* title = new QFrame(this);
    title->setObjectName(QStringLiteral("Picture5"));
    title->setGeometry(twipRect(0, 0, kClientWidth, 420));
    title->setStyleSheet(QStringLiteral("background-color: rgb(0,0,128); color: white;"));
    auto* heading = addLabel(title, QStringLiteral(" 画像トリミング"), twipRect(60, 0, 3000, 420));
    heading->setFont(gothicFont(12, true));
    addLabel(title, QStringLiteral("保存はJpg形式となります"), twipRect(4500, 0, 3600, 420));
    auto* help = new QToolButton(title);
    help->setObjectName(QStringLiteral("Image4"));
    help->setText(QStringLiteral("?"));
    accessible::describe(help, QStringLiteral("ヘルプ"),
                         QStringLiteral("画像の加工のヘルプを開きます"));
    help->setGeometry(twipRect(9600, 60, 300, 300));
    connect(help, &QToolButton::clicked, this, [this] { help_.openAtPage(kHelpPage); });

    auto* sourceLabel =
        addLabel(this, QStringLiteral("元の画像名称"), twipRect(300, 500, 1300, 300));
    sourceBox_ = addBox(this, "Text12", twipRect(1650, 500, 8050, 300), true);
    keepWholeTextAsToolTip(sourceBox_);

    addLabel(this, QStringLiteral("画面の拡大・縮小"), twipRect(300, 900, 1700, 300));
    zoomBar_ = addBar(this, "HScroll2", Qt::Horizontal, twipRect(2000, 920, 2800, 255));
    // The bar counts percent; zoomMoved divides by 100, so a position of 250 gives zoom_ 2.5.
    zoomBar_->setRange(5, 300);
    zoomBar_->setValue(100);
    zoomBox_ = addBox(this, "Text6", twipRect(4900, 900, 600, 300), true);
    zoomBox_->setText(QStringLiteral("100"));
    addLabel(this, QStringLiteral("%"), twipRect(5550, 900, 250, 300));
    addLabel(this, QStringLiteral("移動ステップ設定"), twipRect(6100, 900, 1600, 300));
    // The only box the user can edit. Each text change goes through applyStep, which ignores text
    // that ig::stepOf cannot read.
    stepBox_ = addBox(this, "Text4", twipRect(7700, 900, 700, 300), false);
    stepBox_->setText(QString::number(kInitialStep));
    addLabel(this, QStringLiteral("ドット"), twipRect(8450, 900, 700, 300));

    view_ = addView(this, "Picture1");
    view_->setCursor(Qt::CrossCursor);
    picture_ = new ImagePicture(view_);
    picture_->setObjectName(QStringLiteral("Image2"));
    frameShape_ = new FrameShape(view_);
    frameShape_->setObjectName(QStringLiteral("Shape1"));
    // Handle 0 marks the frame's lower-left corner and handle 1 its upper-right, as placeFrame
    // places them; the event filter sends their mouse events to handleEvent.
    for (int i = 0; i < 2; ++i) {
        auto* handle = new QFrame(view_);
        handle->setObjectName(QStringLiteral("Image3_%1").arg(i));
        handle->setFrameStyle(QFrame::Box | QFrame::Plain);
        handle->setAutoFillBackground(true);
        handle->setCursor(Qt::SizeAllCursor);
        handle->installEventFilter(this);
        handleWidgets_[static_cast<size_t>(i)] = handle;
    }

    hScroll_ = addBar(this, "HScroll3", Qt::Horizontal,
                      twipRect(kViewLeft, kViewTop + ig::kViewHeight, ig::kViewWidth, 255));
    vScroll_ = addBar(this, "VScroll1", Qt::Vertical,
                      twipRect(kViewLeft + ig::kViewWidth, kViewTop, 255, ig::kViewHeight));

    auto* sizeLabel =
        addLabel(this, QStringLiteral("トリミングサイズ（ピクセル： 適正サイズ120×120）"),
                 twipRect(300, 7650, 4800, 300));
    auto* widthLabel = addLabel(this, QStringLiteral("幅"), twipRect(300, 8050, 300, 300));
    sizeBoxes_[0] = addBox(this, "Text1_2", twipRect(650, 8050, 800, 300), true);
    auto* heightLabel = addLabel(this, QStringLiteral("高さ"), twipRect(1600, 8050, 450, 300));
    sizeBoxes_[1] = addBox(this, "Text1_3", twipRect(2100, 8050, 800, 300), true);
    // These widgets are raised above result_ after trimming, so the title strip, source name and
    // trimmed size stay visible over the result screen.
    aboveResult_ = {title,      sourceLabel,   sourceBox_,  sizeLabel,
                    widthLabel, sizeBoxes_[0], heightLabel, sizeBoxes_[1]};

    // Command7 closes the editor without saving.
    connect(addButton(this, "Command7", QStringLiteral("前画面に戻る"),
                      twipRect(4700, 7900, 1650, 450)),
            &QPushButton::clicked, this, &QWidget::close);
    connect(
        addButton(this, "Command1", QStringLiteral("トリミング"), twipRect(6450, 7900, 1350, 450)),
        &QPushButton::clicked, this, &ImageEditorWindow::trim);
    connect(addButton(this, "Command4", QStringLiteral("元画像のまま保存"),
                      twipRect(7900, 7900, 1850, 450)),
            &QPushButton::clicked, this, &ImageEditorWindow::saveOriginal);

    connect(zoomBar_, &QScrollBar::valueChanged, this, &ImageEditorWindow::zoomMoved);
    connect(hScroll_, &QScrollBar::valueChanged, this, &ImageEditorWindow::scrolled);
    connect(vScroll_, &QScrollBar::valueChanged, this, &ImageEditorWindow::scrolled);
    connect(stepBox_, &QLineEdit::textChanged, this, &ImageEditorWindow::applyStep);
}

void ImageEditorWindow::createResultScreen() {
    result_ = new QFrame(this);
    result_->setObjectName(QStringLiteral("Picture6"));
    // result_ covers the whole window, so while shown it hides the editing screen except for the
    // widgets in aboveResult_.
    result_->setGeometry(0, 0, width(), height());
    result_->setAutoFillBackground(true);

    resultView_ = addView(result_, "Picture4");
    resultPicture_ = new ImagePicture(resultView_);
    resultPicture_->setObjectName(QStringLiteral("Image1"));
    resultHScroll_ = addBar(result_, "HScroll1", Qt::Horizontal,
                            twipRect(kViewLeft, kViewTop + ig::kViewHeight, ig::kViewWidth, 255));
    resultVScroll_ = addBar(result_, "VScroll2", Qt::Vertical,
                            twipRect(kViewLeft + ig::kViewWidth, kViewTop, 255, ig::kViewHeight));

    addLabel(result_, QStringLiteral("画面の拡大・縮小"), twipRect(300, 900, 1700, 300));
    resultZoomBar_ = addBar(result_, "HScroll4", Qt::Horizontal, twipRect(2000, 920, 2800, 255));
    // This bar starts at 10 percent and only changes the display, never trimmed_.
    resultZoomBar_->setRange(10, 300);
    resultZoomBar_->setValue(100);
    resultZoomBox_ = addBox(result_, "Text5", twipRect(4900, 900, 600, 300), true);
    resultZoomBox_->setText(QStringLiteral("100"));
    addLabel(result_, QStringLiteral("%"), twipRect(5550, 900, 250, 300));
    addLabel(result_, QStringLiteral("表示のみでサイズは変わりません"),
             twipRect(6100, 900, 3600, 300));

    connect(
        addButton(result_, "Command6_0", QStringLiteral("保　存"), twipRect(6450, 7900, 1350, 450)),
        &QPushButton::clicked, this, &ImageEditorWindow::saveTrimmed);
    // Back to the editing screen, to trim again.
    connect(addButton(result_, "Command6_1", QStringLiteral("前画面に戻る"),
                      twipRect(7900, 7900, 1850, 450)),
            &QPushButton::clicked, result_, &QWidget::hide);

    connect(resultZoomBar_, &QScrollBar::valueChanged, this, &ImageEditorWindow::showResultZoom);
    connect(resultHScroll_, &QScrollBar::valueChanged, this,
            &ImageEditorWindow::placeResultPicture);
    connect(resultVScroll_, &QScrollBar::valueChanged, this,
            &ImageEditorWindow::placeResultPicture);
    result_->hide();
}

void ImageEditorWindow::open(const QString& sourcePath) {
    // Every opening starts afresh.
    zoom_ = 1;
    // A default frame, with its handles derived from it, so frame_ and handles_ agree from the
    // start.
    frame_ = ig::Frame{};
    handles_ = ig::handlesOn(frame_);
    dragging_ = false;
    trimmed_ = QImage();
    result_->hide();
    resultPicture_->clear();
    // The bars are set under signal blockers so that zoomMoved and scrolled do not run against the
    // previous picture. The zoom box is then set by hand, since no signal updates it.
    for (QScrollBar* bar : {zoomBar_, hScroll_, vScroll_}) {
        const QSignalBlocker blocker(bar);
        bar->setValue(bar == zoomBar_ ? 100 : 0);
    }
    zoomBox_->setText(QStringLiteral("100"));
    stepBox_->setText(QString::number(kInitialStep));
    stepBox_->show();
    sourceBox_->setText(sourcePath);

    // full_ is null when the file cannot be read; the window still opens with an empty picture,
    // and the message follows.
    full_ = picture_reading::read(sourcePath);
    picture_->setImage(full_);
    {
        const QSignalBlocker h(hScroll_);
        const QSignalBlocker v(vScroll_);
        // The position bars range over the picture's size in twips at factor 1, so a bar's value
        // is a place in the unzoomed picture whatever the zoom.
        hScroll_->setRange(0, static_cast<int>(full_.width() * ig::kPixel));
        vScroll_->setRange(0, static_cast<int>(full_.height() * ig::kPixel));
    }
    // With the signals blocked, open itself applies the step, places the picture and frame and
    // fills the size boxes.
    applyStep();
    placePicture();
    placeFrame();
    fillSizeBoxes();
    show();
    raise();
    activateWindow();
    // The message comes after show, so it appears over the editor.
    if (full_.isNull()) {
        services_.prompter.inform(
            this, QStringLiteral("画像ファイル「%1」を読み込めませんでした。").arg(sourcePath));
    }
}

void ImageEditorWindow::zoomMoved(int position) {
    // A position that ig::zoomAccepted rejects for this picture size leaves zoom_, the box and the
    // picture as they were.
    if (!ig::zoomAccepted(position, full_.size())) {
        return;
    }
    zoom_ = position / 100.0;
    zoomBox_->setText(QString::number(position));
    placePicture();
    placeFrame();
    fillSizeBoxes();
}

void ImageEditorWindow::scrolled() {
    // Either bar moving re-reads the step box, then redraws the picture and frame.
    applyStep();
    placePicture();
    placeFrame();
    fillSizeBoxes();
}

void ImageEditorWindow::applyStep() {
    // A step the box cannot give keeps the one in use.
    const auto step = ig::stepOf(stepBox_->text());
    if (!step) {
        return;
    }
    // The box counts dots; the bars count twips.
    const int twips = *step * static_cast<int>(ig::kPixel);
    // The step also reaches the result screen's bars. A step of 20 dots moves each arrow click 20
    // × ig::kPixel twips.
    for (QScrollBar* bar : {hScroll_, vScroll_, resultHScroll_, resultVScroll_}) {
        bar->setSingleStep(twips);
    }
}

void ImageEditorWindow::placePicture() {
    // The bars hold a place in the picture at factor 1, so scrolling reaches every part of
    // the zoomed picture; the trimming reads the displayed position, which this sets.
    const double left = -hScroll_->value() * zoom_;
    const double top = -vScroll_->value() * zoom_;
    picture_->setGeometry(twipRect(left, top, full_.width() * ig::kPixel * zoom_,
                                   full_.height() * ig::kPixel * zoom_));
    pictureAt_ = QPointF(left, top);
}

void ImageEditorWindow::placeFrame() {
    // Handles are recomputed from frame_, which lines both of them up with the frame after a drag.
    handles_ = ig::handlesOn(frame_);
    frameShape_->setGeometry(twipRect(frame_.left, frame_.top, frame_.width, frame_.height));
    handleWidgets_[0]->setGeometry(
        twipRect(handles_.lowerLeft.x(), handles_.lowerLeft.y(), ig::kHandle, ig::kHandle));
    handleWidgets_[1]->setGeometry(
        twipRect(handles_.upperRight.x(), handles_.upperRight.y(), ig::kHandle, ig::kHandle));
    // The picture was created first in the same view, so the frame and handles are raised above
    // it; the frame passes the mouse through, but the handles must be on top to be grabbed.
    frameShape_->raise();
    for (QFrame* handle : handleWidgets_) {
        handle->raise();
    }
}

void ImageEditorWindow::fillSizeBoxes() {
    // frame_ is in view twips and stays put when zooming, so the pixel counts from ig::pixelsOf
    // change with zoom_.
    sizeBoxes_[0]->setText(QString::number(ig::pixelsOf(frame_.width, zoom_)));
    sizeBoxes_[1]->setText(QString::number(ig::pixelsOf(frame_.height, zoom_)));
}

bool ImageEditorWindow::eventFilter(QObject* watched, QEvent* event) {
    for (int i = 0; i < 2; ++i) {
        if (watched == handleWidgets_[static_cast<size_t>(i)]) {
            // Only the two handles are filtered; when handleEvent returns true, the event never
            // reaches the handle itself.
            return handleEvent(i, event);
        }
    }
    return QWidget::eventFilter(watched, event);
}

bool ImageEditorWindow::handleEvent(int index, QEvent* event) {
    // Mouse positions are in the handle's own coordinates, turned into twips by ig::kPixel.
    const auto twipsAt = [](QEvent* e) {
        return static_cast<QMouseEvent*>(e)->position() * ig::kPixel;
    };
    switch (event->type()) {
    case QEvent::MouseButtonPress:
        // dragIndex_ records which handle was pressed, so moves reported for the other handle are
        // ignored.
        dragIndex_ = index;
        grip_ = twipsAt(event);
        dragging_ = true;
        return true;
    case QEvent::MouseMove: {
        if (!dragging_ || index != dragIndex_) {
            return false;
        }
        // The handle moves with the pointer, so the pointer's offset from the grip point, both in
        // handle coordinates, is how far it must go. ig::dragHandle gives the new pair and
        // ig::frameBetween gives the frame between them.
        const QPointF at = twipsAt(event);
        const QPointF& handle = index == 0 ? handles_.lowerLeft : handles_.upperRight;
        handles_ = ig::dragHandle(handles_, index, handle.x() + at.x() - grip_.x(),
                                  handle.y() + at.y() - grip_.y());
        frame_ = ig::frameBetween(handles_);
        const QPointF& moved = index == 0 ? handles_.lowerLeft : handles_.upperRight;
        // During the drag only the dragged handle is moved; placeFrame places both again at
        // release.
        handleWidgets_[static_cast<size_t>(index)]->setGeometry(
            twipRect(moved.x(), moved.y(), ig::kHandle, ig::kHandle));
        frameShape_->setGeometry(twipRect(frame_.left, frame_.top, frame_.width, frame_.height));
        fillSizeBoxes();
        return true;
    }
    case QEvent::MouseButtonRelease:
        dragging_ = false;
        placeFrame();
        fillSizeBoxes();
        return true;
    default:
        return false;
    }
}

void ImageEditorWindow::trim() {
    // The cut is a rectangle of full_'s pixels, derived from the frame's place in the view, the
    // picture's offset pictureAt_ and zoom_.
    const QRect cut = ig::trimRect(frame_, pictureAt_, zoom_);
    if (full_.isNull() || !ig::liesWithin(cut, full_.size())) {
        services_.prompter.inform(this, kTrimOutside);
        return;
    }
    trimmed_ = full_.copy(cut);
    resultPicture_->setImage(trimmed_);
    {
        // The result bars are reset under blockers; showResultZoom(100) then places the picture
        // once, which the blocked signals would otherwise have done.
        const QSignalBlocker zoom(resultZoomBar_);
        const QSignalBlocker h(resultHScroll_);
        const QSignalBlocker v(resultVScroll_);
        resultZoomBar_->setValue(100);
        resultHScroll_->setRange(0, static_cast<int>(trimmed_.width() * ig::kPixel));
        resultVScroll_->setRange(0, static_cast<int>(trimmed_.height() * ig::kPixel));
        resultHScroll_->setValue(0);
        resultVScroll_->setValue(0);
    }
    showResultZoom(100);
    result_->show();
    result_->raise();
    for (QWidget* widget : std::as_const(aboveResult_)) {
        widget->raise();
    }
}

void ImageEditorWindow::showResultZoom(int position) {
    // resultZoom_ scales only the display; saveTrimmed uses trimmed_ at its own size.
    resultZoom_ = position / 100.0;
    resultZoomBox_->setText(QString::number(position));
    placeResultPicture();
}

void ImageEditorWindow::placeResultPicture() {
    // Re-reads the step box, so the result bars step as the editing ones do.
    applyStep();
    resultPicture_->setGeometry(twipRect(
        -resultHScroll_->value() * resultZoom_, -resultVScroll_->value() * resultZoom_,
        trimmed_.width() * ig::kPixel * resultZoom_, trimmed_.height() * ig::kPixel * resultZoom_));
}

void ImageEditorWindow::saveTrimmed() {
    // A name that image_files::photoNameProblem objects to is reported, and nothing is saved.
    if (const auto problem = image_files::photoNameProblem(state_.newImageName)) {
        services_.prompter.inform(this, *problem);
        return;
    }
    if (!services_.prompter.ask(this,
                                QStringLiteral("保存ファイル名称は　") + state_.newImageName +
                                    QStringLiteral("　で良いですか "),
                                QStringLiteral("トリミング画像名称の確認 "),
                                Prompter::Default::Yes)) {
        return;
    }
    // The aspect ratio is ignored, so ig::savedSize alone decides the width and height written.
    saveAs(trimmed_.scaled(ig::savedSize(trimmed_.size()), Qt::IgnoreAspectRatio,
                           Qt::SmoothTransformation));
}

void ImageEditorWindow::saveOriginal() {
    if (const auto problem = image_files::photoNameProblem(state_.newImageName)) {
        services_.prompter.inform(this, *problem);
        return;
    }
    // The whole picture is saved without the confirmation that the trimmed one asks for.
    saveAs(full_);
}

bool ImageEditorWindow::saveAs(const QImage& image) {
    const QString name = image_files::jpgName(state_.newImageName);
    const QString onDisk = photo_files::nameOnDisk(state_.photoFolder, name);
    // On a failed write the message is shown, the editor stays open and newImageName is left
    // unchanged.
    if (const auto failure = image_files::saveJpeg(image, state_.photoFolder + onDisk)) {
        services_.prompter.inform(this, *failure);
        return false;
    }
    // On success, state_.newImageName and photoSaved carry the name from jpgName, not the value
    // that nameOnDisk returned.
    state_.newImageName = name;
    Q_EMIT photoSaved(name);
    close();
    return true;
}

void ImageEditorWindow::closeEvent(QCloseEvent* event) {
    // However the editor closes, the windows behind it get control back.
    event->accept();
    // A handle drag cut off by closing does not carry on at the next opening.
    dragging_ = false;
    Q_EMIT closed();
}
