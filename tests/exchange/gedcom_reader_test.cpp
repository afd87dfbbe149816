/*
 * Tests that gedcom::read turns GEDCOM bytes into a Document of records. It rejoins CONC and CONT
 * lines, undoes doubled '@' as the declared version requires and finds the character set. It adds
 * notices for oddities it reads past and throws a ReadError naming the line for files it cannot
 * read. Each test locates the first INDI record with firstPerson and inspects it through
 * childValue. The last test checks gedcom::typedDate, which rewrites GEDCOM dates as typed
 * Japanese text and returns other values unchanged.
 */
#include "exchange/gedcom_date_text.h"
#include "exchange/gedcom_reader.h"

#include <QStringDecoder>
#include <QStringEncoder>
#include <gtest/gtest.h>

namespace {

QByteArray lines(const QString& text) {
    // Only encodes as UTF-8; tests that need other character sets build their bytes directly.
    return text.toUtf8();
}

const gedcom::Node& firstPerson(const gedcom::Document& document) {
    for (const gedcom::Node& record : document.records) {
        if (record.tag == QStringLiteral("INDI")) {
            return record;
        }
    }
    // Throwing instead of returning makes a test whose document has no INDI record fail at this
    // point.
    throw std::runtime_error("no person");
}

TEST(GedcomReader, JoinsContinuationsAndUndoublesAtSigns) {
    const gedcom::Document document =
        gedcom::read(lines(QStringLiteral("0 HEAD\n1 GEDC\n2 VERS 5.5.1\n1 CHAR UTF-8\n"
                                          "0 @I1@ INDI\n"
                                          "1 NOTE 一行目の途中ま\n2 CONC で続く\n2 CONT 二行目 "
                                          "mail@@example.jp\n2 CONT\n2 CONC 末尾\n"
                                          "1 NAME /佐藤/ 太郎\n"
                                          "0 TRLR\n")));
    const gedcom::Node& person = firstPerson(document);
    EXPECT_EQ(person.xref, QStringLiteral("I1"));
    // The bare CONT adds a newline and the following CONC appends to that empty line, giving
    // "\n末尾"; the space after "二行目" is kept.
    EXPECT_EQ(person.childValue(u"NOTE"),
              QStringLiteral("一行目の途中まで続く\n二行目 mail@example.jp\n末尾"));
    EXPECT_EQ(person.childValue(u"NAME"), QStringLiteral("/佐藤/ 太郎"));
    // A well-formed 5.5.1 file that declares UTF-8 must produce no notice at all.
    EXPECT_TRUE(document.notices.isEmpty()) << document.notices.join(u'\n').toStdString();
}

TEST(GedcomReader, Version7UndoublesOnlyALeadingAtSign) {
    const gedcom::Document document = gedcom::read(lines(
        QStringLiteral("0 HEAD\n1 GEDC\n2 VERS 7.0\n0 @I1@ INDI\n1 NOTE @@me and a@@b\n0 TRLR\n")));
    // Under VERS 7.0 only the "@@" that opens the value becomes "@"; the pair inside "a@@b" stays
    // doubled.
    EXPECT_EQ(firstPerson(document).childValue(u"NOTE"), QStringLiteral("@me and a@@b"));
}

TEST(GedcomReader, ReadsEveryCharacterSetJapaneseFilesComeIn) {
    // 佐藤 表 ソ: the second bytes of 表 and ソ in Shift_JIS are "\", which a byte-wise
    // reader takes for an escape.
    const QByteArray shiftJisName = QByteArray("\x8D\xB2\x93\xA1 \x95\x5C\x83\x5C", 9);
    const QString name = QStringLiteral("佐藤 表ソ");
    // Every case must decode to this same text, whatever bytes carry it.
    const QString expected = QStringLiteral("佐藤 表ソ");
    struct Case {
        const char* label;
        QByteArray bytes;
        QString encoding;
        bool noticed; // read in another set than the file says
    };
    const QByteArray body = "0 @I1@ INDI\r\n1 NAME ";
    const auto file = [&](const QByteArray& charLine, const QByteArray& nameBytes) {
        // Lines end in CRLF throughout; an empty charLine leaves the file with no CHAR line, so
        // only the byte-order mark tells the set.
        return "0 HEAD\r\n" + charLine + body + nameBytes + "\r\n0 TRLR\r\n";
    };
    // WriteBom writes a byte-order mark before the UTF-16LE text.
    QStringEncoder toUtf16(QStringEncoder::Utf16LE, QStringEncoder::Flag::WriteBom);
    const QByteArray utf16 =
        toUtf16(QStringLiteral("0 HEAD\n1 CHAR UNICODE\n0 @I1@ INDI\n1 NAME ") + name +
                QStringLiteral("\n0 TRLR\n"));
    const std::vector<Case> cases = {
        {"UTF-8", file("1 CHAR UTF-8\r\n", name.toUtf8()), QStringLiteral("UTF-8"), false},
        {"UTF-8 with mark", "\xEF\xBB\xBF" + file("", name.toUtf8()), QStringLiteral("UTF-8"),
         false},
        {"Shift_JIS declared", file("1 CHAR SHIFT_JIS\r\n", shiftJisName),
         QStringLiteral("Shift_JIS"), false},
        {"SJIS declared", file("1 CHAR SJIS\r\n", shiftJisName), QStringLiteral("Shift_JIS"),
         false},
        {"Shift_JIS called ANSI", file("1 CHAR ANSI\r\n", shiftJisName),
         QStringLiteral("Shift_JIS"), true},
        {"Shift_JIS called UTF-8", file("1 CHAR UTF-8\r\n", shiftJisName),
         QStringLiteral("Shift_JIS"), true},
        {"UTF-16 with mark", utf16, QStringLiteral("UTF-16"), false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        const gedcom::Document document = gedcom::read(c.bytes);
        EXPECT_EQ(document.encoding, c.encoding);
        EXPECT_EQ(firstPerson(document).childValue(u"NAME"), expected);
        // A notice is expected just where the set actually used differs from the declared CHAR, as
        // when ANSI or UTF-8 bytes are read as Shift_JIS.
        EXPECT_EQ(!document.notices.isEmpty(), c.noticed)
            << document.notices.join(u'\n').toStdString();
    }
}

// Programs that count bytes split a long value anywhere, also inside a character: the
// continuation's bytes complete the character the line before left open.
TEST(GedcomReader, JoinsACharacterSplitAcrossContinuationLines) {
    const QString note = QStringLiteral("佐藤家の墓は寺𠮷にある");
    QStringEncoder toShiftJis("Shift_JIS");
    const QString shiftJisNote = QStringLiteral("佐藤家の墓は寺にある");
    const QByteArray shiftJis = toShiftJis.encode(shiftJisNote);
    // The Shift_JIS note leaves out 𠮷, and the encoding must succeed for the cases below to mean
    // anything.
    ASSERT_FALSE(toShiftJis.hasError());
    struct Case {
        const char* label;
        QByteArray charLine;
        QByteArray bytes; // the note's bytes
        QString expected;
        std::vector<qsizetype> cuts; // byte offsets where a CONC line starts
    };
    const QByteArray utf8 = note.toUtf8();
    // The first seven characters take 21 UTF-8 bytes, so 𠮷 fills bytes 21 to 24, and cuts at 22
    // and 24 both fall inside it. In Shift_JIS every character of this note takes two bytes, so
    // cuts at 3 and 9 each fall after a lead byte.
    const std::vector<Case> cases = {
        {"UTF-8, inside a three-byte character", "1 CHAR UTF-8\n", utf8, note, {1}},
        {"UTF-8, inside a four-byte character, twice", "1 CHAR UTF-8\n", utf8, note, {22, 24}},
        {"UTF-8, every byte on its own line", "1 CHAR UTF-8\n", utf8, note,
         [&] {
             std::vector<qsizetype> all;
             for (qsizetype i = 1; i < utf8.size(); ++i) {
                 all.push_back(i);
             }
             return all;
         }()},
        {"Shift_JIS, after a lead byte", "1 CHAR SHIFT_JIS\n", shiftJis, shiftJisNote, {3, 9}},
        {"Shift_JIS called UTF-8", "1 CHAR UTF-8\n", shiftJis, shiftJisNote, {5}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        QByteArray file = "0 HEAD\n" + c.charLine + "0 @I1@ INDI\n1 NOTE ";
        qsizetype from = 0;
        for (const qsizetype cut : c.cuts) {
            // Bytes [from, cut) go on one line and the next piece starts a CONC line; cuts {22,
            // 24} give pieces of 22, 2 and the remaining bytes.
            file += c.bytes.mid(from, cut - from) + "\n2 CONC ";
            from = cut;
        }
        file += c.bytes.mid(from) + "\n1 NAME /Sato/ Taro\n0 TRLR\n";
        const gedcom::Document document = gedcom::read(file);
        EXPECT_EQ(firstPerson(document).childValue(u"NOTE"), c.expected);
        // A correct NAME after the rejoined note shows that reading goes on normally past it.
        EXPECT_EQ(firstPerson(document).childValue(u"NAME"), QStringLiteral("/Sato/ Taro"));
    }
    // A broken character that no continuation completes is still refused, by its line.
    try {
        // (nor as Shift_JIS, which the reader tries next).
        gedcom::read("0 HEAD\n1 CHAR UTF-8\n0 @I1@ INDI\n1 NOTE \xE4\n2 CONC \x7Fx\n0 TRLR\n");
        // Reached only if read returns instead of throwing.
        ADD_FAILURE() << "read";
    } catch (const gedcom::ReadError& error) {
        EXPECT_TRUE(error.message().contains(QStringLiteral("4 行目")))
            << error.message().toStdString();
    }
}

TEST(GedcomReader, RefusesWhatItCannotReadNamingTheLine) {
    struct Case {
        const char* label;
        QByteArray bytes;
        QString messagePart;
    };
    // Input that does not begin as GEDCOM must be refused with a message mentioning "0 HEAD".
    // Broken bytes must be refused naming their line, and ANSEL with non-ASCII bytes naming ANSEL.
    const std::vector<Case> cases = {
        {"empty", QByteArray(), QStringLiteral("0 HEAD")},
        {"a picture", QByteArray("\x89PNG\r\n\x1a\n\0\0\0\rIHDR", 16), QStringLiteral("0 HEAD")},
        {"broken UTF-8 on line 3",
         QByteArray("0 HEAD\n1 CHAR UTF-8\n0 @I1@ INDI \xff\xfe\n0 TRLR\n"),
         QStringLiteral("3 行目")},
        {"ANSEL with accents",
         QByteArray("0 HEAD\n1 CHAR ANSEL\n0 @I1@ INDI\n1 NAME Jos\xe2"
                    "e\n"),
         QStringLiteral("ANSEL")},
        {"Shift_JIS declared but broken",
         QByteArray("0 HEAD\n1 CHAR SHIFT_JIS\n0 @I1@ INDI\n1 NAME \x81\n0 TRLR\n"),
         QStringLiteral("4 行目")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        try {
            gedcom::read(c.bytes);
            ADD_FAILURE() << "read";
        } catch (const gedcom::ReadError& error) {
            EXPECT_TRUE(error.message().contains(c.messagePart)) << error.message().toStdString();
        }
    }
}

TEST(GedcomReader, ReadsOddButReadableFilesAndSaysWhatWasOdd) {
    // The 300 x's make this line far longer than the 255 the notice must mention.
    const QByteArray longName = QByteArray("1 NAME /") + QByteArray(300, 'x') + "/";
    struct Case {
        const char* label;
        QByteArray bytes;
        QString notice;
    };
    // The last case has no TRLR either, so its notice only shows that the plain-ASCII ANSEL file
    // was read through to its end.
    const std::vector<Case> cases = {
        {"cut off", "0 HEAD\n0 @I1@ INDI\n1 NAME /佐藤/ 太", QStringLiteral("TRLR")},
        {"long line", "0 HEAD\n0 @I1@ INDI\n" + longName + "\n0 TRLR\n", QStringLiteral("255")},
        {"level jump", "0 HEAD\n0 @I1@ INDI\n3 NAME /佐藤/\n0 TRLR\n", QStringLiteral("3 行目")},
        {"garbage line", "0 HEAD\n0 @I1@ INDI\nこれは行ではない\n0 TRLR\n",
         QStringLiteral("3 行目")},
        {"ANSEL that is plain ASCII", "0 HEAD\n1 CHAR ANSEL\n0 @I1@ INDI\n1 NAME /Smith/\n",
         QStringLiteral("TRLR")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        const gedcom::Document document = gedcom::read(c.bytes);
        // A non-empty xref shows the INDI record survived whatever was odd in the file.
        EXPECT_FALSE(firstPerson(document).xref.isEmpty());
        EXPECT_TRUE(document.notices.join(u'\n').contains(c.notice))
            << document.notices.join(u'\n').toStdString();
    }
}

TEST(GedcomDateText, WritesDatesAsPeopleTypeThemAndKeepsTheRest) {
    // Definite Gregorian days become "y/m/d", and partial dates use 年 and 月. ABT and EST add 頃,
    // BEF adds 以前, AFT adds 以降 and BET…AND becomes a range. Keywords are matched without regard to
    // case, and a date phrase in parentheses loses them.
    const std::vector<std::pair<QString, QString>> cases = {
        {QStringLiteral("12 MAR 1970"), QStringLiteral("1970/3/12")},
        {QStringLiteral("@#DGREGORIAN@ 1 JAN 1900"), QStringLiteral("1900/1/1")},
        {QStringLiteral("MAR 1970"), QStringLiteral("1970年3月")},
        {QStringLiteral("1970"), QStringLiteral("1970年")},
        {QStringLiteral("ABT 1970"), QStringLiteral("1970年頃")},
        {QStringLiteral("est 5 may 1920"), QStringLiteral("1920年5月5日頃")},
        {QStringLiteral("BEF 12 MAR 1970"), QStringLiteral("1970年3月12日以前")},
        {QStringLiteral("AFT MAR 1970"), QStringLiteral("1970年3月以降")},
        {QStringLiteral("BET 1965 AND 1974"), QStringLiteral("1965年～1974年")},
        {QStringLiteral("(昭和の終わり頃)"), QStringLiteral("昭和の終わり頃")},
        // Kept as written: nothing here says a Gregorian day.
        {QStringLiteral("31 FEB 1970"), QStringLiteral("31 FEB 1970")},
        {QStringLiteral("@#DJULIAN@ 1 JAN 1700"), QStringLiteral("@#DJULIAN@ 1 JAN 1700")},
        {QStringLiteral("FROM 1970 TO 1980"), QStringLiteral("FROM 1970 TO 1980")},
        {QStringLiteral("INT 1970 (mother said so)"), QStringLiteral("INT 1970 (mother said so)")},
        {QStringLiteral("1699/00"), QStringLiteral("1699/00")},
    };
    for (const auto& [value, typed] : cases) {
        // Cases that are not converted must come back exactly as given.
        EXPECT_EQ(gedcom::typedDate(value), typed) << value.toStdString();
    }
}

} // namespace
