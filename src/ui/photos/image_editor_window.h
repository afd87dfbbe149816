#pragma once

#include "ui/photos/image_geometry.h"
#include "ui/shared/ui_services.h"

#include <QImage>
#include <QWidget>
#include <array>

struct AppState;
class HelpWindow;
class ImagePicture;
class QFrame;
class QLabel;
class QLineEdit;
class QPushButton;
class QScrollBar;

// The image editor (Form_picture_Cut): zoom and scroll a picture, set a trimming frame by its
// two handles, cut it out and save it into the photo folder scaled to a 120-pixel longer side,
// or save the whole picture unchanged in size. Saved pictures are JPEG files.
// A top-level window: give it no parent that gets disabled while it is open.
class ImageEditorWindow : public QWidget {
    Q_OBJECT
public:
    ImageEditorWindow(AppState& state, UiServices services, HelpWindow& help,
                      QWidget* parent = nullptr);
    // Opens the editor on the picture at `sourcePath`; the result is saved in state.photoFolder
    // under state.newImageName (the user may confirm another name).
    void open(const QString& sourcePath);

    // The picture's displayed factor, and the trimming frame in twips inside the view.
    double zoomFactor() const { return zoom_; }
    image_geometry::Frame frame() const { return frame_; }

Q_SIGNALS:
    // A picture was saved into the photo folder under this name. Comes before closed().
    void photoSaved(const QString& fileName);
    void closed(); // the editor closed (after saving or not)

protected:
    void closeEvent(QCloseEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void createEditingScreen();
    void createResultScreen();
    void nameControls(); // for screen readers, where a control's own text does not say it
    void zoomMoved(int position);
    void scrolled();
    void applyStep();
    void placePicture();
    void placeFrame();
    void fillSizeBoxes();
    bool handleEvent(int index, QEvent* event);
    void trim();
    void showResultZoom(int position);
    void placeResultPicture();
    void saveTrimmed();
    void saveOriginal();
    // Checks the name, writes `image` under it and finishes; false when nothing was saved.
    bool saveAs(const QImage& image);

    AppState& state_;
    UiServices services_;
    HelpWindow& help_;

    QImage full_;
    QImage trimmed_;
    double zoom_ = 1;
    double resultZoom_ = 1;
    QPointF pictureAt_; // the picture's top left in the view, twips
    image_geometry::Frame frame_;
    image_geometry::Handles handles_;
    int dragIndex_ = 0;     // Zahyo_Index
    bool dragging_ = false; // Zahyo_On
    QPointF grip_;          // Zahyo_X, Zahyo_Y (twips inside the handle)

    QLineEdit* sourceBox_ = nullptr;         // Text12
    QScrollBar* zoomBar_ = nullptr;          // HScroll2
    QLineEdit* zoomBox_ = nullptr;           // Text6
    QLineEdit* stepBox_ = nullptr;           // Text4
    QWidget* view_ = nullptr;                // Picture1
    ImagePicture* picture_ = nullptr;        // Image2
    QWidget* frameShape_ = nullptr;          // Shape1
    std::array<QFrame*, 2> handleWidgets_{}; // Image3(0), Image3(1)
    QScrollBar* hScroll_ = nullptr;          // HScroll3
    QScrollBar* vScroll_ = nullptr;          // VScroll1
    std::array<QLineEdit*, 2> sizeBoxes_{};  // Text1(2), Text1(3)
    QList<QWidget*> aboveResult_;            // what stays visible over the result screen

    QWidget* result_ = nullptr;             // Picture6
    QWidget* resultView_ = nullptr;         // Picture4
    ImagePicture* resultPicture_ = nullptr; // Image1
    QScrollBar* resultHScroll_ = nullptr;   // HScroll1
    QScrollBar* resultVScroll_ = nullptr;   // VScroll2
    QScrollBar* resultZoomBar_ = nullptr;   // HScroll4
    QLineEdit* resultZoomBox_ = nullptr;    // Text5
};
