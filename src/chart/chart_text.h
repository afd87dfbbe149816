#pragma once

#include <QFont>
#include <QFontMetricsF>
#include <QHash>
#include <QPointF>
#include <QStringView>

class QPainter;

// Sets text for the chart in one font, on a line or down a vertical column (縦書き). Qt has no
// vertical writing mode and (before 6.6) no way to ask its shaper for the vertical glyph
// forms, so a column is built here one character at a time: ideographs and kana stand upright
// in square cells, the long-vowel mark, dashes, tildes and brackets turn a quarter to the
// right, 、。 and small kana move to the upper right of their cells, and runs of Latin letters
// and digits lie on their side. A character beyond U+FFFF (𠮷) is drawn as the one glyph it is.
// Calls `visit` with each character of `text`, a surrogate pair as the one character it is.
template <typename Visit> void forEachCharacter(QStringView text, Visit visit) {
    for (qsizetype i = 0; i < text.size(); ++i) {
        char32_t code = text[i].unicode();
        if (QChar::isHighSurrogate(code) && i + 1 < text.size() && text[i + 1].isLowSurrogate()) {
            code = QChar::surrogateToUcs4(text[i].unicode(), text[i + 1].unicode());
            ++i;
        }
        visit(code);
    }
}

class ChartText {
public:
    explicit ChartText(const QFont& font);

    const QFont& font() const { return font_; }
    // The side of a square cell: the font's pixel size.
    qreal em() const { return em_; }

    // How far `text` runs down a column.
    qreal columnLength(QStringView text) const;
    // How wide `text` is on a line.
    qreal lineWidth(QStringView text) const;

    // Draws `text` down a column whose centre line passes through `topCentre`.
    void drawColumn(QPainter& painter, QPointF topCentre, QStringView text) const;
    // Draws `text` on a line one em high whose top-left corner is `topLeft`.
    void drawLine(QPainter& painter, QPointF topLeft, QStringView text) const;

    enum class Stance {
        Upright,  // a square cell, as on a line
        Turned,   // a square cell, turned a quarter to the right (ー, 〜, 「)
        Raised,   // a square cell, moved to the upper right (、, っ)
        Sideways, // part of a run laid on its side (Latin letters, digits)
    };
    static Stance stanceOf(char32_t code);

private:
    qreal advance(char32_t code) const;
    QFont font_;
    QFontMetricsF metrics_;
    qreal em_;
    qreal baseline_; // of a glyph centred in a cell, from the cell's top
    qreal middle_;   // from the baseline to the middle of the glyphs' height
    mutable QHash<char32_t, qreal> advances_;
};
