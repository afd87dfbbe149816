#include "exchange/gedcom_text_decoding.h"

#include "exchange/gedcom_reader.h"

#include <QByteArrayView>
#include <QRegularExpression>
#include <QStringDecoder>
#include <algorithm>
#include <memory>
#include <optional>
#include <unicode/ucnv.h>
#include <unicode/ucnv_err.h>

namespace gedcom {

namespace {

enum class CharacterSet { Utf8, ShiftJis };

struct LineSpan {
    qsizetype begin;
    qsizetype length;
};

// Lines end in CR LF, LF or CR; none of these bytes occurs inside a UTF-8 or Shift_JIS
// character.
std::vector<LineSpan> splitLines(QByteArrayView bytes) {
    std::vector<LineSpan> lines;
    qsizetype begin = 0;
    for (qsizetype i = 0; i < bytes.size(); ++i) {
        const char c = bytes[i];
        if (c != '\n' && c != '\r') {
            continue;
        }
        lines.push_back({begin, i - begin});
        if (c == '\r' && i + 1 < bytes.size() && bytes[i + 1] == '\n') {
            ++i;
        }
        begin = i + 1;
    }
    if (begin < bytes.size()) {
        lines.push_back({begin, bytes.size() - begin});
    }
    return lines;
}

bool isAscii(QByteArrayView bytes) {
    return std::all_of(bytes.begin(), bytes.end(),
                       [](char c) { return static_cast<unsigned char>(c) < 0x80; });
}

std::optional<QString> fromUtf8(QByteArrayView bytes) {
    if (isAscii(bytes)) {
        return QString::fromLatin1(bytes);
    }
    QStringDecoder decoder(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    QString text = decoder.decode(bytes);
    if (decoder.hasError()) {
        return std::nullopt;
    }
    return text;
}

struct ConverterCloser {
    void operator()(UConverter* converter) const { ucnv_close(converter); }
};

// Shift_JIS as Windows writes it (code page 932, with the NEC and IBM extensions people use
// in names, such as ① and 髙), stopping at the first byte that is no character.
class ShiftJisDecoder {
public:
    ShiftJisDecoder() {
        UErrorCode status = U_ZERO_ERROR;
        converter_.reset(ucnv_open("windows-31j", &status));
        if (U_SUCCESS(status)) {
            ucnv_setToUCallBack(converter_.get(), UCNV_TO_U_CALLBACK_STOP, nullptr, nullptr,
                                nullptr, &status);
        }
        if (U_FAILURE(status)) {
            converter_.reset();
        }
    }

    std::optional<QString> decode(QByteArrayView bytes) {
        if (isAscii(bytes)) {
            return QString::fromLatin1(bytes);
        }
        if (!converter_) {
            return std::nullopt;
        }
        ucnv_reset(converter_.get());
        QString text(bytes.size() * 2 + 1, Qt::Uninitialized);
        UErrorCode status = U_ZERO_ERROR;
        const int32_t length =
            ucnv_toUChars(converter_.get(), reinterpret_cast<UChar*>(text.data()),
                          static_cast<int32_t>(text.size()), bytes.data(),
                          static_cast<int32_t>(bytes.size()), &status);
        if (U_FAILURE(status)) {
            return std::nullopt;
        }
        text.truncate(length);
        return text;
    }

private:
    std::unique_ptr<UConverter, ConverterCloser> converter_;
};

// The value of the header's "1 CHAR" line, upper case; empty when there is none.
QString declaredCharacterSet(QByteArrayView bytes, const std::vector<LineSpan>& lines) {
    static const QRegularExpression charLine(QStringLiteral("^\\s*1\\s+CHAR\\s+(\\S+)"),
                                             QRegularExpression::CaseInsensitiveOption);
    for (size_t i = 1; i < lines.size(); ++i) {
        const QByteArrayView line = bytes.sliced(lines[i].begin, lines[i].length);
        const QString text = QString::fromLatin1(line);
        if (text.trimmed().startsWith(QLatin1Char('0'))) {
            break; // the header ended
        }
        if (const auto match = charLine.match(text); match.hasMatch()) {
            return match.captured(1).toUpper();
        }
    }
    return {};
}

bool namesShiftJis(const QString& declared) {
    static const QStringList names = {QStringLiteral("SHIFT_JIS"),   QStringLiteral("SHIFT-JIS"),
                                      QStringLiteral("SJIS"),        QStringLiteral("CP932"),
                                      QStringLiteral("WINDOWS-31J"), QStringLiteral("MS932")};
    return names.contains(declared);
}

bool isBlank(char c) {
    return c == ' ' || c == '\t';
}

// How many bytes of a continuation line "<level> CONC <value>" come before its value; none
// for any other line.
std::optional<qsizetype> concatenationPrefix(QByteArrayView line) {
    qsizetype i = 0;
    while (i < line.size() && isBlank(line[i])) {
        ++i;
    }
    const qsizetype digits = i;
    while (i < line.size() && line[i] >= '0' && line[i] <= '9') {
        ++i;
    }
    if (i == digits || i >= line.size() || !isBlank(line[i])) {
        return std::nullopt;
    }
    while (i < line.size() && isBlank(line[i])) {
        ++i;
    }
    if (line.size() - i < 4 || line.sliced(i, 4).compare("CONC", Qt::CaseInsensitive) != 0) {
        return std::nullopt;
    }
    i += 4;
    if (i == line.size()) {
        return i;
    }
    return isBlank(line[i]) ? std::optional<qsizetype>(i + 1) : std::nullopt;
}

// Decodes every line; the 1-based number of the first line that fails, or none. Programs
// that count bytes split a value inside a character: a line that ends in part of one is
// decoded together with the values of the CONC lines after it until the character is whole.
// The line then holds the joined value and those CONC lines add nothing, so that line
// numbers stay as in the file.
std::optional<int> decodeAll(QByteArrayView bytes, const std::vector<LineSpan>& spans,
                             CharacterSet set, std::vector<QString>& out) {
    out.clear();
    out.reserve(spans.size());
    ShiftJisDecoder shiftJis;
    const auto decode = [&](QByteArrayView line) {
        return set == CharacterSet::Utf8 ? fromUtf8(line) : shiftJis.decode(line);
    };
    for (size_t i = 0; i < spans.size(); ++i) {
        const QByteArrayView line = bytes.sliced(spans[i].begin, spans[i].length);
        std::optional<QString> text = decode(line);
        size_t last = i;
        if (!text) {
            QByteArray joined = line.toByteArray();
            while (!text && last + 1 < spans.size()) {
                const QByteArrayView next =
                    bytes.sliced(spans[last + 1].begin, spans[last + 1].length);
                const auto prefix = concatenationPrefix(next);
                if (!prefix) {
                    break;
                }
                joined += next.sliced(*prefix);
                ++last;
                text = decode(joined);
            }
        }
        if (!text) {
            return static_cast<int>(i) + 1;
        }
        out.push_back(std::move(*text));
        for (size_t joined = i + 1; joined <= last; ++joined) {
            const QByteArrayView continuation =
                bytes.sliced(spans[joined].begin, spans[joined].length);
            out.push_back(
                QString::fromLatin1(continuation.first(*concatenationPrefix(continuation))));
        }
        i = last;
    }
    return std::nullopt;
}

// UTF-16 with a byte-order mark, or without one when the file starts with "0" as every
// GEDCOM file does: read as UTF-8, which every later step expects.
std::optional<QByteArray> utf16AsUtf8(const QByteArray& bytes) {
    std::optional<QStringDecoder::Encoding> encoding;
    if (bytes.startsWith("\xFF\xFE") || (bytes.size() > 1 && bytes[0] == '0' && bytes[1] == 0)) {
        encoding = QStringDecoder::Utf16LE;
    } else if (bytes.startsWith("\xFE\xFF") ||
               (bytes.size() > 1 && bytes[0] == 0 && bytes[1] == '0')) {
        encoding = QStringDecoder::Utf16BE;
    }
    if (!encoding) {
        return std::nullopt;
    }
    QStringDecoder decoder(*encoding);
    const QString text = decoder.decode(bytes);
    if (decoder.hasError()) {
        throw ReadError(QStringLiteral(
            "UTF-16 の GEDCOM "
            "ファイルとして読めない文字があります。ファイルが壊れていないか確かめてください。"));
    }
    return text.toUtf8();
}

// Every GEDCOM file starts with "0 HEAD"; anything else is some other file, whatever its
// bytes would decode to.
bool startsWithHeader(QByteArrayView bytes, const std::vector<LineSpan>& spans) {
    static const QRegularExpression header(QStringLiteral("^\\s*0\\s+HEAD\\s*$"));
    for (const LineSpan& span : spans) {
        const QString line = QString::fromLatin1(bytes.sliced(span.begin, span.length));
        if (!line.trimmed().isEmpty()) {
            return header.match(line).hasMatch();
        }
    }
    return false;
}

} // namespace

DecodedLines decodeLines(const QByteArray& input) {
    DecodedLines result;
    QByteArray bytes = input;
    bool utf16 = false;
    if (auto converted = utf16AsUtf8(input)) {
        bytes = std::move(*converted);
        utf16 = true;
    }
    QByteArrayView view(bytes);
    if (view.startsWith("\xEF\xBB\xBF")) {
        view = view.sliced(3);
    }
    const std::vector<LineSpan> spans = splitLines(view);
    if (!startsWithHeader(view, spans)) {
        throw ReadError(QStringLiteral(
            "GEDCOM ファイルではありません（ファイルが「0 HEAD」で始まっていません）。"));
    }
    result.byteLengths.reserve(spans.size());
    for (const LineSpan& span : spans) {
        result.byteLengths.push_back(static_cast<int>(span.length));
    }
    if (utf16) {
        decodeAll(view, spans, CharacterSet::Utf8, result.lines);
        result.encoding = QStringLiteral("UTF-16");
        return result;
    }

    const QString declared = declaredCharacterSet(view, spans);
    if (declared == QStringLiteral("ANSEL") && !isAscii(view)) {
        throw ReadError(
            QStringLiteral("文字コード ANSEL の GEDCOM ファイルは取り込めません。"
                           "元のプログラムで文字コードを UTF-8 にして書き出し直してください。"));
    }
    const CharacterSet first =
        namesShiftJis(declared) ? CharacterSet::ShiftJis : CharacterSet::Utf8;
    const auto failedLine = decodeAll(view, spans, first, result.lines);
    if (!failedLine) {
        result.encoding =
            first == CharacterSet::Utf8 ? QStringLiteral("UTF-8") : QStringLiteral("Shift_JIS");
        return result;
    }
    // Japanese Windows programs write Shift_JIS and often call it something else ("ANSI",
    // "UTF-8", nothing): bytes that are no UTF-8 but all Shift_JIS are taken for it.
    if (first == CharacterSet::Utf8) {
        std::vector<QString> lines;
        if (!decodeAll(view, spans, CharacterSet::ShiftJis, lines)) {
            result.lines = std::move(lines);
            result.encoding = QStringLiteral("Shift_JIS");
            result.notices.append(
                QStringLiteral("文字コードの指定は「%1」ですが、UTF-8 として読めないため "
                               "Shift_JIS として読みました。")
                    .arg(declared.isEmpty() ? QStringLiteral("なし") : declared));
            return result;
        }
    }
    throw ReadError(
        QStringLiteral("GEDCOM ファイルの %1 行目に %2 として読めない文字があります。"
                       "ファイルが壊れていないか、文字コード（1 CHAR）が正しいか確かめてください。")
            .arg(*failedLine)
            .arg(first == CharacterSet::Utf8 ? QStringLiteral("UTF-8")
                                             : QStringLiteral("Shift_JIS")));
}

} // namespace gedcom
