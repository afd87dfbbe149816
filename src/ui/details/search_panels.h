#pragma once

#include <QFrame>
#include <QStringList>

class QLabel;
class QLineEdit;
class QListWidget;

// The small chooser "検索方法の選択": "文字列から検索", "画像から検索", "キャンセル".
class SearchChooser : public QFrame {
    Q_OBJECT
public:
    enum Button { ByText = 0, ByPhoto = 1, Cancel = 2 };
    explicit SearchChooser(QWidget* parent = nullptr);

Q_SIGNALS:
    void buttonClicked(int index);
    void helpRequested();
};

// The text search panel: the query box, "検索" and "戻る", and the result list.
class SearchPanel : public QFrame {
    Q_OBJECT
public:
    enum Button { Search = 0, Back = 1 };
    explicit SearchPanel(QWidget* parent = nullptr);

    QString query() const;
    void setQuery(const QString& text);
    QStringList results() const;
    void setResults(const QStringList& lines);
    QLineEdit* queryBox() const;
    QListWidget* resultList() const;
    QWidget* titleImage() const;

Q_SIGNALS:
    void buttonClicked(int index);
    void resultClicked(const QString& line);
    void helpRequested();

private:
    QLineEdit* queryBox_ = nullptr;
    QListWidget* resultList_ = nullptr;
    QLabel* titleImage_ = nullptr;
};
