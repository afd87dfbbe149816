/*
 * Builds the chart's top-level window: a toolbar, a caption line and a ChartView. The window draws
 * no chart itself. Its actions are re-emitted as request signals or go straight to the view's zoom
 * slots. Each display-option toggle and each calendar choice emits styleChanged, and the getters
 * read the options back for whoever rebuilds the chart. Two options outlast the window: the
 * calendar, kept in QSettings, and living-person protection, seeded from and passed to the privacy
 * settings. chartIcon draws the window's icon at four sizes.
 */
#include "ui/chart/chart_window.h"

#include "family/privacy_choices.h"
#include "family/privacy_settings.h"
#include "ui/chart/chart_view.h"
#include "ui/shared/fonts.h"
#include "ui/shared/icon_ink.h"

#include <QAction>
#include <QActionGroup>
#include <QHBoxLayout>
#include <QIcon>
#include <QLabel>
#include <QMenu>
#include <QPainter>
#include <QPixmap>
#include <QSettings>
#include <QToolBar>
#include <QToolButton>
#include <tuple>

namespace {
// QSettings key holding the calendar's enum value as an int.
const QString kCalendarSetting = QStringLiteral("chart/calendar");
} // namespace
#include <QVBoxLayout>

// Qt::Window makes this widget a window of its own even when it has a parent.
ChartWindow::ChartWindow(QWidget* parent) : QWidget(parent, Qt::Window) {
    setObjectName(QStringLiteral("ChartWindow"));
    setWindowTitle(QStringLiteral("家系図"));
    setFont(gothicFont(10));
    resize(1100, 700);

    auto* toolbar = new QToolBar(this);
    toolbar->setObjectName(QStringLiteral("ChartToolBar"));
    toolbar->setToolButtonStyle(Qt::ToolButtonTextOnly);
    view_ = new ChartView(this);

    QAction* whole = addToolAction(QStringLiteral("家系全体"), QStringLiteral("WholeFamily"),
                                   QStringLiteral("主系統の最上位の人からの家系図を表示する"));
    QAction* fromSelected =
        addToolAction(QStringLiteral("選択した人から"), QStringLiteral("FromSelected"),
                      QStringLiteral("メイン画面で選択している人とその子孫を表示する"));
    toolbar->addAction(whole);
    toolbar->addAction(fromSelected);
    toolbar->addSeparator();
    QAction* zoomOut = addToolAction(QStringLiteral("縮小"), QStringLiteral("ZoomOut"),
                                     QStringLiteral("小さく表示する (-)"));
    QAction* zoomIn = addToolAction(QStringLiteral("拡大"), QStringLiteral("ZoomIn"),
                                    QStringLiteral("大きく表示する (+)"));
    QAction* fit = addToolAction(QStringLiteral("全体表示"), QStringLiteral("FitChart"),
                                 QStringLiteral("家系図全体を窓に収める (0)"));
    toolbar->addAction(zoomOut);
    toolbar->addAction(zoomIn);
    toolbar->addAction(fit);
    toolbar->addSeparator();
    leftward_ = addToolAction(QStringLiteral("横系図"), QStringLiteral("LeftwardChart"),
                              QStringLiteral("世代を右から左へ、巻物のように並べる"
                                             "（外すと上から下への縦系図）"));
    vertical_ = addToolAction(QStringLiteral("縦書き"), QStringLiteral("VerticalNames"),
                              QStringLiteral("名前を縦書きにする（外すと横書き）"));
    rightToLeft_ = addToolAction(QStringLiteral("右から長子"), QStringLiteral("RightToLeft"),
                                 QStringLiteral("兄弟姉妹を右から生まれ順に並べる"
                                                "（外すと左から）"));
    dates_ = addToolAction(QStringLiteral("生没年"), QStringLiteral("ShowDates"),
                           QStringLiteral("生年月日と没年月日を添える（▼で暦を選ぶ）"));
    // The calendar the dates are written in, under the button's arrow.
    auto* calendarMenu = new QMenu(this);
    calendarMenu->setObjectName(QStringLiteral("DateCalendarMenu"));
    calendars_ = new QActionGroup(this);
    // The stored calendar, 0 when nothing is stored; the choice whose value matches starts
    // checked.
    const int kept = QSettings().value(kCalendarSetting, 0).toInt();
    for (const auto& [text, name, calendar] :
         {std::tuple{"入力どおり", "CalendarAsTyped", ChartOptions::Calendar::AsTyped},
          std::tuple{"西暦で", "CalendarWestern", ChartOptions::Calendar::Western},
          std::tuple{"和暦で", "CalendarJapaneseEra", ChartOptions::Calendar::JapaneseEra}}) {
        QAction* choice = calendarMenu->addAction(QString::fromUtf8(text));
        choice->setObjectName(QString::fromLatin1(name));
        choice->setCheckable(true);
        choice->setData(static_cast<int>(calendar));
        choice->setChecked(static_cast<int>(calendar) == kept);
        calendars_->addAction(choice);
    }
    // A stored value matching no choice leaves none checked, so the first is checked instead;
    // calendar() depends on one always being checked.
    if (calendars_->checkedAction() == nullptr) {
        calendars_->actions().front()->setChecked(true);
    }
    // The group's triggered signal comes from user choices, not from the setChecked calls above,
    // so nothing is written while building.
    connect(calendars_, &QActionGroup::triggered, this, [this](QAction* choice) {
        QSettings().setValue(kCalendarSetting, choice->data().toInt());
        Q_EMIT styleChanged();
    });
    dates_->setMenu(calendarMenu);
    photos_ = addToolAction(QStringLiteral("写真"), QStringLiteral("ShowPhotos"),
                            QStringLiteral("写真フォルダーにある本人の写真を枠に入れる"));
    relations_ = addToolAction(
        QStringLiteral("続柄"), QStringLiteral("ShowRelationships"),
        QStringLiteral("各人の枠に、続柄の基準の人（「この人から見た続柄」で選んだ人、"
                       "選んでいなければ最上位の人）から見た続柄を添える"));
    protectLiving_ =
        addToolAction(QStringLiteral("存命者を保護"), QStringLiteral("ProtectLiving"),
                      QStringLiteral("存命と思われる人の生没年月日と写真を表示・保存・印刷しない"));
    for (QAction* option :
         {leftward_, vertical_, rightToLeft_, dates_, photos_, relations_, protectLiving_}) {
        option->setCheckable(true);
        // Vertical names, right-to-left siblings, dates and protection start on, while the flow,
        // photos and relationships start off. They are set before the connection, so no
        // styleChanged is sent for them.
        option->setChecked(option != leftward_ && option != photos_ && option != relations_);
        toolbar->addAction(option);
        connect(option, &QAction::toggled, this, &ChartWindow::styleChanged);
    }
    // A saved or printed chart may reach others: protected until the user chooses otherwise,
    // and then as last chosen.
    protectLiving_->setChecked(
        family::initialOptions(family::PrivacyOutput::Chart, PrivacySettings()).protectLiving);
    // Each toggle reads the current chart privacy options, replaces only protectLiving, and hands
    // them to rememberChoices with the other options as initialOptions gave them.
    connect(protectLiving_, &QAction::toggled, this, [](bool protect) {
        PrivacySettings settings;
        family::PrivacyOptions options =
            family::initialOptions(family::PrivacyOutput::Chart, settings);
        options.protectLiving = protect;
        // Not kept: the next chart starts protected, which is the safe side.
        family::rememberChoices(family::PrivacyOutput::Chart, options, settings);
    });
    // The button gets an accessible name of its own, apart from its short visible text.
    toolbar->widgetForAction(relations_)->setAccessibleName(QStringLiteral("続柄を表示"));
    if (auto* button = qobject_cast<QToolButton*>(toolbar->widgetForAction(dates_))) {
        // MenuButtonPopup splits the button: its main part toggles dates, and its arrow opens the
        // calendar menu set on the action above.
        button->setPopupMode(QToolButton::MenuButtonPopup);
    }
    toolbar->addSeparator();
    QAction* save = addToolAction(QStringLiteral("保存..."), QStringLiteral("SaveChart"),
                                  QStringLiteral("家系図を PDF・SVG・PNG のファイルに保存する"));
    QAction* print = addToolAction(QStringLiteral("印刷..."), QStringLiteral("PrintChart"),
                                   QStringLiteral("家系図を印刷する（用紙に収まらないときは"
                                                  "分割し、索引を付ける）"));
    toolbar->addAction(save);
    toolbar->addAction(print);

    caption_ = new QLabel(this);
    caption_->setObjectName(QStringLiteral("ChartCaption"));
    caption_->setContentsMargins(8, 2, 8, 2);

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(toolbar);
    layout->addWidget(caption_);
    // The stretch factor gives the view all spare height; toolbar and caption keep their own.
    layout->addWidget(view_, 1);

    // Whole-family, from-selected, save and print are only re-emitted as signals; zoom and fit go
    // straight to the view.
    connect(whole, &QAction::triggered, this, &ChartWindow::wholeFamilyRequested);
    connect(fromSelected, &QAction::triggered, this, &ChartWindow::fromSelectedRequested);
    connect(zoomOut, &QAction::triggered, view_, &ChartView::zoomOut);
    connect(zoomIn, &QAction::triggered, view_, &ChartView::zoomIn);
    connect(fit, &QAction::triggered, view_, &ChartView::fitToView);
    connect(save, &QAction::triggered, this, &ChartWindow::saveRequested);
    connect(print, &QAction::triggered, this, &ChartWindow::printRequested);
}

