#include <QApplication>
#include <QLocale>
#include <gtest/gtest.h>

// Shared entry point: one QApplication for the whole test program, Japanese locale as in
// the program itself. Headless unless told otherwise, also when ctest lists the cases.
int main(int argc, char** argv) {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) {
        qputenv("QT_QPA_PLATFORM", "offscreen");
    }
    QLocale::setDefault(QLocale(QLocale::Japanese, QLocale::Japan));
    QApplication app(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
