#include "sync/change_log.h"

#include "store/change_log_tables.h"
#include "store/family_file.h"

#include <QDateTime>
#include <QHash>
#include <QSet>
#include <QUuid>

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
    FamilyFile::Statement insert(
        file, QStringLiteral("INSERT INTO \"変更\" (\"バッチ\", \"順\", \"人\", \"項目\", "
                             "\"前\", \"後\") VALUES (?, ?, ?, ?, ?, ?)"));
    qint64 order = 0;
    for (const Change& change : batch.changes) {
        insert.reset();
        insert.bind(1, number);
        insert.bind(2, ++order);
        insert.bind(3, change.person);
        insert.bind(4, change.column);
        insert.bind(5, nullable(change.before));
        insert.bind(6, nullable(change.after));
        insert.step();
    }
}

void ChangeLog::record(const CommittedStep& step) {
    if (quiet_) {
        return;
    }
    // Who held a code before the commit and after it: the rows the commit wrote as it found
    // and left them, every other row as the file holds it.
    QHash<QString, QString> beforeCodes;
    QHash<QString, QString> afterCodes;
    QSet<QString> touched;
    const auto uidOf = [](const person_state::Values& values) {
        return values[static_cast<size_t>(Column::PersonUid)].toString();
    };
    const auto codeOf = [](const person_state::Values& values) {
        return values[static_cast<size_t>(Column::Code)].toString();
    };
    for (const CommittedRow& row : step.rows) {
        if (row.before) {
            touched.insert(uidOf(*row.before));
            beforeCodes.insert(codeOf(*row.before), uidOf(*row.before));
        }
        if (row.after) {
            touched.insert(uidOf(*row.after));
            afterCodes.insert(codeOf(*row.after), uidOf(*row.after));
        }
    }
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
            if (!touched.contains(uid)) {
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
    States before;
    States after;
    for (const CommittedRow& row : step.rows) {
        if (row.before && !uidOf(*row.before).isEmpty()) {
            before[uidOf(*row.before)] = person_state::stateOf(*row.before, beforeUid);
        }
        if (row.after && !uidOf(*row.after).isEmpty()) {
            after[uidOf(*row.after)] = person_state::stateOf(*row.after, afterUid);
        }
    }
    std::vector<Change> changes = changesBetween(before, after);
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
