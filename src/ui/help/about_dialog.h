#pragma once

#include <QDialog>
#include <QString>

// What the about box tells that only the running program knows.
struct AboutFacts {
    QString version;      // empty when the program was not given one
    QString familyFolder; // the folder of family files in use, without a trailing separator
};

// The copyright and licence lines, as --version prints them under the version line.
QString licenceNotice();

// バージョン情報: the version, the licence, where the family files are, and the notices of
// the data sets the program carries (THIRD-PARTY.md, built into the program).
class AboutDialog : public QDialog {
    Q_OBJECT
public:
    AboutDialog(const AboutFacts& facts, QWidget* parent = nullptr);

    // The notices as shipped, in Markdown; empty only if the build lost them.
    static QString thirdPartyNotices();
};
