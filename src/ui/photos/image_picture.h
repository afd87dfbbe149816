#pragma once

#include <QImage>
#include <QWidget>

// A picture stretched to the widget's whole rectangle, as the photo windows show thumbnails,
// previews and the picture being edited. Reports double-clicks for the slots that choose.
class ImagePicture : public QWidget {
    Q_OBJECT
public:
    explicit ImagePicture(QWidget* parent = nullptr);

    void setImage(const QImage& image);
    const QImage& image() const { return image_; }
    void clear() { setImage({}); }

Q_SIGNALS:
    void doubleClicked();

protected:
    void paintEvent(QPaintEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;

private:
    QImage image_;
};
