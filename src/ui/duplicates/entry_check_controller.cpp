/*
 * Shows a notice line in the entry panel naming persons already in the family who resemble the
 * person being entered. The lookup, a duplicates::EntryCheck, is filled with every person in code
 * order, 2000 at a time on a zero-interval single-shot timer, so the event loop runs between
 * parts; check() reads whatever is left at once when an answer is needed. A change to the whole
 * family, a closed family or replaced rows starts the reading over, and any other change is
 * followed by the check in place. Persons the user dismissed stay hidden until the surname, former
 * name and given name are all empty.
 */
#include "ui/duplicates/entry_check_controller.h"

#include "tree/family_session.h"
#include "ui/commands/entry_panel.h"
#include "ui/shared/accessible.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QTimer>
#include <QToolButton>
#include <algorithm>
#include <span>

EntryCheckController::EntryCheckController(FamilySession& session, EntryPanel& panel,
                                           QObject* parent)
    : QObject(parent), session_(session), panel_(panel), line_(new QWidget),
      text_(new QLabel(line_)), close_(new QToolButton(line_)), reading_(new QTimer(this)) {
    line_->setObjectName(QStringLiteral("Line_LikelyExisting"));
    text_->setObjectName(QStringLiteral("Label_LikelyExisting"));
    text_->setTextFormat(Qt::PlainText);
    close_->setObjectName(QStringLiteral("Command_LikelyExisting_Close"));
    close_->setText(QStringLiteral("×"));
    close_->setAutoRaise(true);
    close_->setToolTip(QStringLiteral("この知らせを閉じる"));
    accessible::describe(
        close_, QStringLiteral("似た人の知らせを閉じる"),
        QStringLiteral("登録済みの似た人の知らせを、次に名前を変えるまで隠します"));
    auto* layout = new QHBoxLayout(line_);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(text_, 1);
    layout->addWidget(close_);
    // Hidden until check() finds someone to name.
    line_->setVisible(false);
    panel_.addNotice(line_);

    connect(&panel_, &EntryPanel::personEdited, this, &EntryCheckController::check);
    connect(close_, &QToolButton::clicked, this, &EntryCheckController::dismiss);
    // The blocks are read once the family is open and the window had its turn, and then
    // follow each commit as the session's graph does, so that no keystroke waits for them; a
    // family read again is read into blocks again.
    reading_->setSingleShot(true);
    reading_->setInterval(0);
    connect(reading_, &QTimer::timeout, this, &EntryCheckController::readSome);
    // After the lookup follows a change, the notice is checked again only while it is showing, so
    // a shown notice never names persons the change removed or altered.
    connect(&session_, &FamilySession::changed, this, [this](const FamilyChanges& changes) {
        if (changes.wholeFamily || session_.records() == nullptr) {
            startReading();
        } else if (check_) {
            check_->follow(session_.graph(), changes);
        }
        if (line_->isVisibleTo(&panel_)) {
            check();
        }
    });
    connect(&session_, &FamilySession::rowsReplaced, this, [this] {
        line_->setVisible(false);
        startReading();
    });
    startReading();
}

// Drops the lookup and the queue; the timer is started only with a family open, and readSome
// builds the lookup on its first run.
void EntryCheckController::startReading() {
    check_.reset();
    unread_.clear();
    unreadFrom_ = 0;
    reading_->stop();
    if (session_.records() != nullptr) {
        reading_->start();
    }
}

