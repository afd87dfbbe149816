#pragma once

#include <QWidget>

// The way from one person to another drawn as a row of boxes, each with what the person is to
// the first and the name, joined by arrows; the row wraps when the window is narrow.
class RelationshipPathView : public QWidget {
    Q_OBJECT
public:
    struct Step {
        QString term;
        QString name;
    };

    explicit RelationshipPathView(QWidget* parent = nullptr);

    void setSteps(QList<Step> steps);
    const QList<Step>& steps() const { return steps_; }

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;
    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    int boxesPerRow(int width) const;
    QRect boxAt(int index, int perRow) const;

    QList<Step> steps_;
};
