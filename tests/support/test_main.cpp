#include "support/offscreen_screen.h"

#include <QApplication>
#include <QFile>
#include <QLocale>
#include <QTemporaryDir>
#include <gtest/gtest.h>

// Shared entry point: one QApplication for the whole test program, Japanese locale as in
// the program itself. Headless unless told otherwise, also when ctest lists the cases.
int main(int argc, char** argv) {
    // A screen on which the main window opens at exactly its design size; tests of other
    // screen sizes start programs of their own.
    QTemporaryDir screenFolder;
    const QByteArray platform = qgetenv("QT_QPA_PLATFORM");
    if (platform.isEmpty() || platform == "offscreen") {
        qputenv("QT_QPA_PLATFORM",
                offscreenPlatformWithScreen(QSize(1280, 1080), screenFolder.path()));
    }
    // Whatever the tests move to the desktop's trash lands in a trash of their own.
    QTemporaryDir dataHome;
    qputenv("XDG_DATA_HOME", QFile::encodeName(dataHome.path()));
    // Choices a test makes (protection per output, the chart's calendar) never reach the
    // settings of the user running the tests.
    QTemporaryDir configHome;
    qputenv("XDG_CONFIG_HOME", QFile::encodeName(configHome.path()));
    // Text is UTF-8 as on every desktop the program runs on, also for the programs the tests
    // start (the program itself, Gramps).
    if (qEnvironmentVariableIsEmpty("LANG") && qEnvironmentVariableIsEmpty("LC_ALL"))
        qputenv("LANG", "C.UTF-8");
    QLocale::setDefault(QLocale(QLocale::Japanese, QLocale::Japan));
    QApplication app(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