void EntryCheckController::readSome() {
    // A part takes about ten milliseconds on a quiet machine.
    constexpr size_t kPart = 2000;
    // Returns without rescheduling, so reading stops until startReading is called again.
    if (session_.records() == nullptr || session_.isClosing()) {
        return;
    }
    const FamilyGraph& graph = session_.graph();
    if (!check_) {
        check_ = std::make_unique<duplicates::EntryCheck>();
        // A snapshot of the persons; those removed before their part is read get no prefetched
        // row, though the part is still handed to read.
        unread_ = graph.personsInCodeOrder();
        unreadFrom_ = 0;
    }
    // With 4500 persons the parts are 2000, 2000 and 500; after the third unreadFrom_ equals 4500,
    // so the queue is cleared.
    const size_t count = std::min(kPart, unread_.size() - unreadFrom_);
    const std::span<const FamilyGraph::PersonId> part =
        std::span(unread_).subspan(unreadFrom_, count);
    // Their readings are kept apart from the names and read when first asked for; asked for
    // row by row, the rows would soon read every row's at once.
    std::vector<qsizetype> rows;
    rows.reserve(part.size());
    for (const FamilyGraph::PersonId person : part) {
        if (graph.contains(person)) {
            rows.push_back(graph.row(person).index());
        }
    }
    // The part's facts are prefetched in one call before the lookup reads them.
    session_.records()->prefetchFacts(rows);
    check_->read(graph, part);
    unreadFrom_ += count;
    if (unreadFrom_ < unread_.size()) {
        reading_->start();
    } else {
        // unreadFrom_ back at 0 marks the reading done, which finishReading's loop waits for.
        unread_ = {};
        unreadFrom_ = 0;
    }
}

void EntryCheckController::finishReading() {
    reading_->stop();
    // The same guard as readSome, checked first: readSome would return early without moving
    // unreadFrom_, and the loop below would never end.
    if (session_.records() == nullptr || session_.isClosing()) {
        return;
    }
    // When reading is already complete, this makes one pass over an empty part.
    do {
        readSome();
    } while (unreadFrom_ != 0);
}

void EntryCheckController::check() {
    const duplicates::Entry entry{
        panel_.field(EntryPanel::kSurnameField),   panel_.field(EntryPanel::kFormerNameField),
        panel_.field(EntryPanel::kGivenNameField), panel_.factText(Column::SurnameReading),
        panel_.factText(Column::GivenNameReading), panel_.field(EntryPanel::kBirthField),
        panel_.field(EntryPanel::kDeathField),     panel_.factText(Column::Sex)};
    // Emptying all three name fields starts over, so dismissed persons can be named again.
    if (entry.surname.isEmpty() && entry.givenName.isEmpty() && entry.formerName.isEmpty()) {
        dismissed_.clear();
    }
    shown_.clear();
    // Nobody is named by a surname alone.
    if (panel_.isHidden() || !panel_.inRegistrationMode() || session_.records() == nullptr ||
        entry.givenName.trimmed().isEmpty()) {
        line_->setVisible(false);
        return;
    }
    finishReading();
    if (!check_) {
        line_->setVisible(false);
        return;
    }
    const FamilyGraph& graph = session_.graph();
    QStringList named;
    QStringList all;
    // Only the first person not dismissed is named in the text, and the rest are counted: with
    // three found and one of them dismissed, the text reads "… ほか 1 人" and the tooltip lists two.
    for (const duplicates::LikelyPerson& likely : check_->likely(graph, entry)) {
        if (dismissed_.contains(likely.person)) {
            continue;
        }
        shown_.insert(likely.person);
        const Records::RowView row = graph.row(likely.person);
        const QString person = QStringLiteral("%1 %2 [%3]（%4）")
                                   .arg(row.text(Column::Surname), row.text(Column::GivenName),
                                        row.text(Column::Code), likely.reasonText());
        all.append(person);
        if (named.isEmpty()) {
            named.append(person);
        }
    }
    if (all.isEmpty()) {
        line_->setVisible(false);
        return;
    }
    QString text = QStringLiteral("登録済みの似た人: ") + named.front();
    if (all.size() > 1) {
        text += QStringLiteral(" ほか %1 人").arg(all.size() - 1);
    }
    text_->setText(text);
    text_->setToolTip(all.join(QLatin1Char('\n')));
    line_->setVisible(true);
}

void EntryCheckController::dismiss() {
    // Every person shown, including those only in the tooltip, joins the dismissed set.
    dismissed_.unite(shown_);
    line_->setVisible(false);
}
