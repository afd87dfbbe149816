// Every text on the screens that set colours of their own reads in a light and in a dark
// theme: its contrast with what is drawn behind it, as WCAG measures it, is 4.5:1 at least.
// The colours are taken from the window as drawn.
#include "support/dark_palette.h"
#include "support/screenshot.h"
#include "ui/details/reorder_panel.h"
#include "ui/facts/facts_entry_window.h"
#include "window_harness.h"

#include <QAbstractItemView>
#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QHash>
#include <QHeaderView>
#include <QLabel>
#include <QPalette>
#include <QTreeView>
#include <cmath>

namespace {

// Computes relative luminance: each 0–255 channel is scaled to 0–1, straightened (values up to
// 0.03928 are divided by 12.92, larger ones go through the 2.4 power curve), and the three are
// weighted 0.2126, 0.7152 and 0.0722, so white gives 1 and black gives 0.
double luminance(QRgb colour) {
    const auto channel = [](int value) {
        const double c = value / 255.0;
        return c <= 0.03928 ? c / 12.92 : std::pow((c + 0.055) / 1.055, 2.4);
    };
    return 0.2126 * channel(qRed(colour)) + 0.7152 * channel(qGreen(colour)) +
           0.0722 * channel(qBlue(colour));
}

// The lighter luminance is always placed on top, so the argument order does not matter and the
// ratio runs from 1 to 21; white on black gives (1 + 0.05) / (0 + 0.05) = 21.
double contrast(QRgb a, QRgb b) {
    const double la = luminance(a);
    const double lb = luminance(b);
    return (std::max(la, lb) + 0.05) / (std::min(la, lb) + 0.05);
}

// The area is first clipped to the image, so an area lying fully outside it yields an empty hash.
// The alpha byte is forced to opaque, so pixels with the same RGB are counted as one colour.
QHash<QRgb, int> colourCounts(const QImage& image, const QRect& area) {
    QHash<QRgb, int> counts;
    const QRect inside = area.intersected(image.rect());
    for (int y = inside.top(); y <= inside.bottom(); ++y) {
        for (int x = inside.left(); x <= inside.right(); ++x) {
            ++counts[image.pixel(x, y) | 0xff000000U];
        }
    }
    return counts;
}

// What is drawn behind the text: the colour most pixels of the area have.
std::optional<QRgb> ground(const QHash<QRgb, int>& counts) {
    // Returns nothing for an empty hash. Because the comparison is strict, a tie keeps whichever
    // colour the hash yields first.
    std::optional<QRgb> best;
    int most = 0;
    for (auto it = counts.cbegin(); it != counts.cend(); ++it) {
        if (it.value() > most) {
            most = it.value();
            best = it.key();
        }
    }
    return best;
}

// The text's own colour: the smoothed edges of the glyphs lie between it and the ground, so
// of the colours a few pixels have, the one that stands out most.
std::optional<QRgb> ink(const QHash<QRgb, int>& counts, QRgb behind) {
    // A colour needs at least three pixels to count, so a lone stray pixel cannot be taken for the
    // ink. The result is empty when only the ground colour, or only rarer colours, are present,
    // and callers then note nothing.
    constexpr int kFewestPixels = 3;
    std::optional<QRgb> best;
    double most = 0;
    for (auto it = counts.cbegin(); it != counts.cend(); ++it) {
        if (it.key() != behind && it.value() >= kFewestPixels &&
            contrast(it.key(), behind) > most) {
            most = contrast(it.key(), behind);
            best = it.key();
        }
    }
    return best;
}

// Blends a possibly translucent palette colour onto the opaque ground channel by channel. White at
// alpha 0.5 over black gives 0.5 × 255 = 127.5, which rounds to 128.
QRgb over(const QColor& ink, QRgb ground) {
    const double a = ink.alphaF();
    const auto mix = [a](int i, int g) {
        return static_cast<int>(std::lround(a * i + (1 - a) * g));
    };
    return qRgb(mix(ink.red(), qRed(ground)), mix(ink.green(), qGreen(ground)),
                mix(ink.blue(), qBlue(ground)));
}

// The texts of one window that read below 4.5:1, each as "where: text (ratio)".
class ContrastReader {
public:
    // Pending events are processed first so that queued layouts and repaints are in the image
    // before grab() is called.
    explicit ContrastReader(QWidget* window) : window_(window) {
        QCoreApplication::processEvents();
        image_ = window->grab().toImage().convertToFormat(QImage::Format_RGB32);
        // grab() draws at the screen's scale; the rectangles below are in widget units.
        scale_ = image_.devicePixelRatio();
    }