// Creates an action owned by the window, with the tip used as both tooltip and status-bar text;
// adding it to a toolbar is left to the caller.
QAction* ChartWindow::addToolAction(const QString& text, const QString& name, const QString& tip) {
    auto* action = new QAction(text, this);
    action->setObjectName(name);
    action->setToolTip(tip);
    action->setStatusTip(tip);
    return action;
}

ChartOptions::Flow ChartWindow::flow() const {
    return leftward_->isChecked() ? ChartOptions::Flow::Leftward : ChartOptions::Flow::Down;
}

bool ChartWindow::verticalNames() const {
    return vertical_->isChecked();
}

bool ChartWindow::siblingsRightToLeft() const {
    return rightToLeft_->isChecked();
}

bool ChartWindow::showDates() const {
    return dates_->isChecked();
}

ChartOptions::Calendar ChartWindow::calendar() const {
    // Relies on the exclusive action group always having a checked action, which the constructor
    // ensures.
    return static_cast<ChartOptions::Calendar>(calendars_->checkedAction()->data().toInt());
}

bool ChartWindow::showPhotos() const {
    return photos_->isChecked();
}

bool ChartWindow::showRelationships() const {
    return relations_->isChecked();
}

bool ChartWindow::protectLiving() const {
    return protectLiving_->isChecked();
}

