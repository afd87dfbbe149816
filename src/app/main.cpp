#include "app/app_controller.h"
#include "store/app_state.h"
#include "ui/shared/desktop.h"
#include "ui/shared/fonts.h"
#include "ui/shared/prompter.h"

#include <QApplication>
#include <QDir>
#include <QImageReader>
#include <QLibraryInfo>
#include <QLocale>
#include <QTranslator>

int main(int argc, char** argv) {
    // Japanese whatever the system says: message box buttons, dates and dialogs.
    QLocale::setDefault(QLocale(QLocale::Japanese, QLocale::Japan));
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("keifuna"));
    QApplication::setApplicationDisplayName(QStringLiteral("ケイフナ"));
    QApplication::setFont(gothicFont(10));
    // A huge or hostile picture is refused instead of exhausting memory.
    QImageReader::setAllocationLimit(256);

    QTranslator qtTranslation;
    if (qtTranslation.load(QLocale(QLocale::Japanese), QStringLiteral("qtbase"),
                           QStringLiteral("_"),
                           QLibraryInfo::path(QLibraryInfo::TranslationsPath))) {
        QApplication::installTranslator(&qtTranslation);
    }

    AppState state;
    state.dataFolder = QDir::currentPath();
    MessageBoxPrompter prompter;
    QtDesktop desktop;
    AppController controller(state, UiServices{prompter, desktop});
    QObject::connect(&controller, &AppController::quitRequested, &app, &QApplication::quit);
    if (!controller.start()) {
        return 1;
    }
    return QApplication::exec();
}