    // Walks every descendant, skipping hidden or disabled ones; the first matching branch decides
    // how a widget is read. Labels and line edits are measured from pixels, push buttons from
    // their palette, and item views cell by cell. Each problem is added to faint_.
    QStringList faint() {
        for (QWidget* widget : window_->findChildren<QWidget*>()) {
            if (!widget->isVisible() || !widget->isEnabled()) {
                continue;
            }
            if (auto* label = qobject_cast<QLabel*>(widget);
                label != nullptr && !label->text().isEmpty() && label->pixmap().isNull()) {
                readDrawn(label, label->contentsRect(), label->text());
            } else if (auto* line = qobject_cast<QLineEdit*>(widget);
                       line != nullptr && !line->text().isEmpty() && !line->hasSelectedText()) {
                // The 4-pixel inset keeps the frame out of the colour counts. Line edits with
                // selected text are left out above, because the selection has its own colours.
                readDrawn(line, line->rect().adjusted(4, 4, -4, -4), line->text());
            } else if (auto* button = qobject_cast<QPushButton*>(widget);
                       button != nullptr && !button->text().isEmpty()) {
                // The face is shaded: the text's colour is the one the palette gives it.
                readDeclared(button, button->palette().color(QPalette::ButtonText), button->text());
            } else if (auto* view = qobject_cast<QAbstractItemView*>(widget)) {
                readCells(view);
            }
        }
        return faint_;
    }

private:
    // Whether `point` of `widget` is seen, not covered by another panel.
    bool seen(QWidget* widget, const QPoint& point) const {
        // childAt gives the deepest child at that window point, or null over the window itself.
        // The point counts as seen only when that child is the widget or lies inside it. Only the
        // single point passed in is checked.
        const QWidget* top = window_->childAt(widget->mapTo(window_, point));
        return top != nullptr && (top == widget || widget->isAncestorOf(top));
    }

    // Maps the area's top-left corner into window coordinates, then scales both position and size.
    // At scale 2, a 30×8 area at (10,20) becomes a 60×16 area at (20,40) in the image.
    QRect inImage(QWidget* widget, const QRect& area) const {
        const QRect placed(widget->mapTo(window_, area.topLeft()), area.size());
        return QRect((placed.topLeft().toPointF() * scale_).toPoint(),
                     (placed.size().toSizeF() * scale_).toSize());
    }

    // Only ratios below 4.5 are recorded. The text is cut to 30 characters, and the entry names
    // the object, both colours and the ratio to two decimals.
    void note(QWidget* widget, const QString& text, QRgb ink, QRgb ground) {
        const double ratio = contrast(ink, ground);
        if (ratio < 4.5) {
            faint_.append(QStringLiteral("%1: %2 (%3 on %4, %5:1)")
                              .arg(widget->objectName(), text.left(30), QColor(ink).name(),
                                   QColor(ground).name())
                              .arg(ratio, 0, 'f', 2));
        }
    }

    void readDrawn(QWidget* widget, const QRect& area, const QString& text) {
        if (area.isEmpty() || !seen(widget, area.center())) {
            return;
        }
        readPixels(widget, inImage(widget, area), text);
    }

