#pragma once

#include "tree/text_search.h"

#include <QFrame>
#include <QStringList>

class QLabel;
class QLineEdit;
class QListWidget;

// The small chooser "検索方法の選択": "文字列から検索", "画像から検索", "キャンセル".
class SearchChooser : public QFrame {
    Q_OBJECT
public:
    explicit SearchChooser(QWidget* parent = nullptr);

Q_SIGNALS:
    void byTextClicked();
    void byPhotoClicked();
    void cancelClicked();
    void helpRequested();
};

// The text search panel: the query box, "検索" and "戻る", and the result list.
class SearchPanel : public QFrame {
    Q_OBJECT
public:
    explicit SearchPanel(QWidget* parent = nullptr);

    QString query() const;
    void setQuery(const QString& text);
    // Puts the cursor into the query box.
    void focusQuery();
    // The lines of the result list, top to bottom.
    QStringList results() const;
    // Each hit shows its line and keeps its code for the click.
    void setResults(const QList<text_search::Hit>& hits);
    // The strip by which the panel is dragged.
    QWidget* titleImage() const;

Q_SIGNALS:
    void searchClicked(); // "検索", or Enter in the query box
    void backClicked();   // "戻る"
    // A result line was clicked; its person's lineage code (empty for a row without one).
    void resultClicked(const QString& code);
    void helpRequested();

private:
    QLineEdit* queryBox_ = nullptr;
    QListWidget* resultList_ = nullptr;
    QLabel* titleImage_ = nullptr;
};
