#include "ui/photos/image_editor_window.h"

#include "store/app_state.h"
#include "ui/help/help_window.h"

ImageEditorWindow::ImageEditorWindow(AppState& state, UiServices services, HelpWindow& help,
                                     QWidget* parent)
    : QWidget(parent), state_(state), services_(services), help_(help) {}

void ImageEditorWindow::open(const QString& sourcePath) {
    Q_UNUSED(sourcePath);
    show();
}