    // The ground is found first, because ink is chosen relative to it. A missing ground or missing
    // ink leaves no entry.
    void readPixels(QWidget* widget, const QRect& pixels, const QString& text) {
        const QHash<QRgb, int> counts = colourCounts(image_, pixels);
        if (const auto behind = ground(counts)) {
            if (const auto drawn = ink(counts, *behind)) {
                note(widget, text, *drawn, *behind);
            }
        }
    }

    // The 3-pixel inset keeps the border out of the count. The declared colour is blended over the
    // measured ground, so a translucent ButtonText is judged as it would appear.
    void readDeclared(QWidget* widget, const QColor& ink, const QString& text) {
        const QRect area = widget->rect().adjusted(3, 3, -3, -3);
        if (area.isEmpty() || !seen(widget, area.center())) {
            return;
        }
        if (const auto behind = ground(colourCounts(image_, inImage(widget, area)))) {
            note(widget, text, over(ink, *behind), *behind);
        }
    }

    // Walks the whole model depth first with an explicit stack. Each top-level row starts in
    // column 0. When a column-0 index is popped, it pushes its sibling columns and its child rows,
    // so every cell at every depth is visited once.
    void readCells(QAbstractItemView* view) {
        QAbstractItemModel* model = view->model();
        if (model == nullptr) {
            return;
        }
        QWidget* viewport = view->viewport();
        std::vector<QModelIndex> pending;
        for (int row = 0; row < model->rowCount(); ++row) {
            pending.push_back(model->index(row, 0));
        }
        while (!pending.empty()) {
            const QModelIndex index = pending.back();
            pending.pop_back();
            for (int column = 1; index.column() == 0 && column < model->columnCount(index.parent());
                 ++column) {
                pending.push_back(index.siblingAtColumn(column));
            }
            if (index.column() == 0) {
                for (int child = 0; child < model->rowCount(index); ++child) {
                    pending.push_back(model->index(child, 0, index));
                }
            }
            const QString text = index.data().toString();
            // Empty or blank text, disabled cells, selected cells and cells whose decoration is a
            // non-empty image are all skipped.
            if (text.trimmed().isEmpty() || !(index.flags() & Qt::ItemIsEnabled) ||
                view->selectionModel()->isSelected(index) ||
                index.data(Qt::DecorationRole).value<QImage>().width() > 0) {
                continue; // selection colours are the theme's own
            }
            // Clipping to the viewport empties the rectangle of scrolled-off or collapsed rows, so
            // the size check below drops them.
            QRect area = view->visualRect(index).intersected(viewport->rect());
            if (index.data(Qt::DecorationRole).isValid()) {
                area.setLeft(area.left() + view->iconSize().width() + 6); // the text, not the icon
            }
            area.adjust(3, 3, -3, -3); // inside a raised cell's bevel
            // What is left after the insets must be at least 4×4 pixels. Coverage is tested on the
            // viewport, since the cells are drawn there.
            if (area.width() < 4 || area.height() < 4 || !seen(viewport, area.center())) {
                continue;
            }
            // The view is passed so the report carries its object name, while the rectangle is
            // mapped from viewport coordinates.
            readPixels(view, inImage(viewport, area), text);
        }
    }

