#include "family/reading_dictionary.h"

#ifdef KEIFUNA_HAVE_KAKASI

#include "family/kanji_variants.h"

#include <QByteArray>
#include <QFileInfo>
#include <QtGlobal>
#include <iconv.h>
#include <iterator>
#include <memory>
#include <mutex>

extern "C" {
#include <libkakasi.h>
}

namespace {

// KAKASI ends the whole program when a dictionary file it needs cannot be opened, so both are
// looked for first: where the environment points the library, or where it looks by default.
bool dictionaryPresent(const char* pathVariable, const char* variable, const char* fallback) {
    bool pointed = false;
    for (const char* name : {pathVariable, variable}) {
        const QByteArray path = qgetenv(name);
        if (!path.isEmpty()) {
            pointed = true;
            const QFileInfo file(QString::fromLocal8Bit(path));
            if (!file.isFile() || !file.isReadable() || file.size() == 0) {
                return false;
            }
        }
    }
    const QFileInfo file(QString::fromLatin1(fallback));
    return pointed || (file.isFile() && file.isReadable() && file.size() > 0);
}

// One conversion of the C library's iconv, for one text at a time.
class Conversion {
public:
    Conversion(const char* to, const char* from) : descriptor_(iconv_open(to, from)) {}
    ~Conversion() {
        if (valid()) {
            iconv_close(descriptor_);
        }
    }
    Conversion(const Conversion&) = delete;
    Conversion& operator=(const Conversion&) = delete;
    bool valid() const { return descriptor_ != reinterpret_cast<iconv_t>(-1); }

    // The whole text converted; none when some character has no form in the other encoding.
    std::optional<QByteArray> convert(const QByteArray& input) {
        iconv(descriptor_, nullptr, nullptr, nullptr, nullptr);
        QByteArray output(input.size() * 4 + 16, Qt::Uninitialized);
        char* in = const_cast<char*>(input.constData());
        size_t inLeft = static_cast<size_t>(input.size());
        char* out = output.data();
        size_t outLeft = static_cast<size_t>(output.size());
        if (iconv(descriptor_, &in, &inLeft, &out, &outLeft) == static_cast<size_t>(-1) ||
            iconv(descriptor_, nullptr, nullptr, &out, &outLeft) == static_cast<size_t>(-1)) {
            return std::nullopt;
        }
        output.truncate(output.size() - static_cast<qsizetype>(outLeft));
        return output;
    }

private:
    iconv_t descriptor_;
};

// KAKASI reads and writes EUC-JP only: the text in UTF-8 is not understood by the version
// Debian ships. Words come back separated by blanks (its option -s), kanji and katakana as
// hiragana (-JH, -KH).
class KakasiReader final : public KanjiReader {
public:
    KakasiReader() {
        char program[] = "kakasi";
        char kanjiToHiragana[] = "-JH";
        char katakanaToHiragana[] = "-KH";
        char separateWords[] = "-s";
        char* arguments[] = {program, kanjiToHiragana, katakanaToHiragana, separateWords};
        ready_ = toEucJp_.valid() && fromEucJp_.valid() &&
                 kakasi_getopt_argv(static_cast<int>(std::size(arguments)), arguments) == 0;
    }
    bool ready() const { return ready_; }

    std::optional<QStringList> words(const QString& text) override {
        const std::optional<QByteArray> encoded = eucJp(text);
        if (!encoded) {
            return std::nullopt;
        }
        const std::lock_guard<std::mutex> lock(mutex_);
        QByteArray input = *encoded; // the library takes the text as writable
        char* converted = kakasi_do(input.data());
        if (converted == nullptr) {
            return std::nullopt;
        }
        const std::unique_ptr<char, int (*)(char*)> owned(converted, kakasi_free);
        const std::optional<QByteArray> utf8 = fromEucJp_.convert(QByteArray(converted));
        if (!utf8) {
            return std::nullopt;
        }
        return QString::fromUtf8(*utf8).split(QLatin1Char(' '), Qt::SkipEmptyParts);
    }

private:
    // The text in EUC-JP; a character it lacks is written in the form of its group of
    // variants that it has (𠮷 → 吉, 髙 → 高), as readings do not tell them apart.
    std::optional<QByteArray> eucJp(const QString& text) {
        QByteArray encoded;
        const std::lock_guard<std::mutex> lock(mutex_);
        for (const char32_t c : text.toUcs4()) {
            std::optional<QByteArray> character =
                toEucJp_.convert(QString::fromUcs4(&c, 1).toUtf8());
            if (!character) {
                const char32_t variant = kanji_variants::folded(c);
                character = toEucJp_.convert(QString::fromUcs4(&variant, 1).toUtf8());
            }
            if (!character) {
                return std::nullopt;
            }
            encoded += *character;
        }
        return encoded;
    }

    std::mutex mutex_;
    Conversion toEucJp_{"EUC-JP", "UTF-8"};
    Conversion fromEucJp_{"UTF-8", "EUC-JP"};
    bool ready_ = false;
};

} // namespace

KanjiReader* systemKanjiReader() {
    // Set up once: the library's options are global and must be given only once.
    static KakasiReader* const reader = []() -> KakasiReader* {
        if (!dictionaryPresent("KANWADICTPATH", "KANWADICT", "/usr/share/kakasi/kanwadict") ||
            !dictionaryPresent("ITAIJIDICTPATH", "ITAIJIDICT", "/usr/share/kakasi/itaijidict")) {
            return nullptr;
        }
        static KakasiReader kakasi;
        return kakasi.ready() ? &kakasi : nullptr;
    }();
    return reader;
}

#else

KanjiReader* systemKanjiReader() {
    return nullptr;
}

#endif
