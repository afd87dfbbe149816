#pragma once

#include <QImage>
#include <QLabel>
#include <QStringList>
#include <QWidget>
#include <array>
#include <functional>

class QLineEdit;
class ThumbnailLoader;

// One thumbnail square (Image2): reports double-clicks and right-button releases.
class ThumbnailSlot : public QLabel {
    Q_OBJECT
public:
    using QLabel::QLabel;
    bool hasPicture() const { return !picture_.isNull(); }
    void setPicture(const QImage& picture);

Q_SIGNALS:
    void doubleClicked();
    void rightReleased();

protected:
    void mouseDoubleClickEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;

private:
    QImage picture_;
};

// The 5 × 10 thumbnails with their name boxes. A page is made away from the window's thread
// (ThumbnailLoader); each slot is filled as its picture arrives.
class ThumbnailGrid : public QWidget {
    Q_OBJECT
public:
    static constexpr int kSlots = 50;
    static constexpr int kSlotTwips = 1200;
    static constexpr int kNameHeightTwips = 270;
    static constexpr int kColumnPitch = 1245;
    static constexpr int kRowPitch = 1560;

    explicit ThumbnailGrid(QWidget* parent = nullptr);

    // Shows entries first..first+49 (1-based) of `names` in `folder`; missing entries leave
    // their slots empty.
    void showPage(const QString& folder, const QStringList& names, int first);
    void clear();
    QString nameAt(int slot) const; // slot 1..50
    bool hasPicture(int slot) const;
    // True while pictures of the shown page are still being decoded.
    bool loading() const;

Q_SIGNALS:
    void slotDoubleClicked(int slot);
    void slotRightReleased(int slot);
    void pageLoaded();

private:
    std::array<ThumbnailSlot*, kSlots> slots_{};
    std::array<QLineEdit*, kSlots> names_{};
    ThumbnailLoader* loader_ = nullptr;
};