    QWidget* window_;
    QImage image_;
    double scale_ = 1;
    QStringList faint_;
};

// 佐藤 一郎 and 花子 with their children; no readings yet, so the quick entry proposes them.
class TextContrast : public WindowHarness {
protected:
    // The palette is saved here and restored only after the base TearDown, so tests that follow
    // start from the light palette.
    void SetUp() override { original = QApplication::palette(); }
    void TearDown() override {
        WindowHarness::TearDown();
        QApplication::setPalette(original);
    }
    void openSato() {
        openFamily([](FamilyFile& file) {
            // The row A01 already in the file is filled in here rather than inserted, with a
            // spouse link to BA01_010101.
            file.execute(q("UPDATE \"登録\" SET \"氏名(姓)\" = '佐藤', \"名\" = '一郎', "
                           "\"連帯者(1)\" = 'BA01_010101', \"連帯者(1)名\" = '花子', "
                           "\"生年月日\" = '昭和5年3月12日', \"没年月日\" = '平成22年' "
                           "WHERE \"当事者\" = 'A01'"));
            insertPerson(file, "A0101", "佐藤", "太郎");
            // A link to nobody: the family check lists it as a problem.
            insertPerson(file, "A0102", "佐藤", "次郎", q("BA0102_010101"), q("秋子"));
            insertPerson(file, "BA01_01", "先々代", nullptr);
            insertPerson(file, "BA01_0101", "先代", nullptr);
            insertPerson(file, "BA01_010101", "鈴木", "花子", q("A01"), q("一郎"));
        });
        window->resize(1366, 768);
    }
    // A failure lists every faint text under the screen's name. The screenshot is saved whether or
    // not the check passes.
    void expectReadable(QWidget* screen, const QString& name) {
        const QStringList faint = ContrastReader(screen).faint();
        EXPECT_TRUE(faint.isEmpty()) << name.toStdString() << ":\n"
                                     << faint.join(QLatin1Char('\n')).toStdString();
        saveScreenshot(screen, name);
    }

    QPalette original;
};

TEST_F(TextContrast, EveryTextReadsInALightAndADarkTheme) {
    // Each pass sets its palette before openSato builds the window, so every screen is drawn in
    // that theme from the start.
    for (const bool dark : {false, true}) {
        SCOPED_TRACE(dark ? "dark" : "light");
        QApplication::setPalette(dark ? darkDesktopPalette() : original);
        const QString theme = dark ? q("_dark") : q("");
        openSato();
        clickNode(0, "A01");
        expectReadable(window.get(), q("contrast_main") + theme);

        clickNode(0, "A0101");
        // The answer is queued before the press because the prompter is consulted while New runs.
        prompter.queueAnswer(true);
        pressToolbar("New");
        ASSERT_TRUE(screen()->isVisible());
        expectReadable(window.get(), q("contrast_registration") + theme);
        doubleClickEntryCell(1, 1);
        ASSERT_TRUE(panel()->isVisible());
        expectReadable(window.get(), q("contrast_entry_panel") + theme);
        gui::clickButton(window.get(), q("Command_Input_1")); // 戻る of the panel
        gui::clickButton(window.get(), q("Command_New_1"));   // 戻る of the screen

        clickNode(0, "A0102", true);
        ASSERT_TRUE(find<ReorderPanel>(q("Frame_Narabi"))->isVisible());
        expectReadable(window.get(), q("contrast_reorder") + theme);
        gui::clickButton(window.get(), q("Command_Narabi_1"));

        auto* entry = window->findChild<QAction*>(q("Menu_FactsQuickEntry"));
        ASSERT_NE(entry, nullptr);
        entry->trigger();
        QWidget* facts = gui::shownWindow(q("frmFactsEntry"));
        ASSERT_NE(facts, nullptr);
        facts->resize(1366, 768);
        // Clearing the selection lets the cells be measured instead of skipped as selected.
        if (auto* table = facts->findChild<QAbstractItemView*>()) {
            table->clearSelection();
        }
        expectReadable(facts, q("contrast_facts_entry") + theme);
        facts->close();

        pressToolbar("FamilyCheck");
        QWidget* check = gui::shownWindow(q("frmFamilyCheck"));
        ASSERT_NE(check, nullptr);
        if (auto* list = check->findChild<QAbstractItemView*>()) {
            list->clearSelection();
        }
        expectReadable(check, q("contrast_family_check") + theme);
        check->close();

        // An edit waiting for 上書登録 turns its button red.
        clickNode(0, "A0101");
        doubleClickCell(0, 1, 1);
        ASSERT_TRUE(panel()->isVisible());
        gui::clickButton(window.get(), q("Command_Input_3")); // 修正登録
        ASSERT_TRUE(saveButtonRed(0));
        expectReadable(window.get(), q("contrast_edits_waiting") + theme);
        // The window is dropped and its file removed, so the next pass's openSato starts from a
        // new file.
        window.reset();
        QFile::remove(path);
    }
}

} // namespace
