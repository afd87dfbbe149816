/*
 * Tests the GEDCOM line writer by writing into a QByteArray and comparing the bytes, either whole
 * or line by line. checkedLines cuts the output at its newlines and checks each line against
 * kMaxLineBytes and for whole UTF-8. joinedValue does what a reader would: it rejoins CONC pieces
 * directly and CONT pieces after a line break, then turns "@@" back into "@". Each test that
 * writes long values can then compare the rejoined text with what it wrote, whatever cut points
 * the writer chose.
 */
#include "exchange/gedcom_line_writer.h"

#include <QList>
#include <QStringDecoder>
#include <gtest/gtest.h>

namespace {

// The lines written, each checked to be whole UTF-8 and no longer than a GEDCOM line may be.
QList<QByteArray> checkedLines(const QByteArray& out) {
    EXPECT_TRUE(out.endsWith('\n'));
    // chopped(1) drops the final newline so that split yields no trailing empty element: "1 NOTE
    // x\n" gives one line, not two.
    QList<QByteArray> lines = out.chopped(1).split('\n');
    for (const QByteArray& line : lines) {
        // The +1 adds back the newline that split removed, so the limit covers each line with its
        // terminator.
        EXPECT_LE(line.size() + 1, GedcomLineWriter::kMaxLineBytes) << line.constData();
        // A fresh decoder for each line keeps one line's unfinished sequence from being completed
        // by the next line's bytes, so a cut inside a character shows up as an error here.
        QStringDecoder decoder(QStringDecoder::Utf8);
        const QString decoded = decoder(line);
        EXPECT_FALSE(decoder.hasError()) << "a line ends inside a UTF-8 sequence";
        EXPECT_FALSE(decoded.contains(QChar::ReplacementCharacter));
    }
    return lines;
}

// The value of `lines`' first line with its CONC and CONT lines joined as a reader would,
// "@@" read back as "@".
QString joinedValue(const QList<QByteArray>& lines, const QByteArray& prefix) {
    EXPECT_TRUE(lines.front().startsWith(prefix));
    // The value begins after the level, tag and space given in prefix, for example after "1 NOTE
    // ".
    QByteArray value = lines.front().mid(prefix.size());
    for (qsizetype i = 1; i < lines.size(); ++i) {
        // mid(7) skips the seven bytes of "2 CONC " or "2 CONT "; CONC pieces join with nothing
        // between them.
        if (lines[i].startsWith("2 CONC ")) {
            value += lines[i].mid(7);
        } else if (lines[i] == "2 CONT") {
            value += '\n';
        } else {
            // Any other line must be a CONT with text; a line of another kind fails here.
            EXPECT_TRUE(lines[i].startsWith("2 CONT ")) << lines[i].constData();
            value += '\n' + lines[i].mid(7);
        }
    }
    // "@@" is undone only after all pieces are joined, so a pair split across two lines would
    // still read back as "@".
    return QString::fromUtf8(value.replace("@@", "@"));
}

TEST(GedcomLineWriterTest, WritesRecordsPointersAndEscapedValues) {
    QByteArray out;
    GedcomLineWriter writer(out);
    writer.record(u"HEAD");
    // An xref is written between '@' signs before the tag, as in "0 @I1@ INDI".
    writer.record(u"INDI", u"I1");
    writer.line(1, u"NAME", u"/山田/ 太郎");
    writer.line(1, u"BIRT");
    // The '@' in a value comes out doubled, while pointer below wraps its value in single '@'
    // signs.
    writer.line(1, u"EMAIL", u"taro@example.jp");
    writer.pointer(1, u"FAMS", u"F2");
    EXPECT_EQ(out, QByteArray("0 HEAD\n"
                              "0 @I1@ INDI\n"
                              "1 NAME /山田/ 太郎\n"
                              "1 BIRT\n"
                              "1 EMAIL taro@@example.jp\n"
                              "1 FAMS @F2@\n"));
}

TEST(GedcomLineWriterTest, LineBreaksOfEveryKindBecomeContinuationLines) {
    QByteArray out;
    GedcomLineWriter writer(out);
    // "\r\n", a lone "\r" and "\n" each count as one break. Two breaks in a row give a bare "2
    // CONT", and a trailing break gives a final bare "2 CONT".
    writer.line(1, u"NOTE", u"一行目\r\n二行目\r三行目\n\n五行目\n");
    EXPECT_EQ(out, QByteArray("1 NOTE 一行目\n"
                              "2 CONT 二行目\n"
                              "2 CONT 三行目\n"
                              "2 CONT\n"
                              "2 CONT 五行目\n"
                              "2 CONT\n"));
}

TEST(GedcomLineWriterTest, ALongLineAfterALineBreakContinuesAtTheSameLevel) {
    QByteArray out;
    GedcomLineWriter writer(out);
    // After the break, 300 x's are too long for the CONT line, so the rest goes on in a CONC line
    // at level 2, the CONT's own level.
    writer.line(1, u"NOTE", QStringLiteral("短い行\n") + QString(300, QLatin1Char('x')));
    const QList<QByteArray> lines = checkedLines(out);
    ASSERT_EQ(lines.size(), 3);
    EXPECT_TRUE(lines[1].startsWith("2 CONT x"));
    EXPECT_TRUE(lines[2].startsWith("2 CONC x"));
}

TEST(GedcomLineWriterTest, LongJapaneseTextIsSplitBetweenCharacters) {
    // 100 characters of three bytes each: 300 bytes, too long for one line.
    QString remark;
    for (int i = 0; i < 100; ++i) {
        // Cycles over 80 consecutive code points starting at あ, each three bytes in UTF-8.
        remark += QChar(u'あ' + i % 80);
    }
    QByteArray out;
    GedcomLineWriter writer(out);
    writer.line(1, u"NOTE", remark);
    const QList<QByteArray> lines = checkedLines(out);
    ASSERT_EQ(lines.size(), 2);
    EXPECT_TRUE(lines[1].startsWith("2 CONC "));
    // The first line is filled as far as whole characters go.
    EXPECT_GT(lines[0].size() + 1, GedcomLineWriter::kMaxLineBytes - 3);
    EXPECT_EQ(joinedValue(lines, "1 NOTE "), remark);
}

TEST(GedcomLineWriterTest, NoSplitInsideASurrogatePairADoubledAtOrACombinedCharacter) {
    // Each filler length puts the character at every byte position around the line's end.
    const QStringList awkward = {QStringLiteral("𠮷"), QStringLiteral("@"),
                                 QStringLiteral("葛\U000E0100"), QStringLiteral("か\u3099")};
    for (const QString& character : awkward) {
        for (int filler = 240; filler < 252; ++filler) {
            // Four copies of the character and then 300 y's make the value span at least two
            // lines.
            const QString value = QString(filler, QLatin1Char('x')) + character.repeated(4) +
                                  QString(300, QLatin1Char('y'));
            QByteArray out;
            GedcomLineWriter writer(out);
            writer.line(1, u"NOTE", value);
            const QList<QByteArray> lines = checkedLines(out);
            ASSERT_GE(lines.size(), 2);
            EXPECT_EQ(joinedValue(lines, "1 NOTE "), value) << filler;
            for (const QByteArray& line : lines) {
                const QString text = QString::fromUtf8(line);
                // A piece never ends between "@@", nor starts with a lone combining mark.
                EXPECT_EQ(line.count('@') % 2, 0) << line.constData();
                // A size of 3 picks "葛\U000E0100": one UTF-16 unit for the base and a surrogate
                // pair for the selector, so the base must not end a line alone.
                EXPECT_FALSE(text.endsWith(QChar(u'葛')) && character.size() == 3) << filler;
                EXPECT_FALSE(text.contains(QStringLiteral("CONC \u3099")));
                EXPECT_FALSE(text.contains(QStringLiteral("CONC \U000E0100")));
            }
        }
    }
}

TEST(GedcomLineWriterTest, PiecesDoNotStartOrEndWithASpace) {
    // The value is 602 bytes with a space at every third byte, so at least three lines are needed
    // and some cut point falls beside a space.
    const QString value = QStringLiteral("ab ").repeated(200) + QStringLiteral("ab");
    QByteArray out;
    GedcomLineWriter writer(out);
    writer.line(1, u"NOTE", value);
    const QList<QByteArray> lines = checkedLines(out);
    ASSERT_GE(lines.size(), 3);
    for (const QByteArray& line : lines) {
        EXPECT_FALSE(line.endsWith(' ')) << line.constData();
        // Two spaces after "CONC" would mean the piece itself begins with a space.
        EXPECT_FALSE(line.startsWith("2 CONC  ")) << line.constData();
    }
    EXPECT_EQ(joinedValue(lines, "1 NOTE "), value);
}

} // namespace
