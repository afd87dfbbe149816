#include "sync/change_log.h"

#include "store/change_log_tables.h"
#include "store/family_file.h"
#include "sync/distinct_changes.h"
#include "sync/stored_changes.h"

#include <QDateTime>
#include <QHash>
#include <QSet>
#include <QUuid>
#include <algorithm>

namespace family_sync {

namespace {

Author& installationAuthor() {
    static Author author{QString(), QUuid::createUuid().toString(QUuid::WithoutBraces)};
    return author;
}

QVariant nullable(const std::optional<QString>& value) {
    return value ? QVariant(*value) : QVariant();
}

QString labelOf(const CommittedStep& step) {
    switch (step.kind) {
    case CommittedStep::Kind::Undo:
        return QStringLiteral("元に戻す: %1").arg(step.label);
    case CommittedStep::Kind::Redo:
        return QStringLiteral("やり直し: %1").arg(step.label);
    case CommittedStep::Kind::Unnamed:
        return QStringLiteral("自動の書き込み");
    case CommittedStep::Kind::Command:
        break;
    }
    return step.label;
}

// The columns of the log in the order changesBetween takes them: by name, the place among
// them; the presence comes first or last on its own. -1 stands for the place.
const std::vector<std::pair<QString, int>>& logColumns() {
    static const std::vector<std::pair<QString, int>> columns = [] {
        std::vector<std::pair<QString, int>> all{{person_state::kPosition, -1}};
        for (int c = 0; c < kColumnCount; ++c) {
            if (person_state::travels(static_cast<Column>(c))) {
                all.emplace_back(columnName(static_cast<Column>(c)), c);
            }
        }
        std::sort(all.begin(), all.end(),
                  [](const auto& a, const auto& b) { return a.first < b.first; });
        return all;
    }();
    return columns;
}

bool isLink(int column) {
    return column >= static_cast<int>(Column::SpouseCode1) &&
           column < static_cast<int>(Column::SpouseName1);
}

// A stored NULL is a QVariant without a value (the history never makes one of a null
// pointer), which this tells without QVariant::isNull's call through the type.
bool isNullValue(const QVariant& value) {
    return !value.isValid();
}

bool isText(const QVariant& value) {
    return value.typeId() == QMetaType::QString;
}

// A stored value as text: most are text already, read without a conversion by type.
QString textOf(const QVariant& value) {
    return isText(value) ? *static_cast<const QString*>(value.constData()) : value.toString();
}

// Whether two stored values are equal: two texts compared directly, as most are, without
// QVariant's comparison by type, which a command over thousands of rows pays for every column.
bool sameStored(const QVariant& a, const QVariant& b) {
    if (isNullValue(a) || isNullValue(b)) {
        return isNullValue(a) == isNullValue(b);
    }
    if (isText(a) && isText(b)) {
        return *static_cast<const QString*>(a.constData()) ==
               *static_cast<const QString*>(b.constData());
    }
    return a == b;
}

// One column of a row as person_state::stateOf gives it; -1 for the place.
std::optional<QString> logValue(const person_state::Values& values, int column,
                                const person_state::UidOfCode& uidOf) {
    const QVariant& value = values[static_cast<size_t>(column < 0 ? 0 : column)];
    if (isNullValue(value)) {
        return std::nullopt;
    }
    QString text = textOf(value);
    if (column < 0) {
        return person_state::positionOf(text, uidOf);
    }
    if (isLink(column) && !text.isEmpty()) {
        const QString uid = uidOf(text);
        return uid.isEmpty() ? QLatin1Char('#') + text : uid;
    }
    return text;
}

// What changesBetween gives for one person from the rows of one commit, without building his
// states: a column neither written nor resolved through a code that changed holder is equal.
void appendChanges(std::vector<Change>& changes, const QString& uid,
                   const person_state::Values* before, const person_state::Values* after,
                   const person_state::UidOfCode& beforeUid,
                   const person_state::UidOfCode& afterUid, bool holderChanged,
                   const CommittedRow::Columns* written) {
    const auto presence = [&] {
        if ((before == nullptr) != (after == nullptr)) {
            const auto side = [](const person_state::Values* values) {
                return values != nullptr ? std::optional<QString>(person_state::kPresent)
                                         : std::nullopt;
            };
            changes.push_back({uid, person_state::kPresence, side(before), side(after)});
        }
    };
    if (before == nullptr) {
        presence();
    }
    for (const auto& [name, column] : logColumns()) {
        const bool resolved = column < 0 || isLink(column);
        if (before != nullptr && after != nullptr) {
            const size_t at = static_cast<size_t>(column < 0 ? 0 : column);
            if (written != nullptr && !written->test(at) && !(resolved && holderChanged)) {
                continue;
            }
            const QVariant& was = (*before)[at];
            const QVariant& now = (*after)[at];
            if ((!resolved || !holderChanged || isNullValue(was)) && sameStored(was, now)) {
                continue;
            }
            if (column < 0 && !isNullValue(was) && !isNullValue(now)) {
                // Most moved persons keep their place on the one they hang on: told apart
                // without writing either position.
                const QString from = textOf(was);
                const QString to = textOf(now);
                const person_state::Anchor fromAnchor = person_state::anchorIn(from, beforeUid);
                const person_state::Anchor toAnchor = person_state::anchorIn(to, afterUid);
                if (!person_state::samePosition(from, fromAnchor, to, toAnchor)) {
                    QString wasAt = person_state::positionOf(from, fromAnchor);
                    QString nowAt = person_state::positionOf(to, toAnchor);
                    if (wasAt != nowAt) {
                        changes.push_back({uid, name, std::move(wasAt), std::move(nowAt)});
                    }
                }
                continue;
            }
        }
        std::optional<QString> was =
            before == nullptr ? std::nullopt : logValue(*before, column, beforeUid);
        std::optional<QString> now =
            after == nullptr ? std::nullopt : logValue(*after, column, afterUid);
        if (was != now) {
            changes.push_back({uid, name, std::move(was), std::move(now)});
        }
    }
    if (before != nullptr) {
        presence();
    }
}

} // namespace

const Author& Author::current() {
    return installationAuthor();
}

void Author::setCurrent(Author author) {
    installationAuthor() = std::move(author);
}

std::vector<Change> changesBetween(const States& before, const States& after) {
    std::vector<Change> changes;
    const person_state::State none;
    const auto compare = [&](const QString& person, const person_state::State& from,
                             const person_state::State& to) {
        // Presence first for a person who comes, last for one who goes: a reader that takes
        // the changes in order meets the person before his columns and after them.
        const auto presence = [&] {
            if (from.value(person_state::kPresence) != to.value(person_state::kPresence)) {
                const auto side = [](const person_state::State& state) {
                    return state.contains(person_state::kPresence)
                               ? std::optional<QString>(person_state::kPresent)
                               : std::nullopt;
                };
                changes.push_back({person, person_state::kPresence, side(from), side(to)});
            }
        };
        const bool comes = !from.contains(person_state::kPresence);
        if (comes) {
            presence();
        }
        QSet<QString> columns;
        for (auto it = from.begin(); it != from.end(); ++it) {
            columns.insert(it.key());
        }
        for (auto it = to.begin(); it != to.end(); ++it) {
            columns.insert(it.key());
        }
        QStringList ordered(columns.begin(), columns.end());
        ordered.sort();
        for (const QString& column : std::as_const(ordered)) {
            if (column == person_state::kPresence) {
                continue;
            }
            const auto a = from.constFind(column);
            const auto b = to.constFind(column);
            const std::optional<QString> was =
                a == from.constEnd() ? std::nullopt : std::optional<QString>(*a);
            const std::optional<QString> now =
                b == to.constEnd() ? std::nullopt : std::optional<QString>(*b);
            if (was != now) {
                changes.push_back({person, column, was, now});
            }
        }
        if (!comes) {
            presence();
        }
    };
    for (const auto& [person, from] : before) {
        const auto found = after.find(person);
        compare(person, from, found == after.end() ? none : found->second);
    }
    for (const auto& [person, to] : after) {
        if (!before.contains(person)) {
            compare(person, none, to);
        }
    }
    return changes;
}

ChangeLog::ChangeLog(FamilyFile& file, ChangeHistory& history)
    : file_(file), history_(history), kept_(change_log_tables::present(file)) {
    if (kept_) {
        history_.setCommitRecorder([this](const CommittedStep& step) { record(step); });
    }
}

ChangeLog::~ChangeLog() {
    if (kept_) {
        history_.setCommitRecorder({});
    }
}

void ChangeLog::setQuiet(bool quiet) {
    if (kept_) {
        history_.setCommitRecorder(quiet
                                       ? ChangeHistory::CommitRecorder()
                                       : ChangeHistory::CommitRecorder(
                                             [this](const CommittedStep& step) { record(step); }));
    }
}

void ChangeLog::write(FamilyFile& file, const Batch& batch, bool received) {
    FamilyFile::Statement insertBatch(
        file, QStringLiteral("INSERT INTO \"変更バッチ\" (\"識別子\", \"作成者\", \"端末\", "
                             "\"日時\", \"操作\", \"取込\") VALUES (?, ?, ?, ?, ?, ?)"));
    insertBatch.bind(1, batch.id);
    insertBatch.bind(2, batch.author);
    insertBatch.bind(3, batch.installation);
    insertBatch.bind(4, batch.time);
    insertBatch.bind(5, batch.command);
    insertBatch.bind(6, received ? 1 : 0);
    insertBatch.step();
    const qint64 number = file.lastInsertRowId();
    // Many rows to a statement: a command over a branch writes a row for every person in it,
    // and each statement stepped costs about as much as its rows.
    constexpr size_t kChangesPerInsert = 64;
    const auto insertOf = [](size_t changes) {
        QStringList rows;
        for (size_t n = 0; n < changes; ++n) {
            rows.append(QStringLiteral("(?, ?, ?, ?, ?, ?)"));
        }
        return QStringLiteral("INSERT INTO \"変更\" (\"バッチ\", \"順\", \"人\", \"項目\", \"前\", "
                              "\"後\") VALUES ") +
               rows.join(QStringLiteral(", "));
    };
    const std::vector<Change> rows = stored_changes::rowsOf(batch.changes);
    std::optional<FamilyFile::Statement> full;
    const size_t count = rows.size();
    for (size_t first = 0; first < count; first += kChangesPerInsert) {
        const size_t size = std::min(kChangesPerInsert, count - first);
        std::optional<FamilyFile::Statement> tail;
        if (size == kChangesPerInsert && !full) {
            full.emplace(file, insertOf(size));
        } else if (size < kChangesPerInsert) {
            tail.emplace(file, insertOf(size));
        }
        FamilyFile::Statement& insert = size == kChangesPerInsert ? *full : *tail;
        for (size_t n = 0; n < size; ++n) {
            const Change& change = rows[first + n];
            const int at = static_cast<int>(n) * 6;
            insert.bind(at + 1, number);
            insert.bind(at + 2, static_cast<qint64>(first + n + 1));
            insert.bind(at + 3, change.person);
            insert.bind(at + 4, change.column);
            insert.bind(at + 5, nullable(change.before));
            insert.bind(at + 6, nullable(change.after));
        }
        insert.step();
        insert.reset();
    }
}

void ChangeLog::record(const CommittedStep& step) {
    // Who held a code before the commit and after it: the rows the commit wrote as it found
    // and left them, every other row as the file holds it.
    QHash<QString, QString> beforeCodes;
    QHash<QString, QString> afterCodes;
    beforeCodes.reserve(static_cast<qsizetype>(step.rows.size()));
    afterCodes.reserve(static_cast<qsizetype>(step.rows.size()));
    const auto uidOf = [](const person_state::Values& values) {
        return textOf(values[static_cast<size_t>(Column::PersonUid)]);
    };
    const auto codeOf = [](const person_state::Values& values) {
        return textOf(values[static_cast<size_t>(Column::Code)]);
    };
    for (const CommittedRow& row : step.rows) {
        if (row.before) {
            beforeCodes.insert(codeOf(*row.before), uidOf(*row.before));
        }
        if (row.after) {
            afterCodes.insert(codeOf(*row.after), uidOf(*row.after));
        }
    }
    // The persons the commit wrote, gathered only when a code outside its rows is looked up.
    std::optional<QSet<QString>> touched;
    const auto isTouched = [&](const QString& uid) {
        if (!touched) {
            touched.emplace();
            touched->reserve(static_cast<qsizetype>(step.rows.size()));
            for (const CommittedRow& row : step.rows) {
                for (const auto* values : {row.before.get(), row.after.get()}) {
                    if (values != nullptr) {
                        touched->insert(uidOf(*values));
                    }
                }
            }
        }
        return touched->contains(uid);
    };
    FamilyFile::Statement holders(
        file_, QStringLiteral("SELECT \"識別子\" FROM \"登録\" WHERE \"当事者\" = ?"));
    QHash<QString, QString> untouched;
    const auto untouchedHolder = [&](const QString& code) {
        const auto found = untouched.constFind(code);
        if (found != untouched.constEnd()) {
            return *found;
        }
        QString holder;
        holders.reset();
        holders.bind(1, code);
        while (holders.step()) {
            const QString uid = holders.column(0).toString();
            if (!isTouched(uid)) {
                holder = uid;
                break;
            }
        }
        untouched.insert(code, holder);
        return holder;
    };
    const auto lookup = [&](const QHash<QString, QString>& codes) {
        return [&codes, &untouchedHolder](const QString& code) {
            const auto found = codes.constFind(code);
            return found != codes.constEnd() ? *found : untouchedHolder(code);
        };
    };
    const person_state::UidOfCode beforeUid = lookup(beforeCodes);
    const person_state::UidOfCode afterUid = lookup(afterCodes);
    // A link or place whose text the commit left alone names someone else only through a code
    // that changed holder; without one, only the columns the commit wrote are compared.
    bool holderChanged = false;
    for (const QHash<QString, QString>* codes : {&beforeCodes, &afterCodes}) {
        for (auto it = codes->cbegin(); !holderChanged && it != codes->cend(); ++it) {
            holderChanged = beforeUid(it.key()) != afterUid(it.key());
        }
    }
    // Each person as the commit found and left him; the last row of his wins, as in the
    // states compared before.
    struct Ends {
        const CommittedRow* before = nullptr;
        const CommittedRow* after = nullptr;
    };
    std::map<QString, Ends> sides;
    for (const CommittedRow& row : step.rows) {
        if (row.before && !uidOf(*row.before).isEmpty()) {
            sides[uidOf(*row.before)].before = &row;
        }
        if (row.after && !uidOf(*row.after).isEmpty()) {
            sides[uidOf(*row.after)].after = &row;
        }
    }
    std::vector<Change> changes;
    for (const auto& [uid, ends] : sides) {
        // The columns written tell what changed only between the two sides of one row.
        const bool oneRow = ends.before == ends.after;
        appendChanges(changes, uid, ends.before ? ends.before->before.get() : nullptr,
                      ends.after ? ends.after->after.get() : nullptr, beforeUid, afterUid,
                      holderChanged, oneRow ? &ends.before->written : nullptr);
    }
    distinct_changes::append(changes, step);
    if (changes.empty()) {
        return;
    }
    const Author& author = Author::current();
    write(file_,
          Batch{QUuid::createUuid().toString(QUuid::WithoutBraces), author.name,
                author.installation, QDateTime::currentDateTimeUtc().toString(Qt::ISODateWithMs),
                labelOf(step), std::move(changes)},
          false);
}

} // namespace family_sync
