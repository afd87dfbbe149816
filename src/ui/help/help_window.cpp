#include "ui/help/help_window.h"
#include "ui/shared/accessible.h"

#include "ui/help/help_pages.h"
#include "ui/shared/desktop.h"
#include "ui/shared/double_click_box.h"
#include "ui/shared/fonts.h"
#include "ui/shared/inquiry_mail.h"
#include "ui/shared/twips.h"

#include <QGridLayout>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScreen>
#include <QShortcut>
#include <QTabBar>
#include <QTextDocument>
#include <QUrl>
#include <QVBoxLayout>
#include <algorithm>
#include <array>

namespace {

struct TabInfo {
    const char* caption;
    const char* key;
    const char* toolTip;
};

// Tab k of the strip shows page k; tab index 0 is page 1.
constexpr std::array<TabInfo, HelpWindow::kPageCount> kTabs = {{
    {"ファイルを開く", "File_Data", "家系を新規に登録する"},
    {"ボタンの説明", "Botan", "ボタンの説明をする"},
    {"ノードの並び換え", "Position", "ノードに表示する氏名序列を変更する"},
    {"表データー変更", "Table_D", "テーブルデーターを変更する"},
    {"新規登録", "New_Data", "新規に登録者を追加する"},
    {"印刷", "Print", "印刷をするには"},
    {"画像登録・削除", "Data_in", "画像を登録する"},
    {"登録者削除", "man_Del", "登録者を削除します"},
    {"検索", "kennsaku", "検索文字列を含む該当者を検索します"},
    {"家系図画面の操作", "sousa", "家系図画面上でできる操作について"},
    {"画像の加工", "kakou", "画像の拡大・縮小・トリミングを行います"},
    {"バックアップ処理", "Data_BackUp", "データーの保存、読み出し(回復)処理を行います"},
    {"家系図", "Chart", "家系図を表示・保存・印刷します"},
    {"続柄", "Zokugara", "二人の続柄を調べます"},
    {"家系チェック", "Check", "家系図の誤りや矛盾を調べます"},
    {"GEDCOM", "Gedcom", "ほかの家系図ソフトとデーターをやりとりします"},
    {"性別・よみ", "Facts", "性別とよみをまとめて入力します"},
    {"存命者の保護", "Privacy", "存命の人の記録を外に出さないようにします"},
    {"法要・過去帳", "Memorials", "年忌法要の日を調べ、過去帳を印刷します"},
    {"戸籍", "Koseki", "取り寄せた戸籍を出典として入力します"},
    {"重複", "Duplicates", "同じ人を二度登録していないか調べ、まとめます"},
    {"変更ファイル", "ChangeFiles", "写しどうしで変更をやりとりし、食い違いを決めます"},
    {"共有", "Sharing", "サーバーを通して家系図をみんなで編集します"},
}};

QLineEdit* makeReadOnlyBox(const QString& text, const QString& name, QWidget* parent) {
    auto* box = new QLineEdit(text, parent);
    box->setObjectName(name);
    accessible::name(box, text);
    box->setReadOnly(true);
    box->setCursorPosition(0);
    return box;
}

// The inquiry box reads as the caption of the address box below it.
QLineEdit* makeInquiryCaption(QWidget* parent) {
    QLineEdit* box = makeReadOnlyBox(QStringLiteral("問合せ (ダブルクリックしてください)"),
                                     QStringLiteral("Text_Inquiry"), parent);
    box->setFrame(false);
    QPalette palette = box->palette();
    palette.setColor(QPalette::Base, palette.color(QPalette::Window));
    box->setPalette(palette);
    box->setFocusPolicy(Qt::NoFocus);
    box->setMinimumWidth(toPixels(4500));
    return box;
}

QTabBar* makeTabStrip(QWidget* parent) {
    auto* tabs = new QTabBar(parent);
    tabs->setObjectName(QStringLiteral("TabStrip1"));
    tabs->setExpanding(false);
    tabs->setDrawBase(false);
    // The captions need more width than the window's default; arrows scroll them.
    // Compact tabs so that as many as can fit on one row of a window of ordinary width.
    tabs->setFont(gothicFont(9));
    tabs->setStyleSheet(QStringLiteral("QTabBar::tab { padding: 4px 5px; }"));
    tabs->setUsesScrollButtons(true);
    tabs->setElideMode(Qt::ElideNone);
    for (const TabInfo& tab : kTabs) {
        const int index = tabs->addTab(QString::fromUtf8(tab.caption));
        tabs->setTabData(index, QString::fromUtf8(tab.key));
        tabs->setTabToolTip(index, QString::fromUtf8(tab.toolTip));
    }
    return tabs;
}

QPlainTextEdit* makePageFrame(int page, QWidget* parent) {
    auto* frame = new QPlainTextEdit(parent);
    frame->setObjectName(QStringLiteral("Frame_%1").arg(page));
    frame->setReadOnly(true);
    // Lines are broken and indented by hand; wrapping would undo the indentation.
    frame->setLineWrapMode(QPlainTextEdit::NoWrap);
    frame->setVisible(false); // its text comes when it is first shown
    if (page > 0) {
        const QString caption =
            QString::fromUtf8(kTabs[static_cast<std::size_t>(page - 1)].caption);
        accessible::describe(frame, caption,
                             QString::fromUtf8(kTabs[static_cast<std::size_t>(page - 1)].toolTip));
    } else {
        accessible::name(frame, QStringLiteral("ヘルプ"));
    }
    return frame;
}

} // namespace