void ChartWindow::setCaption(const QString& text) {
    caption_->setText(text);
}

QIcon chartIcon() {
    QIcon icon;
    // A 24 × 24 design is scaled to each size, so at 48 pixels each unit is 2 pixels; QIcon picks
    // the closest pixmap for each use.
    for (const int size : {16, 24, 32, 48}) {
        QPixmap pixmap(size, size);
        pixmap.fill(Qt::transparent);
        QPainter painter(&pixmap);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.scale(size / 24.0, size / 24.0);
        painter.setPen(QPen(iconInk(), 1.4));
        // A couple joined by a double line, and three children under them.
        painter.drawLine(QPointF(9, 5), QPointF(15, 5));
        painter.drawLine(QPointF(9, 7), QPointF(15, 7));
        painter.drawLine(QPointF(12, 7), QPointF(12, 13));
        painter.drawLine(QPointF(4.5, 13), QPointF(19.5, 13));
        for (const double x : {4.5, 12.0, 19.5}) {
            painter.drawLine(QPointF(x, 13), QPointF(x, 15));
        }
        // The boxes come after the lines so their fills sit over the line ends that touch them.
        painter.setBrush(QColor(0xff, 0xf4, 0xd0));
        painter.drawRect(QRectF(3, 1.5, 6, 9));
        painter.drawRect(QRectF(15, 1.5, 6, 9));
        painter.setBrush(QColor(0xd8, 0xe8, 0xff));
        for (const double x : {4.5, 12.0, 19.5}) {
            painter.drawRect(QRectF(x - 2.5, 15, 5, 7.5));
        }
        // The painter must end before the pixmap is added to the icon.
        painter.end();
        icon.addPixmap(pixmap);
    }
    return icon;
}
