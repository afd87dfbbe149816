#include "ui/shared/desktop.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <gtest/gtest.h>

namespace {

QString q(const char* text) {
    return QString::fromUtf8(text);
}

// The desktop's opener replaced by a script on PATH: it notes its arguments, takes
// `seconds`, notes that it ended and exits with `exitCode`, as xdg-open does (3 when the
// desktop has no application for the file).
class FakeOpener : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(bin.isValid());
        ASSERT_TRUE(files.isValid());
        savedPath = qgetenv("PATH");
    }
    void TearDown() override { qputenv("PATH", savedPath); }

    void install(int exitCode, const char* seconds = "0") {
        QFile::remove(argumentsLog());
        QFile script(bin.filePath(q("xdg-open")));
        ASSERT_TRUE(script.open(QIODevice::WriteOnly));
        script.write(QStringLiteral("#!/bin/sh\n"
                                    "printf '%s\\n' \"$#\" \"$@\" > '%1'\n"
                                    "sleep %2\n"
                                    ": > '%3'\n"
                                    "exit %4\n")
                         .arg(argumentsLog(), q(seconds), endedMark())
                         .arg(exitCode)
                         .toUtf8());
        script.close();
        script.setPermissions(script.permissions() | QFileDevice::ExeOwner);
        qputenv("PATH", QFile::encodeName(bin.path()) + ':' + savedPath);
    }
    QString argumentsLog() const { return bin.filePath(q("arguments")); }
    QString endedMark() const { return bin.filePath(q("ended")); }
    // The arguments the opener was given, after their count.
    QStringList arguments() const {
        QFile log(argumentsLog());
        if (!log.open(QIODevice::ReadOnly)) {
            return {};
        }
        return QString::fromUtf8(log.readAll()).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    }

    QTemporaryDir bin;
    QTemporaryDir files;
    QByteArray savedPath;
};

TEST_F(FakeOpener, TheOpenersExitStatusDecides) {
    struct Case {
        int exitCode;
        bool opened;
    };
    for (const Case& c : {Case{0, true}, Case{3, false}, Case{4, false}}) {
        SCOPED_TRACE(c.exitCode);
        install(c.exitCode);
        QtDesktop desktop;
        const QString workbook = files.filePath(q("登録出力.xlsx"));
        EXPECT_EQ(desktop.openUrl(QUrl::fromLocalFile(workbook)), c.opened);
        EXPECT_EQ(arguments(), (QStringList{q("1"), workbook}));
    }
}

TEST_F(FakeOpener, NoOpenerOnTheDesktopIsAFailure) {
    qputenv("PATH", QFile::encodeName(bin.path())); // an empty folder
    QtDesktop desktop;
    EXPECT_FALSE(desktop.openUrl(QUrl::fromLocalFile(files.filePath(q("登録出力.xlsx")))));
}

TEST_F(FakeOpener, ThePathReachesTheOpenerAsOneArgumentNeverThroughAShell) {
    install(0);
    QtDesktop desktop;
    const QString odd = files.filePath(q("佐藤 家;$(touch hacked) 'x'.xlsx"));
    EXPECT_TRUE(desktop.openUrl(QUrl::fromLocalFile(odd)));
    EXPECT_EQ(arguments(), (QStringList{q("1"), odd}));
    EXPECT_FALSE(QFile::exists(QDir::current().filePath(q("hacked"))));

    const QUrl mail(
        q("mailto:info@example.jp?subject=%E5%95%8F%E3%81%84%E5%90%88%E3%82%8F%E3%81%9B"));
    EXPECT_TRUE(desktop.openUrl(mail));
    EXPECT_EQ(arguments(), (QStringList{q("1"), mail.toString(QUrl::FullyEncoded)}));
}

// While the opener works the windows go on repainting (the event loop turns), and an opener
// that stays, as one that runs the application itself does, is left running as opened.
TEST_F(FakeOpener, WaitingKeepsTheWindowsAliveAndLeavesASlowOpenerRunning) {
    install(0, "1");
    QtDesktop desktop(std::chrono::milliseconds(200));
    int turns = 0;
    QTimer ticker;
    QObject::connect(&ticker, &QTimer::timeout, [&] { ++turns; });
    ticker.start(20);
    QElapsedTimer waited;
    waited.start();
    EXPECT_TRUE(desktop.openUrl(QUrl::fromLocalFile(files.filePath(q("登録出力.xlsx")))));
    EXPECT_LT(waited.elapsed(), 900) << "did not wait for the opener to end";
    EXPECT_GT(turns, 2);
    EXPECT_FALSE(QFile::exists(endedMark()));
    EXPECT_TRUE(QTest::qWaitFor([&] { return QFile::exists(endedMark()); }, 5000))
        << "the opener was stopped";
    QTest::qWait(300); // the opener's end is heard and its process object deleted
}

} // namespace