struct HelpWindow::Controls : QObject {
    using QObject::QObject;
    QTabBar* tabs = nullptr;
    std::array<QPlainTextEdit*, kPageCount + 1> frames{}; // index = page; frame 0 stays empty
    QLineEdit* inquiry = nullptr;
    DoubleClickBox* address = nullptr;
    QPushButton* close = nullptr;
};

HelpWindow::HelpWindow(UiServices services, QWidget* parent)
    : QWidget(parent, Qt::Window), services_(services), controls_(new Controls(this)) {
    setObjectName(QStringLiteral("Form_Help"));
    setWindowTitle(QStringLiteral("　　　　　　ヘルプ"));
    setFont(gothicFont());
    resize(toPixels(10500), toPixels(9000));
    setMinimumSize(toPixels(6000), toPixels(5000));

    auto& c = *controls_;
    c.inquiry = makeInquiryCaption(this);
    c.address = new DoubleClickBox(inquiry::kSupportAddress, this);
    c.address->setObjectName(QStringLiteral("Text_Address"));
    accessible::describe(c.address, QStringLiteral("問合せ先"),
                         QStringLiteral("ダブルクリックすると問合せのメールを書きます"));
    c.address->setCursor(Qt::PointingHandCursor);
    c.close = new QPushButton(QStringLiteral("閉じる"), this);
    c.close->setObjectName(QStringLiteral("Command1"));
    c.close->setMinimumWidth(toPixels(1300));
    c.tabs = makeTabStrip(this);
    // Wide enough for the whole tab strip, so no tab hides behind scroll arrows, where the
    // screen has the room; a smaller screen keeps the window on it and scrolls the tabs.
    int widest = c.tabs->sizeHint().width() + 2 * toPixels(240) + 4;
    if (const QScreen* where = screen()) {
        widest = std::min(widest, where->availableGeometry().width() * 9 / 10);
    }
    resize(std::max(width(), widest), height());

    // All frames share one cell; only the visible one takes the space.
    auto* frameGrid = new QGridLayout;
    for (int page = 0; page <= kPageCount; ++page) {
        c.frames[static_cast<std::size_t>(page)] = makePageFrame(page, this);
        frameGrid->addWidget(c.frames[static_cast<std::size_t>(page)], 0, 0);
    }
    showOnlyFrame(shownPage_);

    // Inquiry line on the left, the close button on the right, above the tab strip.
    auto* inquiryColumn = new QVBoxLayout;
    inquiryColumn->setSpacing(toPixels(45));
    inquiryColumn->addWidget(c.inquiry);
    inquiryColumn->addWidget(c.address);
    auto* topRow = new QHBoxLayout;
    topRow->addLayout(inquiryColumn, 0);
    topRow->addStretch(1);
    topRow->addWidget(c.close, 0, Qt::AlignTop);

    const int margin = toPixels(240);
    auto* root = new QVBoxLayout(this);
    root->setContentsMargins(margin, margin, margin, margin);
    root->setSpacing(0);
    root->addLayout(topRow);
    root->addSpacing(toPixels(300));
    root->addWidget(c.tabs);
    root->addLayout(frameGrid, 1);

    connect(c.tabs, &QTabBar::currentChanged, this, &HelpWindow::onTabChanged);
    connect(c.close, &QPushButton::clicked, this, &QWidget::hide);
    auto* escape = new QShortcut(QKeySequence(Qt::Key_Escape), this);
    escape->setObjectName(QStringLiteral("Key_Escape"));
    connect(escape, &QShortcut::activated, c.close, &QPushButton::click);
    connect(c.address, &DoubleClickBox::doubleClicked, this, &HelpWindow::writeInquiryMail);
}

void HelpWindow::openAtPage(int page) {
    if (page < 1 || page > kPageCount) {
        return;
    }
    // Hiding and showing again brings the window to the front; activating it also gives
    // it the focus where the window manager keeps a re-shown window behind.
    hide();
    show();
    activateWindow();
    showOnlyFrame(page);
    // shownPage_ is set before the tab so that the tab handler sees nothing to do.
    shownPage_ = page;
    controls_->tabs->setCurrentIndex(page - 1);
}

void HelpWindow::onTabChanged(int index) {
    const int page = index + 1;
    if (index < 0 || page == shownPage_) {
        return;
    }
    showOnlyFrame(page);
    shownPage_ = page;
}

// Hides every other frame, not only the one shown before, so that exactly one page shows.
// A page gets its text when first shown: laying out all of them would slow every start of the
// program for a window most sessions never open.
void HelpWindow::showOnlyFrame(int page) {
    for (int k = 0; k <= kPageCount; ++k) {
        QPlainTextEdit* frame = controls_->frames[static_cast<std::size_t>(k)];
        if (k == page && k > 0 && frame->document()->isEmpty()) {
            frame->setPlainText(helpPageText(k));
        }
        frame->setVisible(k == page);
    }
}

void HelpWindow::writeInquiryMail() {
    services_.desktop.openUrl(inquiry::mailUrl());
}
