#pragma once

#include "ui/shared/ui_services.h"

#include <QWidget>

struct AppState;
class HelpWindow;

// The image editor (Form_picture_Cut): zoom, scroll, trim with a frame, and save into the photo
// folder either scaled to thumbnail height or as the original picture.
class ImageEditorWindow : public QWidget {
    Q_OBJECT
public:
    ImageEditorWindow(AppState& state, UiServices services, HelpWindow& help,
                      QWidget* parent = nullptr);
    // Opens the editor on the picture at `sourcePath`; the result is saved in state.photoFolder
    // under state.newImageName (the user may confirm another name).
    void open(const QString& sourcePath);
Q_SIGNALS:
    void photoSaved(
        const QString& fileName); // a picture was saved into the photo folder under this name
    void closed();                // the editor closed (after saving or not)

private:
    AppState& state_;
    UiServices services_;
    HelpWindow& help_;
};
