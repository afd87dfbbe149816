/*
 * Measures and draws text in one font, either across or as a vertical column. stanceOf classes
 * each character as upright, raised, turned or sideways. columnLength and drawColumn both follow
 * that class, so a drawn column is as long as it measured. Advances are measured once per
 * character into advances_, which lineWidth and the column code share.
 */
#include "chart/chart_text.h"

#include <QPainter>

namespace {

// Characters in these ranges stand upright in a column, taking one em each; the rest lie sideways
// unless turned or raised.
bool isWide(char32_t c) {
    return (c >= 0x1100 && c <= 0x115F) || (c >= 0x2E80 && c <= 0xA4CF) ||
           (c >= 0xAC00 && c <= 0xD7A3) || (c >= 0xF900 && c <= 0xFAFF) ||
           (c >= 0xFE30 && c <= 0xFE4F) || (c >= 0xFF00 && c <= 0xFF60) ||
           (c >= 0xFF61 && c <= 0xFF9F) || (c >= 0xFFE0 && c <= 0xFFE6) ||
           (c >= 0x20000 && c <= 0x3FFFD) || (c >= 0x2460 && c <= 0x24FF) ||
           (c >= 0x25A0 && c <= 0x27BF);
}

// These characters are drawn turned a quarter in a column.
bool isTurned(char32_t c) {
    switch (c) {
    case U'ー':
    case U'―':
    case U'—':
    case U'‐':
    case U'–':
    case U'…':
    case U'‥':
    case U'〜':
    case U'～':
    case U'－':
    case U'＝':
    case U'：':
    case U'；':
    case U'（':
    case U'）':
    case U'［':
    case U'］':
    case U'｛':
    case U'｝':
    case U'＜':
    case U'＞':
    case U'→':
    case U'←':
        return true;
    default:
        // 〈〉《》「」『』【】〔〕〖〗〘〙〚〛
        return c >= 0x3008 && c <= 0x301B && c != 0x3012 && c != 0x3013;
    }
}

// Commas, full stops and small kana are drawn shifted in a column.
bool isRaised(char32_t c) {
    switch (c) {
    case U'、':
    case U'。':
    case U'，':
    case U'．':
    case U'ぁ':
    case U'ぃ':
    case U'ぅ':
    case U'ぇ':
    case U'ぉ':
    case U'っ':
    case U'ゃ':
    case U'ゅ':
    case U'ょ':
    case U'ゎ':
    case U'ァ':
    case U'ィ':
    case U'ゥ':
    case U'ェ':
    case U'ォ':
    case U'ッ':
    case U'ャ':
    case U'ュ':
    case U'ョ':
    case U'ヮ':
    case U'ヵ':
    case U'ヶ':
        return true;
    default:
        return false;
    }
}

bool isPunctuationMark(char32_t c) {
    return c == U'、' || c == U'。' || c == U'，' || c == U'．';
}

QString text(char32_t code) {
    return QString::fromUcs4(&code, 1);
}

} // namespace

ChartText::ChartText(const QFont& font)
    : font_(font), metrics_(font), em_(font.pixelSize()),
      baseline_((em_ - (metrics_.ascent() + metrics_.descent())) / 2 + metrics_.ascent()),
      middle_((metrics_.ascent() - metrics_.descent()) / 2) {}

ChartText::Stance ChartText::stanceOf(char32_t code) {
    // Turned is checked before wide, so a full-width bracket such as （, which is also in a wide
    // range, is turned.
    if (isTurned(code)) {
        return Stance::Turned;
    }
    if (isRaised(code)) {
        return Stance::Raised;
    }
    return isWide(code) ? Stance::Upright : Stance::Sideways;
}

qreal ChartText::advance(char32_t code) const {
    const auto found = advances_.constFind(code);
    if (found != advances_.cend()) {
        return *found;
    }
    const qreal width = metrics_.horizontalAdvance(text(code));
    advances_.insert(code, width);
    return width;
}

qreal ChartText::columnLength(QStringView text) const {
    qreal length = 0;
    forEachCharacter(text, [&](char32_t code) {
        // Sideways characters add their own advance, and every other character adds one em, as
        // drawColumn steps.
        length += stanceOf(code) == Stance::Sideways ? advance(code) : em_;
    });
    return length;
}

qreal ChartText::lineWidth(QStringView text) const {
    // From the characters' own advances, kept once measured: shaping every name of a large
    // chart anew costs more than the rest of its layout. Names and dates have no kerning to
    // speak of; if anything the sum is a little wider than the shaped line.
    qreal width = 0;
    forEachCharacter(text, [&](char32_t code) { width += advance(code); });
    return width;
}

void ChartText::drawColumn(QPainter& painter, QPointF topCentre, QStringView column) const {
    painter.setFont(font_);
    qreal y = topCentre.y();
    const qreal x = topCentre.x();
    QString sideways;
    qreal sidewaysLength = 0;
    // A run of sideways characters is drawn rotated as one string, and y then moves by the sum of
    // their advances.
    const auto flushSideways = [&] {
        if (sideways.isEmpty()) {
            return;
        }
        painter.save();
        painter.translate(x, y);
        painter.rotate(90);
        painter.drawText(QPointF(0, middle_), sideways);
        painter.restore();
        y += sidewaysLength;
        sideways.clear();
        sidewaysLength = 0;
    };
    forEachCharacter(column, [&](char32_t code) {
        const Stance stance = stanceOf(code);
        if (stance == Stance::Sideways) {
            sideways += text(code);
            sidewaysLength += advance(code);
            return;
        }
        flushSideways();
        const qreal width = advance(code);
        switch (stance) {
        case Stance::Upright:
            painter.drawText(QPointF(x - width / 2, y + baseline_), text(code));
            break;
        case Stance::Raised: {
            // 、。 sit in the lower left of a horizontal cell and belong in the upper right of
            // a vertical one; small kana only move a little.
            const qreal shift = isPunctuationMark(code) ? em_ * 0.6 : em_ * 0.1;
            painter.drawText(QPointF(x - width / 2 + shift, y + baseline_ - shift), text(code));
            break;
        }
        case Stance::Turned:
            painter.save();
            // The character is rotated about the centre of its em cell.
            painter.translate(x, y + em_ / 2);
            painter.rotate(90);
            painter.drawText(QPointF(-width / 2, middle_), text(code));
            painter.restore();
            break;
        case Stance::Sideways:
            break;
        }
        y += em_;
    });
    // This draws a sideways run that ends the column.
    flushSideways();
}

void ChartText::drawLine(QPainter& painter, QPointF topLeft, QStringView line) const {
    painter.setFont(font_);
    // The top of the em cell is placed at topLeft, as drawColumn places its cells.
    painter.drawText(QPointF(topLeft.x(), topLeft.y() + baseline_), line.toString());
}
