#pragma once

#include <QLabel>

// Shows a folder's full path in one line: a path too long for the label loses its middle,
// so that both the place it starts from and the folder's own name stay readable. The full
// path is the tooltip and what a screen reader says.
class FolderPathLabel : public QLabel {
    Q_OBJECT
public:
    explicit FolderPathLabel(const QString& caption, QWidget* parent = nullptr);

    // `missing`: the folder is not there now (a USB stick taken out); the label says so.
    void setFolder(const QString& folder, bool missing);
    QString folder() const { return folder_; }

protected:
    void resizeEvent(QResizeEvent* event) override;
    void changeEvent(QEvent* event) override;

private:
    void elide();

    QString caption_;
    QString folder_;
    bool missing_ = false;
};
