/*
 * Moves logged change batches between copies of one family as one JSON object per change line.
 * Export reads the batches after a per-recipient mark stored in 家系情報 (batchesAfter), renders them
 * with text(), publishes the file, and only then advances the mark. Import goes through readFile,
 * which caps the size and puts the file name in front of read()'s errors. read() checks every line
 * and rebuilds batches from consecutive lines that share a batch id. recipients() lists names from
 * the stored write times and from the authors of received batches.
 */
#include "sync/change_file.h"

#include "store/change_log_tables.h"
#include "store/family_file.h"
#include "store/input_limits.h"
#include "store/published_output.h"
#include "store/store_error.h"
#include "sync/person_state.h"
#include "sync/stored_changes.h"

#include <QDateTime>
#include <QFile>
#include <QFileInfo>
#include <QJsonDocument>
#include <QJsonObject>
#include <QJsonValue>
#include <QSet>
#include <QUuid>

namespace change_file {

using family_sync::Batch;
using family_sync::Change;

namespace {

const QString kFormat = QStringLiteral("format");
const QString kFamily = QStringLiteral("family");
const QString kBatch = QStringLiteral("batch");
const QString kAuthor = QStringLiteral("author");
const QString kInstallation = QStringLiteral("installation");
const QString kTime = QStringLiteral("time");
const QString kCommand = QStringLiteral("command");
const QString kPerson = QStringLiteral("person");
const QString kColumn = QStringLiteral("column");
const QString kBefore = QStringLiteral("before");
const QString kAfter = QStringLiteral("after");
const QString kEnd = QStringLiteral("changes");

QJsonValue jsonOf(const std::optional<QString>& value) {
    return value ? QJsonValue(*value) : QJsonValue(QJsonValue::Null);
}

// Every rejection while reading goes through here, so each message begins with the line number;
// being noreturn lets callers skip a return after it.
[[noreturn]] void refuse(qint64 line, const QString& what) {
    throw StoreError(QStringLiteral("%1 行目: %2").arg(line).arg(what));
}

// The length of 36 admits only the hyphenated form without braces, which QUuid::fromString would
// also accept with braces; the all-zero id is refused because fromString gives a null id for it.
bool isUuid(const QString& text) {
    return text.size() == 36 && !QUuid::fromString(text).isNull();
}

QString textField(const QJsonObject& object, const QString& key, qint64 line) {
    const QJsonValue value = object.value(key);
    if (!value.isString()) {
        refuse(line, QStringLiteral("「%1」がないか、文字列ではありません。").arg(key));
    }
    return value.toString();
}

// An absent key gives an undefined value, which is neither null nor a string, so it is refused
// rather than read as no value.
std::optional<QString> valueField(const QJsonObject& object, const QString& key, qint64 line) {
    const QJsonValue value = object.value(key);
    if (value.isNull()) {
        return std::nullopt;
    }
    if (!value.isString()) {
        refuse(line, QStringLiteral("「%1」は文字列か null でなければなりません。").arg(key));
    }
    return value.toString();
}

// Checks what a value of a pseudo-column must look like.
void checkValue(const Change& change, const std::optional<QString>& value, qint64 line) {
    // A null side, the value being absent there, is allowed for every column.
    if (!value) {
        return;
    }
    // The presence column takes exactly one value, kPresent.
    if (change.column == person_state::kPresence && *value != person_state::kPresent) {
        refuse(line, QStringLiteral("「人」の値が正しくありません。"));
    }
    // A mark has one side: the other person, added or taken back.
    if (change.column == person_state::kDistinct &&
        (change.before.has_value() == change.after.has_value() || !isUuid(*value) ||
         *value == change.person)) {
        refuse(line, QStringLiteral("「別人」の値が正しくありません。"));
    }
    // A position must contain '|', its anchor must be empty or a UUID, and person_state::codeAt
    // must give a result for it with the code A01.
    if (change.column == person_state::kPosition) {
        const QString anchor = person_state::anchorOf(*value);
        if (!value->contains(QLatin1Char('|')) || (!anchor.isEmpty() && !isUuid(anchor)) ||
            !person_state::codeAt(*value, QStringLiteral("A01"))) {
            refuse(line, QStringLiteral("「位置」の値が正しくありません。"));
        }
    }
}

} // namespace

// Uses two queries rather than a join. The first collects the batches and their numbers in order.
// The second streams every change row after `after`, sorted by batch and then by 順, and an index
// into `numbers` only moves forward to pair each row with its batch.
std::vector<Batch> batchesAfter(FamilyFile& file, qint64 after, qint64* last) {
    std::vector<Batch> batches;
    std::vector<qint64> numbers;
    FamilyFile::Statement select(
        file,
        QStringLiteral("SELECT \"連番\", \"識別子\", \"作成者\", \"端末\", \"日時\", \"操作\" "
                       "FROM \"変更バッチ\" WHERE \"連番\" > ? ORDER BY \"連番\""));
    select.bind(1, after);
    while (select.step()) {
        numbers.push_back(select.columnInt(0));
        batches.push_back(Batch{select.column(1).toString(),
                                select.column(2).toString(),
                                select.column(3).toString(),
                                select.column(4).toString(),
                                select.column(5).toString(),
                                {}});
    }
    FamilyFile::Statement changes(
        file, QStringLiteral("SELECT \"バッチ\", \"人\", \"項目\", \"前\", \"後\" FROM \"変更\" "
                             "WHERE \"バッチ\" > ? ORDER BY \"バッチ\", \"順\""));
    changes.bind(1, after);
    size_t index = 0;
    while (changes.step()) {
        const qint64 number = changes.columnInt(0);
        // Stops at the first batch number not below the row's. A mismatch or the end means no
        // selected batch has that number, and the row is dropped.
        while (index < numbers.size() && numbers[index] < number) {
            ++index;
        }
        if (index == numbers.size() || numbers[index] != number) {
            continue;
        }
        const auto side = [&](int column) {
            const QVariant value = changes.column(column);
            return value.isNull() ? std::nullopt : std::optional<QString>(value.toString());
        };
        stored_changes::expandInto(
            batches[index].changes,
            Change{changes.column(1).toString(), changes.column(2).toString(), side(3), side(4)});
    }
    // With no new batches, *last is `after`, so a caller that stores it as a mark keeps the mark
    // where it was.
    if (last != nullptr) {
        *last = numbers.empty() ? after : numbers.back();
    }
    return batches;
}

// Each change becomes one line that repeats its batch's fields, so a batch without changes writes
// no line. For example, batches of 3 and 2 changes give 5 lines and then a closing line holding
// only the format, the family and changes: 5.
QByteArray text(const QString& familyId, const std::vector<Batch>& batches) {
    QByteArray out;
    qint64 count = 0;
    for (const Batch& batch : batches) {
        for (const Change& change : batch.changes) {
            const QJsonObject line{
                {kFormat, kFormatVersion},
                {kFamily, familyId},
                {kBatch, batch.id},
                {kAuthor, batch.author},
                {kInstallation, batch.installation},
                {kTime, batch.time},
                {kCommand, batch.command},
                {kPerson, change.person},
                {kColumn, change.column},
                {kBefore, jsonOf(change.before)},
                {kAfter, jsonOf(change.after)},
            };
            // Compact JSON escapes any newline inside a string, so the '\n' added next is the only
            // line break, and read() can split on it.
            out += QJsonDocument(line).toJson(QJsonDocument::Compact);
            out += '\n';
            ++count;
        }
    }
    out += QJsonDocument(QJsonObject{{kFormat, kFormatVersion}, {kFamily, familyId}, {kEnd, count}})
               .toJson(QJsonDocument::Compact);
    out += '\n';
    return out;
}

std::vector<Batch> read(const QByteArray& text, const QString& familyId) {
    // Checked here as well as in readFile, so text handed in directly is held to the same limit.
    if (text.size() > input_limits::kMaxChangeFileBytes) {
        throw StoreError(QStringLiteral("変更ファイルが大きすぎます（%1 MB まで）。")
                             .arg(input_limits::kMaxChangeFileBytes / (1024 * 1024)));
    }
    std::vector<Batch> batches;
    QSet<QString> finished; // batches whose lines ended
    qint64 line = 0;
    qint64 changes = 0;
    bool ended = false;
    qsizetype start = 0;
    while (start < text.size()) {
        qsizetype end = text.indexOf('\n', start);
        if (end < 0) {
            // The writer ends every line: a last line without its end was cut short.
            throw StoreError(
                QStringLiteral("%1 行目: ファイルが途中で切れています。").arg(line + 1));
        }
        ++line;
        // A view into `text`; the line is only copied for parsing after it passes the length
        // check.
        const QByteArrayView bytes(text.constData() + start, end - start);
        start = end + 1;
        if (bytes.size() > input_limits::kMaxChangeLineBytes) {
            refuse(line, QStringLiteral("行が長すぎます。"));
        }
        // Any line after the closing line is refused before it is parsed, whatever it holds.
        if (ended) {
            refuse(line, QStringLiteral("最後の行の後にも行があります。"));
        }
        QJsonParseError error;
        const QJsonDocument document = QJsonDocument::fromJson(bytes.toByteArray(), &error);
        if (error.error != QJsonParseError::NoError || !document.isObject()) {
            refuse(line,
                   QStringLiteral("読み取れません。変更ファイルの形式ではないか、壊れています。"));
        }
        const QJsonObject object = document.object();
        const QJsonValue format = object.value(kFormat);
        // QJsonValue keeps every JSON number as a double. toInt gives 0 for a value that is not an
        // integer in int range, which then fails the version comparison.
        if (!format.isDouble()) {
            refuse(line, QStringLiteral("形式の版がありません。"));
        }
        if (format.toInt() != kFormatVersion) {
            refuse(line, QStringLiteral("形式の版 %1 には対応していません。このプログラムが読める"
                                        "のは版 %2 の変更ファイルです。")
                             .arg(format.toVariant().toString())
                             .arg(kFormatVersion));
        }
        // Checked before the closing-line test, so a closing line of another family is refused as
        // well.
        if (textField(object, kFamily, line) != familyId) {
            refuse(line, QStringLiteral("別の家系図の変更です。同じ家系図の写しで書き出した変更"
                                        "ファイルだけを取り込めます。"));
        }
        // The closing line is told by its `changes` key. toInteger(-1) makes a missing or
        // non-integer count differ from any count. For example, 5 change lines followed by a
        // closing line that says 6 are refused here.
        if (object.contains(kEnd)) {
            if (object.value(kEnd).toInteger(-1) != changes) {
                refuse(line, QStringLiteral("変更の数が最後の行の記録と合いません。ファイルが"
                                            "書き換えられたか、一部が失われています。"));
            }
            ended = true;
            continue;
        }
        Batch batch{textField(object, kBatch, line),        textField(object, kAuthor, line),
                    textField(object, kInstallation, line), textField(object, kTime, line),
                    textField(object, kCommand, line),      {}};
        if (!isUuid(batch.id)) {
            refuse(line, QStringLiteral("変更の識別子が正しくありません。"));
        }
        Change change{textField(object, kPerson, line), textField(object, kColumn, line),
                      valueField(object, kBefore, line), valueField(object, kAfter, line), line};
        if (!isUuid(change.person)) {
            refuse(line, QStringLiteral("人物の識別子が正しくありません。"));
        }
        if (!person_state::isKnownColumn(change.column)) {
            refuse(line, QStringLiteral("項目「%1」はこの家系図にありません。").arg(change.column));
        }
        // Two nulls also compare equal, so a line whose before and after are both null is refused.
        if (change.before == change.after) {
            refuse(line, QStringLiteral("変更の前と後が同じです。"));
        }
        checkValue(change, change.before, line);
        checkValue(change, change.after, line);
        // Lines of one batch must be consecutive. When the id changes, the batch just left goes
        // into `finished`, and meeting a finished id again means its lines were split: ids A, A,
        // B, A refuse the fourth line.
        if (batches.empty() || batches.back().id != batch.id) {
            if (!batches.empty()) {
                finished.insert(batches.back().id);
            }
            if (finished.contains(batch.id)) {
                refuse(line, QStringLiteral("一つの変更が離れた行に分かれています。ファイルが"
                                            "書き換えられた可能性があります。"));
            }
            batches.push_back(std::move(batch));
        } else {
            // A continuing line must repeat the batch's author, installation, time and command
            // exactly; its id already matches.
            const Batch& open = batches.back();
            if (open.author != batch.author || open.installation != batch.installation ||
                open.time != batch.time || open.command != batch.command) {
                refuse(line, QStringLiteral("同じ変更の前の行と、作成者・日時・操作が違います。"
                                            "ファイルが書き換えられた可能性があります。"));
            }
        }
        batches.back().changes.push_back(std::move(change));
        ++changes;
    }
    if (!ended) {
        throw StoreError(QStringLiteral("%1 行目: ファイルが途中で切れています（最後の行が"
                                        "ありません）。")
                             .arg(line + 1));
    }
    return batches;
}

namespace {

// The keys in 家系情報 for write times are this prefix followed by the recipient's name; their values
// are UTC ISO times.
const QString kWrittenPrefix = QStringLiteral("書き出し日時:");

// The keys of a recipient's mark and of when its last file was written; the unnamed one keeps
// the key files written before recipients had names used.
QString markKey(const QString& recipient) {
    return recipient.isEmpty() ? change_log_tables::kLastExportKey
                               : change_log_tables::kLastExportKey + QLatin1Char(':') + recipient;
}

// Every name is normalized the same way, whether typed or taken from an author. Runs of whitespace
// become one blank, the ends are trimmed, and the text is cut to kMaxRecipientLength, so "  a  b "
// and "a b" share one mark.
QString recipientName(const QString& typed) {
    return typed.simplified().left(kMaxRecipientLength);
}

} // namespace

// substr counts from 1, so starting at the prefix length + 1 yields the name after the prefix.
// Sorting the ISO UTC time texts in descending order puts the latest write first.
std::vector<Recipient> recipients(FamilyFile& file) {
    std::vector<Recipient> found;
    FamilyFile::Statement written(
        file, QStringLiteral("SELECT substr(\"項目\", ?), \"値\" FROM \"家系情報\" "
                             "WHERE substr(\"項目\", 1, ?) = ? ORDER BY \"値\" DESC"));
    written.bind(1, kWrittenPrefix.size() + 1);
    written.bind(2, kWrittenPrefix.size());
    written.bind(3, kWrittenPrefix);
    QSet<QString> names;
    while (written.step()) {
        found.push_back({written.column(0).toString(), written.column(1).toString()});
        names.insert(found.back().name);
    }
    // Only received batches (取込 non-zero) name authors, ordered by each author's latest batch
    // number. A name that is empty after normalizing, or already listed, is skipped.
    FamilyFile::Statement authors(
        file, QStringLiteral("SELECT \"作成者\" FROM \"変更バッチ\" WHERE \"取込\" <> 0 "
                             "GROUP BY \"作成者\" ORDER BY max(\"連番\") DESC"));
    while (authors.step()) {
        const QString name = recipientName(authors.column(0).toString());
        if (!name.isEmpty() && !names.contains(name)) {
            found.push_back({name, {}});
            names.insert(name);
        }
    }
    return found;
}

int exportTo(FamilyFile& file, const QString& path, const ExportTarget& target) {
    const QString familyId = change_log_tables::familyId(file);
    // Refused before anything is written, because read() on the other side compares each line's
    // family with its own id.
    if (familyId.isEmpty()) {
        throw StoreError(QStringLiteral("この家系図ファイルは古い形式のため、変更を書き出せません。"
                                        "一度編集用に開いて形式を更新してください。"));
    }
    const QString recipient = recipientName(target.recipient);
    qint64 mark = 0;
    // With `all` the stored mark is not read, so `mark` stays 0 and every logged batch is written.
    if (!target.all) {
        FamilyFile::Statement select(
            file, QStringLiteral("SELECT \"値\" FROM \"家系情報\" WHERE \"項目\" = ?"));
        select.bind(1, markKey(recipient));
        if (select.step()) {
            mark = select.column(0).toLongLong();
        }
    }
    qint64 last = mark;
    const std::vector<Batch> batches = batchesAfter(file, mark, &last);
    published_output::Publication publication;
    // The mark is written only after publish returns, so a StoreError from writing or publishing
    // leaves it untouched.
    publication.writeFile(path, text(familyId, batches));
    publication.publish();
    // The unnamed recipient stores no write time, so it never appears among the names that
    // recipients() reads from the write times.
    if (recipient.isEmpty()) {
        file.execute(QStringLiteral("INSERT OR REPLACE INTO \"家系情報\" (\"項目\", \"値\") "
                                    "VALUES (?, ?)"),
                     {markKey(recipient), QString::number(std::max(last, mark))});
    } else {
        // One statement, so the mark and its time change together.
        file.execute(QStringLiteral("INSERT OR REPLACE INTO \"家系情報\" (\"項目\", \"値\") "
                                    "VALUES (?, ?), (?, ?)"),
                     {markKey(recipient), QString::number(std::max(last, mark)),
                      kWrittenPrefix + recipient,
                      QDateTime::currentDateTimeUtc().toString(Qt::ISODateWithMs)});
    }
    // The count of batches, not of change lines.
    return static_cast<int>(batches.size());
}

std::vector<Batch> readFile(const QString& path, const QString& familyId) {
    QFile file(path);
    const QString name = QFileInfo(path).fileName();
    if (!file.open(QIODevice::ReadOnly)) {
        throw StoreError(QStringLiteral("変更ファイル [ %1 ] を開けません。").arg(name));
    }
    // The open file's reported size is checked first. The read below is still capped at one byte
    // over the limit, so a file that grows after this check is refused by read()'s own size test.
    if (file.size() > input_limits::kMaxChangeFileBytes) {
        throw StoreError(QStringLiteral("変更ファイル [ %1 ] が大きすぎます（%2 MB まで）。")
                             .arg(name)
                             .arg(input_limits::kMaxChangeFileBytes / (1024 * 1024)));
    }
    const QByteArray bytes = file.read(input_limits::kMaxChangeFileBytes + 1);
    try {
        return read(bytes, familyId);
    } catch (const StoreError& error) {
        throw StoreError(QStringLiteral("変更ファイル [ %1 ] の %2").arg(name, error.message()));
    }
}

} // namespace change_file
