/*
 * Entry point that either runs one of the windowless commands or starts the window. Each command's
 * test looks at the raw arguments in a fixed order before any QApplication exists, and the first
 * match decides the exit status. Otherwise parseCommandLine chooses between failing, printing help
 * or version, and running. Only the last path builds the QApplication, sets locale, author, icon,
 * font and picture limits, chooses the start folder and hands control to AppController.
 */
#include "app/app_controller.h"
#include "app/app_icon.h"
#include "app/change_commands.h"
#include "app/chart_command.h"
#include "app/check_command.h"
#include "app/command_line.h"
#include "app/data_folder_choice.h"
#include "app/duplicates_command.h"
#include "app/gedcom_export_command.h"
#include "app/import_command.h"
#include "app/memorials_command.h"
#include "app/relationship_command.h"
#include "app/server_commands.h"
#include "store/data_folder_memory.h"
#include "store/input_limits.h"
#include "sync/author_settings.h"
#include "tree/app_state.h"
#include "ui/help/about_dialog.h"
#include "ui/menu/menu_window.h"
#include "ui/shared/desktop.h"
#include "ui/shared/fonts.h"
#include "ui/shared/prompter.h"

#include <QApplication>
#include <QDir>
#include <QImageReader>
#include <QLibraryInfo>
#include <QLocale>
#include <QStandardPaths>
#include <QTranslator>
#include <cstdio>

namespace {

// Converts every raw argument from the local 8-bit encoding, including the program name at index
// 0; the command tests rely on this, since they look at index 1.
QStringList argumentList(int argc, char** argv) {
    QStringList arguments;
    for (int i = 0; i < argc; ++i) {
        arguments.append(QString::fromLocal8Bit(argv[i]));
    }
    return arguments;
}

void print(std::FILE* stream, const QString& text) {
    std::fputs(text.toLocal8Bit().constData(), stream);
}

} // namespace

int main(int argc, char** argv) {
    // The command line is read before any window exists, so --help and --version work
    // without a display.
    const QString programName = QStringLiteral("keifuna");
    // The list is rebuilt for each test. Commands taking argc and argv build their own Qt
    // application and parse from it, while the others work on the converted list alone.
    if (isChartCommand(argumentList(argc, argv))) {
        return runChartCommand(argc, argv);
    }
    if (isFamilyCheckCommand(argumentList(argc, argv))) {
        return runFamilyCheckCommand(argumentList(argc, argv));
    }
    if (isDuplicatesCommand(argumentList(argc, argv))) {
        return runDuplicatesCommand(argumentList(argc, argv));
    }
    if (isRelationshipCommand(argumentList(argc, argv))) {
        return runRelationshipCommand(argumentList(argc, argv));
    }
    if (isMemorialsCommand(argumentList(argc, argv))) {
        return runMemorialsCommand(argumentList(argc, argv));
    }
    if (isImportCommand(argumentList(argc, argv))) {
        return runImportCommand(argc, argv);
    }
    if (isChangeCommand(argumentList(argc, argv))) {
        return runChangeCommand(argc, argv);
    }
    if (isServerCommand(argumentList(argc, argv))) {
        return runServerCommand(argc, argv);
    }
    if (isGedcomExportCommand(argumentList(argc, argv))) {
        // KEIFUNA_VERSION comes from the build; the same value is printed by --version and set as
        // the application version below.
        return runGedcomExportCommand(argc, argv, QStringLiteral(KEIFUNA_VERSION));
    }
    const CommandLine commandLine = parseCommandLine(argumentList(argc, argv), QDir::currentPath());
    switch (commandLine.action) {
    case CommandLine::Action::Fail:
        print(stderr, QStringLiteral("%1: %2\n").arg(programName, commandLine.error));
        return 2;
    case CommandLine::Action::ShowHelp:
        // The help is the general text followed by each command's own lines, in this order.
        print(stdout, commandLineHelp(programName) + chartCommandHelp() +
                          relationshipCommandHelp() + memorialsCommandHelp() +
                          familyCheckCommandHelp() + duplicatesCommandHelp() + importCommandHelp() +
                          gedcomExportCommandHelp() + changeCommandHelp() + serverCommandHelp());
        return 0;
    case CommandLine::Action::ShowVersion:
        print(stdout,
              QStringLiteral("ケイフナ (keifuna) %1\n").arg(QStringLiteral(KEIFUNA_VERSION)) +
                  licenceNotice());
        return 0;
    case CommandLine::Action::Run:
        break;
    }

    // Japanese whatever the system says: message box buttons, dates and dialogs.
    QLocale::setDefault(QLocale(QLocale::Japanese, QLocale::Japan));
    QApplication app(argc, argv);
    QApplication::setApplicationName(programName);
    // Every change this program logs names its author and this installation.
    family_sync::Author::setCurrent(author_settings::load());
    QApplication::setApplicationVersion(QStringLiteral(KEIFUNA_VERSION));
    QApplication::setApplicationDisplayName(QStringLiteral("ケイフナ"));
    // The desktop matches the windows to the installed launcher and its icon by this name.
    QGuiApplication::setDesktopFileName(QStringLiteral("keifuna"));
    QApplication::setWindowIcon(appIcon());
    QApplication::setFont(gothicFont(10));
    // A huge or hostile picture is refused instead of exhausting memory.
    QImageReader::setAllocationLimit(input_limits::kPictureAllocationMb);

    QTranslator qtTranslation;
    // When the Qt base translations cannot be loaded, the program runs on with Qt's untranslated
    // strings.
    if (qtTranslation.load(QLocale(QLocale::Japanese), QStringLiteral("qtbase"),
                           QStringLiteral("_"),
                           QLibraryInfo::path(QLibraryInfo::TranslationsPath))) {
        QApplication::installTranslator(&qtTranslation);
    }

    const QString documents = QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation);
    DataFolderMemory folderMemory;
    // The start folder weighs the command line, the working directory, Documents and the
    // remembered folder. The result also says whether to remember the folder once it is in use and
    // whether the remembered one was missing.
    const StartFolder startFolder =
        chooseStartFolder(commandLine, QDir::currentPath(), documents, folderMemory.folder());
    AppState state;
    state.dataFolderBare = startFolder.folder;
    MessageBoxPrompter prompter;
    QtDesktop desktop;
    AppController controller(state, UiServices{prompter, desktop});
    controller.menu().setFallbackDataFolder(documentsDataFolder(documents));
    controller.menu().setFolderMemory(&folderMemory, startFolder.rememberOnceInUse,
                                      startFolder.rememberedButMissing);
    // quitRequested ends the event loop, so exec below returns.
    QObject::connect(&controller, &AppController::quitRequested, &app, &QApplication::quit);
    // A failed start exits with 1 without entering the event loop.
    if (!controller.start(commandLine.familyFile)) {
        return 1;
    }
    return QApplication::exec();
}
