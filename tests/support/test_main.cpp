#include <QApplication>
#include <QLocale>
#include <gtest/gtest.h>

// Shared entry point: one QApplication for the whole test program, Japanese locale as in
// the program itself.
int main(int argc, char** argv) {
    QLocale::setDefault(QLocale(QLocale::Japanese, QLocale::Japan));
    QApplication app(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
