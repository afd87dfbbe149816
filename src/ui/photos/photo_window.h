#pragma once

#include "ui/shared/ui_services.h"

#include <QImage>
#include <QStringList>
#include <QWidget>
#include <memory>

struct AppState;
class HelpWindow;
class ImageEditorWindow;
class QComboBox;
class QFileSystemModel;
class QLabel;
class QLineEdit;
class QListWidget;
class QPushButton;
class QToolButton;
class QTreeView;
class ThumbnailGrid;

// The photo registration window (Frm_Phot_in): browse a folder in pages of 50 thumbnails,
// pick a picture and register it for the person of the data entry panel, clear the person's
// photo, or delete a picture of the family's photo folder.
class PhotoWindow : public QWidget {
    Q_OBJECT
public:
    // How a photo reaches the data entry panel.
    enum class Delivery {
        FromPhotoFolder, // a picture already in the photo folder; nothing to mark
        Scaled,          // a scaled copy was written; the table is marked changed
        Edited,          // the image editor wrote it; the table cell is left to the panel
        Cleared,         // the person has no photo any more
    };

    PhotoWindow(AppState& state, UiServices services, HelpWindow& help, QWidget* parent = nullptr);
    ~PhotoWindow() override;

    // Lists the photo folder so that the first page is ready before the window is shown.
    void listPhotoFolder();
    // Opens the window for the person `personName` whose photo is now `currentPhoto`.
    void openFor(const QString& personName, const QString& currentPhoto);

    ImageEditorWindow& editor() { return *editor_; }

    static constexpr int kWidth = 15000; // twips
    static constexpr int kHeight = 11900;

Q_SIGNALS:
    void photoDelivered(const QString& name, PhotoWindow::Delivery how);
    // The editor took over: the trees and tables may be used again.
    void handedToEditor();
    // The window closed, after a registration (also one the editor finished) or without one:
    // the main window is usable again.
    void controlReturned();

protected:
    void closeEvent(QCloseEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void createControls();
    void createPanel();
    void nameControls(); // for screen readers, where a control's own text does not say it
    void browse(const QString& folder);
    void showPage();
    void slotChosen(int slot);
    void slotRightReleased(int slot);
    void registerClicked();
    void registerUnderSelectedName();
    void registerUnderOtherName();
    void askForEditing(const QString& sourcePath);
    void registerScaled(const QString& sourcePath);
    void reselect();
    void resetPanel();
    void clearPhoto();
    void goBack();
    void setPreview(const QImage& picture);
    QString currentFolder() const;
    bool inPhotoFolder() const;

    AppState& state_;
    UiServices services_;
    HelpWindow& help_;
    std::unique_ptr<ImageEditorWindow> editor_;

    QStringList files_; // File1's entries
    int pageCount_ = 0;
    int pageFirst_ = 1;
    int pageLast_ = 0;
    QString selectedName_; // the listed name of the chosen thumbnail
    QImage fullPicture_;   // Picture1
    QString currentPhoto_;
    bool dragging_ = false;
    QPoint dragStart_;

    ThumbnailGrid* grid_ = nullptr;
    QPushButton* previousPage_ = nullptr; // Command2
    QPushButton* nextPage_ = nullptr;     // Command1
    QLineEdit* personBox_ = nullptr;      // Text4
    QLabel* currentPhotoBox_ = nullptr;   // Image1(4)
    QComboBox* drives_ = nullptr;         // Drive1
    QTreeView* folders_ = nullptr;        // Dir1
    QFileSystemModel* folderModel_ = nullptr;
    QListWidget* fileList_ = nullptr;    // File1
    QPushButton* clearButton_ = nullptr; // Command3(2)
    QPushButton* backButton_ = nullptr;  // Command3(1)

    QWidget* panel_ = nullptr;               // Picture3
    QLabel* panelTitle_ = nullptr;           // Image5
    QLabel* preview_ = nullptr;              // Image3 in Picture2
    QLineEdit* selectedNameBox_ = nullptr;   // Text2
    QLineEdit* referenceNameBox_ = nullptr;  // Text5
    QPushButton* registerButton_ = nullptr;  // Command3(0)
    QPushButton* reselectButton_ = nullptr;  // Command4(1)
    QLabel* registeredLabel_ = nullptr;      // Label8(1)
    QLabel* registeredPicture_ = nullptr;    // Image4
    QLineEdit* registeredNameBox_ = nullptr; // Text9(0)
    QLineEdit* chosenNameBox_ = nullptr;     // Text9(1)
    QLineEdit* otherNameBox_ = nullptr;      // Text9(2)
    QWidget* cover_ = nullptr;               // Picture4
};
